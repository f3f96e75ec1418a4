// The antagonist's little minions: one hit point, a touch that hurts, and a tally of kills toward an
// achievement. The runner scurries left across the view and may dash back; the walker paces at one
// of three speeds, stops under the heroine to fire straight up and turns at the view's edges until
// it tires of it.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AttackRecord.h"
#include "game/world/GameEntity.h"

struct EntityConstructArgs;
struct LevelObjectRecord;
class Projectile;

class Grimlet : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 49; // "grimlet.anm"
    static constexpr uint32_t kPaletteAsset = 334;  // "master_enemy_palette_2.scn"
    static constexpr uint8_t kState_Blown = 19;
    static constexpr uint32_t kKillAchievement = 18;
    static constexpr int32_t kGoneAboveY = 560; // px: blown up out of the room
    static constexpr int32_t kEdgeSlack = 5;    // px past the view's edge
    static constexpr int32_t kViewWidth = 256;
    static constexpr Fixed kBlownRise = -41;
    static constexpr int32_t kSound_LobbedOut = 62;
    static constexpr int32_t kSound_Explode = 77;

    Grimlet(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
            LevelObjectSpawn* spawn);

    // Blown: it stops and drifts up.
    void EnterState() override;
    // The touch and the clip, then the blown drift or the kind's own state.
    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override;
    void DropItem() override;

    virtual void UpdateAnimation() = 0;
    virtual void RunOwnState() = 0;
    virtual uint32_t BlownSoundFrame() const = 0;

    bool IsHittable() const { return state != kState_Blown; }
    // Its box 2 against her body on its layer: the touch is delivered.
    void ContactAttack();
    // One hit point lost with a white flash; true when that killed it (not already blown).
    bool LoseHealth();
    // One more kill toward the tally's achievement.
    static void CountKill();
    // Past the left or the right edge of the view by the slack.
    bool PastLeftEdge() const;
    bool PastRightEdge() const;
    // Killed: the sound, blown up, and a drop.
    void Explode(int32_t sound);

    std::unique_ptr<AttackRecord> attack;
};

class GrimletRunner : public Grimlet {
public:
    enum State : uint8_t { kState_Run = 18, kState_Dash = 20 };
    static constexpr uint16_t kType = 41;
    static constexpr Fixed kRunSpeed = -4096;
    static constexpr Fixed kDashSpeed = 6144;
    static constexpr uint32_t kBlownSoundFrame = 38;

    GrimletRunner(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                  LevelObjectSpawn* spawn);

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    void UpdateAnimation() override;
    void RunOwnState() override;
    uint32_t BlownSoundFrame() const override { return kBlownSoundFrame; }

    static GameEntity* Construct(const EntityConstructArgs& args);
};

class GrimletWalker : public Grimlet {
public:
    enum State : uint8_t { kState_Wait = 2, kState_Walk = 3, kState_Throw = 18 };
    static constexpr uint16_t kType = 42;
    static constexpr uint16_t kSpeeds[3] = {4608, 9216, 13824};
    static constexpr int16_t kStepTicks[3] = {3, 2, 1};
    static constexpr uint32_t kTurnAfter = 30;
    static constexpr int32_t kUnderRange = 5; // px
    static constexpr uint32_t kThrowFrame = 4;
    static constexpr uint8_t kShotCooldown = 104;
    static constexpr int32_t kShotAbove = 15;
    static constexpr Fixed kShotSpeed = -4096;
    static constexpr Fixed kShotRise = -204;
    static constexpr uint32_t kBlownSoundFrame = 47;
    static constexpr int32_t kSound_Throw = 124;
    static constexpr int32_t kSound_ExplodeMedium = 82;

    GrimletWalker(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                  LevelObjectSpawn* spawn);

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    void UpdateAnimation() override;
    void RunOwnState() override;
    uint32_t BlownSoundFrame() const override { return kBlownSoundFrame; }
    // One shot straight up that speeds up as it rises.
    Projectile* LaunchShot();

    // The walk's step length, shared by every walker: the last to start walking sets it.
    static int16_t WalkStepTicks();
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint16_t speed = 0;
    uint16_t wanderBudget = 0;
    uint8_t shotCooldown = 0;
};
