// The pincer lives in water and leaps out of it again and again, snapping at whatever is above,
// splashing as it comes back and trailing air bubbles under water. Only the heroine's bubble and
// lightning touch it, and either kills it at once: it is flung off spinning.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class PincerAi : public AiBehavior {
public:
    static constexpr uint8_t kMode_Leaping = 4;
    static constexpr uint32_t kEvent_PhaseOver = 0x200;

    explicit PincerAi(EnemyBase* owner) : AiBehavior(owner) { mode = kMode_Leaping; }

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Pincer : public EnemyBase {
public:
    static constexpr uint16_t kType = 33;
    static constexpr uint32_t kAnimationAsset = 44; // "pincer.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 14;
    static constexpr uint32_t kTileClasses = 0x80; // solids only
    static constexpr Fixed kFall = 409;
    static constexpr Fixed kLaunchSpeed = -20480;
    static constexpr Fixed kTopSpeed = -8191;
    static constexpr uint8_t kMaxWaterFrames = 250;
    static constexpr int32_t kSplashMargin = 30; // px about the view
    static constexpr int32_t kBubblesAbove = 10; // px
    static constexpr uint32_t kBubbleCount = 1;
    static constexpr uint8_t kSplashRow = 2;
    static constexpr uint16_t kSplashDrops = 5, kSplashSpread = 1;
    static constexpr Fixed kDropSlowest = 819, kDropFastest = 4096, kDropLift = -13516, kDropLeast = -8192;
    static constexpr Fixed kDropFall = 614;
    static constexpr Fixed kSpinUpSpeed = -28672, kSpinAwaySpeed = 8192, kSpinGravity = 1638;
    static constexpr uint16_t kSpinStep = 4096;
    static constexpr uint32_t kFullyInWater = 7;
    static constexpr uint32_t kLedgeClass = 1;
    static constexpr int32_t kSound_Surface = 176;
    static constexpr int32_t kSound_LobbedOut = 61;

    enum State : uint8_t {
        kState_Leap = 5,
        kState_Fall = 6,
        kState_Top = 20,
        kState_Splash = 21,
        kState_SpinOff = 22,
    };

    Pincer(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn);
    ~Pincer() override;

    // Only bubbles and lightning.
    bool CanBeHit(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    void OnKilled(const AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // The splash and sound of coming into water, the count of frames in it and its air bubbles.
    void WaterEffects();
    // The tile just above the bottom of its body, at its x, is of class 1.
    bool IsOnClass1Tile();

    static bool Kills(const AttackRecord& record);
    static GameEntity* Construct(const EntityConstructArgs& args);

    static const AnimSequenceDesc &kLeap, &kTop, &kFallClip, &kSplash, &kHit;

    uint8_t launchArmed = 1;
    uint8_t waterFrames = 0; // 0: it has just come into water
    uint8_t bubbleCountdown;

private:
    uint32_t Leap();
    uint32_t Fall();
    uint32_t Splash();
    uint32_t SpinOff();
};
