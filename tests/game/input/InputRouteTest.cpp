// The world's input route: the shipped bindings of every action, seen in the frame they are
// pressed, and one world's devices invisible to another world.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "game/input/InputManager.h"
#include "game/input/InputRoute.h"

namespace game {
namespace {

using engine::InputBinding;
using engine::KeyCode;
using engine::MouseButton;

// Length of one loop step in seconds, at 60 frames a second.
constexpr float kDt = 1.0f / 60.0f;

// Calls its probe in every per-frame handler and keeps what it said last.
struct Probe : engine::Component {
    // May be left empty, in which case the probe reports false.
    std::function<bool()> test;
    // Overwritten on each update, so a true from one step does not linger into the next.
    bool seen = false;
    void Update() override { seen = test && test(); }
};

engine::InputConfig Shipped() {
    engine::LoadError error;
    auto config = engine::LoadInputConfig(engine::DefaultInputConfigPath(), error);
    EXPECT_TRUE(config.has_value()) << error.ToString();
    // On a failed load the test is marked as failed and goes on with no bindings at all.
    return config.value_or(engine::InputConfig{});
}

// A world with the shipped bindings on a scripted device, the input manager and a probe.
struct RouteWorld {
    RouteWorld() {
        input.SetDevice(&device);
        // Makes this world the current one for the static calls below, so that Initialize sets up
        // the keys of this world and not those of another.
        const engine::World::Scope scope(world);
        InputManager::Initialize();
        // The manager component finds its input through the world, so this has to be set before
        // the first step.
        world.Set<engine::Input>(&input);
        loop.AddSystem(system);
        world.CreateObject("InputManager")->AddComponent<InputManager>();
        probe = world.CreateObject("probe")->AddComponent<Probe>();
    }
    // Takes the system out of the loop while both still exist.
    ~RouteWorld() { loop.RemoveSystem(system); }

