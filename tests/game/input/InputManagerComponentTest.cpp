/*
 * Runs the input manager as a component in an engine world with a frame loop and checks what game
 * logic reads from it, step by step. A scripted device feeds the input, the loop's input system
 * updates it, the component turns the named inputs into key states, and a reader component appends
 * what it sees to vectors. The world must hold the input pointer for the component to work; with
 * none set, the keys stay at rest. The joystick hook and the clock are reached through static
 * calls, so teardown puts them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/input/InputManager.h"

namespace game {
namespace {

using engine::KeyCode;

// Records what the game logic sees of two keys in its per-frame handler.
struct KeyReader : engine::Component {
    // One entry is added per loop step, so index i holds what was seen in frame i + 1.
    std::vector<KeyStatus> fire;
    std::vector<float> horizontal;
    void Update() override {
        fire.push_back(InputManager::GetKey(Key::Fire1)->status());
        horizontal.push_back(InputManager::GetKeyAxis(Key::Horizontal));
    }
};

// The names must match those the manager looks up for its keys; the other settings keep the
// engine's defaults.
engine::InputConfig Bindings() {
    engine::InputDefinition fire;
    fire.name = "Fire1";
    fire.positive = {engine::InputBinding::Of(engine::MouseButton::Left)};
    engine::InputDefinition horizontal;
    horizontal.name = "Horizontal";
    horizontal.positive = {engine::InputBinding::Of(KeyCode::D)};
    return {{fire, horizontal}};
}

class InputManagerComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::Reset();
        InputManager::Initialize();
        input.SetDevice(&device);
        world.Set<engine::Input>(&input);
        loop.AddSystem(system);
        SceneObject* o = world.CreateObject("InputManager");
        o->AddComponent<InputManager>();
        reader = world.CreateObject("reader")->AddComponent<KeyReader>();
    }
    void TearDown() override {
        // The hook outlives the fixture, so a test that sets it would otherwise leave the stick
        // shown for later tests.
        InputManager::joystickVisible() = nullptr;
        engine::Clock::Reset();
    }

    using SceneObject = engine::SceneObject;
    // Declaration order matters: the system refers to the input and the loop to the world, so
    // those are built first and destroyed last.
    engine::ScriptedDevice device;
    engine::Input input{Bindings()};
    engine::InputSystem system{input};
    engine::World world;
    engine::FrameLoop loop{world};
    KeyReader* reader = nullptr;
};

TEST_F(InputManagerComponentTest, DrivesTheKeysFromTheNamedInputsInTheFrameTheyHappen) {
    device.PressMouseButton(1, engine::MouseButton::Left);
    // A release in frame 5 shows up as Up at index 4 of the recorded statuses.
    device.ReleaseMouseButton(5, engine::MouseButton::Left);
    for (int i = 0; i < 8; ++i) {
        loop.Step(1.0f / 60.0f);
    }
    // The aircraft's frame N sees the press of frame N (it used to be N + 1).
    const std::vector<KeyStatus> expected = {
        KeyStatus::Down, KeyStatus::Press, KeyStatus::Press, KeyStatus::Press,
        KeyStatus::Up,   KeyStatus::None,  KeyStatus::None,  KeyStatus::None,
    };
    EXPECT_EQ(reader->fire, expected);
}

TEST_F(InputManagerComponentTest, TheMovementAxesFollowTheirInputsOnlyWhileTheStickIsShown) {
    device.PressKey(1, KeyCode::D);
    loop.Step(1.0f / 60.0f);
    loop.Step(1.0f / 60.0f);
    // D has been held since frame 1, so the change from 0 to 1 in the third entry comes from this
    // hook and not from a new press.
    InputManager::joystickVisible() = [] { return true; };
    loop.Step(1.0f / 60.0f);
    loop.Step(1.0f / 60.0f);
    EXPECT_EQ(reader->horizontal, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(InputManagerComponentTest, WithoutAnInputTheComponentDoesNothing) {
    // Replaces the pointer stored by SetUp. The system in the loop still updates the input, so the
    // press does reach it, but the component no longer finds it.
    world.Set<engine::Input>(nullptr);
    device.PressMouseButton(1, engine::MouseButton::Left);
    loop.Step(1.0f / 60.0f);
    loop.Step(1.0f / 60.0f);
    EXPECT_EQ(reader->fire, (std::vector<KeyStatus>{KeyStatus::None, KeyStatus::None}));
}

TEST(InputComponents, AreRegisteredUnderTheirNames) {
    RegisterGameComponents();
    EXPECT_NE(engine::ComponentRegistry::Global().Find("InputManager"), nullptr);
}

}  // namespace
}  // namespace game
