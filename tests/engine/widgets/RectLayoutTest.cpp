/*
 * Checks the layout arithmetic against tables of worked numbers, without a world or a screen. Each
 * placement goes forward through PlaceRect, and its resulting position goes back through
 * AnchoredPositionFor, which must return the anchored position it began with. The canvas scale
 * functions are tested apart from that: one blends the width and height ratios by a match value,
 * the other takes the smaller ratio.
 */
#include <gtest/gtest.h>

#include "engine/widgets/RectLayout.h"

namespace engine {
namespace {

// The expected rect is measured from the rectangle's own pivot, and localPosition from the
// parent's pivot.
struct PlaceCase {
    const char* name;
    RectPlacement placement;
    Rect parent;
    Rect rect;
    Vector2 localPosition;
};

// Size is the anchor span times the parent's size plus the size delta. Full stretch with -20 gives
// 1280 - 20 = 1260 by 720 - 20 = 700. For the top-right corner the position is 640 - 5 = 635 and
// 360 - 5 = 355.
TEST(RectLayout, PlacesRectanglesFromAnchorsPivotAndSize) {
    const Rect parent(-640, -360, 1280, 720);  // a 1280×720 canvas with its pivot centred
    const std::vector<PlaceCase> cases = {
        {"centred fixed size",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
         parent,
         Rect(-100, -50, 200, 100),
         {0, 0}},
        {"bottom-left corner, pivot bottom-left, offset",
         {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 40}},
         parent,
         Rect(0, 0, 50, 40),
         {-630, -340}},
        {"top-right corner, pivot top-right",
         {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {30, 30}},
         parent,
         Rect(-30, -30, 30, 30),
         {635, 355}},
        {"stretched full with margins of 10",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}},
         parent,
         Rect(-630, -350, 1260, 700),
         {0, 0}},
        {"stretched horizontally along the top, pivot top",
         {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}},
         parent,
         Rect(-640, -80, 1280, 80),
         {0, 360}},
        {"parent offset from its pivot",
         {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 10}},
         Rect(0, 0, 100, 100),
         Rect(-5, -5, 10, 10),
         {0, 0}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RectPlacementResult r = PlaceRect(c.placement, c.parent);
        EXPECT_FLOAT_EQ(r.rect.x, c.rect.x);
        EXPECT_FLOAT_EQ(r.rect.y, c.rect.y);
        EXPECT_FLOAT_EQ(r.rect.width, c.rect.width);
        EXPECT_FLOAT_EQ(r.rect.height, c.rect.height);
        EXPECT_FLOAT_EQ(r.localPosition.x, c.localPosition.x);
        EXPECT_FLOAT_EQ(r.localPosition.y, c.localPosition.y);
        // The inverse gives back the anchored position.
        const Vector2 back = AnchoredPositionFor(c.placement, c.parent, r.localPosition);
        // The tolerance is absolute because the round trip adds and subtracts values in the
        // hundreds, which leaves small rounding errors even where the expected value is 0.
        EXPECT_NEAR(back.x, c.placement.anchoredPosition.x, 1e-4f);
        EXPECT_NEAR(back.y, c.placement.anchoredPosition.y, 1e-4f);
    }
}

TEST(RectLayout, ScalesCanvasesToTheReferenceResolution) {
    struct Case {
        Vector2 screen;
        // 0 follows the width and 1 the height: at 1920×720 the ratios are 1.5 and 1.
        float match;
        float factor;
    };
    const Vector2 ref{1280, 720};
    const std::vector<Case> cases = {
        {{1280, 720}, 0.5f, 1.0f},
        {{2560, 1440}, 0.5f, 2.0f},
        {{640, 360}, 0.0f, 0.5f},
        {{1920, 720}, 0.0f, 1.5f},
        {{1920, 720}, 1.0f, 1.0f},
        {{1920, 720}, 0.5f, 1.22474487f},  // sqrt(1.5): the geometric mean of 1.5 and 1
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CanvasScaleFactor(c.screen, ref, c.match), c.factor, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    // A zero reference size has no usable ratio, so the factor falls back to 1.
    EXPECT_FLOAT_EQ(CanvasScaleFactor({1280, 720}, {0, 0}, 0.5f), 1.0f);
}

// An Expand canvas keeps the whole reference on screen at 4:3, 16:9 and 21:9 alike.
TEST(RectLayout, ExpandCanvasFitsTheReferenceInsideEveryScreen) {
    const Vector2 ref{1280, 720};
    const struct {
        Vector2 screen;
        // The smaller ratio wins: 800×600 gives 0.625 by width and 0.833 by height, so 0.625. A
        // zero width falls back to 1 instead of scaling everything to nothing.
        float factor;
    } cases[] = {{{800, 600}, 0.625f}, {{1280, 720}, 1.0f},  {{1920, 1080}, 1.5f},
                 {{2560, 1080}, 1.5f}, {{1280, 1024}, 1.0f}, {{3840, 2160}, 3.0f},
                 {{0, 600}, 1.0f}};
    for (const auto& c : cases) {
        const float f = CanvasExpandFactor(c.screen, ref);
        EXPECT_NEAR(f, c.factor, 1e-5f) << c.screen.x << "x" << c.screen.y;
        // The fallback case is left out, since a screen of no width cannot hold the reference.
        if (c.screen.x > 0) {
            // Dividing by the factor gives the canvas size in its own units: 800×600 becomes
            // 1280×960, which covers 1280×720.
            EXPECT_GE(c.screen.x / f, ref.x - 1e-3f);
            EXPECT_GE(c.screen.y / f, ref.y - 1e-3f);
        }
    }
}

}  // namespace
}  // namespace engine
