/*
 * Keeps a list of markers that hang over objects of the 3D world, and moves them on screen as the
 * camera moves. Requests arrive as match events that Update turns into CreateObject calls; Update
 * also hooks UpdateObjects to the camera rig, so placement runs from the rig's callback with the
 * view it has just set and not from Update itself. UpdateObjects first drops entries whose object
 * or marker is gone, then lets each remaining one decide whether it shows before it is placed.
 */
#include "game/hud/UIScreen.h"

#include <algorithm>

#include "engine/render/Render.h"
#include "engine/time/Time.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/flight/CameraController.h"
#include "game/objects/BaseObject.h"
#include "game/ui/BarController.h"
#include "game/ui/UIMessage.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float kPointerOpacity = 0.6f;
constexpr float kPointerDegreesPerSecond = 100.0f;

void PlaceAt(engine::RectTransform& rect, const Vector3& screen) {
    // A marker made this frame has not been placed by a layout yet, and a first placement
    // would not take a direct move over: place it first.
    rect.Apply();
    rect.SetScreenPosition({screen.x, screen.y});
}

}  // namespace

// --- ScreenObject ----------------------------------------------------------------------------

ScreenObject::ScreenObject(engine::SceneObject& marker) {
    transform = marker.GetComponent<engine::RectTransform>();
    image = marker.GetComponent<engine::Image>();
    // The text and the bar are searched for separately, so they may come from different children;
    // the first found of each is kept. A text or bar on the marker's own root is not considered.
    for (engine::Transform* child : marker.transform().children()) {
        if (!name) {
            name = child->object().GetComponentInChildren<engine::Text>(true);
        }
        if (!health) {
            health = child->object().GetComponentInChildren<BarController>(true);
        }
    }
}

bool ScreenObject::visibility() const {
    const engine::RectTransform* t = transform.get();
    return t != nullptr && t->object().activeSelf();
}

const ScreenTarget* ScreenObject::target() const {
    return dynamic_cast<const ScreenTarget*>(obj.get());
}

void ScreenObject::UpdateUI(const engine::CameraView& view, float drawDistance) {
    engine::RectTransform* t = transform.get();
    const ScreenTarget* o = target();
    if (t == nullptr) {
        return;
    }
    const bool visible = o != nullptr && o->isAlive() &&
                         UIScreen::InViewArea(view, o->markerPosition(), drawDistance);
    t->object().SetActive(visible);
    // The pointer is a sibling of the marker under the panel, not its child, so hiding the marker
    // would not hide it.
    if (engine::RectTransform* p = pointer.get()) {
        p->object().SetActive(visible);
    }
    BarController* bar = health.get();
    // A bar switched off by CreateObject's showHealth stays off and is not fed.
    if (visible && bar != nullptr && bar->object().activeSelf()) {
        bar->SetPercent(o->healthPercent());
    }
}

void ScreenObject::UpdateTransform(const engine::CameraView& view, float drawHeight) {
    const ScreenTarget* o = target();
    engine::RectTransform* t = transform.get();
    if (o == nullptr || t == nullptr) {
        return;
    }
    // The offset is added in world units before projection, so the gap on screen shrinks with
    // distance; a height of 3 and a drawHeight of 2 lift the point by 5.
    const Vector3 top = o->markerPosition() + Vector3::up() * (o->height() + drawHeight);
    PlaceAt(*t, view.WorldToScreenPoint(top));
    if (engine::RectTransform* p = pointer.get()) {
        // Scaled by the frame time, the turn keeps its speed at any frame rate: 100 degrees a
        // second, a full circle in 3.6 seconds.
        p->transform().Rotate({0.0f, 0.0f, kPointerDegreesPerSecond * engine::Clock::deltaTime()});
        PlaceAt(*p, view.WorldToScreenPoint(o->centerPosition()));
    }
}

// --- UIScreen --------------------------------------------------------------------------------

void UIScreen::DescribeFields(engine::FieldTable& t) {
    t.Add("drawHeight", &UIScreen::drawHeight);
    t.Add("drawDistance", &UIScreen::drawDistance);
    t.Add("prefScreenObj", &UIScreen::prefScreenObj);
    t.Add("prefScreenPointer", &UIScreen::prefScreenPointer);
}

void UIScreen::Awake() {
    Initialize();
    active.Set(this);
    // Reading starts at the current end, so marker requests posted before this panel woke are not
    // replayed.
    _events = MatchEvents::Of(object()).end();
}

