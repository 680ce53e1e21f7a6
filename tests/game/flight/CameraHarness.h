// A headless match scene for camera tests: a world stepped at a fixed 60 Hz, scripted input
// and a rig with its camera child, shake and recoil.
#pragma once

#include <memory>

#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/core/Geom.h"
#include "game/flight/CameraController.h"
#include "game/flight/CameraRecoil.h"
#include "game/flight/CameraShake.h"

namespace game::testing {

// A test calls MakeRig, changes fields on the sleeping rig, calls Activate and then advances with
// Frame or Frames. The raw pointers to the rig, its camera parts and the target are null until
// MakeRig fills them; the world owns those objects, so the pointers must not be used after the
// world has destroyed them.
class CameraHarness {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    explicit CameraHarness(bool touchDevice = false) {
        // The clock and the random source are reached through static calls, so an earlier test
        // would leave its time and sequence behind. The fixed seed starts each harness on the same
        // random sequence.
        engine::Clock::Reset();
        engine::Random::Seed(7);
        device.SetTouchSupported(touchDevice);
        engine::InputConfig config;
        engine::InputDefinition mouseX;
        mouseX.name = "Mouse X";
        mouseX.mouse = engine::MouseAxis::X;
        mouseX.sensitivity = 0.1f;
        // The copy brings the 0.1 sensitivity along; the name and the axis are replaced below.
        engine::InputDefinition mouseY = mouseX;
        mouseY.name = "Mouse Y";
        mouseY.mouse = engine::MouseAxis::Y;
        config.inputs = {mouseX, mouseY};
        input.SetConfig(config);
        input.SetDevice(&device);
        world = std::make_unique<engine::World>();
        App::Initialize(touchDevice);
        world->Set<engine::Input>(&input);
        loop = std::make_unique<engine::FrameLoop>(*world);
        physics = std::make_unique<engine::PhysicsSystem>(*world);
        loop->AddSystem(*physics);
    }
    ~CameraHarness() {
        // The loop holds the physics system by reference, so it is taken out while both exist. The
        // scene is then cleared before physics goes, and the world goes last, because loop and
        // physics were both built on it.
        loop->RemoveSystem(*physics);
        loop.reset();
        world->Clear();
        physics.reset();
        world.reset();
    }
    CameraHarness(const CameraHarness&) = delete;
    CameraHarness& operator=(const CameraHarness&) = delete;

    // A rig (inactive until Activate, so that fields can be set first) with its camera one
    // level down (the rig finds the first camera among its children).
    CameraController* MakeRig() {
        engine::SceneObject* rigObject = world->CreateObject("Rig");
        rigObject->SetActive(false);
        engine::SceneObject* holder = world->CreateObject("Holder", &rigObject->transform());
        engine::SceneObject* camObject = world->CreateObject("Camera", &holder->transform());
        camObject->AddComponent<engine::Camera>();
        cameraObject = camObject;
        shake = camObject->AddComponent<CameraShake>();
        recoil = camObject->AddComponent<CameraRecoil>();
        rig = rigObject->AddComponent<CameraController>();
        rig->lerpSpeed = 1000.0f;  // the rig takes the wanted angles at once
        rig->rotationUpLimit = -60.0f;
        rig->rotationDownLimit = 80.0f;
        rig->rotationSpeedNormal = 3.0f;
        rig->rotationSpeedZoom = 2.0f;
        rig->rotationSpeedFree = 9.0f;
        rig->cameraHeight = 2.0f;
        rig->cameraDistance = 10.0f;
        target = world->CreateObject("Target");
        rig->target = target;
        return rig;
    }
    void Activate() { rig->object().SetActive(true); }

    void Frame() {
        // Input is read before the step, so that components see the events of this same frame.
        input.Update(kDt);
        loop->Step(kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // The device's count is that of the last frame read, so an event set for this number arrives
    // in the next Frame call.
    std::int64_t nextFrame() const { return device.frame() + 1; }

    engine::Transform& camera() const { return cameraObject->transform(); }
    // The rig's pitch and yaw in [-90, 270).
    engine::Vector3 rigAngles() const {
        // A pitch of 300 degrees comes out as -60 and can be compared with rotationUpLimit
        // directly.
        return Geom::NormalizeAngles(rig->transform().eulerAngles());
    }

    engine::ScriptedDevice device;
    engine::Input input;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::FrameLoop> loop;
    std::unique_ptr<engine::PhysicsSystem> physics;
    CameraController* rig = nullptr;
    CameraShake* shake = nullptr;
    CameraRecoil* recoil = nullptr;
    engine::SceneObject* target = nullptr;
    engine::SceneObject* cameraObject = nullptr;
};

}  // namespace game::testing
