// A druid who patrols on foot; when the heroine comes near after its cooldown it stops, conjures and
// casts a spell that bursts right where she stands. It leaves a magic refill when it dies, and a druid
// killed in the hour after midnight completes an achievement.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/enemies/DragonHeadAi.h"
#include "game/enemies/Projectile.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

// The local hour (0-23) as the save stamp reads the clock; tests put their own source in.
class LocalClock {
public:
    using HourSource = int (*)();
    static int Hour();
    // None restores the system clock.
    static void SetSource(HourSource source);
};

class DruidAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Patrol = 0, kMode_Casting = 1 };
    enum Event : uint32_t { kEvent_Near = 0x08, kEvent_CastDone = 0x200 };

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override { DragonHeadAi::PlanByMode(*this); }
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Druid : public EnemyBase {
public:
    static constexpr uint16_t kType = 26;
    static constexpr uint32_t kAnimationAsset = 37; // "druid.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 9;
    static constexpr uint16_t kHealth = 10;
    static constexpr uint16_t kAirGravity = 819;
    static constexpr uint8_t kFirstCooldown = 120;
    static constexpr int32_t kNear = 80;         // px
    static constexpr Fixed kSpellAbove = 106496; // 26 px
    static constexpr uint16_t kSpellDamage = 2;
    static constexpr uint32_t kDeathWorkFrame = 5;
    static constexpr uint32_t kLateNightAchievement = 17;
    static constexpr uint16_t kRefillDepthBias = 3;
    static constexpr int32_t kSound_Conjure = 50;
    static constexpr int32_t kSound_Die = 51;
    static constexpr int32_t kSound_Launch = 173;
    enum State : uint8_t { kState_Conjure = 20, kState_Cast = 21 };

    Druid(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
          LevelObjectSpawn* spawn);
    ~Druid() override;

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    // A magic refill: small, large one time in 25.
    void DropItem() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // The spell on the heroine's position now, on the layer's projectile list; none without her or a
    // list.
    Projectile* CastSpell();

    static const AnimSequenceDesc& ClipOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t castCooldown = kFirstCooldown;

private:
    void ReportNearness();
    void CheckLateNight();
};

// A spell that stays where it was cast for the length of its clip, hurting the heroine while she
// touches it and showing a popcorn burst on her when it does.
class DruidSpell : public Projectile {
public:
    static constexpr uint32_t kBurstAsset = 23;    // "popcorn_explosion.anm"
    static constexpr uint32_t kBurstPalette = 336; // "master_global_palette_1.scn"
    static constexpr uint8_t kBurstRow = 11;
    static constexpr uint16_t kBurstDepthBias = 94;
    static constexpr Fixed kBurstAbove = 65536; // 16 px
    static constexpr uint32_t kStrikeFrame = 11;
    static constexpr int32_t kSound_Strike = 174;

    DruidSpell(EntityEnvironment* environment, EntityLayer* layer);
    ~DruidSpell() override;

    void UpdateState() override;
    void Draw(const FixedVec2& camera) override;

    static const AnimSequenceDesc& kClip;
    static const AnimSequenceDesc& kBurstClip;

    std::unique_ptr<GameEntity> burst;
};
