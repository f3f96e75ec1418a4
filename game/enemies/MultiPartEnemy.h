// An enemy whose body is a keyframed assembly of many sprite parts cut from one sheet instead of one
// sprite: the state machine picks the sequence, the assembly places, turns and draws the parts. The
// enemy's own sprite is never drawn. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/gfx/AnimatedEntity2D.h"
#include "game/world/EnemyBase.h"
#include "game/world/PartAssembly2D.h"

// One part's sprite: drawn only while not hidden, with the blend flag while the body flashes.
class BossPartSprite : public AnimatedEntity2D {
public:
    static constexpr uint32_t kAnimationAsset = 2; // "boss_ship.anm"
    static constexpr uint32_t kPaletteAsset = 326; // "master_boss_palette_1.scn"
    static constexpr uint32_t kDefaultDepth = 96;

    // Owned by its part and deleted with it, so it belongs to no scene.
    BossPartSprite();
    void Draw(const FixedVec2& camera) override;

    uint8_t blend = 0;
};

// The part assembly with a play switch: stopped (or at the end key) every part stands at its target.
class BossPartAssembly : public PartAssembly2D {
public:
    static constexpr uint32_t kDepth = 144;

    BossPartAssembly() { depthBase = kDepth; }
    void Update() override;
    // Every part stands at the pose the current key moves it to.
    void SnapToTargets();

    uint8_t playing = 1;
};

class MultiPartEnemy : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = BossPartSprite::kAnimationAsset;
    static constexpr uint32_t kPaletteAsset = BossPartSprite::kPaletteAsset;
    static constexpr uint32_t kBodyFrame = 72; // the undrawn sprite of the enemy itself
    static constexpr uint16_t kBlendFrames = 8;
    static constexpr uint16_t kFlashPeriod = 6;

    MultiPartEnemy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);
    ~MultiPartEnemy() override;

    // Moves and runs the state machine, then the assembly follows the body and places the parts.
    void Update() override;
    // Tiles, behaviour, then the animation choice before the state's movement.
    void UpdateState() override;
    void Draw(const FixedVec2& camera) override;
    void ApplyFriction() override {}
    void StartAttack() override {}

    virtual void SetPartVisible(uint32_t index, bool visible);
    virtual void SetAllPartsVisible(bool visible);
    // The subclass's work on its parts after they were placed each frame.
    virtual void UpdateParts() {}

    // Makes count parts, each with a part sprite.
    void BuildParts(uint32_t count);
    // Asked again on a later frame of the same state, a sequence goes on; with endEndsState, one at its
    // end key ends the state this frame. On a state's first frame, or for another sequence, it is
    // blended in anew.
    void PlaySequence(const AssemblyKey* keys, bool endEndsState);
    // Steps the hit flash of part 0: blended on every frame whose counter is 1 modulo 6.
    void UpdateHitFlash();
    // None when the part is missing.
    BossPartSprite* PartSprite(uint32_t index) const;

    std::unique_ptr<BossPartAssembly> assembly;
    uint16_t hitFlash = 0;
    uint16_t blendFrames = kBlendFrames;
};
