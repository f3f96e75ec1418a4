// A bat that hangs in the air until the heroine comes near, then chases, swoops and bites, backing off
// after a bite that lands. No hit wounds it: any hit knocks it down, and it dies where it lands.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;

class BatAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Rest = 0, kMode_Hunt = 4, kMode_Down = 5 };
    enum Kind : uint32_t { kPlan_Rest = 1, kPlan_Hunt = 3, kPlan_Down = 4 };

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Bat : public EnemyBase {
public:
    static constexpr uint32_t kAnimationAsset = 33; // "bat.anm"
    static constexpr uint32_t kPaletteAsset = 336;  // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 10;
    static constexpr uint32_t kFlyingTileFilter = 384;
    static constexpr uint32_t kGroundTileFilter = 192;
    static constexpr uint16_t kFallGravity = 409;
    static constexpr Fixed kSpeedBoost = 6144; // 1.5
    enum State : uint8_t {
        kState_Rest = 2,
        kState_Chase = 20,
        kState_Watch = 21,
        kState_Fall = 22,
        kState_Bite = 24,
        kState_Swoop = 25,
        kState_BackOff = 26,
        kState_Die = 27,
    };
    enum Event : uint32_t {
        kEvent_Near = 0x08,
        kEvent_Landed = 0x200,
        kEvent_Bitten = 0x1000,
        kEvent_HeroineInWater = 0x2000,
    };
    enum Sound : int32_t { kSound_Bite = 16, kSound_Hit = 46, kSound_Die = 81, kSound_Land = 125 };

    Bat(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
        LevelObjectSpawn* spawn);
    ~Bat() override;

    void TakeHit(AttackRecord& record) override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;
    void ApplyFriction() override;

    // Velocity one pixel a frame toward the point.
    void SteerToward(Fixed x, Fixed y);

    static GameEntity* Construct(const EntityConstructArgs& args);

    static const AnimSequenceDesc kHover, kFly, kFlap, kBite, kFall, kDie;

private:
    GameEntity* Heroine() const;
    uint32_t WaterEvent() const;
    void FaceHeroine();
    // Toward her, 16 px above her feet.
    void SteerAtHeroine();
    void Boost();
};
