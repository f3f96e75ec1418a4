// The boss that copies the heroine in a fixed arena: it runs and jumps between five perches, charges and
// drops as the elephant, spins firing hostile bubbles as the mermaid, climbs the walls and leaps across
// as the monkey. At half health it takes a harder set of patterns; at zero it glides to the middle of
// the view and bursts. Beaten without a drink it awards its achievement.
#pragma once

#include <cstdint>

#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class HeroineDoubleAi;
class PlayerBubble;
class PopcornExplosion;
template <class Burst> class HeldBurst;
class Wobble2D;

class HeroineDouble : public EnemyBase {
public:
    static constexpr uint16_t kType = 12;
    static constexpr uint32_t kAnimationAsset = 384; // "tavinka.anm"
    static constexpr uint32_t kPaletteAsset = 328;
    static constexpr uint16_t kHealth = 400;
    static constexpr uint16_t kPhaseTwoHealth = 200;
    static constexpr uint16_t kGravity = 819;
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint32_t kAchievementNoDrink = 19;
    static constexpr uint32_t kArenaFlag = 104; // bank 0
    static constexpr uint32_t kPerches = 5;
    static constexpr uint16_t kPerchX[kPerches] = {536, 588, 639, 691, 743};
    static constexpr int32_t kFloorY = 494;
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kLeftWallX = 537;
    static constexpr int32_t kRightWallX = 742;
    static constexpr int32_t kDropStartY = 299;
    static constexpr int32_t kPerchInset = 15; // the elephant keeps this far inside the end perches
    static constexpr uint32_t kDustCount = 20;
    static constexpr uint16_t kDustParticles = 5;
    static constexpr uint16_t kDustSpread = 1;
    static constexpr uint8_t kDustRow = 3;

    enum DoubleState : uint8_t {
        kState_Stand = 20,
        kState_Run = 21,
        kState_Ready = 22,
        kState_Jump = 23,
        kState_MonkeyDance = 24,
        kState_ElephantDance = 25,
        kState_MermaidDance = 26,
        kState_Fall = 27,
        kState_Land = 28,
        kState_Charge = 29,
        kState_Drop = 30,
        kState_DropLand = 31,
        kState_MermaidLeap = 32,
        kState_Spin = 33,
        kState_MermaidFall = 34,
        kState_Climb = 35,
        kState_ToRow = 36,
        kState_MonkeyDrop = 37,
        kState_MonkeyLeap = 38,
        kState_Cling = 39,
        kState_ChainStart = 40,
        kState_ChainFirst = 41,
        kState_ChainLast = 44,
        kState_Sparkle = 45,
        kState_Death = 46,
        kState_DeathEnd = 47,
        kState_Scripted = 48,
        kState_SpawnIn = 49,
    };

    static constexpr int32_t kSoundCharge = 38;
    static constexpr int32_t kSoundSlam = 113;
    static constexpr int32_t kSoundMermaidJump = 140;
    static constexpr int32_t kSoundBubble = 156;
    static constexpr int32_t kSoundMonkeyLeap = 159;
    static constexpr int32_t kSoundBurst = 160;
    static constexpr int32_t kSoundSparkle = 161;
    static constexpr int32_t kSoundDust = 174;
    static constexpr int32_t kSoundSteps[3] = {97, 98, 99};

    HeroineDouble(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                  LevelObjectSpawn* spawn);
    // Hands the popcorn burst over to finish alone.
    ~HeroineDouble() override;
    HeroineDouble(const HeroineDouble&) = delete;
    HeroineDouble& operator=(const HeroineDouble&) = delete;

    void EnterState() override;
    void PlayStateSound() override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    void HandleActorEvents() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // A hostile bubble fired from the spin, on the layer's projectile list; none without a list.
    PlayerBubble* FireBubble();
    void SpawnDustBurst();
    void FaceTowardX(Fixed x);

    static GameEntity* Construct(const EntityConstructArgs& args);
    // The clip a state shows (the idle for states without one of their own).
    static const AnimSequenceDesc& ClipOf(uint8_t state);

    HeroineDoubleAi* doubleAi;
    uint8_t vulnerable = 0;
    uint8_t climbUpward = 0;
    uint8_t dropRightward = 0;
    uint8_t phaseTwo = 0;
    uint8_t deathBurstDone = 0;
    HeldBurst<PopcornExplosion>* popcorn = nullptr;
    uint8_t perchIndex = 4;
    uint16_t spinAngle = 0;
    uint8_t wallRow = 0;
    FixedVec2 glideStep;

private:
    Fixed PerchX(uint32_t index) const;
    void EndState();
    void FacePlayer();
    // The run's and the charge's target: the far end, or from the middle the end on her side.
    void ChooseRunTarget();
    // The elephant's drop: the perch moves on by step, and it falls from above the perch it left or,
    // with placeAfterStep, the one it moved to.
    void StartDrop(Fixed fallSpeed, int32_t step, bool placeAfterStep);
    void PlaceOnWall();
    void Shake(Wobble2D* shake);
    void ShakeOnImpact(bool vertical);
    bool SideTouched() const;
};
