// A stone golem statue that bars the way: it stands on its layer's solid list, talks when the heroine
// presses interact beside it, and only the elephant's charge smashes it, which the save slot remembers.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/Rect.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class GolemStatue : public GameEntity {
public:
    static constexpr uint16_t kType = 45;
    static constexpr uint32_t kAnimationAsset = 54, kPaletteAsset = 336;
    static constexpr uint8_t kPaletteRow = 10;
    static constexpr uint8_t kDepthBias = 2;
    enum State : uint8_t { kState_Standing = 2, kState_Breaking = 10, kState_Broken = 18 };
    static constexpr int32_t kSoundCrush = 210; // "EFFECTS_STONE_CRUSH"
    static constexpr uint32_t kPieceCount = 20;
    static constexpr uint32_t kConversation = 1532;
    // She talks to it within 50 px either side of it and 2 px above or below.
    static constexpr int32_t kTalkReachX = 50, kTalkReachY = 2;
    // The press it takes: interact, and jump, attack and dance so that nothing else acts on it.
    static constexpr uint16_t kTalkPresses = 0x4000 | 0x40 | 0x04 | 0x02;
    // Added to the side bits of a push out of it.
    static constexpr uint32_t kContactGolem = 16;

    GolemStatue(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn);
    ~GolemStatue() override;

    void EnterState() override;
    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // Only the elephant's charge counts.
    void TakeHit(AttackRecord& record) override;
    uint32_t ResolveBoxOverlap(TileBody& box, const TileBody& other) override;

    // Starts its conversation when interact was newly pressed this frame by the heroine standing in its
    // talk rectangle on its layer, free to act, with no conversation running.
    void Talk();

    // The statue's clip: its rune glowing up and fading, looped.
    static const AnimSequenceDesc& StatueSequence();
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t flagIndex = 0;
    uint8_t flagList = 0;
    Rect talkRect; // whole pixels, edges included
};
