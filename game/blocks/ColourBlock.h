// A block that one power breaks: bubble blocks give only to the mermaid's bubbles, burn blocks only to
// fire, whip blocks to any attack. It stands on its layer's solid list as a box; once hit it is no longer
// solid and shrinks away (or burns away) over 30 frames. It answers level scripts' pings but keeps no
// record of being broken: it is back when the level is loaded again.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class ColourBlock : public GameEntity {
public:
    static constexpr uint16_t kTypeBubble = 85, kTypeBurn = 86, kTypeBurnLow = 87;
    static constexpr uint16_t kTypeWhip = 135, kTypeWhipDark = 136, kTypeWhipPale = 137, kTypeWhipLast = 138;
    static constexpr uint32_t kPaletteAsset = 345;
    static constexpr const char* kBubblePalette = "master_enemy_palette_1.scn";
    static constexpr const char* kBurnPalette = "master_global_palette_2.scn";
    static constexpr uint8_t kVariants = 8;
    static constexpr uint8_t kDepthBias = 2;
    static constexpr uint16_t kVanishFrames = 30;
    enum State : uint8_t { kState_Standing = 2, kState_Vanishing = 10 };
    static constexpr int32_t kSoundBreak = 188; // "EFFECTS_SECRET_BLOCK_DESTROY"
    static constexpr uint32_t kBurnEffectPeriod = 4;

    ColourBlock(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn);
    ~ColourBlock() override;

    void EnterState() override;
    void UpdateState() override;
    // Drawn with its colour scaled by the tint alpha.
    void Draw(const FixedVec2& camera) override;
    // Bubble blocks take only bubbles, burn blocks only fire, the others every attack.
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    void TakeHit(AttackRecord& record) override;

    bool Burns() const { return objectType == kTypeBurn || objectType == kTypeBurnLow; }
    // The clip of a type in a colour variant (record byte 1, 0-7; only the whip blocks of 135-137 have
    // variants): its sheet, its palette row and the one frame it holds.
    static const AnimSequenceDesc& SequenceOf(uint16_t type, uint8_t variant);
    // The scene palette a type draws with instead of the block palette; none for the whip blocks.
    static const char* ScenePaletteOf(uint16_t type);

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint16_t vanishTimer = kVanishFrames;
    // How strongly the sprite's colour shows (255 full), fading with the entity alpha while it burns.
    uint8_t tintAlpha = 255;

private:
    void AnswerPing();
};
