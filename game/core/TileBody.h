// The boxes the tile collision moves and compares: a body of 16-bit whole-pixel coordinates with its
// previous position and an inclusive box given as offsets from the position.
#pragma once

#include <cstdint>

struct TileBody {
    int16_t x = 0, y = 0;
    int16_t prevX = 0, prevY = 0;
    int16_t left = 0, right = 0, top = 0,
            bottom = 0; // the box spans [x + left, x + right] x [y + top, y + bottom]

    // The pixel lies in the box, edges included.
    bool ContainsPoint(int32_t px, int32_t py) const;
};

struct CollisionBox : TileBody {
    uint16_t angle = 0;
};

// The two boxes' extents overlap, edges included.
bool BoxesOverlap(const TileBody& a, const TileBody& b);
// Whether a box turned by its angle about its position overlaps box: exact at multiples of a quarter
// turn, else the bounds of the turned corners against box's extent.
bool OverlapsRotatedBox(const CollisionBox& rotated, const TileBody& box);
// A floor-only solid entity: grows body by a pixel on every side (it stays grown); when it overlaps box
// and came from above the box's top, stands it on the box. 8 when it landed, else 0.
uint32_t LandOnBox(TileBody& body, const TileBody& box);
