/*
 * Draws the big map, the mini map and the compass, and keeps one marker in step across them.
 * UIMapController holds the shared map logic: unitScale converts between world and view units, and
 * on LateUpdate UpdateView places the icons, the player, the zones and the guide lines. Objects
 * enter through CreateObject, and the view stays still until the local player is registered.
 * UIMapBig turns a click into a marker position in its own view and copies it to the mini map
 * through world space, while UICompass reads it back as a world position to place its tick.
 */
#include "game/hud/UIMap.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Render.h"
#include "game/core/Game.h"
#include "game/core/Geom.h"
#include "game/core/Utils.h"
#include "game/core/VectorXZ.h"
#include "game/hud/MenuGame.h"
#include "game/hud/UIScreen.h"
#include "game/ui/UIMessage.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kFarOpacity = 0.7f;
constexpr float kMarkerLineOpacity = 0.6f;

Vector3 V3(Vector2 v) {
    return {v.x, v.y, 0.0f};
}
Vector2 V2(const Vector3& v) {
    return {v.x, v.y};
}
Vector2 Move2(Vector2 from, Vector2 to, float distance) {
    return V2(Geom::MovePoint(V3(from), V3(to), distance));
}

const ScreenTarget* TargetOf(const engine::Ref<engine::Component>& obj) {
    return dynamic_cast<const ScreenTarget*>(obj.get());
}

float WidthOf(const engine::Ref<engine::Image>& img) {
    const engine::Image* i = img.get();
    const engine::RectTransform* rt =
        i != nullptr ? i->object().GetComponent<engine::RectTransform>() : nullptr;
    return rt != nullptr ? rt->width() : 0.0f;
}

engine::RectTransform* RectOf(const engine::Ref<engine::Image>& img) {
    engine::Image* i = img.get();
    return i != nullptr ? i->object().GetComponent<engine::RectTransform>() : nullptr;
}

template <class T>
engine::Ref<T> ChildComponent(engine::Component& owner, std::string_view name) {
    engine::Transform* t = Utils::FindChild(&owner.transform(), name);
    return t != nullptr ? engine::Ref<T>(t->object().GetComponent<T>()) : engine::Ref<T>();
}

void SetActive(const engine::Ref<engine::Image>& img, bool on) {
    if (engine::Image* i = img.get()) {
        i->object().SetActive(on);
    }
}

}  // namespace

// --- Drawing ---------------------------------------------------------------------------------

void Drawing::SetMatrix(const engine::Transform& t) {
    // The matrix is shared by later DrawLine calls and stays set until replaced, so a caller sets
    // its own view's transform right before drawing. Otherwise a line of one map would land in the
    // space of another.
    matrix() = t.localToWorldMatrix();
}

void Drawing::DrawLine(Vector2 pointA, Vector2 pointB, const engine::Color& color, float width,
                       bool antiAlias, bool blurry) {
    // The line pass draws plain segments; anti-aliasing and blur are the look of another
    // back end and have no counterpart here.
    (void)antiAlias;
    (void)blurry;
    const engine::Matrix4x4& m = matrix();
    const Vector3 a = m.MultiplyPoint(V3(pointA));
    const Vector3 b = m.MultiplyPoint(V3(pointB));
    engine::Graphics::DrawLine2D(V2(a), V2(b), width, color);
}

// --- MapObject -------------------------------------------------------------------------------

bool MapObject::visibility() const {
    const engine::Image* i = image.get();
    return i != nullptr && i->object().activeSelf();
}

Vector3 MapObject::worldPosition() const {
    const ScreenTarget* t = TargetOf(obj);
    return t != nullptr ? t->markerPosition() : Vector3();
}

Vector2 MapObject::mapPosition() const {
    return map != nullptr ? map->WorldToMapPosition(worldPosition()) : Vector2();
}

// Pins an icon beyond viewRadius to a circle around the player and dims it. With the player at (0,
// 0) and a radius of 100, an object at (300, 400) is 500 away and is drawn at (60, 80) with
// opacity 0.7. The alpha is rewritten on each update, so the one passed to CreateObject does not
// last.
void MapObject::UpdateTransform() {
    engine::RectTransform* rt = RectOf(image);
    engine::Component* o = obj.get();
    engine::Image* img = image.get();
    if (rt == nullptr || o == nullptr || map == nullptr || img == nullptr) {
        return;
    }
    Vector2 p = mapPosition();
    const Vector2 q = map->player.mapPosition();
    float opacity = 1.0f;
    if ((p - q).magnitude() > map->viewRadius) {
        p = q + (p - q).normalized() * map->viewRadius;
        opacity = kFarOpacity;
    }
    img->color.a = opacity;
    rt->SetAnchoredPosition(p);
    const float yaw = o->transform().eulerAngles().y;
    rt->transform().SetLocalEulerAngles({0.0f, 0.0f, -yaw});
}

