// A headless scene for the effects tests: a world stepped at a fixed 60 Hz with the media and
// physics frame systems, and small makers of clips, sprites and sound sources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/audio/SoundComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Sprite.h"

namespace game::testing {

class EffectsHarness {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    EffectsHarness() {
        engine::Clock::Reset();
        engine::Random::Seed(11);
        world = std::make_unique<engine::World>();
        loop = std::make_unique<engine::FrameLoop>(*world);
        physics = std::make_unique<engine::PhysicsSystem>(*world);
        loop->AddSystem(*physics);
        media = std::make_unique<engine::MediaSystem>(*world);
        loop->AddSystem(*media, engine::FrameOrder::Media);
    }
    ~EffectsHarness() {
        loop->RemoveSystem(*media);
        loop->RemoveSystem(*physics);
        loop.reset();
        world->Clear();
        physics.reset();
        world.reset();
    }
    EffectsHarness(const EffectsHarness&) = delete;
    EffectsHarness& operator=(const EffectsHarness&) = delete;

    void Frame() { loop->Step(kDt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // Frames until `seconds` of game time have passed.
    void Run(float seconds) { Frames(static_cast<int>(seconds / kDt + 0.5f)); }

    // A clip of the given length under a made-up resource path.
    static engine::Asset<engine::AudioClip> Clip(const std::string& name, float seconds) {
        engine::Asset<engine::AudioClip> a;
        a.Set("Sounds/" + name,
              engine::AudioClip::Create(
                  name, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 8000), 500), 1,
                  8000));
        return a;
    }
    static engine::Asset<engine::Sprite> Picture(const std::string& name) {
        engine::Asset<engine::Sprite> a;
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = name;
        sprite->texture = std::make_shared<engine::Texture>(64, 32);
        sprite->rect = engine::Rect(16, 0, 32, 32);
        a.Set("Sprites/" + name, sprite);
        return a;
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::FrameLoop> loop;
    std::unique_ptr<engine::PhysicsSystem> physics;
    std::unique_ptr<engine::MediaSystem> media;
};

}  // namespace game::testing