void UIScreen::Update() {
    MatchEvents::Of(object()).Read(_events, [this](const MatchEvent& e) {
        if (e.kind != MatchEventKind::ScreenMarker) {
            return;
        }
        if (auto* o = dynamic_cast<BaseObject*>(e.subject.get())) {
            CreateObject(o, e.text, e.color, e.flag, !e.text.empty(), e.number != 0);
        }
    });
    // The active panel follows the camera rig right after it places its camera.
    CameraController* cam = CameraController::active;
    // Hooks once per rig and again when another rig becomes active. The callback holds a Ref
    // instead of a raw this, so a call after the panel is destroyed finds null, and a panel that
    // is no longer the active one does nothing.
    if (cam != nullptr && active.get() == this && _followed.get() != cam) {
        _followed = engine::Ref<engine::Component>(cam);
        engine::Ref<UIScreen> self(this);
        cam->afterPlacedView = [self](const engine::CameraView& view) {
            if (UIScreen* screen = self.get();
                screen != nullptr && UIScreen::active.get() == screen) {
                screen->UpdateObjects(view);
            }
        };
    }
}

void UIScreen::Start() {
    Game::UIReady();
}

void UIScreen::OnDestroy() {
    active.Clear(this);
}

bool UIScreen::InViewArea(const engine::CameraView& view, Vector3 point, float maxDistance) {
    if (Vector3::Distance(view.position, point) > maxDistance) {
        return false;
    }
    // With a field of view of 60, a point 59 degrees off the forward axis passes and one at 60
    // does not.
    return Vector3::Angle(view.forward(), point - view.position) < view.fieldOfView;
}

ScreenObject* UIScreen::CreateObject(engine::Component* obj, const std::string& name,
                                     const engine::Color& color, bool showIcon, bool showName,
                                     bool showHealth) {
    const auto* target = dynamic_cast<const ScreenTarget*>(obj);
    if (target == nullptr) {
        return nullptr;
    }
    if (ScreenObject* existing = FindObject(obj)) {
        return existing;
    }
    engine::SceneObject* marker = InstantiateTemplate(*this, prefScreenObj, &transform());
    if (marker == nullptr) {
        return nullptr;
    }
    ScreenObject so(*marker);
    so.obj = obj;
    if (engine::Text* label = so.name.get()) {
        label->SetText(name);
        label->color = color;
        label->object().SetActive(showName);
    }
    if (engine::Image* icon = so.image.get()) {
        icon->color = color;
        icon->SetEnabled(showIcon);
    }
    if (BarController* bar = so.health.get()) {
        bar->object().SetActive(showHealth);
    }
    if (target->isEnemy() && !target->isPlayerHeli()) {
        if (engine::SceneObject* p = InstantiateTemplate(*this, prefScreenPointer, &transform())) {
            so.pointer = p->GetComponent<engine::RectTransform>();
            if (auto* g = p->GetComponent<engine::Graphic>()) {
                g->color = engine::Color(color.r, color.g, color.b, kPointerOpacity);
            }
        }
    }
    objects.push_back(so);
    // Points into the vector: adding or removing a marker can invalidate it, so callers should not
    // keep it.
    return &objects.back();
}

ScreenObject* UIScreen::FindObject(const engine::Component* obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    for (ScreenObject& so : objects) {
        if (so.obj.get() == obj) {
            return &so;
        }
    }
    return nullptr;
}

// Destroys the scene objects only; the caller must still erase the entry from objects.
void UIScreen::Destroy(ScreenObject& marker) {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (engine::RectTransform* p = marker.pointer.get()) {
        w->Destroy(&p->object());
    }
    if (engine::RectTransform* t = marker.transform.get()) {
        w->Destroy(&t->object());
    }
}

void UIScreen::RemoveObject(const engine::Component* obj) {
    auto it = std::find_if(objects.begin(), objects.end(),
                           [obj](const ScreenObject& so) { return so.obj.get() == obj; });
    // A null obj would match an entry whose object has already been destroyed, so it is rejected
    // even when the search found something.
    if (obj == nullptr || it == objects.end()) {
        return;
    }
    Destroy(*it);
    objects.erase(it);
}

void UIScreen::UpdateObjects() {
    // The markers follow what the world's main camera shows (the match camera's rig places it).
    const engine::World* w = world();
    if (const engine::Camera* camera = w != nullptr ? engine::Camera::main(*w) : nullptr) {
        UpdateObjects(camera->view());
    }
}

void UIScreen::UpdateObjects(const engine::CameraView& view) {
    // An object destroyed without removing its marker would leave it behind for good.
    std::erase_if(objects, [this](ScreenObject& so) {
        // Both halves must exist to keep an entry; Destroy then clears up whichever of marker and
        // pointer remains.
        if (so.obj.get() != nullptr && so.transform.get() != nullptr) {
            return false;
        }
        Destroy(so);
        return true;
    });
    for (ScreenObject& so : objects) {
        so.UpdateUI(view, drawDistance);
        // UpdateUI has just set the active state that visibility() reads, so hidden markers skip
        // the projection.
        if (so.visibility()) {
            so.UpdateTransform(view, drawHeight);
        }
    }
}

}  // namespace game
