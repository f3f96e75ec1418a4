/*
 * Tests, clamps, scales and rotates rectangles whose edges belong to them. Scaling and rotation
 * work on distances from an origin: they subtract it, transform, then add it back. RotateAbout
 * sends the four corners through RotatePoints and takes BoundsOfPoints of the result, so the
 * rectangle stays parallel to the axes.
 */
#include "game/core/Rect.h"

#include <algorithm>

bool Rect::Contains(const FixedVec2& point) const {
    return left <= point.x && point.x <= right && top <= point.y && point.y <= bottom;
}

bool Rect::Overlaps(const Rect& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
}

void Rect::ClampRect(Rect& inner) const {
    // Right and bottom first, so that an inner rectangle larger than this one ends on the left/top edge.
    if (inner.right > right) {
        // Both edges move by the same overshoot, which keeps the size: with this rectangle at
        // 0..100, an inner 90..130 moves by 30 to 60..100. An inner 50..200 first becomes
        // -50..100, then the left test makes it 0..150.
        const Fixed d = FixedWrapSub(inner.right, right);
        inner.left = FixedWrapSub(inner.left, d);
        inner.right = right;
    }
    if (inner.left < left) {
        const Fixed d = FixedWrapSub(left, inner.left);
        inner.right = FixedWrapAdd(inner.right, d);
        inner.left = left;
    }
    if (inner.bottom > bottom) {
        const Fixed d = FixedWrapSub(inner.bottom, bottom);
        inner.top = FixedWrapSub(inner.top, d);
        inner.bottom = bottom;
    }
    if (inner.top < top) {
        const Fixed d = FixedWrapSub(top, inner.top);
        inner.bottom = FixedWrapAdd(inner.bottom, d);
        inner.top = top;
    }
}

// An edge at 3.0 with origin 1.0 and scale 2.0 lands on 5.0. The edges are not reordered, so left
// <= right is kept for scales of zero or more.
void Rect::ScaleAbout(const FixedVec2& scale, const FixedVec2& origin) {
    const auto scaled = [](Fixed edge, Fixed s, Fixed o) {
        return FixedWrapAdd(FixedMulRound(FixedWrapSub(edge, o), s), o);
    };
    left = scaled(left, scale.x, origin.x);
    right = scaled(right, scale.x, origin.x);
    top = scaled(top, scale.y, origin.y);
    bottom = scaled(bottom, scale.y, origin.y);
}

void Rect::RotateAbout(Angle16 angle, const FixedVec2& origin) {
    if (angle == 0) return;
    FixedVec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (FixedVec2& c : corners) c = {FixedWrapSub(c.x, origin.x), FixedWrapSub(c.y, origin.y)};
    RotatePoints(corners, angle);
    // The bounds are larger than the turned shape except at quarter turns, so turning back by the
    // opposite angle does not restore the old rectangle.
    const Rect r = BoundsOfPoints(corners);
    left = FixedWrapAdd(r.left, origin.x);
    top = FixedWrapAdd(r.top, origin.y);
    right = FixedWrapAdd(r.right, origin.x);
    bottom = FixedWrapAdd(r.bottom, origin.y);
}

Rect BoundsOfPoints(const FixedVec2 points[4]) {
    Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < 4; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.right = std::max(r.right, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

void RotatePoints(FixedVec2 points[4], Angle16 angle) {
    const SinCosEntry& sc = SinCosOf(angle);
    for (int i = 0; i < 4; ++i) {
        // Both old coordinates are copied first because the y result still needs x after
        // points[i].x is overwritten.
        const Fixed x = points[i].x, y = points[i].y;
        points[i].x = FixedWrapSub(FixedMulRound(sc.cos, x), FixedMulRound(sc.sin, y));
        points[i].y = FixedWrapAdd(FixedMulRound(sc.sin, x), FixedMulRound(sc.cos, y));
    }
}
