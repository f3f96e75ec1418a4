// Rectangles of the 2D world in Fixed units, with inclusive edges.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

struct Rect {
    Fixed left = 0;
    Fixed top = 0;
    Fixed right = 0;
    Fixed bottom = 0;

    bool operator==(const Rect&) const = default;

    // left <= x <= right and top <= y <= bottom.
    bool Contains(const FixedVec2& point) const;
    // The two rectangles share at least one point (edges inclusive).
    bool Overlaps(const Rect& other) const;
    // Moves inner, keeping its size, to lie inside this rectangle; an inner rectangle larger than this
    // one keeps its left (top) edge on this one's left (top) edge.
    void ClampRect(Rect& inner) const;
    // Each edge's distance from the origin is multiplied by the scale of its axis (rounded products).
    void ScaleAbout(const FixedVec2& scale, const FixedVec2& origin);
    // The bounds of the four corners turned about the origin by the angle; angle 0 does nothing.
    void RotateAbout(Angle16 angle, const FixedVec2& origin);
};
static_assert(sizeof(Rect) == 16);

// The smallest rectangle holding the four points.
Rect BoundsOfPoints(const FixedVec2 points[4]);
// Turns the four points about (0, 0): (cos*x - sin*y, sin*x + cos*y), sine table, rounded products.
void RotatePoints(FixedVec2 points[4], Angle16 angle);
// A draw key as a layer depth: key * -4096.
inline constexpr int32_t DepthKeyToLayerDepth(int32_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key) * static_cast<uint32_t>(-4096));
}
