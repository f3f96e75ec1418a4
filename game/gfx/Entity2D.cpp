/*
 * Runs an entity's frame and its default drawing and collision hooks. Update enters a pending
 * state before moving and running it, so a state set in UpdateState is entered on the next Update.
 */
#include "game/gfx/Entity2D.h"

#include "game/gfx/Scene2D.h"

namespace {
// One axis of a move: a velocity outside its limits (set by game code) is left as it is.
void MoveAxis(Fixed& position, Fixed& velocity, Fixed acceleration, Fixed minV, Fixed maxV) {
    if (velocity >= minV && velocity <= maxV) {
        // The 64-bit sum cannot overflow before it is limited; the position then moves by the new
        // velocity.
        const int64_t v = int64_t(velocity) + acceleration;
        velocity = Fixed(v < minV ? minV : (v > maxV ? maxV : v));
    }
    position = FixedWrapAdd(position, velocity);
}
} // namespace

FixedVec2 FixedToPixel(const FixedVec2& point) {
    // The shift rounds down, also below zero: 4095 gives 0 and -1 gives -1.
    return FixedVec2{point.x >> 12, point.y >> 12};
}

void Entity2D::EnterIfChanged() {
    // A new entity has state 1 and enteredState 0, so its first Update enters the state.
    if (forceEnter || enteredState != state) {
        EnterState();
        // Read after the hook: a state assigned inside EnterState counts as entered, without a
        // second call.
        enteredState = state;
        forceEnter = 0;
        framesInState = 0;
    }
}

void Entity2D::Update() {
    EnterIfChanged();
    Move();
    UpdateState();
    ++framesInState;
}

void Entity2D::Move() {
    previousPosition = position;
    MoveAxis(position.x, velocity.x, acceleration.x, minVelocity.x, maxVelocity.x);
    MoveAxis(position.y, velocity.y, acceleration.y, minVelocity.y, maxVelocity.y);
}

void Entity2D::DrawPass0(const FixedVec2& camera) {
    const int32_t passes = GetDrawPasses();
    if (passes == 0 || passes == 2) Draw(camera);
}

void Entity2D::DrawPass1(const FixedVec2& camera) {
    const int32_t passes = GetDrawPasses();
    if (passes == 1 || passes == 2) Draw(camera);
}

void Entity2D::Destroy() {
    // Without a scene nothing happens.
    if (scene) scene->QueueDelete(this);
}

void Entity2D::NotifySpawnRecord() {
    if (spawnRecord) spawnRecord->OnEntityGone();
}

bool Entity2D::OverlapsCollisionBox(uint32_t n, const TileBody& box) {
    CollisionBox own;
    GetCollisionBox(own, n);
    return BoxesOverlap(own, box);
}

bool Entity2D::OverlapsRotated(uint32_t n, const CollisionBox& rotated) {
    CollisionBox own;
    GetCollisionBox(own, n);
    return OverlapsRotatedBox(rotated, own);
}
