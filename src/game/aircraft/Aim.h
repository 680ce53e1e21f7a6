// The crosshair and the aim assist of the match HUD.
//
// Aim shows where shots go, hides itself when firing is not possible, and gives the firing ray
// (camera through the crosshair). AimAssist marks the enemy helicopter nearest the crosshair
// on screen at the point a shot should meet it (leading its motion) and reports a lock while
// the crosshair covers the marker.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Core.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "game/core/Timer.h"
#include "game/core/UIElement.h"
#include "game/objects/BaseObject.h"

namespace engine {
class Image;
struct Sprite;
}  // namespace engine

namespace game {

enum class Crosshair : std::int32_t { None = 0, Point = 1, Plus = 2, RectPlus = 3 };

class Aim : public UIElement {
public:
    static inline engine::Active<Aim> active;
    // Beyond this angle between the nose and the view no shot is made.
    static constexpr float kMaxNoseAngle = 60.0f;

    std::vector<engine::Asset<engine::Sprite>> icons;  // indexed by Crosshair
    engine::Ref<engine::Image> icon;

    static void DescribeFields(engine::FieldTable& t);

    Crosshair crosshair() const { return _crosshair; }
    // An index without a picture keeps the value but leaves the image as it was.
    void SetCrosshair(Crosshair value);
    engine::Color color() const;
    void SetColor(const engine::Color& c);
    // Shown this frame: firing is possible.
    bool isActive() const { return _shown; }
    void ApplySettings();
    // The crosshair's screen position (the screen's centre without a rectangle).
    engine::Vector2 screenPosition() const;
    engine::Ray GetRay() const;
    // The settings' crosshair colour index as a colour; false for an unknown index.
    static bool ColorOf(std::int32_t index, engine::Color& out);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Crosshair _crosshair = Crosshair::None;
    bool _shown = false;
};

class AimAssist : public UIElement {
public:
    static inline engine::Active<AimAssist> active;
    static constexpr float kSearchPeriod = 0.25f;
    static constexpr float kMaxScore = 1000.0f;

    engine::Color color{1, 1, 1, 1};
    engine::Color activeColor{1, 0, 0, 1};
    float viewDistance = 500.0f;
    engine::Ref<engine::Image> icon;

    static void DescribeFields(engine::FieldTable& t);

    BaseObject* target() const { return _target.get(); }
    bool targetLocked() const { return _targetLocked; }
    bool markerShown() const { return _markerShown; }
    engine::Vector2 markerPosition() const { return _markerPosition; }

    // Once per frame after the camera has placed itself.
    void OnUpdate();
    // The point to aim at on obj: its centre, led by its motion when it is an aircraft.
    static engine::Vector3 GetFireTarget(const BaseObject& obj);
    // centre + forward × speed × (distance / bulletSpeed); no lead for a speed of 0 or less.
    static engine::Vector3 LeadPoint(const engine::Vector3& center, const engine::Vector3& forward,
                                     float targetSpeed, float distance, float bulletSpeed);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    BaseObject* FindTarget() const;
    void HideMarker();

    engine::Ref<BaseObject> _target;
    bool _targetLocked = false;
    bool _markerShown = false;
    engine::Vector2 _markerPosition;
    Timer _timer;
};

}  // namespace game

RS_ENUM_NAMES(game::Crosshair, {"None", 0}, {"Point", 1}, {"Plus", 2}, {"RectPlus", 3});
