/*
 * Decides when the crosshair is visible, turns its position into a firing ray, and marks an enemy
 * aircraft at the point to shoot at. Aim settles its visibility in Update from the player, the
 * loading bar and the camera. AimAssist runs from the camera's afterPlaced callback, so its
 * projections use the view just placed; it reads the active Aim for the crosshair's position and
 * hides its marker whenever Aim is hidden. The search for a target is periodic, while the marker
 * follows the target on each call.
 */
#include "game/aircraft/Aim.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Widgets.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/data/Profile.h"
#include "game/flight/CameraController.h"
#include "game/objects/Weapon.h"
#include "game/ui/LoadingController.h"

namespace game {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

bool CameraIsFree() {
    const CameraController* cam = CameraController::active;
    // With no camera the answer is false, so a missing camera does not hide the crosshair.
    return cam != nullptr && cam->rotationMode() == RotationMode::Free;
}

}  // namespace

// --- Aim ---------------------------------------------------------------------------------------

void Aim::DescribeFields(engine::FieldTable& t) {
    t.Add("icons", &Aim::icons);
}

void Aim::Awake() {
    Initialize();
    active.Set(this);
    // The image must be fetched before SetCrosshair, which puts the picture on it and would
    // otherwise find nothing to change.
    icon = GetComponent<engine::Image>();
    SetCrosshair(Crosshair::Point);
    Settings::SetReader(SettingsReader::Crosshair, *this,
                        [](engine::Component& c) { static_cast<Aim&>(c).ApplySettings(); });
}

void Aim::Start() {
    if (Profile::SettingsOf(*this) != nullptr) {
        ApplySettings();
    }
}

void Aim::OnDestroy() {
    // The reader registered in Awake refers to this object, so it is withdrawn before the object
    // goes.
    Settings::ClearReader(SettingsReader::Crosshair, *this);
    active.Clear(this);
}

void Aim::SetCrosshair(Crosshair value) {
    _crosshair = value;
    // The enum value is the index itself: Point shows icons[1]. None is no special case; it shows
    // icons[0] if there is one and does not hide the image.
    const auto index = static_cast<std::int32_t>(value);
    engine::Image* image = icon.get();
    if (image == nullptr || index < 0 || index >= static_cast<std::int32_t>(icons.size())) {
        return;
    }
    image->sprite = icons[static_cast<std::size_t>(index)];
}

Color Aim::color() const {
    const engine::Image* image = icon.get();
    return image != nullptr ? image->color : Color::white();
}

void Aim::SetColor(const Color& c) {
    if (engine::Image* image = icon.get()) {
        image->color = c;
    }
}

// An unknown index leaves `out` unwritten, so callers must check the result before using the
// colour.
bool Aim::ColorOf(std::int32_t index, Color& out) {
    switch (index) {
        case 0:
            out = {1, 1, 1, 1};
            return true;
        case 1:
            out = {0, 1, 0, 1};
            return true;
        case 2:
            out = {255.0f / 255.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1};
            return true;
        case 3:
            out = {0, 1, 1, 1};
            return true;
        case 4:
            out = {1, 0, 1, 1};
            return true;
        default:
            return false;
    }
}

void Aim::ApplySettings() {
    const Settings* settings = Profile::SettingsOf(*this);
    if (settings == nullptr) {
        return;
    }
    // An index without a colour keeps the one the image already has.
    if (Color c; ColorOf(settings->crosshairColor, c)) {
        SetColor(c);
    }
}

void Aim::Update() {
    const Character* player = Character::active;
    const UILoading* bar = UILoading::active;
    const CameraController* cam = CameraController::active;
    // A missing loading bar counts as not visible. The angle test below only narrows the result,
    // and without a camera it is skipped: with the nose 70 degrees off the view the crosshair is
    // hidden, at 50 it stays.
    bool shown = player != nullptr && player->isAlive() && (bar == nullptr || !bar->visibility()) &&
                 !CameraIsFree();
    if (shown && cam != nullptr) {
        shown = Vector3::Angle(player->transform().forward(), cam->transform().forward()) <
                kMaxNoseAngle;
    }
    _shown = shown;
    if (engine::Image* image = icon.get()) {
        // Only the image is switched off, not this component, so Update keeps running and can show
        // it again.
        image->SetEnabled(shown);
    }
}

Vector2 Aim::screenPosition() const {
    if (const engine::RectTransform* rt = rectTransform.get()) {
        return rt->screenRect().center();
    }
    if (const CameraController* cam = CameraController::active) {
        // Half the screen size is its centre: 960, 540 on a 1920 by 1080 screen.
        return cam->view().screenSize * 0.5f;
    }
    return {};
}

engine::Ray Aim::GetRay() const {
    if (const CameraController* cam = CameraController::active) {
        return cam->view().ScreenPointToRay(screenPosition());
    }
    return engine::Ray(Vector3::zero(), Vector3::forward());
}

// --- AimAssist ---------------------------------------------------------------------------------

void AimAssist::DescribeFields(engine::FieldTable& t) {
    t.Add("color", &AimAssist::color);
    t.Add("activeColor", &AimAssist::activeColor);
    t.Add("viewDistance", &AimAssist::viewDistance);
}

void AimAssist::Awake() {
    Initialize();
    active.Set(this);
    icon = GetComponent<engine::Image>();
}

