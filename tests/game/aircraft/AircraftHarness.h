// A headless flight: the objects harness's match world with the desktop key bindings on a
// scripted device, the input manager, the match camera rig with the HUD's settings, the
// crosshair and aim assist, optionally the test map, and the player's helicopter made from its
// template at a pad.
#pragma once

#include <string>

#include "../objects/ObjectsHarness.h"
#include "engine/input/Input.h"
#include "engine/input/InputConfig.h"
#include "game/aircraft/Aim.h"
#include "game/aircraft/Aircraft.h"
#include "game/aircraft/MatchClock.h"
#include "game/aircraft/Rotor.h"
#include "game/input/InputManager.h"
#include "game/objects/Inventory.h"
#include "game/objects/Item.h"
#include "game/objects/Weapon.h"
#include "game/world/PlayerSpawner.h"

namespace game::testing {

// The countdown as a test sets it.
class TestClock : public MatchClock {
public:
    // Nothing here counts this down; it keeps the value a test writes until the test changes it.
    float remaining = 0.0f;
    bool started = true;
    float remainingTime() const override { return remaining; }
    bool isGameStarting() const override { return started; }
};

// The constructor leaves a world that has already run a frame with input, camera and HUD in place;
// a test then spawns helicopters, scripts the device and runs frames. The rig, aim and assist
// pointers refer to components owned by the world, so they are valid only as long as their objects
// are.
class AircraftHarness {
public:
    // Without the map no pads are loaded here, so SpawnPlayer falls back to the position it is
    // given.
    explicit AircraftHarness(bool withMap = true) {
        engine::RegisterInputAssetLoaders(h.db);
        if (auto config = h.db.Load<engine::InputConfig>("config/input")) {
            input = std::make_unique<engine::Input>(*config);
        } else {
            ADD_FAILURE() << "config/input did not load";
            // The test is already marked as failed, but an empty configuration still gives a valid
            // Input, which the lines below dereference.
            input = std::make_unique<engine::Input>(engine::InputConfig{});
        }
        input->SetDevice(&device);
        inputSystem = std::make_unique<engine::InputSystem>(*input);
        h.world.Set<engine::Input>(input.get());
        // The world gets plain pointers to the input and the clock, both owned by this harness;
        // the destructor clears them.
        h.world.Set<MatchClock>(&clock);
        h.loop.AddSystem(*inputSystem);
        if (withMap) {
            // The mode is chosen before the game is initialised and the map loaded, so both
            // already see Training.
            Game::gameMode() = GameMode::Training;
            Game::Initialize(true);
            h.world.LoadScene("map_test");
            h.world.Set<MatchRules>(&h.rules);
            h.world.Set<SpawnerLookup>(&h.spawners);
            h.Frame();
        }
        // Set by hand because the path without a map never calls Game::Initialize here.
        Game::initialized() = true;
        h.world.CreateObject("InputManager")->AddComponent<InputManager>();
        rig = &h.MakeCamera({0, 10, -20}, {0, 10, 0});
        rig->cameraFOV = 60;
        rig->smoothFollow = true;
        rig->detectCollisions = true;
        rig->followHeight = 1.2f;
        rig->followSpeed = 14;
        rig->lerpSpeed = 12;
        // Looking up is the negative direction, so the upper limit is -65 and the lower one 70, a
        // span of 135.
        rig->rotationUpLimit = -65;
        rig->rotationDownLimit = 70;
        rig->rotationSpeedNormal = 3;
        rig->rotationSpeedZoom = 2;
        rig->rotationSpeedFree = 9;
        engine::SceneObject* canvas = h.world.CreateObject("HUD");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::SceneObject* aimObject = h.world.CreateObject("Aim", &canvas->transform());
        aim = aimObject->AddComponent<Aim>();
        engine::SceneObject* assistObject = h.world.CreateObject("AimAssist", &canvas->transform());
        auto* rt = assistObject->AddComponent<engine::RectTransform>();
        rt->sizeDelta = {48, 48};
        assist = assistObject->AddComponent<AimAssist>();
        // Raised only once the canvas, crosshair and aim assist exist; the frame after it is the
        // first to run with the UI marked ready.
        Game::isUIReady() = true;
        h.Frame();
    }
    // The body runs before the members are destroyed, so the loop and the world let go of the
    // input system, input and clock while these still exist. The world itself goes later, with h.
    ~AircraftHarness() {
        h.loop.RemoveSystem(*inputSystem);
        h.world.Set<engine::Input>(nullptr);
        h.world.Set<MatchClock>(nullptr);
        Game::gameMode() = GameMode::None;
        InputManager::Initialize();
    }
    AircraftHarness(const AircraftHarness&) = delete;
    AircraftHarness& operator=(const AircraftHarness&) = delete;