// --- UIMapController -------------------------------------------------------------------------

void UIMapController::DescribeFields(engine::FieldTable& t) {
    t.Add("moving", &UIMapController::moving);
    t.Add("viewRadius", &UIMapController::viewRadius);
    t.Add("worldResolution", &UIMapController::worldResolution);
    t.Add("iconPlayer", &UIMapController::iconPlayer);
    t.Add("iconTarget", &UIMapController::iconTarget);
    t.Add("prefMapObj", &UIMapController::prefMapObj);
    t.Add("circles", &UIMapController::circles);
}

// player.map has to be set here: without a map, mapPosition returns the origin, and the view, the
// clamping and the lines would be measured from there instead of from the player.
void UIMapController::Awake() {
    Initialize();
    marker = ChildComponent<engine::Image>(*this, "marker");
    player.image = ChildComponent<engine::Image>(*this, "player");
    player.map = this;
    zone1 = ChildComponent<engine::Image>(*this, "zone1");
    zone2 = ChildComponent<engine::Image>(*this, "zone2");
    SetActive(marker, false);
    SetActive(zone1, false);
    SetActive(zone2, false);
}

// View units per world unit: a view 500 high with a worldResolution of 2000 gives 0.25. It is
// computed on each call, so a resized view or a new map size takes effect at once. The 0 for a
// missing rect or a non-positive size is why MapToWorldPosition checks before dividing.
float UIMapController::unitScale() const {
    const engine::RectTransform* rt = rect();
    if (rt == nullptr || worldResolution <= 0.0f) {
        return 0.0f;
    }
    return rt->height() / worldResolution;
}

void UIMapController::Setup(float mapSize, const std::shared_ptr<engine::Sprite>& mapImage) {
    worldResolution = mapSize;
    if (auto* img = dynamic_cast<engine::Image*>(graphic.get()); img != nullptr && mapImage) {
        img->SetSprite(mapImage);
    }
}

// World z becomes map y and the height is dropped: at a scale of 0.25, world (400, 90, 800) lands
// at (100, 200). The way back therefore returns height 0.
Vector2 UIMapController::WorldToMapPosition(const Vector3& position) const {
    const float s = unitScale();
    return {position.x * s, position.z * s};
}

Vector3 UIMapController::MapToWorldPosition(const Vector2& position) const {
    const float s = unitScale();
    if (s == 0.0f) {
        return {};
    }
    return {position.x / s, 0.0f, position.y / s};
}

Vector2 UIMapController::WorldToMapSize(float radius) const {
    const float d = 2.0f * radius * unitScale();
    return {d, d};
}

Vector3 UIMapController::MarkerWorldPosition() const {
    const engine::RectTransform* rt = RectOf(marker);
    return rt != nullptr ? MapToWorldPosition(rt->anchoredPosition) : Vector3();
}

// Null is refused up front, because an entry whose object is gone also yields null and would
// match.
MapObject* UIMapController::FindObject(const engine::Component* obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    for (MapObject& m : objects) {
        if (m.obj.get() == obj) {
            return &m;
        }
    }
    return nullptr;
}

// Registers an object, or returns the entry it already has, in which case the color and type
// passed in are ignored. The local player goes into the separate player entry instead of objects,
// so it gets no template icon, and a later call with another component replaces it. RemoveObject
// and UpdateView can erase entries of objects, so the returned pointer is for immediate use.
MapObject* UIMapController::CreateObject(engine::Component* obj, const engine::Color& color,
                                         bool isPlayerType, bool isLocal) {
    if (obj == nullptr || dynamic_cast<const ScreenTarget*>(obj) == nullptr) {
        return nullptr;
    }
    if (isLocal) {
        player.obj = obj;
        if (engine::Image* img = player.image.get()) {
            img->color = color;
        }
        return &player;
    }
    if (MapObject* existing = FindObject(obj)) {
        return existing;
    }
    engine::SceneObject* icon = InstantiateTemplate(*this, prefMapObj, &transform());
    if (icon == nullptr) {
        return nullptr;
    }
    MapObject m;
    m.obj = obj;
    m.map = this;
    m.image = icon->GetComponent<engine::Image>();
    if (engine::Image* img = m.image.get()) {
        img->color = color;
        const engine::Asset<engine::Sprite>& s = isPlayerType ? iconPlayer : iconTarget;
        if (s) {
            img->SetSprite(s.shared(), s.path());
        }
    }
    // The marker, the zones and the player stay drawn over the other icons.
    icon->transform().SetSiblingIndex(0);
    objects.push_back(m);
    return &objects.back();
}

