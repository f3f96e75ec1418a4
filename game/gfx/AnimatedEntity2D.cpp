/*
 * Runs an entity's animated sprite: stepping the sequence picks a frame, and that frame's data
 * supplies the bounds and collision boxes. Update keeps a fixed order: enter a changed state,
 * step, move, run the state, count the frame. SetAnimation chooses the clip, its palette row and
 * the sprite file, and StepAnimation advances it. Without a sprite, stepping and Draw do nothing.
 */
#include "game/gfx/AnimatedEntity2D.h"

#include <new>

#include "engine/core/qzByteRead.h"

namespace {
constexpr uint32_t kBoxesOffset = 0;   // six lefts, six rights, six tops, six bottoms
constexpr uint32_t kExtentOffset = 48; // minX, maxX, minY, maxY
} // namespace

AnimatedEntity2D::AnimatedEntity2D(Scene2D* scene, ScenePaletteNode* palette) : AnimatedEntity2D(scene) {
    // A failed allocation leaves sprite null, which the methods below test for.
    sprite.reset(new (std::nothrow) SpriteGraphic(palette));
}

void AnimatedEntity2D::Update() {
    EnterIfChanged();
    if (playing) StepAnimation();
    Move();
    UpdateState();
    ++framesInState;
}

void AnimatedEntity2D::BindSpriteAnimation(const AnimSequenceDesc* sequence, bool reset, uint32_t row) {
    (void)reset;
    if (sprite && sequence) sprite->Load(sequence->fileName, false, row);
}

void AnimatedEntity2D::BindSpriteAnimationDefault(const AnimSequenceDesc* sequence) {
    if (sprite && sequence) sprite->LoadDefault(sequence->fileName);
}

bool AnimatedEntity2D::SetAnimation(const AnimSequenceDesc* sequence, bool force) {
    if (!force && sequence == m_stepper.Clip()) return false;
    m_stepper.Start(sequence);
    // The marker 16 lies outside the 0..15 a sequence row can give, so an override of 0 is a real
    // choice. A sequence row of 18 becomes 2, and a null sequence gives 0.
    paletteRow = paletteRowOverride == kRowFromSequence ? uint8_t(sequence ? sequence->paletteRow & 15 : 0)
                                                        : paletteRowOverride;
    BindSpriteAnimation(sequence, true, paletteRow);
    return true;
}

void AnimatedEntity2D::ContinueAnimation(const AnimSequenceDesc* sequence) {
    m_stepper.Continue(sequence);
    paletteRow = paletteRowOverride == kRowFromSequence ? uint8_t(sequence ? sequence->paletteRow & 15 : 0)
                                                        : paletteRowOverride;
}

bool AnimatedEntity2D::PlayAnimation(const AnimSequenceDesc* sequence, bool force) {
    // A clip already running is not stepped here, so asking for it every frame does not speed it
    // up.
    if (!SetAnimation(sequence, force)) return false;
    StepAnimation();
    return true;
}

void AnimatedEntity2D::StepAnimation() {
    if (!sprite || !m_stepper.Clip()) return;
    // Going through 16 bits turns a frame of -1 into 65535 rather than 4294967295.
    if (m_stepper.Step()) SetFrame(uint32_t(uint16_t(m_stepper.Frame())));
}

void AnimatedEntity2D::Draw(const FixedVec2& camera) {
    if (!sprite) return;
    FixedMat22 matrix;
    GetTransform(matrix);
    const FixedVec2 screen{FixedWrapSub(position.x, camera.x), FixedWrapSub(position.y, camera.y)};
    sprite->Draw(matrix, screen, paletteRow, spriteFlags | (flags & 3), int32_t(depth), alpha);
}

// Fetches the transform first, so a derived class need only override the Transformed variant,
// which is empty here.
void AnimatedEntity2D::DrawPass0(const FixedVec2& camera) {
    FixedMat22 matrix;
    GetTransform(matrix);
    DrawPass0Transformed(camera, matrix);
}

void AnimatedEntity2D::DrawPass1(const FixedVec2& camera) {
    FixedMat22 matrix;
    GetTransform(matrix);
    DrawPass1Transformed(camera, matrix);
}

int32_t AnimatedEntity2D::GetDrawPasses() {
    return sprite ? int32_t(sprite->Reserved()) : -1;
}

void AnimatedEntity2D::GetBounds(Rect& out) {
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (const uint8_t* frame = GetFrameData()) {
        minX = LoadS16(frame + kExtentOffset);
        maxX = LoadS16(frame + kExtentOffset + 2);
        minY = LoadS16(frame + kExtentOffset + 4);
        maxY = LoadS16(frame + kExtentOffset + 6);
        if (flags & kFlag_FlipX) {
            const int32_t l = minX;
            minX = -maxX;
            maxX = -l;
        }
        if (flags & kFlag_FlipY) {
            const int32_t t = minY;
            minY = -maxY;
            maxY = -t;
        }
        // The stored maxima are inclusive, and adding one makes right and bottom exclusive: -8 and
        // 7 become -8 and 8, or -7 and 9 when flipped. Without frame data all four stay 0 and the
        // rectangle starts out empty at the position.
        ++maxX;
        ++maxY;
    }
    out.left = FixedWrapAdd(position.x, FixedFromInt(minX));
    out.right = FixedWrapAdd(position.x, FixedFromInt(maxX));
    out.top = FixedWrapAdd(position.y, FixedFromInt(minY));
    out.bottom = FixedWrapAdd(position.y, FixedFromInt(maxY));
    if (flags & kFlag_ScaledBounds) out.ScaleAbout(scale, position);
    if (flags & kFlag_RotatedBounds) out.RotateAbout(angle, position);
}

void AnimatedEntity2D::GetCollisionBox(CollisionBox& out, uint32_t n) {
    // Position, previous position and angle are filled in even when there is no frame data or n is
    // past 5; the edges then keep their defaults.
    out = CollisionBox{};
    out.x = int16_t(position.x / kFixedOne);
    out.y = int16_t(position.y / kFixedOne);
    out.prevX = int16_t(previousPosition.x / kFixedOne);
    out.prevY = int16_t(previousPosition.y / kFixedOne);
    out.angle = angle;
    const uint8_t* frame = GetFrameData();
    if (!frame || n >= 6) return;
    // Each edge has its own run of six 16-bit values, so box 2 has its left at byte 4, right at
    // 16, top at 28 and bottom at 40.
    int16_t left = LoadS16(frame + kBoxesOffset + 2 * n);
    int16_t right = LoadS16(frame + kBoxesOffset + 12 + 2 * n);
    int16_t top = LoadS16(frame + kBoxesOffset + 24 + 2 * n);
    int16_t bottom = LoadS16(frame + kBoxesOffset + 36 + 2 * n);
    if (flags & kFlag_FlipX) {
        // Mirrored around the pixel, not the position.
        const int16_t l = left;
        // Left -8 and right 3 become -4 and 7.
        left = int16_t(-1 - right);
        right = int16_t(-1 - l);
    }
    if (flags & kFlag_FlipY) {
        const int16_t t = top;
        // Plain negation here, without the extra -1 of the x axis: top -30 and bottom 2 become -2
        // and 30.
        top = int16_t(-bottom);
        bottom = int16_t(-t);
    }
    out.left = left, out.right = right, out.top = top, out.bottom = bottom;
}
