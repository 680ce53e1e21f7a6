// The battlefield from above: the full-screen map (UIMapBig), the minimap (UIMapMini) and the
// compass strip (UICompass). A view shows the map's picture, an icon per tracked object
// (tinted by friend or foe, turned to its heading), the play zone and the next zone as
// circles, a guide line toward the zone while the player is outside it and a line toward the
// waypoint marker the player set by clicking the big map.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/UIElement.h"
#include "game/hud/HudMatch.h"

namespace game {

class UIMapController;

// Lines drawn over the HUD in screen pixels, in coordinates local to a UI transform.
class Drawing {
public:
    // The following points are local to `t` (its local-to-world matrix).
    static void SetMatrix(const engine::Transform& t);
    static void DrawLine(engine::Vector2 pointA, engine::Vector2 pointB, const engine::Color& color,
                         float width, bool antiAlias, bool blurry);

private:
    // The world's: a second world drawing its HUD never moves this one's lines.
    struct State {
        engine::Matrix4x4 matrix = engine::Matrix4x4::identity();
    };
    static engine::Matrix4x4& matrix() { return engine::Context::Current().Ensure<State>().matrix; }
};

// One tracked object of a view. `obj` is a ScreenTarget (the damageable objects are).
class MapObject {
public:
    engine::Ref<engine::Component> obj;
    engine::Ref<engine::Image> image;
    UIMapController* map = nullptr;

    bool visibility() const;
    engine::Vector3 worldPosition() const;
    engine::Vector2 mapPosition() const;
    // Placed at its map position, pulled back to the view radius (and dimmed) when farther
    // from the player, and turned to the object's heading.
    void UpdateTransform();
};

class UIMapController : public UIElement {
public:
    bool moving = false;
    float viewRadius = 1.0e6f;
    float worldResolution = 1000.0f;
    engine::Asset<engine::Sprite> iconPlayer;
    engine::Asset<engine::Sprite> iconTarget;
    std::string prefMapObj;
    // Zone circles from the largest (0) to the smallest (3).
    std::vector<engine::Asset<engine::Sprite>> circles;
    std::vector<MapObject> objects;
    engine::Ref<engine::Image> marker;
    MapObject player;
    engine::Ref<engine::Image> zone1;
    engine::Ref<engine::Image> zone2;

    static void DescribeFields(engine::FieldTable& t);

    // Map units per world unit: the view's height over worldResolution (0 when either is 0).
    float unitScale() const;
    void Setup(float mapSize, const std::shared_ptr<engine::Sprite>& mapImage);
    engine::Vector2 WorldToMapPosition(const engine::Vector3& position) const;
    engine::Vector3 MapToWorldPosition(const engine::Vector2& position) const;
    engine::Vector2 WorldToMapSize(float radius) const;
    engine::Vector3 MarkerWorldPosition() const;
    MapObject* FindObject(const engine::Component* obj);
    // The local player's entry takes `obj` when `isLocal`; another object gets a new icon
    // (the player icon for a player-type object) unless it is tracked already.
    MapObject* CreateObject(engine::Component* obj, const engine::Color& color, bool isPlayerType,
                            bool isLocal);
    void RemoveObject(const engine::Component* obj);
    const engine::Asset<engine::Sprite>* GetCircle(float radius) const;

    // One frame of the view: the icons, the zone circles and the lines.
    void UpdateView(const HudMatch* match);

    void Awake() override;
    void LateUpdate() override;

protected:
    void DrawZones(const HudZone& zone);
    void DrawZoneLine(const HudZone& zone);
    void DrawMarkerLine();
    engine::RectTransform* rect() const { return rectTransform.get(); }
};

class UIMapBig : public UIMapController, public engine::PointerClickHandler {
public:
    static inline engine::Active<UIMapBig> active;
    engine::ObjectRef btnHideMarker;

    static void DescribeFields(engine::FieldTable& t);

    // The map replaces the in-match HUD, and back. `uiMap`/`uiGame` are the pause menu's
    // canvases; without one the map's own object is switched.
    void Show();
    void Close();
    // The marker on the big map, the minimap and the compass, and the hide button, together.
    void ShowMarker(bool show);
    void HideMarker() { ShowMarker(false); }
    // Sets the marker at a screen point of the big map.
    void PlaceMarker(engine::Vector2 screenPoint);
    void OnPointerClick(const engine::PointerEventData& e) override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

class UIMapMini : public UIMapController {
public:
    static inline engine::Active<UIMapMini> active;
    void Awake() override;
    void OnDestroy() override;
};

class UICompass : public UIElement {
public:
    static inline engine::Active<UICompass> active;
    engine::Ref<engine::RawImage> image;
    engine::Ref<engine::RectTransform> marker;

    // The strip's window for a heading, and the tick's x for the marker's signed angle.
    static engine::Rect StripWindow(float yaw);
    static float TickPosition(float angle, float stripWidth);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
};

}  // namespace game
