/*
 * Moves the camera towards a followed point and keeps it inside the room. Update takes one step,
 * or sits on the target when arrived is set; Clamp then limits the position and records which axes
 * the bounds held. The next Update reads those flags to leave held axes out of its distance,
 * direction and arrival test, so the two must alternate, Update first.
 */
#include "game/world/LevelCamera.h"

#include <algorithm>

namespace {

int64_t Abs64(int64_t v) {
    return v < 0 ? -v : v;
}

} // namespace

// A point at (300.5, 200.5) gives x 300 - 128 = 172 and y 200 - 96 less the lift, about 73. The
// lift is not a whole number of pixels, so y keeps a fraction until a resting Clamp floors it.
FixedVec2 LevelCamera::TargetFor(const FixedVec2& followedPosition) {
    return {FixedWrapSub(FixedFloor(followedPosition.x), FixedFromInt(128)),
            FixedWrapSub(FixedWrapSub(FixedFloor(followedPosition.y), FixedFromInt(96)), kTargetLift)};
}

void LevelCamera::Follow(GameEntity* entity) {
    followed.Set(entity);
    followMode = entity ? kFollow_Entity : kFollow_Nothing;
}

void LevelCamera::FollowHeroine() {
    followed.Set(nullptr);
    followMode = kFollow_Heroine;
}

const FixedVec2* LevelCamera::FollowedPosition() const {
    switch (followMode) {
    case kFollow_Nothing:
        return nullptr;
    case kFollow_Entity:
        if (const GameEntity* entity = followed.Get()) return &entity->position;
        return heroine;
    default:
        return heroine;
    }
}

void LevelCamera::Update() {
    // A deleted entity cleared the handle: back to the heroine.
    if (followMode == kFollow_Entity && !followed.Get()) followMode = kFollow_Heroine;
    const FixedVec2* point = FollowedPosition();
    // With nothing to follow the camera stays put, and its speed and arrived flag are kept.
    if (!point) return;
    const FixedVec2 t = TargetFor(*point);
    if (arrived) {
        position = t;
        stepVector = {speed, speed};
        return;
    }
    speed = FixedWrapAdd(speed, speedIncrement);

    // Distances in 64 bits: the differences of two positions may not fit 32.
    int64_t d;
    if (xClamped)
        d = Abs64(static_cast<int64_t>(position.y) - t.y);
    else if (yClamped)
        d = Abs64(static_cast<int64_t>(position.x) - t.x);
    else
        d = FixedDistance(position, t);
    // The remaining distance is applied last so that a step cannot overshoot: with 500 units left,
    // a speed of 12544 becomes 500, even though that is below kMinSpeed.
    speed = static_cast<Fixed>(std::min<int64_t>(std::clamp(speed, kMinSpeed, kMaxSpeed), d));

    FixedVec2 direction{FixedWrapSub(t.x, position.x), FixedWrapSub(t.y, position.y)};
    if (xClamped)
        direction.x = 0;
    else if (yClamped)
        direction.y = 0;
    // Normalising after a held axis is zeroed gives the free axis the full speed.
    NormalizeFixed(direction, direction);
    ScaleFixed(direction, speed, stepVector);
    position = {FixedWrapAdd(position.x, stepVector.x), FixedWrapAdd(position.y, stepVector.y)};

    // The tolerance scales with the acceleration; the default increment of one pixel gives 4
    // pixels.
    const int64_t m4 = 4 * Abs64(speedIncrement);
    const bool nearX = Abs64(static_cast<int64_t>(position.x) - t.x) <= m4;
    const bool nearY = Abs64(static_cast<int64_t>(position.y) - t.y) <= m4;
    const bool shortX = Abs64(stepVector.x) < kShortStep;
    const bool shortY = Abs64(stepVector.y) < kShortStep;
    // With both axes free, both must be near or both steps short; one near and the other short is
    // not enough.
    if (xClamped && yClamped)
        arrived = 1;
    else if (xClamped)
        arrived = (nearY || shortY) ? 1 : 0;
    else if (yClamped)
        arrived = (nearX || shortX) ? 1 : 0;
    else
        arrived = ((nearX && nearY) || (shortX && shortY)) ? 1 : 0;

    lastDistance = static_cast<Fixed>(std::min<int64_t>(d, INT32_MAX));
}

void LevelCamera::Clamp() {
    if (arrived) {
        Camera2D::Clamp();
        position = {FixedFloor(position.x), FixedFloor(position.y)};
        return;
    }
    // Compared before clamping. The whole-pixel rounding starts with the next call, as this one
    // still takes the following path.
    if (position == previousPosition) arrived = 1;
    const FixedVec2 before = position;
    Camera2D::Clamp();
    xClamped = position.x != before.x ? 1 : 0;
    yClamped = position.y != before.y ? 1 : 0;
}
