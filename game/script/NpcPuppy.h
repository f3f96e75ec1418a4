// The town's puppy: it walks about, turns to follow the heroine and barks. One stroke of her hair whip
// while it walks knocks it tumbling off the screen, spilling ten large gems; it never comes back.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class NpcPuppy : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 78; // "npc_puppy.anm"
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint8_t kState_Knocked = 10;
    static constexpr uint8_t kShownBit = 4, kGoneBit = 5; // of list 3
    static constexpr Fixed kWalkSpeed = 4096;
    static constexpr Fixed kFall = 1638;
    static constexpr Fixed kMaxTumbleFall = 10240;
    static constexpr Fixed kKnockX = 2048, kKnockY = -49152;
    static constexpr Fixed kTumbleLaunch = -40960;
    static constexpr uint16_t kTumbleSpin = 2048;
    static constexpr uint32_t kAwayFramesBeforeTurn = 21;
    static constexpr uint32_t kSettleFrames = 4;
    static constexpr int32_t kBarkOdds = 90;
    static constexpr int32_t kGems = 10;
    static constexpr int32_t kSoundBark = 222, kSoundKnocked = 223;
    static constexpr uint32_t kAchievementPlayDead = 1;

    NpcPuppy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn);

    void EnterState() override;
    void ApplyGravity() override;
    void UpdateAnimation() override;
    // Only the hair whip, and only while walking.
    bool CanBeHit(const AttackRecord& attack) override;
    bool CanTakeDamage(const AttackRecord& attack) override;
    void TakeHit(AttackRecord& attack) override;
    // The ten large gems.
    void DropItem() override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint32_t awayFrames = 0; // frames walked facing away from her, over every stretch

private:
    void Walk();
    void Tumble();
};
