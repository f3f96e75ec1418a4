// The armoured walker: it patrols, raises its shield when the heroine comes near and blocks hits that
// land outside the shield's box, throws a blade, backs off, and drowns in deep water. Two kinds: type 23
// (stronger, every clip in one palette row, a steel blade) and type 27.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class KnightAi;
class Projectile;

class Knight : public EnemyBase {
public:
    static constexpr uint16_t kTypeStrong = 23;
    static constexpr uint16_t kTypePlain = 27;
    static constexpr uint32_t kAnimationAsset = 38;
    static constexpr uint32_t kPaletteAsset = 333;
    static constexpr uint16_t kHealthStrong = 10;
    static constexpr uint16_t kHealthPlain = 7;
    static constexpr uint8_t kStrongPaletteRow = 4;
    static constexpr uint32_t kStrongShotAsset = 4;
    static constexpr uint32_t kShotPaletteAsset = 336;
    static constexpr uint8_t kShotPaletteRow = 6;

    enum KnightState : uint8_t {
        kState_RaiseShield = 20,
        kState_LowerShield = 21,
        kState_Guard = 22,
        kState_Block = 23,
        kState_Retreat = 25,
    };

    static constexpr int32_t kSoundWalk = 60;
    static constexpr int32_t kSoundBlock = 58;
    static constexpr int32_t kSoundDie = 59;
    static constexpr int32_t kSoundChargeUp = 48;
    static constexpr int32_t kSoundBladeStab = 124;
    static constexpr int32_t kSoundFlamePlume = 80;
    static constexpr int32_t kSoundBriefExplosion = 77;

    // Frames into the attack and the death.
    static constexpr uint32_t kChargeFrame = 1;
    static constexpr uint32_t kThrowFrame = 44;
    static constexpr uint32_t kAttackEndFrame = 105;
    static constexpr uint32_t kDropFrame = 77;
    static constexpr uint32_t kExplodeFrame = 101;

    static constexpr Fixed kWalkSpeed = 2048;
    static constexpr Fixed kRetreatSpeed = 9216;
    static constexpr Fixed kBlockPush = 4096;
    static constexpr int32_t kIdleNear = 95; // px
    static constexpr int32_t kWalkNear = 66; // px
    static constexpr uint32_t kAllInWater = 7;
    static constexpr uint32_t kGemCount = 8;
    static constexpr uint32_t kGemColours = 5;

    static constexpr int32_t kShotAhead = 16; // px
    static constexpr int32_t kShotAbove = 1;  // px
    static constexpr Fixed kShotSpeed = 4096;
    static constexpr Fixed kShotFall = 819;
    static constexpr uint16_t kShotDamage = 2;

    Knight(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn);
    ~Knight() override;
    Knight(const Knight&) = delete;
    Knight& operator=(const Knight&) = delete;

    void PlayStateSound() override;
    void TakeHit(AttackRecord& record) override;
    void DropItem() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;

    // The blade, filed on the layer's projectile list; none outside the attack state or without a list.
    Projectile* ThrowShot();

    // The clip a state shows.
    static const AnimSequenceDesc& ClipOf(uint8_t state);
    // The blade's clip of a knight type.
    static const AnimSequenceDesc& ShotClipOf(uint16_t type);
    static uint32_t ShotAssetOf(uint16_t type);
    // Every step of the attack clip back to four ticks, as before any knight was made.
    static void ResetAttackClip();

    static GameEntity* Construct(const EntityConstructArgs& args);

    KnightAi* knightAi;

private:
    void Report(uint32_t events);
    // A clip that ends the state when it has run out; started afresh on the state's first frame.
    void PlayToEnd(const AnimSequenceDesc& clip);
};
