// A mergirl who lives in water: she rises, turns to the heroine and spits a bubble at her or blows a
// kiss that floats upward, then dives and stays under, out of reach, before surfacing again. Her
// removal, her gem and her contact attack are shared by other enemies, which call them as statics.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/enemies/DragonHeadAi.h"
#include "game/enemies/Projectile.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class MergirlAi : public AiBehavior {
public:
    static constexpr uint8_t kMode_Cycle = 1;

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override { DragonHeadAi::PlanByMode(*this); }
    void PlanFallback(uint32_t kind, bool clear) override;
};

// A kiss that drifts away and rises ever faster; it fades out after ten seconds, and any hit ends it.
class MergirlKiss : public Projectile {
public:
    static constexpr uint16_t kFadeAfter = 600;
    static constexpr uint16_t kGoneAfter = 631;
    static constexpr uint8_t kFadeBase = 119;

    MergirlKiss(EntityEnvironment* environment, EntityLayer* layer);

    void UpdateState() override;
    // Hittable so that a hit can end it.
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;

    uint16_t age = 0;
};

class Mergirl : public EnemyBase {
public:
    static constexpr uint16_t kType = 28;
    static constexpr uint32_t kAnimationAsset = 39; // "mergirl.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 13;
    static constexpr uint16_t kHealth = 4;
    static constexpr uint16_t kGravity = 819;
    static constexpr uint16_t kContactDamage = 2;
    static constexpr uint8_t kGemColours = 5;
    static constexpr int32_t kSpitMargin = 40; // px either side of the view

    static constexpr uint32_t kBubbleAsset = 22; // "player_bubble.anm"
    static constexpr uint8_t kBubbleRow = 13;
    static constexpr int32_t kBubbleAhead = 40, kBubbleAbove = 15; // px
    static constexpr Fixed kBubbleSpeed = 9011;
    static constexpr uint16_t kBubbleDamage = 1;
    static constexpr uint32_t kKissPalette = 336; // "master_global_palette_1.scn"
    static constexpr uint8_t kKissRow = 5;
    static constexpr int32_t kKissAhead = 2, kKissAbove = 26; // px
    static constexpr Fixed kKissSpeedX = 819, kKissSpeedY = -409, kKissRise = -81;
    static constexpr uint16_t kKissDamage = 2;

    static constexpr uint32_t kDiveSplashFrame = 19;
    static constexpr uint32_t kSpitFrame = 9;
    static constexpr uint32_t kKissFrame = 51;
    static constexpr uint32_t kExplodeFrame = 79;
    static constexpr int32_t kSound_Splash = 175;
    static constexpr int32_t kSound_Bubble = 14;
    static constexpr int32_t kSound_Kiss = 47;
    static constexpr int32_t kSound_LobbedOut = 62;
    static constexpr int32_t kSound_Explode = 82;

    enum State : uint8_t {
        kState_Submerged = 20,
        kState_Surface = 21,
        kState_Dive = 22,
        kState_Rise = 23,
        kState_Hover = 24,
        kState_Spit = 25,
        kState_Kiss = 26,
    };

    Mergirl(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
            LevelObjectSpawn* spawn);
    ~Mergirl() override;

    void EnterState() override;
    void Destroy() override { DestroyWithDrop(*this); }
    bool CanBeHit(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    void DropItem() override { DropMediumGem(*this); }
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;
    void StartAttack() override { StartAttackDamage2(*this); }

    // The bubble in the spit state, the kiss in the kiss state, on the layer's projectile list; none in
    // other states or without a list.
    Projectile* Shoot();

    static const AnimSequenceDesc& ClipOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);

    // The entity's own drop (through its slot), then the base removal: queued for deletion and its spawn
    // disarmed. Once per life: a second call while it is already queued drops nothing more.
    static void DestroyWithDrop(EnemyBase& enemy);
    // One medium gem of a random colour at the enemy's position, depth 1, on its layer's object list.
    static void DropMediumGem(EnemyBase& enemy);
    // The base contact attack, hitting for 2.
    static void StartAttackDamage2(EnemyBase& enemy);

private:
    static bool Underwater(uint8_t state) { return state == kState_Submerged || state == kState_Dive; }
};
