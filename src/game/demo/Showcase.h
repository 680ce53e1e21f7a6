// Drivers of the effects showcase scene (assets/scenes/showcase.json): explosions on a timer
// and a gun that peppers a wall with impacts and decals the way projectiles do.
#pragma once

#include "engine/core/Core.h"
#include "engine/scene/Scene.h"

namespace engine {
class AudioClip;
}  // namespace engine

namespace game {

// Creates an explosion effect every `period` seconds (the first after `startDelay`) at a
// random point within `radius` of its object, sized `size`.
class ExplosionLoop : public engine::Component {
public:
    engine::ObjectRef explosion;
    float startDelay = 0.0f;
    float period = 3.0f;
    float radius = 0.0f;
    float size = 1.0f;

    static void DescribeFields(engine::FieldTable& t);
    void Start() override;

private:
    engine::Task Run();
};

// Fires a round every `period` seconds along its object's forward (spread by up to `spread`
// degrees); a hit on scenery shot rays see makes the surface's impact and bullet hole.
class GunLoop : public engine::Component {
public:
    engine::ObjectRef impactTemplate;
    engine::ObjectRef decalTemplate;
    engine::Asset<engine::AudioClip> fireSound;
    float period = 0.25f;
    float spread = 4.0f;
    float range = 200.0f;

    static void DescribeFields(engine::FieldTable& t);
    void Start() override;
    // One shot now; true when it hit a surface.
    bool Fire();

private:
    engine::Task Run();
};

}  // namespace game
