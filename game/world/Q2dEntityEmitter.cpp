/*
 * Runs one particle set as an entity of the 2D scene. The constructor builds the set, Update
 * carries it to the entity's position and steps it, and the draw calls pass it the camera. While
 * hidden, the emitter still moves and runs its state, but its particles stand still.
 */
#include "game/world/Q2dEntityEmitter.h"

#include "engine/core/qzLog.h"

Q2dEntityEmitter::Q2dEntityEmitter(Scene2D* scene, const char* animationName, uint16_t count)
    : Entity2D(scene), particles(std::make_unique<Particles2D>()) {
    particles->Build(animationName, count);
}

Q2dEntityEmitter::~Q2dEntityEmitter() {
    qzPrintf("Deleting Q2dEntityEmitter\n");
}

bool Q2dEntityEmitter::Finished() const {
    // An empty particle array rules the set out first, so that equal counts of zero do not pass
    // for a finished run.
    return particles && !particles->particles.empty() &&
           particles->emissionMode != Particles2D::kEmit_Continuous && particles->emissionCount == 0 &&
           particles->freeCount == particles->capacity;
}

void Q2dEntityEmitter::Update() {
    // The frame count in the state is not advanced here.
    EnterIfChanged();
    Move();
    UpdateState();
    if (!visible || !particles) return;
    particles->emitterPosition = position;
    particles->Step();
    // Tested after Step, so the frame that ends the last particle can also end the emitter. A
    // hidden one has already returned above.
    if (selfDelete && Finished()) Destroy();
}

void Q2dEntityEmitter::Draw(const FixedVec2& camera) {
    if (visible && particles) particles->Draw(camera);
}

void Q2dEntityEmitter::DrawPass1(const FixedVec2& camera) {
    if (visible && particles) particles->DrawPass1(camera);
}

void Q2dEntityEmitter::GetBounds(Rect& out) {
    const Fixed half = FixedFromInt(kBoundsPixels);
    out = Rect{FixedWrapSub(position.x, half), FixedWrapSub(position.y, half), FixedWrapAdd(position.x, half),
               FixedWrapAdd(position.y, half)};
}