    // Members are built in this order: the system needs the input and the loop needs the world, so
    // neither pair may be swapped.
    engine::World world;
    engine::ScriptedDevice device;
    engine::Input input{Shipped()};
    engine::InputSystem system{input};
    engine::FrameLoop loop{world};
    Probe* probe = nullptr;
};

using Action = std::variant<Key, Shortcut>;

// Asks whichever source fits the action: a key goes through the input manager, a shortcut through
// the current world's route. It has to run while the intended world is current, as it is inside
// the probe's update.
bool DownIn(const Action& a) {
    if (const Key* k = std::get_if<Key>(&a)) {
        return InputManager::GetKeyDown(*k);
    }
    return InputRoute::Current().ShortcutDown(std::get<Shortcut>(a));
}

TEST(InputRoute, EveryActionIsSeenInTheFrameItsBindingIsPressed) {
    struct Case {
        const char* name;
        Action action;
        InputBinding binding;
    };
    // Several bindings serve two actions, such as Escape for both the free cursor and cancel, or
    // the left button for both Fire1 and Drag. Each row is checked alone, so sharing is allowed.
    const std::vector<Case> cases = {
        {"Fire1 on the left button", Key::Fire1, InputBinding::Of(MouseButton::Left)},
        {"Fire2 on F", Key::Fire2, InputBinding::Of(KeyCode::F)},
        {"Zoom on the middle button", Key::Zoom, InputBinding::Of(MouseButton::Middle)},
        {"Zoom on V", Key::Zoom, InputBinding::Of(KeyCode::V)},
        {"FreeViewing on the right button", Key::FreeViewing, InputBinding::Of(MouseButton::Right)},
        {"FreeViewing on Left Alt", Key::FreeViewing, InputBinding::Of(KeyCode::LeftAlt)},
        {"Speed on W", Key::Speed, InputBinding::Of(KeyCode::W)},
        {"Speed on Up", Key::Speed, InputBinding::Of(KeyCode::Up)},
        {"Up on Space", Key::Up, InputBinding::Of(KeyCode::Space)},
        {"Down on C", Key::Down, InputBinding::Of(KeyCode::C)},
        {"Reload on R", Key::Reload, InputBinding::Of(KeyCode::R)},
        {"Repair on H", Key::Repair, InputBinding::Of(KeyCode::H)},
        {"FiringMode on B", Key::FiringMode, InputBinding::Of(KeyCode::B)},
        {"Map on Tab", Key::Map, InputBinding::Of(KeyCode::Tab)},
        {"Weapon2 on 2", Key::Weapon2, InputBinding::Of(KeyCode::Num2)},
        {"AutoMoving on Q", Key::AutoMoving, InputBinding::Of(KeyCode::Q)},
        {"the match menu on L", Shortcut::PauseMenu, InputBinding::Of(KeyCode::L)},
        {"self-destruct on X", Shortcut::SelfDestruct, InputBinding::Of(KeyCode::X)},
        {"end of countdown on P", Shortcut::EndCountdown, InputBinding::Of(KeyCode::P)},
        {"next zone on Z", Shortcut::NextZone, InputBinding::Of(KeyCode::Z)},
        {"free cursor on Escape", Shortcut::FreeCursor, InputBinding::Of(KeyCode::Escape)},
        {"grab cursor on the right button", Shortcut::GrabCursor,
         InputBinding::Of(MouseButton::Right)},
        {"confirm on keypad Enter", Shortcut::Confirm, InputBinding::Of(KeyCode::KpEnter)},
        {"cancel on Escape", Shortcut::Cancel, InputBinding::Of(KeyCode::Escape)},
        {"full speed on Left Shift", Shortcut::SpeedFast, InputBinding::Of(KeyCode::LeftShift)},
        {"slow on Left Control", Shortcut::SpeedSlow, InputBinding::Of(KeyCode::LeftControl)},
        {"drag on the left button", Shortcut::Drag, InputBinding::Of(MouseButton::Left)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case starts the device at frame 1 with nothing held over from the row
        // before.
        RouteWorld w;
        const Action action = c.action;
        w.probe->test = [action] { return DownIn(action); };
        // The table holds just keys and mouse buttons; a row with a pad button would wrongly take
        // the mouse branch.
        if (c.binding.kind == InputBinding::Kind::Key) {
            w.device.PressKey(1, c.binding.key);
        } else {
            w.device.PressMouseButton(1, c.binding.button);
        }
        w.loop.Step(kDt);
        EXPECT_TRUE(w.probe->seen) << "not down in the frame of the press";
        // The binding is still held in this second frame, as no release is scripted, so false here
        // shows that the check reports the press and not the hold.
        w.loop.Step(kDt);
        EXPECT_FALSE(w.probe->seen) << "down for more than one frame";
    }
}

TEST(InputRoute, ThePointerAxesAndTheWheelAreThoseOfTheFrame) {
    RouteWorld w;
    engine::Vector2 look;
    engine::Vector2 wheel;
    // The values are copied out during the probe's update, while the frame's route is current, and
    // checked after the step.
    w.probe->test = [&] {
        look = InputRoute::Current().look();
        wheel = InputRoute::Current().wheel();
        return true;
    };
    w.device.MoveMouseBy(1, {20, -10});
    w.device.Scroll(1, {0, 2});
    w.loop.Step(kDt);
    // "Mouse X" and "Mouse Y" scale the motion by 0.1.
    EXPECT_FLOAT_EQ(look.x, 2.0f);
    // Motion of 20, -10 becomes 2, -1, while the wheel's 2 arrives unscaled.
    EXPECT_FLOAT_EQ(look.y, -1.0f);
    EXPECT_FLOAT_EQ(wheel.y, 2.0f);
    w.loop.Step(kDt);
    // Nothing moved in frame 2, so the look must fall back to zero rather than keep the last
    // motion.
    EXPECT_EQ(look, engine::Vector2());
}

TEST(InputRoute, TheBindingTableNamesEveryActionOnce) {
    engine::LoadError error;
    auto config = engine::LoadInputConfig(engine::DefaultInputConfigPath(), error);
    ASSERT_TRUE(config.has_value()) << error.ToString();
    const engine::Input input(*config);
    std::vector<std::string> seen;
    for (const ActionBinding& b : Bindings()) {
        SCOPED_TRACE(std::string(b.action));
        // Counted before the name is added, so a first appearance gives 0 and a repeat fails.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), b.action), 0) << "listed twice";
        seen.emplace_back(b.action);
        // Each row has exactly one source: a named input that is shipped, or fixed bindings.
        EXPECT_NE(b.input.empty(), b.fixed.empty());
        if (!b.input.empty()) {
            EXPECT_TRUE(input.HasInput(b.input));
        }
    }
    // The loop above finds duplicates but not omissions. This one walks the shortcuts by number
    // from 0 to the count, so a new shortcut without a row gives 0 and fails.
    for (int s = 0; s < static_cast<int>(kShortcutCount); ++s) {
        const std::string_view name = ShortcutName(static_cast<Shortcut>(s));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 1) << name;
    }
}

TEST(InputRoute, AWorldsRouteSeesNoneOfAnotherWorldsDevices) {
    RouteWorld a;
    RouteWorld b;
    for (RouteWorld* w : {&a, &b}) {
        // Both worlds get the same probe, which is true if any one of a key, a shortcut or pointer
        // motion comes through.
        w->probe->test = [] {
            return InputManager::GetKeyDown(Key::Fire1) ||
                   InputRoute::Current().ShortcutDown(Shortcut::PauseMenu) ||
                   InputRoute::Current().look() != engine::Vector2();
        };
    }
    // One event for each of the three paths the probe watches, all on the first world's device.
    a.device.PressMouseButton(1, MouseButton::Left);
    a.device.PressKey(1, KeyCode::L);
    a.device.MoveMouseBy(1, {30, 0});
    // In alternation, as two matches of one process step.
    a.loop.Step(kDt);
    // Stepped straight after the first world, so state shared between the two would show up in
    // this probe.
    b.loop.Step(kDt);
    EXPECT_TRUE(a.probe->seen);
    EXPECT_FALSE(b.probe->seen);
    // Outside a step the static lookups need a current world; this scope points them at the second
    // one.
    const engine::World::Scope scope(b.world);
    EXPECT_FALSE(InputManager::GetKeyPress(Key::Fire1));
    EXPECT_FALSE(InputRoute::Current().ShortcutHeld(Shortcut::PauseMenu));
}

}  // namespace
}  // namespace game
