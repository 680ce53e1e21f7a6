// A waypoint in the world: a marker the player flies to. It plays its "idle" animation, stands
// at its authored size, keeps turning about the vertical axis to face the camera, and goes
// away once the helicopter the camera follows comes within `destroyDistance`.
#pragma once

#include "engine/animation/Animation.h"
#include "engine/scene/Scene.h"

namespace game {

class MarkerObject : public engine::Component {
public:
    float size = 1.0f;             // uniform scale
    float lifeTime = 0.0f;         // seconds until it goes by itself; 0 or less: until reached
    float animationSpeed = 1.0f;   // of the "idle" animation
    float destroyDistance = 0.0f;  // world units from the camera's followed root
    engine::Ref<engine::Animation> animation;

    static void DescribeFields(engine::FieldTable& t);

    bool destroyed() const { return _destroyed; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void DestroyOnce(float delay);

    bool _destroyed = false;
};

}  // namespace game
