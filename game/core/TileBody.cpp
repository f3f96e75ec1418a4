/*
 * Tests boxes given as a position plus edge offsets, and sets one box down on top of another. Each
 * test first turns its boxes into absolute extents and then compares them with the edges included,
 * so boxes sharing one edge coordinate overlap.
 */
#include "game/core/TileBody.h"

#include <algorithm>

#include "game/core/Fixed.h"

namespace {
struct Extent {
    int32_t left, right, top, bottom;
};
// The sums are 16-bit, as the game's boxes are.
Extent ExtentOf(const TileBody& b) {
    // A sum past the 16-bit range wraps: 32760 + 16 becomes -32760.
    return {int16_t(b.x + b.left), int16_t(b.x + b.right), int16_t(b.y + b.top), int16_t(b.y + b.bottom)};
}
bool ExtentsOverlap(const Extent& a, const Extent& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
} // namespace

bool TileBody::ContainsPoint(int32_t px, int32_t py) const {
    const Extent e = ExtentOf(*this);
    return px >= e.left && px <= e.right && py >= e.top && py <= e.bottom;
}

bool BoxesOverlap(const TileBody& a, const TileBody& b) {
    return ExtentsOverlap(ExtentOf(a), ExtentOf(b));
}

bool OverlapsRotatedBox(const CollisionBox& rotated, const TileBody& box) {
    const int32_t l = rotated.left, r = rotated.right, t = rotated.top, b = rotated.bottom;
    Extent turned;
    // Quarter turns only swap and negate edges, with no table rounding. At 0x4000 a point (x, y)
    // goes to (-y, x), so left -2, right 10, top -4, bottom 6 become -6, 4, -2, 10.
    switch (rotated.angle) {
    case 0:
        turned = {l, r, t, b};
        break;
    case 0x4000:
        turned = {-b, -t, l, r};
        break;
    case 0x8000:
        turned = {-r, -l, -b, -t};
        break;
    case 0xC000:
        turned = {t, b, -r, -l};
        break;
    default: {
        const SinCosEntry& sc = SinCosTable[rotated.angle >> 4];
        const int32_t corners[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
        // Starting inside out lets the first corner set all four edges. The result is the bounds
        // of the turned box, so at slanted angles its empty corners count as a hit too.
        turned = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
        for (const auto& c : corners) {
            const int32_t x = FixedMulRound(c[0], sc.cos) - FixedMulRound(c[1], sc.sin);
            const int32_t y = FixedMulRound(c[0], sc.sin) + FixedMulRound(c[1], sc.cos);
            turned.left = std::min(turned.left, x);
            turned.right = std::max(turned.right, x);
            turned.top = std::min(turned.top, y);
            turned.bottom = std::max(turned.bottom, y);
        }
        break;
    }
    }
    const Extent placed = {rotated.x + turned.left, rotated.x + turned.right, rotated.y + turned.top,
                           rotated.y + turned.bottom};
    return ExtentsOverlap(placed, ExtentOf(box));
}

uint32_t LandOnBox(TileBody& body, const TileBody& box) {
    // One pixel more on each side lets boxes that lie directly side by side pass the overlap test.
    --body.left;
    ++body.right;
    --body.top;
    ++body.bottom;
    if (!BoxesOverlap(body, box)) return 0;
    // Landing needs the body to have been above the box's top at the previous positions; coming
    // from the side or below gives 0.
    if (body.prevY + body.bottom > box.prevY + box.top) return 0;
    // The bottom is already one larger here, so the body rests just above the box: with the box
    // top at 92 and a bottom of 16 grown to 17, y becomes 75 and the original bottom edge is at
    // 91.
    body.y = int16_t(box.y + box.top - body.bottom);
    return 8;
}
