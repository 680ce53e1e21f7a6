// Screen markers: a tinted icon, an optional name and an optional health bar hanging over an
// object of the 3D world while it is alive and within drawing distance of the camera; enemy
// targets that are not player helicopters also get a spinning pointer at their centre. The
// panel is also the HUD's readiness signal: when it starts it calls Game::UIReady().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Render.h"
#include "game/core/ScreenTarget.h"
#include "game/core/UIElement.h"

namespace game {

class BarController;

// One marker. `obj` names the followed component, which is a ScreenTarget.
class ScreenObject {
public:
    engine::Ref<engine::Component> obj;
    engine::Ref<engine::Text> name;
    engine::Ref<engine::Image> image;
    engine::Ref<engine::RectTransform> pointer;
    engine::Ref<engine::RectTransform> transform;
    engine::Ref<BarController> health;

    // Finds the marker's rectangle, image, first text and first health bar.
    explicit ScreenObject(engine::SceneObject& marker);

    bool visibility() const;
    const ScreenTarget* target() const;
    // Shown while the object is alive and within drawDistance of the camera; the health bar
    // follows the object's health.
    void UpdateUI(const engine::CameraView& view, float drawDistance);
    // Places the marker over the object (raised by its height and drawHeight) and the
    // pointer, turning, at its centre.
    void UpdateTransform(const engine::CameraView& view, float drawHeight);
};

class UIScreen : public UIElement {
public:
    static inline engine::Active<UIScreen> active;

    float drawHeight = 2.0f;
    float drawDistance = 500.0f;
    std::string prefScreenObj;      // a marker: an image, a text child and a health-bar child
    std::string prefScreenPointer;  // a pointer image
    std::vector<ScreenObject> objects;

    static void DescribeFields(engine::FieldTable& t);

    // The object's marker, made when it has none (a second call keeps the first settings).
    // None when `obj` is not a ScreenTarget or the template is missing.
    ScreenObject* CreateObject(engine::Component* obj, const std::string& name,
                               const engine::Color& color, bool showIcon, bool showName,
                               bool showHealth);
    ScreenObject* FindObject(const engine::Component* obj);
    void RemoveObject(const engine::Component* obj);
    // After the camera has moved each frame: markers of objects that are gone are dropped,
    // the others updated and, when visible, placed.
    void UpdateObjects(const engine::CameraView& view);
    // The same from the match camera; nothing while there is none.
    void UpdateObjects();

    // The match camera's view test: within maxDistance and inside the cone of the vertical
    // field of view taken as half-angle.
    static bool InViewArea(const engine::CameraView& view, engine::Vector3 point,
                           float maxDistance);

    void Awake() override;
    void Start() override;
    // Makes the markers the match asked for and follows the match camera.
    void Update() override;
    void OnDestroy() override;

private:
    void Destroy(ScreenObject& marker);

    std::uint64_t _events = 0;                 // the match's events read so far
    engine::Ref<engine::Component> _followed;  // the camera rig that places the markers
};

}  // namespace game
