// The squid of the flooded arena: it charges across the room, calls mini squids out of the spawners,
// submerges and leaps out under a marked spot, and stops now and then to eat. The room's other actors
// hear it through the room flag table. Killing it with nothing but lightning earns an achievement.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class PopcornExplosion;
class RoomFlagTable;
template <class Burst> class HeldBurst;

class SquidBossAi : public AiBehavior {
public:
    static constexpr uint32_t kEvent_Beaten = 0x400;
    static constexpr uint32_t kEvent_DropIn = 0x800;
    static constexpr uint8_t kMode_Fight = 0;
    static constexpr uint8_t kMode_Beaten = 4;
    static constexpr uint8_t kPlansPerMeal = 5;

    enum Pattern : uint8_t {
        kPattern_Idle = 1,
        kPattern_Charge = 2,
        kPattern_EatAndCharge = 3,
        kPattern_SubmergeAndLeap = 4,
        kPattern_CallMiniSquids = 5,
        kPattern_Defeat = 6,
        kPattern_Wait = 7,
        kPattern_DropIn = 8,
    };

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;

    uint8_t lastPick = 4; // none of the three picks, so any first pick is allowed
    uint8_t planCount = 0;
};

class SquidBoss : public EnemyBase {
public:
    static constexpr uint16_t kType = 10;
    static constexpr uint32_t kAnimationAsset = 7; // "boss_squid.anm"
    static constexpr uint32_t kPaletteAsset = 328; // "master_boss_palette_2.scn"
    static constexpr uint8_t kPaletteRow = 2;
    static constexpr uint16_t kHealth = 120;
    static constexpr uint16_t kDepthBias = 95;
    static constexpr uint32_t kLightningOnlyAchievement = 20;

    enum SquidState : uint8_t {
        kState_Leap = 6,
        kState_WindUp = 20,
        kState_Charge = 21,
        kState_Warn = 22,
        kState_Submerge = 23,
        kState_Surface = 24,
        kState_Land = 26,
        kState_CallMiniSquids = 27,
        kState_LeapOff = 28,
        kState_FallBack = 29,
        kState_Quake = 30,
        kState_Burst = 31,
        kState_Drop = 32,
        kState_Float = 33,
        kState_Release = 34,
        kState_Sink = 35,
        kState_Eat = 36,
    };

    // Room flag entries the fight talks through.
    static constexpr uint32_t kBank_Requests = 0;
    static constexpr uint32_t kBank_Points = 1;
    static constexpr uint32_t kEntry_Landed = 3;      // bank 1: the boss's position when it lands
    static constexpr uint32_t kEntry_Warn = 4;        // bank 1: value = the room part to light
    static constexpr uint32_t kEntry_HideParts = 5;   // bank 1
    static constexpr uint32_t kEntry_SurfaceHere = 6; // bank 1: the chosen part's position
    static constexpr uint8_t kFirstRoomPart = 11;
    static constexpr uint8_t kRoomParts = 4;
    static constexpr uint8_t kSpawners = 8;
    static constexpr uint8_t kCallsPerWave = 9;
    static constexpr uint8_t kCallsPerSpawner = 2;
    static constexpr uint8_t kValuesPerSpawner = 4;
    static constexpr uint32_t kCallEvery = 15;
    static constexpr uint32_t kWarnEvery = 20;
    static constexpr uint32_t kWarnPosts = 4;

    static constexpr int32_t kSound_ChargeWindUp = 27;
    static constexpr int32_t kSound_Dash = 28;
    static constexpr int32_t kSound_Hurt = 29;
    static constexpr int32_t kSound_Bubble = 14;
    static constexpr int32_t kSound_LegsWalk = 57;
    static constexpr int32_t kSound_Defeated = 61;
    static constexpr int32_t kSound_Stomp = 75;
    static constexpr int32_t kSound_ScreenClear = 85;
    static constexpr int32_t kSound_DeepBoom = 88;
    static constexpr int32_t kSound_WarnTap = 131;
    static constexpr int32_t kSound_Gobble = 143;
    static constexpr int32_t kSound_Drip = 221;

    static constexpr Fixed kWalkTarget = 8192;   // 2 px per frame
    static constexpr Fixed kChargeSpeed = 45056; // 11 px per frame
    static constexpr Fixed kLeapOffSpeed = -53248;
    static constexpr Fixed kSinkSpeed = -24576;
    static constexpr uint16_t kSinkGravity = 2048;
    static constexpr uint16_t kFallGravity = 8192;
    static constexpr uint16_t kFallAirGravity = 2048;
    static constexpr uint32_t kTileClasses = 0xC0;
    static constexpr uint32_t kSinkFrames = 180;
    static constexpr uint32_t kWalkSoundEvery = 27;
    static constexpr uint32_t kGobbleEvery = 43;
    static constexpr uint16_t kBurstRate = 1638;
    static constexpr int32_t kBurstBelow = 5; // px
    static constexpr uint16_t kMealDepthBias = 162;
    static constexpr uint16_t kShakeFrames = 30;
    static constexpr Fixed kShakeAmplitude = 24576;
    static constexpr uint16_t kShakeStep = 3;

    SquidBoss(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn);
    ~SquidBoss() override;
    SquidBoss(const SquidBoss&) = delete;
    SquidBoss& operator=(const SquidBoss&) = delete;

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    void HandleActorEvents() override;
    void RunState() override;
    void UpdateAnimation() override;

    // One attempt to send a mini squid out of a spawner; false when the draw hit a spawner already
    // called twice, the excluded one, or a value it already got.
    bool CallMiniSquid();
    // Calls until one succeeds, drawing at most 64 times; then the first free spawner and value in
    // order, so a wave always ends.
    void CallMiniSquidSurely();

    static const AnimSequenceDesc& ClipOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);

    SquidBossAi* squidAi;
    uint8_t excludedSpawner = 0;
    uint8_t callsMade = 0;
    uint8_t callsPerSpawner[10] = {};
    uint8_t valuesPerSpawner[10] = {};
    FixedVec2 surfacePoint;
    HeldBurst<PopcornExplosion>* burst = nullptr;
    uint8_t lightningOnly = 1;

private:
    RoomFlagTable* Flags() const;
    void PostCall(uint8_t slot, uint8_t value);
    void ShakeCamera(bool vertical);
    void RamOthers();
    void FollowWithBurst();
    void EndState();
    void RestoreGravity();
};
