// The view of one handheld screen (256 x 192 pixels) onto a 2D scene. position is the top-left corner
// of the view in scene units. It moves like an entity or towards a target, can be clamped into bounds,
// linked to the camera of the other screen and shaken by a Wobble2D. Engine thread only.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/core/Rect.h"

class Wobble2D;

// The logical screen size in pixels; other code may set them (to the same values).
extern int32_t g_screenWidth;
extern int32_t g_screenHeight;

class Camera2D {
public:
    // Sides of EdgeInside, IsBeyond and EdgeWithin.
    enum Side : int { kSide_Left = 0, kSide_Right = 1, kSide_Top = 2, kSide_Bottom = 3 };

    Camera2D() = default;
    // Deletes the shake generator.
    virtual ~Camera2D();
    Camera2D(const Camera2D&) = delete;
    Camera2D& operator=(const Camera2D&) = delete;

    // {x, y, x + width, y + height} of the screen size.
    virtual void GetViewRect(Rect& out) const;
    // The view grown by the linked camera: linkOffsetY with a camera below, minus the camera above's
    // linkOffsetY with one above; a negative amount extends the top, a positive one the bottom.
    virtual void GetLinkedViewRect(Rect& out) const;
    // The view and the rectangle overlap (edges inclusive).
    virtual bool Overlaps(const Rect& rect) const;
    // The rectangles overlap and the rectangle's edge on that side lies inside the view.
    virtual bool EdgeInside(const Rect& rect, int side) const;
    // The rectangle lies wholly beyond that side: right of the view (left), left of it (right), below
    // it (top), above it (bottom).
    virtual bool IsBeyond(const Rect& rect, int side) const;
    // EdgeInside without the overlap requirement.
    virtual bool EdgeWithin(const Rect& rect, int side) const;
    // Once per frame: previousPosition, then Move, Clamp and UpdateLinked.
    virtual void Step();
    // Velocity and position like an entity's move, stopping exactly on the target when it has one.
    virtual void Move();
    // Keeps the view (with the linked one) inside bounds when clampEnabled.
    virtual void Clamp();
    // Places the camera below at (x, y + linkOffsetY).
    virtual void UpdateLinked();
    // Steps the shake and adds its offset, remembering the real position; scenes call it after their
    // update and RemoveShake after drawing, so the shake never accumulates.
    virtual void ApplyShake();
    virtual void RemoveShake();
    // Takes over a shake generator (none stops shaking); the one held before is deleted.
    void InstallShake(Wobble2D* generator);

    FixedVec2 position;
    FixedVec2 previousPosition;
    uint8_t hasTarget = 0;
    FixedVec2 target;
    FixedVec2 velocity;
    FixedVec2 minVelocity{INT32_MIN, INT32_MIN};
    FixedVec2 maxVelocity{INT32_MAX, INT32_MAX};
    FixedVec2 acceleration;
    uint8_t clampEnabled = 0;
    Rect bounds;
    Camera2D* linkedBelow = nullptr; // the camera of the screen under this one
    Fixed linkOffsetY = 0;           // vertical distance from this camera to the one below
    Camera2D* linkedAbove = nullptr; // the camera of the screen above this one
    Wobble2D* shake = nullptr;       // owned
    FixedVec2 positionBeforeShake;
    uint8_t clampAfterShake = 0;

protected:
    // One axis of the entity velocity rule: a velocity within its limits takes the acceleration and
    // is clamped to them; one outside them is left as it is.
    static Fixed AccelerateAxis(Fixed v, Fixed a, Fixed minV, Fixed maxV);
};
