/*
 * Checks the text format that a scripted device can load, both by playing a script through the
 * input layer and by feeding it malformed lines. Each script line gives a frame number, an action
 * and its arguments. Load either accepts the whole text or returns false with a message in its
 * second argument. After a successful load, each Update plays the next frame, so the queries must
 * follow the updates one by one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
namespace {

// The blank first line, the indentation and the line starting with # must all be skipped by the
// parser. Seven updates play frames 1 to 7. The cancel in frame 8 is parsed but not played.
TEST(ScriptedDevice, PlaysATextScriptFrameByFrame) {
    ScriptedDevice device;
    std::string error;
    // The message is streamed on failure, so a rejected script shows its reason in the test
    // output.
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
    // The relative move gives a delta of (5, -5) but leaves the position at (100, 200), where
    // frame 2 put it.
    EXPECT_EQ(input.mouseDelta(), Vector2(5, -5));
    EXPECT_EQ(input.mousePosition(), Vector2(100, 200));
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Left));
    input.Update(0.02f);
    EXPECT_TRUE(input.GetKey(KeyCode::LeftShift));
    EXPECT_EQ(input.mouseScrollDelta(), Vector2(0, 1));
    input.Update(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].fingerId, 2);
    input.Update(0.02f);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    input.Update(0.02f);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(input.touches()[0].position, Vector2(12, 21));
    // The frame counter equals the number of updates so far.
    EXPECT_EQ(device.frame(), 7);
}

// The message must name the offending line, counted from 1, and quote the bad word where there is
// one. A missing number and an unreadable one give the same message, as the two mouse cases show.
TEST(ScriptedDevice, RejectsABadScriptNamingTheLineAndAddsNothing) {
    struct Case {
        const char* script;
        const char* error;
    };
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
    };
    for (const Case& c : cases) {
        // A fresh device per case keeps one script from affecting the next.
        ScriptedDevice device;
        std::string error;
        EXPECT_FALSE(device.Load(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
        Input input;
        input.SetDevice(&device);
        // Plays frame 1, where the first case has a valid press of W ahead of its bad second line.
        // The key must stay up, which shows that a failed load also drops the lines that parsed
        // before the error.
        input.Update(0.02f);
        EXPECT_FALSE(input.GetKey(KeyCode::W)) << c.script;
    }
}

}  // namespace
}  // namespace engine