void AimAssist::Start() {
    if (CameraController* cam = CameraController::active) {
        // The callback holds a Ref instead of a bare pointer, because the camera may outlive this
        // object; once it is gone the call does nothing. If no camera is active at this point, no
        // callback is set.
        engine::Ref<AimAssist> self(this);
        cam->afterPlaced = [self] {
            if (AimAssist* a = self.get()) {
                a->OnUpdate();
            }
        };
    }
}

void AimAssist::OnDestroy() {
    active.Clear(this);
}

Vector3 AimAssist::LeadPoint(const Vector3& center, const Vector3& forward, float targetSpeed,
                             float distance, float bulletSpeed) {
    // Also keeps the division below from meeting a zero speed. For a target at speed 50, 300 units
    // away, and a bullet speed of 600, the flight takes 0.5 s and the point lies 25 units ahead.
    // The distance is that to the present centre, not to the led point, so the lead is an
    // approximation.
    if (!(bulletSpeed > 0.0f)) {
        return center;
    }
    return center + forward * targetSpeed * (distance / bulletSpeed);
}

Vector3 AimAssist::GetFireTarget(const BaseObject& obj) {
    const Vector3 center = obj.centerPosition();
    const auto* aircraft = dynamic_cast<const BaseAircraft*>(&obj);
    const Character* player = Character::active;
    const WeaponBase* w = player != nullptr ? player->GetWeapon() : nullptr;
    if (aircraft == nullptr || w == nullptr) {
        return center;
    }
    // The target is taken to fly along its nose, so sideways drift is not led. The bullet speed is
    // that of the player's current weapon, so changing weapons moves the marker.
    return LeadPoint(center, aircraft->transform().forward(), aircraft->sch.speed(),
                     Vector3::Distance(player->centerPosition(), center), w->bulletSpeed);
}

void AimAssist::HideMarker() {
    // The target itself is kept, so after a short hiding the marker can return without waiting for
    // the next search.
    _markerShown = false;
    _targetLocked = false;
    if (engine::Image* image = icon.get()) {
        image->SetEnabled(false);
    }
}

void AimAssist::OnUpdate() {
    const Aim* aim = Aim::active;
    const Character* player = Character::active;
    if (!visibility() || aim == nullptr || !aim->isActive() || player == nullptr ||
        player->GetWeapon() == nullptr || !player->isAlive() || CameraIsFree()) {
        HideMarker();
        return;
    }
    // A search may cast a line to every enemy aircraft in view, so it runs on a quarter-second
    // timer; in between, the stored target is only projected anew.
    if (_timer.IsFull(kSearchPeriod)) {
        _target = FindTarget();
    }
    const BaseObject* t = _target.get();
    // A target destroyed since the last search is dropped at once.
    if (t == nullptr || t->isDestroying()) {
        _target.Reset();
        HideMarker();
        return;
    }
    const Vector3 p = CameraController::WorldToScreenPoint(GetFireTarget(*t));
    _markerPosition = {p.x, p.y};
    const Vector2 cross = aim->screenPosition();
    float halfWidth = 0.0f;
    if (const engine::RectTransform* rt = rectTransform.get()) {
        halfWidth = rt->width() * 0.5f;
    }
    if (engine::RectTransform* rt = rectTransform.get()) {
        rt->SetScreenPosition(_markerPosition);
    }
    // The lock is a circle around the marker with half its width as radius: a marker 80 wide locks
    // when the crosshair is less than 40 away. Without a rectangle the radius is 0 and nothing
    // locks.
    _targetLocked = Vector2::Distance(cross, _markerPosition) < halfWidth;
    _markerShown = true;
    if (engine::Image* image = icon.get()) {
        image->SetEnabled(true);
        image->color = _targetLocked ? activeColor : color;
    }
}

BaseObject* AimAssist::FindTarget() const {
    const Character* player = Character::active;
    const Aim* aim = Aim::active;
    if (player == nullptr || aim == nullptr) {
        return nullptr;
    }
    auto* physics = GetSystem<engine::PhysicsSystem>();
    const Vector2 cross = aim->screenPosition();
    // Starting at the limit instead of infinity leaves out enemies whose marker is 1000 or more
    // screen units from the crosshair. Of two equal scores the first in the list wins.
    float best = kMaxScore;
    BaseObject* result = nullptr;
    for (const engine::Ref<BaseObject>& ref : BaseObject::objects()) {
        BaseObject* obj = ref.get();
        // An object without a team is never taken for an ally, so players without teams can be
        // marked even when the local player has none either.
        if (obj == nullptr || obj->isDead() || obj == player ||
            (obj->team() != nullptr && obj->team() == player->team()) ||
            dynamic_cast<BaseAircraft*>(obj) == nullptr) {
            continue;
        }
        if (!CameraController::InViewArea(obj->position(), viewDistance)) {
            continue;
        }
        engine::RaycastHit hit;
        // Any hit on the Eye mask between the two centres means the view is blocked. This costlier
        // test comes after the cheap ones, and without a physics system every candidate counts as
        // visible.
        if (physics != nullptr &&
            physics->Linecast(player->centerPosition(), obj->centerPosition(),
                              static_cast<engine::LayerMask>(CollisionMask::Eye), hit)) {
            continue;
        }
        // Scored at the led point, where the marker will be drawn, not at the aircraft's centre.
        const Vector3 p = CameraController::WorldToScreenPoint(GetFireTarget(*obj));
        const float score = Vector2::Distance(cross, {p.x, p.y});
        if (score < best) {
            best = score;
            result = obj;
        }
    }
    return result;
}

}  // namespace game
