/*
 * Plays input scripts through Input and checks what a game would see on each frame. A script line
 * is a frame number from 1 up, an action and its arguments; Load queues the lines, and each
 * Input::Update plays the next frame. Scripts come from text, from a file or from direct calls
 * such as PressKey. A combined device puts several sources behind one Input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
namespace {

TEST(ScriptedDevice, PlaysATextScriptFrameByFrame) {
    ScriptedDevice device;
    std::string error;
    // Blank lines and lines starting with # are skipped, and several lines may share a frame, as 3
    // and 4 do here.
    ASSERT_TRUE(device.Load(R"(
        # fire, then look around
        1 press MouseLeft
        2 mouse 100 200
        3 mouseby 5 -5
        3 release MouseLeft
        4 press LeftShift
        4 scroll 0 1
        5 touch began 2 10 20
        6 touch moved 2 12 20
        7 touch ended 2 12 21
        8 touch canceled 9
    )",
                            error))
        << error;
    Input input;
    input.SetDevice(&device);

    input.Update(0.02f);
    EXPECT_TRUE(input.GetMouseButtonDown(MouseButton::Left));
    input.Update(0.02f);
    EXPECT_EQ(input.mousePosition(), Vector2(100, 200));
    input.Update(0.02f);
    EXPECT_EQ(input.mouseDelta(), Vector2(5, -5));
    // A relative move reports its delta but leaves the pointer where the last absolute "mouse"
    // line put it.
    EXPECT_EQ(input.mousePosition(), Vector2(100, 200));
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Left));
    input.Update(0.02f);
    EXPECT_TRUE(input.GetKey(KeyCode::LeftShift));
    EXPECT_EQ(input.mouseScrollDelta(), Vector2(0, 1));
    input.Update(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    // The script's finger id is kept as it is and is not the index: finger 2 sits at index 0.
    EXPECT_EQ(input.touches()[0].fingerId, 2);
    input.Update(0.02f);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    input.Update(0.02f);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    // The "ended" line brings its own position, which replaces the one from the move before it.
    EXPECT_EQ(input.touches()[0].position, Vector2(12, 21));
    // Seven updates have played seven frames; the cancel on frame 8 is parsed but not reached.
    EXPECT_EQ(device.frame(), 7);
}

TEST(ScriptedDevice, RejectsABadScriptNamingTheLineAndAddsNothing) {
    struct Case {
        const char* script;
        const char* error;
    };
    // The first case has a good line before the bad one, to show that a script is taken whole or
    // not at all. The last case shows that blank and comment lines still count towards the line
    // number, and that a backslash as the very last character ends in an error and not in a read
    // past the end.
    const std::vector<Case> cases = {
        {"1 press W\n2 press Wheel", "line 2: unknown key or mouse button \"Wheel\""},
        {"x press W", "line 1: expected a frame number of 1 or more, got \"x\""},
        {"0 press W", "line 1: expected a frame number of 1 or more, got \"0\""},
        {"3", "line 1: expected an action after the frame number"},
        {"3 jump", "line 1: unknown action \"jump\""},
        {"3 mouse 1", "line 1: \"mouse\" takes two numbers"},
        {"3 mouse 1 y", "line 1: \"mouse\" takes two numbers"},
        {"3 press", "line 1: \"press\" takes one key or mouse button name"},
        {"3 touch began", "line 1: \"touch\" needs a finger id"},
        {"3 touch hover 1 2 3",
         "line 1: unknown touch phase \"hover\" (began, moved, ended or "
         "canceled)"},
        {"3 touch began 1 2", "line 1: \"touch\" takes a finger id and two numbers"},
        {"3 touch canceled 1 2 3", "line 1: \"touch canceled\" takes only a finger id"},
        {"3 text", "line 1: \"text\" takes one word or one double-quoted string"},
        {"3 text two words", "line 1: \"text\" takes one word or one double-quoted string"},
        {"3 text \"abc", "line 1: quoted text without its closing '\"'"},
        {"3 text \"a\\q\"", "line 1: unknown escape \"\\q\" in quoted text"},
        {"1 press W\n\n  # fine so far\n4 text \"ends with a backslash\\",
         "line 4: quoted text without its closing '\"'"},
    };
    for (const Case& c : cases) {
        ScriptedDevice device;
        std::string error;
        EXPECT_FALSE(device.Load(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
        Input input;
        input.SetDevice(&device);
        // Plays frame 1, where the good lines press W. Had Load kept them after failing, the key
        // would be down now.
        input.Update(0.02f);
        EXPECT_FALSE(input.GetKey(KeyCode::W)) << c.script;
    }
}

TEST(ScriptedDevice, TypesTextThatArrivesAsTheFramesInputString) {
    ScriptedDevice device;
    std::string error;
    ASSERT_TRUE(device.Load(R"(
        1 text Ann
        1 text "é 日本 #2"    # a quoted string keeps blanks and '#'
        3 text "say \"hi\"\\\n"
    )",
                            error))
        << error;
    Input input;
    input.SetDevice(&device);
    input.Update(0.02f);
    EXPECT_EQ(input.inputString(), "Anné 日本 #2");
    input.Update(0.02f);
    EXPECT_EQ(input.inputString(), "") << "typed text lasts one frame";
    input.Update(0.02f);
    EXPECT_EQ(input.inputString(), "say \"hi\"\\\n");
}

TEST(ScriptedDevice, AFileNamesItselfInItsErrors) {
    const std::string dir = RS_TEST_OUTPUT_DIR "/scripted-device";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/bad.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // LoadFile reads it.
    std::ofstream(path) << "1 press W\n2 press Nope\n";
    ScriptedDevice device;
    std::string error;
    EXPECT_FALSE(device.LoadFile(path, error));
    EXPECT_EQ(error, path + ":2: unknown key or mouse button \"Nope\"");
    EXPECT_FALSE(device.LoadFile(dir + "/missing.txt", error));
    // Only the start is compared, which leaves the reason in the parentheses open.
    EXPECT_EQ(error.rfind(dir + "/missing.txt: can't read the input script (", 0), 0u) << error;
    // A folder opens as a stream and would read as an empty script.
    EXPECT_FALSE(device.LoadFile(dir, error));
    EXPECT_EQ(error, dir + ": can't read the input script (a folder, not a file)");
}

// A script over the window's devices: both are heard, in the order given, and the cursor
// setting reaches each.
TEST(CombinedDevice, MergesDevicesInOrderAndForwardsTheCursor) {
    // Stands in for a real window by noting the cursor mode it is handed.
    struct Window : ScriptedDevice {
        CursorLockMode mode = CursorLockMode::Free;
        void ApplyCursor(CursorLockMode m, bool visible) override {
            (void)visible;
            mode = m;
        }
    };
    Window window;
    window.PressKey(1, KeyCode::W);
    window.SetTouchSupported(true);
    ScriptedDevice script;
    script.ReleaseKey(1, KeyCode::W);
    script.TypeText(1, "x");
    // The order in the list is the order of events within a frame. The combined device is given
    // addresses, so both devices are declared before it and outlive it.
    CombinedDevice both({&window, &script});
    // Only the window was told to support touch, and the pair must report it.
    EXPECT_TRUE(both.touchSupported());
    Input input;
    input.SetDevice(&both);
    input.Update(0.02f);
    // A press and a release within one frame give both edges, yet the key ends up not held.
    EXPECT_TRUE(input.GetKeyDown(KeyCode::W));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::W)) << "the script's release came after the press";
    EXPECT_FALSE(input.GetKey(KeyCode::W));
    EXPECT_EQ(input.inputString(), "x");
    InputSystem system(input);
    input.SetCursorLockState(CursorLockMode::Locked);
    // The lock state is set on Input; EndFrame passes it on, and the combined device hands it to
    // the window.
    system.EndFrame();
    EXPECT_EQ(window.mode, CursorLockMode::Locked);
}

}  // namespace
}  // namespace engine