// A null obj could match an entry whose object is gone; the check leaves such entries to
// UpdateView, which destroys their icons too.
void UIMapController::RemoveObject(const engine::Component* obj) {
    auto it = std::find_if(objects.begin(), objects.end(),
                           [obj](const MapObject& m) { return m.obj.get() == obj; });
    if (obj == nullptr || it == objects.end()) {
        return;
    }
    if (engine::Image* img = it->image.get(); img != nullptr && world() != nullptr) {
        world()->Destroy(&img->object());
    }
    objects.erase(it);
}

// Picks the sprite by world radius: 80 gives circles[3], 100 gives circles[2], 250 gives
// circles[1] and 400 or more gives circles[0]. With fewer than four sprites the last one serves
// for any radius, and with none the zone image keeps the sprite it has.
const engine::Asset<engine::Sprite>* UIMapController::GetCircle(float radius) const {
    if (circles.size() < 4) {
        return circles.empty() ? nullptr : &circles.back();
    }
    if (radius < 100.0f) {
        return &circles[3];
    }
    if (radius < 200.0f) {
        return &circles[2];
    }
    if (radius < 400.0f) {
        return &circles[1];
    }
    return &circles[0];
}

void UIMapController::LateUpdate() {
    const engine::World* w = world();
    UpdateView(w != nullptr ? w->Get<HudMatch>() : nullptr);
}

// Needs the local player, since the clamping and the guide lines are measured from it. Entries of
// gone objects are dropped before the remaining icons are placed. match may be null, which just
// hides the zones.
void UIMapController::UpdateView(const HudMatch* match) {
    if (Game::hasExited() || !visibility() || player.obj.get() == nullptr) {
        return;
    }
    engine::RectTransform* rt = rect();
    if (rt == nullptr) {
        return;
    }
    // Shifting the view by the player's negated position holds the player at a fixed spot while
    // the map slides: a player at (100, 200) puts the view at (-100, -200).
    if (moving) {
        rt->SetAnchoredPosition(player.mapPosition() * -1.0f);
    }
    if (engine::Image* m = marker.get(); m != nullptr && m->object().activeSelf()) {
        DrawMarkerLine();
    }
    // Icons of objects that are gone go with them; dead ones stay, hidden.
    std::erase_if(objects, [this](MapObject& m) {
        if (m.obj.get() != nullptr) {
            return false;
        }
        if (engine::Image* img = m.image.get(); img != nullptr && world() != nullptr) {
            world()->Destroy(&img->object());
        }
        return true;
    });
    for (MapObject& m : objects) {
        const ScreenTarget* t = TargetOf(m.obj);
        const bool alive = t != nullptr && t->isAlive();
        SetActive(m.image, alive);
        if (alive) {
            m.UpdateTransform();
        }
    }
    if (engine::RectTransform* prt = RectOf(player.image)) {
        prt->SetAnchoredPosition(player.mapPosition());
        const float yaw = player.obj->transform().eulerAngles().y;
        prt->transform().SetLocalEulerAngles({0.0f, 0.0f, -yaw});
    }
    HudZone zone;
    if (match != nullptr && match->zone(zone) && zone.zoneIndex >= 0) {
        // Both images are switched on first; DrawZones then hides zone1 again when the last zone
        // is reached.
        SetActive(zone1, true);
        SetActive(zone2, true);
        DrawZones(zone);
        DrawZoneLine(zone);
    } else {
        SetActive(zone1, false);
        SetActive(zone2, false);
    }
}

