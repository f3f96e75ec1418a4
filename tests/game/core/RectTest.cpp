/*
 * Checks the edge rules, clamping, scaling and rotation of Rect, and the helpers for points and
 * depth keys beside it. Coordinates are fixed point with 4096 units to a pixel, scale factors use
 * 4096 for 1, and angles count 0x10000 to a full turn.
 */
#include <gtest/gtest.h>

#include "game/core/Rect.h"
#include "tests/game/core/CoreTestSupport.h"

namespace {

using core_test::Px;

Rect PxRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {Px(l), Px(t), Px(r), Px(b)};
}

TEST(Rect, ContainsAndOverlapsAreInclusive) {
    const Rect r = PxRect(0, 0, 10, 20);
    struct Case {
        FixedVec2 p;
        bool inside;
    };
    // Adding 1 to Px(10) goes 1/4096 of a pixel past the edge, the smallest step that must count
    // as outside.
    const Case points[] = {
        {{0, 0}, true},   {{Px(10), Px(20)}, true}, {{Px(5), Px(5)}, true},
        {{-1, 0}, false}, {{Px(10) + 1, 0}, false}, {{0, Px(20) + 1}, false},
    };
    for (const Case& c : points) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << ", " << c.p.y;

    EXPECT_TRUE(r.Overlaps(PxRect(10, 20, 30, 30))); // touching corners
    EXPECT_FALSE(r.Overlaps({Px(10) + 1, 0, Px(30), Px(30)}));
    EXPECT_TRUE(r.Overlaps(PxRect(-5, -5, 50, 50))); // enclosing
    EXPECT_FALSE(r.Overlaps(PxRect(0, 21, 10, 30)));
}

TEST(Rect, ClampRectMovesInnerInsideKeepingItsSize) {
    const Rect bounds = PxRect(0, 0, 1000, 600);
    struct Case {
        Rect inner, clamped;
    };
    // In the last case the right edge is 156 px too far and the bottom 92, so left becomes 900 -
    // 156 = 744 and top 500 - 92 = 408.
    const Case cases[] = {
        {PxRect(10, 10, 266, 202), PxRect(10, 10, 266, 202)},       // already inside
        {PxRect(-20, -5, 236, 187), PxRect(0, 0, 256, 192)},        // past the left and top edges
        {PxRect(900, 500, 1156, 692), PxRect(744, 408, 1000, 600)}, // past the right and bottom edges
    };
    for (const Case& c : cases) {
        Rect r = c.inner;
        bounds.ClampRect(r);
        EXPECT_EQ(r, c.clamped);
    }
}

TEST(Rect, ClampRectLargerThanBoundsKeepsLeftAndTopEdges) {
    const Rect bounds = PxRect(50, 40, 150, 100); // 100 x 60 px
    // A 256 x 192 rectangle cannot fit, so from any of these starts it lines up with the left and
    // top edges and hangs over the others: 50 + 256 = 306 and 40 + 192 = 232.
    for (int x : {-300, 0, 60, 400}) {
        Rect r = PxRect(x, x, x + 256, x + 192);
        bounds.ClampRect(r);
        EXPECT_EQ(r, PxRect(50, 40, 306, 232)) << x;
    }
}

TEST(Rect, ScaleAboutAnOrigin) {
    Rect r = PxRect(10, 20, 30, 40);
    // The factors are 2 across and 0.5 down: left is 20 + (10 - 20) * 2 = 0, and bottom is 20 +
    // (40 - 20) / 2 = 30.
    r.ScaleAbout({8192, 2048}, {Px(20), Px(20)});
    EXPECT_EQ(r, PxRect(0, 20, 40, 30));
}

TEST(Rect, RotateAboutAnOriginGivesTheBoundsOfTheCorners) {
    Rect r = PxRect(0, 0, 20, 10);
    r.RotateAbout(0x4000, {0, 0}); // a quarter turn: (x, y) -> (-y, x)
    // The corner (20, 10) goes to (-10, 20), which sets the new left and bottom edges.
    EXPECT_EQ(r, PxRect(-10, 0, 0, 20));

    Rect around = PxRect(100, 100, 120, 110);
    around.RotateAbout(0x8000, {Px(100), Px(100)});
    EXPECT_EQ(around, PxRect(80, 90, 100, 100));

    Rect same = PxRect(1, 2, 3, 4);
    same.RotateAbout(0, {Px(50), Px(50)});
    EXPECT_EQ(same, PxRect(1, 2, 3, 4));

    // An eighth turn of a square about its centre: the bounds grow by sqrt(2).
    Rect square = PxRect(-10, -10, 10, 10);
    square.RotateAbout(0x2000, {0, 0});
    // The tolerance of 8 units is about 0.002 px and leaves room for rounding in the fixed-point
    // rotation.
    EXPECT_NEAR(square.right, 14.142 * 4096, 8);
    EXPECT_EQ(square.left, -square.right);
}

TEST(Rect, BoundsAndRotationOfPoints) {
    FixedVec2 pts[4] = {{Px(3), Px(-1)}, {Px(-2), Px(5)}, {0, 0}, {Px(1), Px(1)}};
    EXPECT_EQ(BoundsOfPoints(pts), PxRect(-2, -1, 3, 5));
    RotatePoints(pts, 0xC000); // minus a quarter turn: (x, y) -> (y, -x)
    EXPECT_EQ(pts[0], (FixedVec2{Px(-1), Px(-3)}));
    EXPECT_EQ(pts[1], (FixedVec2{Px(5), Px(2)}));
}

TEST(Rect, DepthKeyToLayerDepth) {
    // The sign flips, so a higher key gives a lower depth: 3 becomes -3 * 4096.
    EXPECT_EQ(DepthKeyToLayerDepth(3), -12288);
    EXPECT_EQ(DepthKeyToLayerDepth(-1), 4096);
    EXPECT_EQ(DepthKeyToLayerDepth(0), 0);
}

} // namespace
