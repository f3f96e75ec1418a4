#include "game/core/TileBody.h"

#include <gtest/gtest.h>

namespace {

TEST(TileBodyTest, ContainsPointIncludesEveryEdge) {
    TileBody box;
    box.x = 100, box.y = 50;
    box.left = -8, box.right = 8, box.top = -24, box.bottom = 0;
    struct Case {
        int32_t x, y;
        bool inside;
    };
    const Case cases[] = {
        {100, 40, true},  {92, 26, true},   {108, 50, true}, // centre, top-left and bottom-right corners
        {91, 40, false},  {109, 40, false},                  // a pixel past the left and the right edge
        {100, 25, false}, {100, 51, false},                  // a pixel above the top and below the bottom
    };
    for (const Case& c : cases) EXPECT_EQ(box.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(TileBodyTest, ContainsPointWrapsItsEdgesAsTheOverlapTestDoes) {
    // The box's edges wrap as the overlap test's do: x + right past 32767 is negative.
    TileBody box;
    box.x = 32760, box.right = 10, box.left = 0;
    EXPECT_FALSE(box.ContainsPoint(32765, 0));
    EXPECT_FALSE(BoxesOverlap(box, box));
}

} // namespace
