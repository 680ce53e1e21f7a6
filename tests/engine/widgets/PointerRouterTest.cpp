/*
 * Feeds hand-made pointer samples to a PointerRouter and compares the events it sends with a short
 * text. Step passes one frame of samples to the router, which asks FakeTargets what lies under
 * each point and who handles what; Describe then writes the result as, say, "down:2", with "#1"
 * added for finger 1. The router remembers hover, press and drag between calls, so the steps of a
 * test form one gesture and can't be reordered.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/widgets/PointerRouter.h"

namespace engine {
namespace {

using T = PointerEventType;

// Targets as rectangles on a screen, later ones on top, with parents and handled events.
class FakeTargets : public PointerTargets {
public:
    struct Node {
        Rect rect;
        PointerTargetId parent = 0;
        std::set<T> handles;
    };
    std::map<PointerTargetId, Node> nodes;
    std::vector<PointerTargetId> order;  // bottom to top

    // Ids must not be 0, which stands for no hit in Raycast and for no parent in a node. The order
    // of the calls is the stacking order.
    void Add(PointerTargetId id, Rect r, std::set<T> handles, PointerTargetId parent = 0) {
        nodes[id] = {r, parent, std::move(handles)};
        order.push_back(id);
    }
    PointerTargetId Raycast(Vector2 p) override {
        // Walks from the top down and returns the first hit even if it handles nothing; finding a
        // handler among the parents is left to the router.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (nodes[*it].rect.Contains(p)) {
                return *it;
            }
        }
        return 0;
    }
    // Indexing the map adds an empty node for an unknown id, so a removed target has no parent and
    // handles nothing.
    PointerTargetId Parent(PointerTargetId id) override { return nodes[id].parent; }
    bool Handles(PointerTargetId id, T type) override { return nodes[id].handles.count(type) > 0; }
};

// Has no drag or scroll events, so those pass on to a parent that handles them.
const std::set<T> kButton = {T::Enter, T::Exit, T::Down, T::Up, T::Click};

std::string Describe(const std::vector<PointerEvent>& events) {
    // Indexed by the enum's value, so the names must stay in the order in which PointerEventType
    // declares its members.
    static const char* const names[] = {"enter", "exit", "down",    "up",    "click",
                                        "begin", "drag", "enddrag", "scroll"};
    std::string s;
    for (const PointerEvent& e : events) {
        if (!s.empty()) {
            s += ' ';
        }
        s += names[static_cast<int>(e.type)];
        s += ':' + std::to_string(e.target);
        // Mouse events carry no suffix, which keeps the expected texts of the mouse tests short.
        if (e.pointerId != kMousePointerId) {
            s += '#' + std::to_string(e.pointerId);
        }
    }
    return s;
}

class PointerRouterTest : public ::testing::Test {
protected:
    FakeTargets targets;
    PointerRouter router;

    // The event list is new on each call but the router isn't, so the text covers this frame
    // alone.
    std::string Step(std::vector<PointerSample> samples) {
        std::vector<PointerEvent> events;
        router.Process(samples, targets, events);
        return Describe(events);
    }
    static PointerSample Mouse(Vector2 p, bool pressed, bool held, bool released) {
        // The sample stores released before held, while these helpers take held before released;
        // the swap is intended.
        return {kMousePointerId, p, pressed, released, held, false, {}};
    }
    static PointerSample Finger(int id, Vector2 p, bool pressed, bool held, bool released) {
        return {id, p, pressed, released, held, true, {}};
    }
};

TEST_F(PointerRouterTest, SendsEventsToTheTopmostTargetAndBubblesToHandlers) {
    targets.Add(1, Rect(0, 0, 100, 100), kButton);
    targets.Add(2, Rect(50, 50, 100, 100), kButton);  // overlaps 1, on top
    targets.Add(3, Rect(60, 60, 10, 10), {}, 2);      // a label inside 2 that handles nothing
    // The point is inside label 3, which spans 60 to 70 and handles nothing, so the event goes to
    // its parent 2.
    EXPECT_EQ(Step({Mouse({65, 65}, false, false, false)}), "enter:2");
    EXPECT_EQ(Step({Mouse({65, 65}, true, true, false)}), "down:2");
    EXPECT_EQ(Step({Mouse({65, 65}, false, false, true)}), "up:2 click:2");
    // Target 2 starts at 50, so only target 1 lies under this point. The exit is sent before the
    // enter.
    EXPECT_EQ(Step({Mouse({20, 20}, false, false, false)}), "exit:2 enter:1");
    EXPECT_EQ(Step({Mouse({500, 500}, false, false, false)}), "exit:1");
}

TEST_F(PointerRouterTest, ClicksOnlyWhenReleasedOverThePressedTarget) {
    targets.Add(1, Rect(0, 0, 100, 100), kButton);
    targets.Add(2, Rect(200, 0, 100, 100), kButton);
    struct Case {
        const char* name;
        Vector2 release;
        const char* events;
    };
    const std::vector<Case> cases = {
        {"released over it", {10, 10}, "up:1 click:1"},
        {"released over another button", {210, 10}, "exit:1 enter:2 up:1"},
        {"released over nothing", {150, 10}, "exit:1 up:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the mouse over target 1; without a reset the next press would
        // bring no enter.
        router.Reset();
        router.dragThreshold = 1e6f;  // no drag handlers here anyway
        EXPECT_EQ(Step({Mouse({10, 10}, true, true, false)}), "enter:1 down:1");
        EXPECT_EQ(Step({Mouse(c.release, false, false, true)}), c.events);
    }
}

TEST_F(PointerRouterTest, APressThatDragsOffExitsButKeepsTheUpForThePressedTarget) {
    targets.Add(1, Rect(0, 0, 100, 100), kButton);
    EXPECT_EQ(Step({Finger(0, {50, 50}, true, true, false)}), "enter:1#0 down:1#0");
    EXPECT_EQ(Step({Finger(0, {150, 50}, false, true, false)}), "exit:1#0");
    EXPECT_EQ(Step({Finger(0, {150, 60}, false, true, false)}), "");
    // No exit follows the up, as the finger already left the button two steps earlier.
    EXPECT_EQ(Step({Finger(0, {150, 60}, false, false, true)}), "up:1#0");
    // Coming back over the button before lifting still clicks.
    EXPECT_EQ(Step({Finger(1, {50, 50}, true, true, false)}), "enter:1#1 down:1#1");
    EXPECT_EQ(Step({Finger(1, {150, 50}, false, true, false)}), "exit:1#1");
    EXPECT_EQ(Step({Finger(1, {60, 50}, false, true, false)}), "enter:1#1");
    // A lifted finger no longer hovers, so an exit ends the sequence. The mouse gets none on
    // release, because it stays where it is.
    EXPECT_EQ(Step({Finger(1, {60, 50}, false, false, true)}), "up:1#1 click:1#1 exit:1#1");
    EXPECT_EQ(router.Find(1), nullptr);  // a lifted finger is forgotten
}

TEST_F(PointerRouterTest, RoutesEachFingerIndependently) {
    targets.Add(1, Rect(0, 0, 100, 100), kButton);
    targets.Add(2, Rect(200, 0, 100, 100), kButton);
    EXPECT_EQ(Step({Finger(0, {50, 50}, true, true, false)}), "enter:1#0 down:1#0");
    // A second finger presses another button while the first holds.
    EXPECT_EQ(
        Step({Finger(0, {50, 50}, false, true, false), Finger(1, {250, 50}, true, true, false)}),
        "enter:2#1 down:2#1");
    // The first finger lifts: only its own button hears it.
    EXPECT_EQ(
        Step({Finger(0, {50, 50}, false, false, true), Finger(1, {250, 50}, false, true, false)}),
        "up:1#0 click:1#0 exit:1#0");
    // The second finger slides onto the first button and lifts there: up to its press target,
    // no click on either.
    EXPECT_EQ(Step({Finger(1, {50, 50}, false, true, false)}), "exit:2#1 enter:1#1");
    // The up goes to 2, where the press began, and the exit to 1, where the finger is now. As the
    // two differ, there is no click.
    EXPECT_EQ(Step({Finger(1, {50, 50}, false, false, true)}), "up:2#1 exit:1#1");
    // Two fingers on one button: each gets its own down and up.
    EXPECT_EQ(
        Step({Finger(3, {10, 10}, true, true, false), Finger(4, {90, 90}, true, true, false)}),
        "enter:1#3 down:1#3 enter:1#4 down:1#4");
}

TEST_F(PointerRouterTest, ATapWithinOneFrameStillPressesReleasesAndClicks) {
    targets.Add(1, Rect(0, 0, 100, 100), kButton);
    // Press and release come in one sample that is never held, and must still unfold into the full
    // sequence in this order.
    EXPECT_EQ(Step({Finger(0, {50, 50}, true, false, true)}),
              "enter:1#0 down:1#0 up:1#0 click:1#0 exit:1#0");
}

TEST_F(PointerRouterTest, DragsBeginPastTheThresholdAndTakeOverFromAPressInside) {
    // A scroll view (drag handler) holding a button.
    targets.Add(10, Rect(0, 0, 300, 300), {T::BeginDrag, T::Drag, T::EndDrag, T::Scroll});
    // The button handles no drag events, so a drag that starts on it is offered to its parent, the
    // view.
    targets.Add(11, Rect(10, 10, 100, 50), kButton, 10);
    router.dragThreshold = 10;
    EXPECT_EQ(Step({Mouse({20, 20}, true, true, false)}), "enter:11 down:11");
    EXPECT_EQ(Step({Mouse({25, 20}, false, true, false)}), "");  // under the threshold
    // The pointer is now 20 from the press, past the threshold of 10. The view takes the drag, and
    // the button gets its up without a click so that it doesn't stay pressed.
    EXPECT_EQ(Step({Mouse({20, 40}, false, true, false)}), "begin:10 up:11 drag:10");
    // The button spans y from 10 to 60 and the upper edge counts as outside, hence the exit. The
    // view gets no enter because it doesn't handle that event.
    EXPECT_EQ(Step({Mouse({20, 60}, false, true, false)}), "exit:11 drag:10");
    EXPECT_EQ(Step({Mouse({20, 60}, false, true, false)}), "");  // no movement, no drag
    // The button's press ended when the drag began, so the release brings neither an up nor a
    // click.
    EXPECT_EQ(Step({Mouse({20, 60}, false, false, true)}), "enddrag:10");

    // A drag handler that is also the press target keeps its press and can still click.
    targets.Add(20, Rect(400, 0, 100, 100), {T::Down, T::Up, T::Click, T::Drag});
    // There is no enter in the text because this target doesn't handle it.
    EXPECT_EQ(Step({Mouse({410, 10}, true, true, false)}), "down:20");
    EXPECT_EQ(Step({Mouse({430, 10}, false, true, false)}), "begin:20 drag:20");
    // Target 20 handles both the press and the drag, so nothing was taken over: the click survives
    // a move of 20, and the drag ends last.
    EXPECT_EQ(Step({Mouse({430, 10}, false, false, true)}), "up:20 click:20 enddrag:20");
}

TEST_F(PointerRouterTest, ForgetsDestroyedTargets) {
    targets.Add(1, Rect(0, 0, 100, 100), kButton);
    EXPECT_EQ(Step({Mouse({50, 50}, true, true, false)}), "enter:1 down:1");
    // Drops the target while it is both hovered and pressed. The release that follows must then
    // send neither an up nor an exit to the old id.
    router.Forget(1);
    targets.nodes.erase(1);
    targets.order.clear();
    EXPECT_EQ(Step({Mouse({50, 50}, false, false, true)}), "");
}

TEST_F(PointerRouterTest, SendsScrollToTheNearestScrollHandler) {
    targets.Add(10, Rect(0, 0, 300, 300), {T::Scroll});
    targets.Add(11, Rect(10, 10, 100, 50), kButton, 10);
    PointerSample s = Mouse({20, 20}, false, false, false);
    s.scroll = {0, 1};
    // The scroll starts at button 11, which doesn't handle it, and goes to the view. The enter
    // comes first, as hover is updated before the scroll is sent.
    EXPECT_EQ(Step({s}), "enter:11 scroll:10");
}

}  // namespace
}  // namespace engine
