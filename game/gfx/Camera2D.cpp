/*
 * Moves a screen-sized view over a scene. Step works in a fixed order: the position is moved, then
 * clamped, and only then copied to the camera below, so that the linked screen follows the
 * corrected place. Shake is laid over the result by ApplyShake and taken off again by RemoveShake,
 * with positionBeforeShake carrying the real position between the two.
 */
#include "game/gfx/Camera2D.h"

#include <algorithm>

#include "game/core/Wobble2D.h"

int32_t g_screenWidth = 256;
int32_t g_screenHeight = 192;

namespace {

// One axis of a move towards a target: lands exactly on it when the step reaches or passes it.
Fixed StepTowards(Fixed p, Fixed v, Fixed target) {
    // From 10 with velocity 4 and target 12, next is 14 and the span 10..14 contains 12, so 12 is
    // returned. With velocity -4 the result is 6: the velocity's sign is not turned towards the
    // target.
    const Fixed next = FixedWrapAdd(p, v);
    const Fixed lo = std::min(p, next), hi = std::max(p, next);
    return (lo <= target && target <= hi) ? target : next;
}

} // namespace

Camera2D::~Camera2D() {
    delete shake;
}

void Camera2D::GetViewRect(Rect& out) const {
    out = {position.x, position.y, FixedWrapAdd(position.x, FixedFromInt(g_screenWidth)),
           FixedWrapAdd(position.y, FixedFromInt(g_screenHeight))};
}

void Camera2D::GetLinkedViewRect(Rect& out) const {
    GetViewRect(out);
    Fixed a = 0;
    // Only one link counts, and a camera below wins over one above. With a camera above whose
    // linkOffsetY is 192 pixels, a is -192 pixels and the top moves up by that much.
    if (linkedBelow)
        a = linkOffsetY;
    else if (linkedAbove)
        a = FixedWrapSub(0, linkedAbove->linkOffsetY);
    if (a < 0)
        out.top = FixedWrapAdd(out.top, a);
    else if (a > 0)
        out.bottom = FixedWrapAdd(out.bottom, a);
}

bool Camera2D::Overlaps(const Rect& rect) const {
    Rect view;
    GetViewRect(view);
    return view.Overlaps(rect);
}

bool Camera2D::EdgeInside(const Rect& rect, int side) const {
    return Overlaps(rect) && EdgeWithin(rect, side);
}

bool Camera2D::IsBeyond(const Rect& rect, int side) const {
    Rect view;
    GetViewRect(view);
    switch (side) {
    case kSide_Left:
        // The comparisons are strict, so a rectangle that just touches the view is not beyond it.
        return view.right < rect.left;
    case kSide_Right:
        return rect.right < view.left;
    case kSide_Top:
        return view.bottom < rect.top;
    case kSide_Bottom:
        return rect.bottom < view.top;
    default:
        return false;
    }
}

bool Camera2D::EdgeWithin(const Rect& rect, int side) const {
    Rect view;
    GetViewRect(view);
    switch (side) {
    case kSide_Left:
        return rect.left >= view.left;
    case kSide_Right:
        return view.right >= rect.right;
    case kSide_Top:
        return rect.top >= view.top;
    case kSide_Bottom:
        return view.bottom >= rect.bottom;
    default:
        return false;
    }
}

void Camera2D::Step() {
    previousPosition = position;
    Move();
    Clamp();
    UpdateLinked();
}

Fixed Camera2D::AccelerateAxis(Fixed v, Fixed a, Fixed minV, Fixed maxV) {
    if (v < minV || v > maxV) return v;
    // The sum is made in 64 bits so that, with the default full-range limits, INT32_MAX plus 1
    // clamps to INT32_MAX instead of overflowing.
    const int64_t next = static_cast<int64_t>(v) + a;
    return static_cast<Fixed>(std::clamp<int64_t>(next, minV, maxV));
}

void Camera2D::Move() {
    // On arrival the velocity is no longer accelerated either; it keeps its last value until the
    // target changes or is dropped.
    if (hasTarget && position == target) return;
    velocity.x = AccelerateAxis(velocity.x, acceleration.x, minVelocity.x, maxVelocity.x);
    velocity.y = AccelerateAxis(velocity.y, acceleration.y, minVelocity.y, maxVelocity.y);
    if (!hasTarget) {
        position.x = FixedWrapAdd(position.x, velocity.x);
        position.y = FixedWrapAdd(position.y, velocity.y);
        return;
    }
    if (position.x != target.x) position.x = StepTowards(position.x, velocity.x, target.x);
    if (position.y != target.y) position.y = StepTowards(position.y, velocity.y, target.y);
}

void Camera2D::Clamp() {
    if (!clampEnabled) return;
    Rect r;
    if (linkedBelow) {
        GetLinkedViewRect(r);
        bounds.ClampRect(r);
        // The corner belongs to the combined rectangle. With linkOffsetY at -50 its top lies 50
        // above this camera, so the next step adds those 50 back.
        position = {r.left, r.top};
        // The upper screen keeps its place inside the combined rectangle.
        if (linkOffsetY < 0) position.y = FixedWrapSub(position.y, linkOffsetY);
        return;
    }
    GetViewRect(r);
    bounds.ClampRect(r);
    position = {r.left, r.top};
}

void Camera2D::UpdateLinked() {
    if (linkedBelow) linkedBelow->position = {position.x, FixedWrapAdd(position.y, linkOffsetY)};
}

void Camera2D::ApplyShake() {
    if (!shake) return;
    shake->Update();
    positionBeforeShake = position;
    const FixedVec2 offset = shake->GetOffset();
    position = {FixedWrapAdd(position.x, offset.x), FixedWrapAdd(position.y, offset.y)};
    // Without this second clamp the offset may carry the view past the bounds.
    if (clampEnabled && clampAfterShake) Clamp();
    UpdateLinked();
}

void Camera2D::RemoveShake() {
    // Restores what the last ApplyShake saved, so the calls have to be paired; a move made between
    // them is lost.
    if (shake) position = positionBeforeShake;
}

void Camera2D::InstallShake(Wobble2D* generator) {
    // Installing the generator already held must not delete it.
    if (generator == shake) return;
    delete shake;
    shake = generator;
}
