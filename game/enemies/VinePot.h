// A potted plant that sleeps closed until the heroine comes near, opens, watches her, spits seeds
// level at her while she stands in line with it and closes again when she leaves. Burnt, it earns an
// achievement; killed, it bursts into popcorn.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class Projectile;

class VinePotAi : public AiBehavior {
public:
    enum Mode : uint8_t {
        kMode_Asleep = 0,
        kMode_Spit = 1,
        kMode_Watch = 4,
        kMode_Wake = 5,
        kMode_Close = 6
    };
    enum Event : uint32_t { kEvent_Near = 0x08, kEvent_InLine = 0x10, kEvent_Awake = 0x400 };

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;

private:
    void SwitchTo(uint8_t next);
    void StartSpitting();
};

class VinePot : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 50; // "vinepot.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint16_t kType = 43;
    enum State : uint8_t {
        kState_Dying = 10,
        kState_Rise = 20,
        kState_Watch = 21,
        kState_Close = 22,
        kState_WatchLoop = 23,
        kState_Wake = 24
    };
    static constexpr int32_t kNearY = 125, kNearX = 159, kInLineY = 60; // px
    static constexpr int32_t kStep = 6;                                 // ticks of the spit clip's first step
    static constexpr uint32_t kAwakeFrame = 9 * kStep - 1;
    static constexpr uint32_t kSpitFrame = 5 * kStep - 1;
    static constexpr uint32_t kSpitCutFrame = 8 * kStep - 1;
    static constexpr uint8_t kFullRound = 4;
    static constexpr uint32_t kBonfireAchievement = 25;
    static constexpr int32_t kSeedAhead = 22, kSeedAbove = 18; // px
    static constexpr Fixed kSeedSpeed = 12288;
    static constexpr uint8_t kBurstFrames = 20;
    static constexpr Fixed kBurstRate = 1638;
    static constexpr int32_t kBurstBelow = 5;
    static constexpr int32_t kSound_Wake = 14;
    static constexpr int32_t kSound_LobbedOut = 62;

    VinePot(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
            LevelObjectSpawn* spawn);
    ~VinePot() override;

    void TakeHit(AttackRecord& record) override;
    void UpdateBehavior() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // Only while spitting: one seed level with its mouth.
    Projectile* SpitSeed();
    // The near and in-line bits for her position, before any state's window.
    uint32_t SightBits() const;

    static GameEntity* Construct(const EntityConstructArgs& args);

    // clip from the state's first frame; once it has ended, fallback.
    void ShowClipOnEntry(const AnimSequenceDesc& clip, const AnimSequenceDesc& fallback);

    uint8_t wakeFlag = 0;
    uint8_t shotsFired = 0;
    uint8_t deathCounter = 0;
};
