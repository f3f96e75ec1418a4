// An entity that shows an animated sprite: it owns a sprite graphic and steps an animation sequence
// every update, publishing marker steps for one frame.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AnimStepper.h"
#include "game/gfx/Entity2D.h"
#include "game/gfx/SpriteGraphic.h"

struct ScenePaletteNode;

class AnimatedEntity2D : public Entity2D {
public:
    static constexpr uint32_t kClassAnimated = 1;
    static constexpr uint8_t kRowFromSequence = 16;

    explicit AnimatedEntity2D(Scene2D* scene) : Entity2D(scene) { classFlags |= kClassAnimated; }
    // With a sprite graphic drawing through the scene palette (one reference taken on it; none allowed).
    AnimatedEntity2D(Scene2D* scene, ScenePaletteNode* palette);

    void Update() override;
    void Draw(const FixedVec2& camera) override;
    void DrawPass0(const FixedVec2& camera) override;
    void DrawPass1(const FixedVec2& camera) override;
    int32_t GetDrawPasses() override;
    void GetBounds(Rect& out) override;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override;

    virtual void GetTransform(FixedMat22& out) { out = transform; }
    virtual void DrawPass0Transformed(const FixedVec2& camera, const FixedMat22& matrix) {
        (void)camera, (void)matrix;
    }
    virtual void DrawPass1Transformed(const FixedVec2& camera, const FixedMat22& matrix) {
        (void)camera, (void)matrix;
    }
    virtual uint32_t GetFrameCount() { return sprite ? sprite->GetFrameCount() : 0; }
    virtual void SetFrame(uint32_t n) {
        if (sprite) sprite->SetFrame(n);
    }
    virtual const uint8_t* GetFrameData() { return sprite ? sprite->GetFrameData() : nullptr; }
    virtual void BindSpriteAnimation(const AnimSequenceDesc* sequence, bool reset, uint32_t row);
    virtual void BindSpriteAnimationDefault(const AnimSequenceDesc* sequence);

    // Starts sequence (again with force); false when it is already current and not forced.
    bool SetAnimation(const AnimSequenceDesc* sequence, bool force);
    // SetAnimation, then the first step at once.
    bool PlayAnimation(const AnimSequenceDesc* sequence, bool force);
    // Makes sequence current where the step position stands (index and countdown kept, marker and end
    // cleared), with its palette row: a clip that takes over another in place. Binds nothing.
    void ContinueAnimation(const AnimSequenceDesc* sequence);
    void StepAnimation();

    const AnimSequenceDesc* Sequence() const { return m_stepper.Clip(); }
    int16_t StepCountdown() const { return m_stepper.Countdown(); }
    int16_t StepIndex() const { return m_stepper.StepIndex(); }
    int16_t Marker() const { return m_stepper.Marker(); }
    bool Ended() const { return m_stepper.Finished(); }
    // The frame of the last frame step reached, -1 before any.
    int16_t ShownFrame() const { return m_stepper.Frame(); }

    std::unique_ptr<SpriteGraphicBase> sprite;
    uint8_t paletteRow = 0;
    uint8_t paletteRowOverride = kRowFromSequence;
    uint32_t spriteFlags = 0;
    FixedMat22 transform;
    uint8_t playing = 1;

private:
    AnimStepper m_stepper;
};