    // The frame the scripted device polls next.
    std::int64_t nextFrame() const { return device.frame() + 1; }

    // The local player's helicopter from "Characters/" + name at a pad (or at `position`).
    Aircraft* SpawnPlayer(const std::string& name, int padId, engine::Vector3 position = {},
                          int team = 0) {
        engine::SceneObject* tpl = h.db.LoadTemplate("Characters/" + name);
        if (tpl == nullptr) {
            ADD_FAILURE() << "no template Characters/" << name;
            return nullptr;
        }
        engine::Quaternion rotation = engine::Quaternion::identity();
        // An existing pad overrides the position argument and turns the helicopter to the pad's
        // forward direction. Otherwise the argument is used with no rotation.
        if (PlayerSpawner* pad = PlayerSpawner::Find(padId)) {
            h.spawners.players[padId] = &pad->object();
            position = pad->transform().position();
            rotation = engine::Quaternion::LookRotation(pad->transform().forward());
        }
        // Using the network's local user id is what ties this character to the local player.
        const std::string& me = Network::Of(h.world).localPlayer().userId;
        engine::SceneObject* o =
            h.world.Instantiate(*tpl, position, rotation, nullptr,
                                Character::CreateData(true, me, "Me", 0, padId, team));
        h.Frame();
        // Null also when the template has no Aircraft component, so callers need to check the
        // result.
        return o != nullptr ? o->GetComponent<Aircraft>() : nullptr;
    }

    // Another helicopter at `position`: a bot's, or another player's.
    Aircraft* SpawnOther(const std::string& name, engine::Vector3 position, bool isPlayer = false,
                         int team = 0) {
        // A missing template gives null without recording a failure, unlike SpawnPlayer. The
        // player id is built from the name, so two helicopters of the same name get the same id.
        engine::SceneObject* tpl = h.db.LoadTemplate("Characters/" + name);
        engine::SceneObject* o =
            tpl != nullptr
                ? h.world.Instantiate(
                      *tpl, position, engine::Quaternion::identity(), nullptr,
                      Character::CreateData(isPlayer, "other-" + name, "Other", 0, 0, team))
                : nullptr;
        h.Frame();
        return o != nullptr ? o->GetComponent<Aircraft>() : nullptr;
    }

    // Runs frames until `done` holds or `seconds` pass; the seconds it took (or -1).
    template <class Pred>
    float RunUntil(float seconds, Pred done) {
        // Adding 0.5 rounds to the nearest frame, so a quotient such as 49.999 gives 50 frames
        // rather than 49.
        const int frames = static_cast<int>(seconds / h.loop.fixedDeltaTime() + 0.5f);
        for (int i = 0; i < frames; ++i) {
            // Checked before each frame, so a condition that already holds returns 0 without
            // running one.
            if (done()) {
                return static_cast<float>(i) * h.loop.fixedDeltaTime();
            }
            h.Frame();
        }
        // The last frame's effect has not been tested yet, hence one more check before giving up.
        return done() ? seconds : -1.0f;
    }

    // Declared first and so destroyed last: the world outlives the input objects. The device
    // likewise outlives the Input that points to it.
    ObjectsHarness h;
    engine::ScriptedDevice device;
    std::unique_ptr<engine::Input> input;
    std::unique_ptr<engine::InputSystem> inputSystem;
    TestClock clock;
    CameraController* rig = nullptr;
    Aim* aim = nullptr;
    AimAssist* assist = nullptr;
};

}  // namespace game::testing