// zone1 shows the safe circle and zone2 the current one. With a zoneCount of 5, index 3 still
// shows zone1, while index 4 is the last zone and hides it.
void UIMapController::DrawZones(const HudZone& zone) {
    auto place = [this](const engine::Ref<engine::Image>& img, float radius, const Vector3& c) {
        engine::Image* i = img.get();
        engine::RectTransform* rt = RectOf(img);
        if (i == nullptr || rt == nullptr) {
            return;
        }
        if (const engine::Asset<engine::Sprite>* s = GetCircle(radius); s != nullptr && *s) {
            i->SetSprite(s->shared(), s->path());
        }
        rt->SetSizeDelta(WorldToMapSize(radius));
        rt->SetAnchoredPosition(WorldToMapPosition(c));
    };
    SetActive(zone1, zone.zoneIndex < zone.zoneCount - 1);
    place(zone1, zone.safeRadius, zone.safeCenter);
    place(zone2, zone.radius, zone.center);
}

// Guides the player to the circle to reach. Inside the safe circle nothing is drawn. Outside it
// but within the current zone a white line leads to the safe circle, except in the last zone.
// Outside the current zone a blue line leads back to that zone.
void UIMapController::DrawZoneLine(const HudZone& zone) {
    const Vector3 w = player.worldPosition();
    const float dSafe = VectorXZ::Distance(w, zone.safeCenter);
    const float dZone = VectorXZ::Distance(w, zone.center);
    if (dSafe < zone.safeRadius) {
        return;
    }
    Vector3 target;
    engine::Color color;
    if (dZone < zone.radius) {
        if (zone.zoneIndex >= zone.zoneCount - 1) {
            return;
        }
        // Going from the centre towards the player by the radius gives the edge point on the
        // player's side: centre at x 0, radius 100 and player at x 150 give a target at x 100.
        target = Geom::MovePoint(zone.safeCenter, w, zone.safeRadius);
        color = engine::Color::white();
    } else {
        target = Geom::MovePoint(zone.center, w, zone.radius);
        color = engine::Color::blue();
    }
    const Vector2 e0 = WorldToMapPosition(target);
    const Vector2 s = Move2(WorldToMapPosition(w), e0, WidthOf(player.image) * 0.5f);
    Vector2 e = e0;
    if ((e - s).magnitude() > viewRadius) {
        e = Move2(s, e, viewRadius);
    }
    Drawing::SetMatrix(transform());
    Drawing::DrawLine(s, e, color, 2.0f, false, true);
}

void UIMapController::DrawMarkerLine() {
    const engine::RectTransform* mrt = RectOf(marker);
    const engine::Image* mimg = marker.get();
    if (mrt == nullptr || mimg == nullptr) {
        return;
    }
    const Vector2 m = mrt->anchoredPosition;
    // Both ends are pulled in by half an icon's width, so the line runs from rim to rim. b is
    // measured towards a, so a has to be computed first.
    const Vector2 a = Move2(player.mapPosition(), m, WidthOf(player.image) * 0.5f);
    Vector2 b = Move2(m, a, WidthOf(marker) * 0.5f);
    if ((b - a).magnitude() > viewRadius) {
        b = Move2(a, b, viewRadius);
    }
    engine::Color c = mimg->color;
    c.a = kMarkerLineOpacity;
    Drawing::SetMatrix(transform());
    Drawing::DrawLine(a, b, c, 1.0f, false, true);
}

// --- UIMapBig --------------------------------------------------------------------------------

void UIMapBig::DescribeFields(engine::FieldTable& t) {
    UIMapController::DescribeFields(t);
    t.Add("btnHideMarker", &UIMapBig::btnHideMarker);
}

void UIMapBig::Awake() {
    UIMapController::Awake();
    WireButton(btnHideMarker.get(),
               btnHideMarker.get() != nullptr ? btnHideMarker.get()->name() : "",
               [this]() { ShowMarker(false); });
    if (engine::SceneObject* root = object().transform().parent() != nullptr
                                        ? &object().transform().parent()->object()
                                        : nullptr) {
        WireButton(root, "btnClose", [this]() { Close(); });
    }
    active.Set(this);
}

void UIMapBig::Start() {
    ShowMarker(false);
}

void UIMapBig::OnDestroy() {
    active.Clear(this);
}

void UIMapBig::Show() {
    if (MenuGame* menu = MenuGame::active) {
        menu->ShowMap(true);
    }
}

void UIMapBig::Close() {
    if (MenuGame* menu = MenuGame::active) {
        menu->ShowMap(false);
    }
}

