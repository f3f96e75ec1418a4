// A spider that hangs drawn up at its spot, drops on its thread when the heroine comes near, turns to
// her, spits one shot at her, hangs a while and climbs back. The drop and the climb are only frames:
// the spider itself never moves until a hit flings it up and away, spinning, out of the view.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class Projectile;

class SpiderAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Wait = 0, kMode_Attack = 1, kMode_Dying = 4 };
    enum Event : uint32_t { kEvent_Near = 0x08, kEvent_Gone = 0x400 };
    static constexpr uint16_t kDeathTimer = 168;

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Spider : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 48; // "spider.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 11;
    enum State : uint8_t {
        kState_Fall = 10,
        kState_Spit = 12,
        kState_Drop = 20,
        kState_Hang = 21,
        kState_Climb = 22,
        kState_Check = 23,
    };
    static constexpr int32_t kWakeRange = 120; // px, both axes
    static constexpr int32_t kSpitRange = 130;
    static constexpr uint32_t kSpitFrame = 20;
    static constexpr uint32_t kSpitEndFrame = 40;
    static constexpr uint32_t kDropSettleFrames = 10;
    static constexpr int32_t kAimAbove = 15; // px above her feet
    static constexpr Fixed kFallGravity = 1638;
    static constexpr Fixed kFlingSpeedX = 8192;
    static constexpr Fixed kFlingSpeedY = -28672;
    static constexpr uint16_t kSpinStep = 4096;
    static constexpr int32_t kSound_Drop = 127;
    static constexpr int32_t kSound_Climb = 133;
    static constexpr int32_t kSound_Spit = 219;
    static constexpr int32_t kSound_LobbedOut = 61;

    Spider(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn);
    ~Spider() override;

    void EnterState() override;
    void TakeHit(AttackRecord& record) override;
    void OnKilled(const AttackRecord& record) override { (void)record; } // the hit handles the death
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // Only while spitting: one shot at a point above her, 1 px per frame.
    Projectile* Shoot();
    // How far a kill at this sprite frame lifts the spider (px): the thread is partly out.
    static int32_t LiftOfFrame(int32_t frame);
    // The frame the sprite shows now.
    int32_t CurrentFrame() const;

    static GameEntity* Construct(const EntityConstructArgs& args);
    static const AnimSequenceDesc &kDrop, &kHang, &kClimb, &kSpit, &kDying, &kShot;
};
