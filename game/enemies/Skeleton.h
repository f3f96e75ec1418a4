// A skeleton that patrols at one of three paces and, once it notices the heroine, winds up and lobs
// bones at her. Ordinary hits only bring it down: at its last point of health it collapses into a heap
// the heroine can stand on and gets up again ten seconds later. Only the elephant's charge breaks a heap
// for good. Type 37 patrols; type 38 lies in wait until she comes near.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class Projectile;

class SkeletonAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Patrol = 0, kMode_Attack = 1, kMode_Lying = 4, kMode_Collapsed = 5 };
    enum Event : uint32_t { kEvent_Notice = 0x08, kEvent_DoneThrowing = 0x800, kEvent_Collapse = 0x2000 };
    enum Plan : uint32_t { kPlan_Patrol = 0, kPlan_Attack = 1, kPlan_Collapsed = 2, kPlan_Lying = 3 };
    static constexpr uint16_t kDeadTimer = 600;

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;

private:
    void RunState(uint8_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); }
    void Restart() {
        queue.Clear();
        stateTimer = 0;
    }
    // Stands a moment (or not) and turns round.
    void TurnBack();
    void FaceHerAndAttack();
};

class Skeleton : public EnemyBase {
public:
    static constexpr uint16_t kTypePatrol = 37;
    static constexpr uint16_t kTypeLying = 38;
    static constexpr uint32_t kAnimationAsset = 46; // "skeleton.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 12;
    static constexpr uint16_t kHealth = 6;
    static constexpr uint16_t kGravity = 819;
    static constexpr uint16_t kContactDamage = 3;

    static constexpr uint32_t kCollapsedFrames = 600; // it gets up on the frame after
    static constexpr uint8_t kSolidMode = 2;
    static constexpr int32_t kGetUpsForAchievement = 6;
    static constexpr uint32_t kAchievementAndStayDown = 23;
    static constexpr uint8_t kBonesBeforeShortAttacks = 3;
    static constexpr uint32_t kThrowFrame = 1;
    static constexpr int32_t kThrowViewMarginX = 15, kThrowViewMarginY = 40; // px
    static constexpr int32_t kLyingWakeRange = 80;                           // px
    static constexpr int32_t kNoticeOddsWalking = 200, kNoticeOddsIdle = 20;

    static constexpr int32_t kBoneAhead = 12, kBoneAbove = 28; // px
    static constexpr Fixed kBoneSpeedX = 4096, kBoneSpeedY = -14336, kBoneFall = 409;
    static constexpr uint16_t kBoneDamage = 2;

    static constexpr uint32_t kRubblePieces = 8;
    static constexpr uint16_t kRubblePalette = 336; // "master_global_palette_1.scn"
    static constexpr uint8_t kRubbleRow = 3;

    static constexpr int32_t kSound_Throw = 70;
    static constexpr int32_t kSound_Collapse = 69;
    static constexpr int32_t kSound_Shatter = 84;

    enum State : uint8_t {
        kState_WindUp = 21,
        kState_Aim = 22,
        kState_Throw = 23,
        kState_Lying = 24,
        kState_GetUp = 25,
        kState_Collapsed = 26,
        kState_Shattered = 27,
    };

    // The three walking paces: speed and the walk clip's ticks per frame.
    struct Pace {
        uint16_t speed;
        int16_t ticks;
    };
    static constexpr Pace kPaces[3] = {{2048, 3}, {4608, 2}, {9216, 1}};

    Skeleton(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn);
    // A heap still standing leaves its layer's solid list.
    ~Skeleton() override;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void EnterState() override;
    bool CanBeHit(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    void OnKilled(const AttackRecord& record) override;
    void DropItem() override;
    void HandleActorEvents() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;
    void StartAttack() override;

    // A bone lobbed from its hand onto the layer's projectile list; none without a list.
    Projectile* ThrowBone();
    // Its layer is the current playfield or one after it, and it stands near the view.
    bool MayThrow();

    static const AnimSequenceDesc& ClipOf(uint8_t state);
    static const AnimSequenceDesc& BoneClip();
    // The ticks per frame the shared walk clip plays at now.
    static int16_t WalkTicks();
    // The walk clip at its first pace again, as before any skeleton walked.
    static void ResetWalkClip();

    static GameEntity* Construct(const EntityConstructArgs& args);

    int32_t collapses = 0;
    uint8_t bonesThrown = 0;
    uint8_t shatterFrames = 0;

private:
    void Report(uint32_t events);
    bool ClipEnded(uint8_t clipState) const;
};
