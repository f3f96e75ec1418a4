// A fish that swims after an unseen leader travelling a path of path tiles: close to it, it only
// drifts; fallen behind, it homes in the faster the farther it is. It bites the heroine on touch,
// knocking her upward, and any hit kills it, leaving a heart or a gem now and then.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AttackRecord.h"
#include "game/world/PathFollower.h"

struct EntityConstructArgs;

class BiterFish : public PathFollower {
public:
    static constexpr uint16_t kType = 22;
    static constexpr const char* kPaletteName = "master_enemy_palette_1.scn";
    static constexpr uint8_t kPaletteRow = 8;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint32_t kTileClasses = 0xC0;

    // Within this distance of the leader it drifts; farther, it moves toward it at the distance / 55 px
    // per frame.
    static constexpr Fixed kDriftDistance = 204800;   // 50 px
    static constexpr int64_t kHomingDivisor = 225280; // 55 px
    static constexpr Fixed kDriftStep = 512;
    static constexpr Fixed kTurnSpeed = 819; // against its facing

    static constexpr uint32_t kFlashFrames = 4;
    static constexpr int32_t kSound_Bite = 55;
    static constexpr int32_t kSound_Turn = 56;
    static constexpr int32_t kSound_Die = 82;

    // The drop's roll of 100: below 6 a heart, below 55 a gem (one in eight of them medium).
    static constexpr int32_t kHeartBelow = 6, kGemBelow = 55;
    static constexpr uint8_t kGemColours = 5;

    enum State : uint8_t { kState_Swim = 2, kState_Turn = 15, kState_Dead = 18 };

    BiterFish(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn);
    ~BiterFish() override;
    BiterFish(const BiterFish&) = delete;
    BiterFish& operator=(const BiterFish&) = delete;

    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // Every hit kills.
    void TakeHit(AttackRecord& record) override;
    void DropItem() override { DropItemFor(*this); }

    // Bites the heroine when its box 2 meets her box 1 on her layer.
    void Bite();
    // The swim step's velocity toward the leader (or the drift beside it), then the turn test.
    void Steer();

    // The fish's drop at owner's position on its layer's object list: a small heart, a gem or nothing.
    // Other small enemies leave the same.
    static void DropItemFor(GameEntity& owner);
    // The record with an animation asset outside the asset-name table cleared (one log line), so that
    // a broken record gives a fish without a sprite.
    static LevelObjectRecord CheckedRecord(const LevelObjectRecord& record);

    static const AnimSequenceDesc& SwimClip();
    static const AnimSequenceDesc& TurnClip();
    static const AnimSequenceDesc& DeathClip();
    static GameEntity* Construct(const EntityConstructArgs& args);

    std::unique_ptr<PathFollower> leader;
    AttackRecord bite;
};
