// The scarecrow hops about on its pole. Three kinds share the class and differ in their plan: the
// shooter rises, aims and fires a straight bolt; the lobber winds up and lobs a fire bomb that bursts
// into flames; the walker only patrols. A guard only hops or stands where a script puts it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/enemies/Projectile.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class ScarecrowAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Plan = 0, kMode_Guard = 4 };
    enum Plan : uint32_t { kPlan_Walker = 0, kPlan_Lobber = 1, kPlan_Shooter = 2, kPlan_Guard = 3 };

    using AiBehavior::AiBehavior;

    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Scarecrow : public EnemyBase {
public:
    static constexpr uint16_t kType_Lobber = 34;
    static constexpr uint16_t kType_Shooter = 35;
    static constexpr uint16_t kType_Walker = 36;
    static constexpr uint32_t kAnimationAsset = 45; // "scarecrow.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 1;
    static constexpr uint8_t kShooterRow = 2;
    static constexpr uint16_t kHealth = 2;
    static constexpr uint16_t kWalkSpeed = 2176;
    static constexpr uint32_t kFireFrame = 17;   // the fire clip's third step ends
    static constexpr uint32_t kThrowFrame = 15;  // the throw clip's fourth step ends
    static constexpr int32_t kShootMargin = 100; // px about the view
    static constexpr int32_t kSound_Bolt = 206;

    enum State : uint8_t {
        kState_Rise = 20,
        kState_Aim = 21,
        kState_Fire = 22,
        kState_WindUp = 23,
        kState_Hold = 24,
        kState_Throw = 25,
        kState_ScriptGuard = 26,
        kState_ScriptPlan = 27,
        kState_Guard = 28,
    };

    Scarecrow(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              LevelObjectSpawn* spawn);
    ~Scarecrow() override;

    void EnterState() override;
    // The killing hit leaves the drop at once.
    void TakeHit(AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;

    // The bolt in the fire state, the bomb in the throw state, on the layer's projectile list; none in
    // other states or without a list.
    Projectile* Shoot();

    static GameEntity* Construct(const EntityConstructArgs& args);

    static const AnimSequenceDesc &kIdle, &kHop, &kRise, &kAim, &kFire, &kWindUp, &kHold, &kThrow, &kDeath;

private:
    // Rise, fire, wind-up and throw end with their clips, then the next one shows.
    void PlayToNext(const AnimSequenceDesc& clip, const AnimSequenceDesc& next);
};

// A straight bolt with a dark trail; a tile contact over tiles of id 37 does not end it.
class ScarecrowBolt : public Projectile {
public:
    static constexpr uint32_t kPassTileId = 37;
    static constexpr int32_t kProbeBelow = 8; // px under its body
    static constexpr uint16_t kTrailImages = 4, kTrailInterval = 4;
    static constexpr uint32_t kTrailColour = 0x440033;
    static constexpr Fixed kSpeed = 4096;
    static constexpr uint16_t kDamage = 2;

    ScarecrowBolt(EntityEnvironment* environment, EntityLayer* layer, uint8_t paletteRow);

    void UpdateState() override;
    void Expire() override;

    static const AnimSequenceDesc &kClip, &kFlight;
};

// A lobbed fire bomb: it bursts where it lands or where it meets the heroine, and its flames burn her
// from their sixteenth frame to their forty-fifth when she stands close above the impact.
class ScarecrowBomb : public Projectile {
public:
    static constexpr Fixed kFall = 409;
    static constexpr uint16_t kDamage = 2;
    static constexpr uint8_t kBurnFrom = 16, kBurnUntil = 45;
    static constexpr int32_t kBurnAcross = 15, kBurnAbove = 80; // px
    static constexpr int32_t kSound_Burst = 81;
    static constexpr Fixed kBurstRate = 1638;
    static constexpr uint16_t kBurstFrames = 30;
    static constexpr Fixed kBurstVelocity[4] = {-2048, -20480, 2048, -12288};

    ScarecrowBomb(EntityEnvironment* environment, EntityLayer* layer, uint8_t paletteRow);

    void UpdateState() override;
    bool HitPlayer() override;
    void Expire() override;

    // Her position is in the flames' reach from the impact point.
    bool InReach(const FixedVec2& heroine) const;

    static const AnimSequenceDesc &kClip, &kFlames;

    uint8_t burnAge = 0; // frames burning, 0 before the impact
    FixedVec2 impact;
};