// Switches the marker in the three views together with the button that hides it. UpdateView and
// UICompass::LateUpdate take the marker object's active state as the sign that a marker is set, so
// switching one alone would make the views disagree.
void UIMapBig::ShowMarker(bool show) {
    SetActive(marker, show);
    if (UIMapMini* mini = UIMapMini::active) {
        SetActive(mini->marker, show);
    }
    if (UICompass* compass = UICompass::active) {
        if (engine::RectTransform* m = compass->marker.get()) {
            m->object().SetActive(show);
        }
    }
    if (engine::SceneObject* b = btnHideMarker.get()) {
        b->SetActive(show);
    }
}

// The big map's marker is the source for the other views. The mini map has its own scale, so the
// point goes through world space: (100, 200) at a scale of 0.25 is world (400, 0, 800), which a
// mini map with a scale of 0.5 shows at (200, 400).
void UIMapBig::PlaceMarker(Vector2 screenPoint) {
    ShowMarker(true);
    engine::RectTransform* mrt = RectOf(marker);
    engine::RectTransform* rt = rect();
    if (mrt == nullptr || rt == nullptr) {
        return;
    }
    // The marker is a child of the view, centred on its pivot.
    mrt->SetAnchoredPosition(rt->ScreenToLocal(screenPoint));
    if (UIMapMini* mini = UIMapMini::active) {
        if (engine::RectTransform* mm = RectOf(mini->marker)) {
            mm->SetAnchoredPosition(mini->WorldToMapPosition(MarkerWorldPosition()));
        }
    }
}

void UIMapBig::OnPointerClick(const engine::PointerEventData& e) {
    PlaceMarker(e.position);
}

// --- UIMapMini -------------------------------------------------------------------------------

void UIMapMini::Awake() {
    UIMapController::Awake();
    active.Set(this);
}

void UIMapMini::OnDestroy() {
    active.Clear(this);
}

// --- UICompass -------------------------------------------------------------------------------

engine::Rect UICompass::StripWindow(float yaw) {
    // Yaw slides the texture by its share of a full turn: 90 degrees gives an offset of 0.25. The
    // window stays one whole texture wide, so it reads past the edge and needs a texture that
    // repeats.
    return {yaw / 360.0f, 0.0f, 1.0f, 1.0f};
}

float UICompass::TickPosition(float angle, float stripWidth) {
    // Puts 180 degrees at half the strip's width: on a strip 360 wide, 90 degrees gives 90 and
    // -180 gives -180.
    return angle * stripWidth * 0.5f / 180.0f;
}

void UICompass::Awake() {
    Initialize();
    image = ChildComponent<engine::RawImage>(*this, "image");
    if (engine::Transform* t = Utils::FindChild(&transform(), "marker")) {
        marker = t->object().GetComponent<engine::RectTransform>();
    }
    active.Set(this);
}

void UICompass::Start() {
    if (engine::RectTransform* m = marker.get()) {
        m->object().SetActive(false);
    }
}

void UICompass::OnDestroy() {
    active.Clear(this);
}

// The strip turns with the camera even when no marker is set. The tick also needs the local
// player, its own object switched on by ShowMarker, and an active big map, which holds the
// marker's position.
void UICompass::LateUpdate() {
    engine::World* w = world();
    if (w == nullptr || !visibility()) {
        return;
    }
    engine::RawImage* strip = image.get();
    if (const engine::Camera* cam = engine::Camera::main(*w); cam != nullptr && strip != nullptr) {
        strip->uvRect = StripWindow(cam->transform().eulerAngles().y);
    }
    const HudMatch* match = w->Get<HudMatch>();
    engine::Component* me = match != nullptr ? match->localPlayer() : nullptr;
    engine::RectTransform* tick = marker.get();
    UIMapBig* big = UIMapBig::active;
    if (me == nullptr || tick == nullptr || big == nullptr || !tick->object().activeSelf()) {
        return;
    }
    const Vector3 d = (big->MarkerWorldPosition() - me->transform().position()).normalized();
    const float angle = VectorXZ::SignedAngle(me->transform().forward(), d);
    const engine::RectTransform* srt =
        strip != nullptr ? strip->object().GetComponent<engine::RectTransform>() : nullptr;
    tick->SetAnchoredPosition({TickPosition(angle, srt != nullptr ? srt->width() : 0.0f), 0.0f});
}

}  // namespace game
