// The teleporting spy: it asks the level for a place to appear (raising a bank-0 room flag) and takes the
// answer from bank 1 entry 7, throws chemical vats, blows a kiss along a line at the heroine, and speeds
// up as its health falls through three bands. Beaten, it bursts, sheds its costume and hops about as a
// small creature until one last hit knocks it away.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

class BossSpy;
class PopcornExplosion;
template <class Burst> class HeldBurst;
struct EntityConstructArgs;

class BossSpyAi : public AiBehavior {
public:
    enum Mode : uint8_t {
        kMode_Band1 = 4,
        kMode_Band2 = 5,
        kMode_Band3 = 6,
        kMode_Band4 = 7,
        kMode_Beaten = 8,
        kMode_Hopping = 9,
        kMode_Waiting = 10,
    };
    enum Pattern : uint32_t {
        kPattern_Teleport = 2,
        kPattern_TeleportHigh = 4,
        kPattern_Aim = 5,
        kPattern_Defeat = 6,
        kPattern_Hop = 7,
    };
    static constexpr uint32_t kCondition_ThrowOrKiss = 10;
    static constexpr uint32_t kEvent_Replan = 0x400;

    explicit BossSpyAi(BossSpy* spy);

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
    uint8_t EvaluateCondition(uint32_t condition, uint16_t frames) override;

private:
    // The aim pause, count teleports, then a high teleport or the throw-or-kiss test; the high
    // teleport when the roll of four gives highRoll and she is not above the aimed place.
    void PlanBand(uint16_t aimFrames, int teleports, int highRoll);

    BossSpy* m_spy;
};

class BossSpy : public EnemyBase {
public:
    static constexpr uint16_t kType = 9;
    static constexpr uint32_t kAnimationAsset = 3; // "boss_spy.anm"
    static constexpr uint32_t kPaletteAsset = 328; // "master_boss_palette_2.scn"
    static constexpr uint16_t kHealth = 160;
    static constexpr uint16_t kBand2 = 60, kBand3 = 40, kBand4 = 20;
    static constexpr int16_t kDepthBias = 94;
    static constexpr uint16_t kContactDamage = 2;

    static constexpr uint32_t kVatAsset = 5;
    static constexpr int32_t kVatAbove = 30;       // px
    static constexpr int32_t kVatAimBeside = 10;   // px
    static constexpr Fixed kVatSpeed = 49152;      // 12 px per frame
    static constexpr int32_t kKissAbove = 20;      // px
    static constexpr int32_t kKissReach = 320;     // px
    static constexpr Fixed kBurstRate = 1638;      // 0.4 puffs per frame
    static constexpr uint16_t kKissBurstFrames = 60;
    static constexpr uint16_t kDefeatBurstFrames = 50;
    static constexpr uint32_t kDefeatBurstDelay = 60;
    static constexpr int32_t kCostumeBeside = 6, kCostumeAbove = 36; // px
    static constexpr int32_t kHopCountdown = -3;
    static constexpr Fixed kHopGravity = 1638;
    static constexpr Fixed kHopRise = -8192, kHopStep = 4096;
    static constexpr Fixed kKnockedOutGravity = 819, kKnockedOutFall = 10240;
    static constexpr uint16_t kKnockedOutSpin = 2048;
    static constexpr int32_t kKnockedOutDrop = 75; // px from her height before it goes
    static constexpr Fixed kLastHitPushX = 2048, kLastHitPushY = -16384;
    static constexpr uint32_t kThrowEndFrame = 60;
    static constexpr uint32_t kKissSoundFrame = 35, kKissEndFrame = 36;

    // Room flags: the places asked for in bank 0, the answer in bank 1.
    static constexpr uint32_t kAskBank = 0, kAnswerBank = 1, kAnswerId = 7;
    static constexpr uint8_t kPlaceFirst = 100, kPlaceCount = 4;
    static constexpr uint8_t kHighPlaceFirst = 105, kHighPlaceCount = 2;
    static constexpr uint8_t kAimPlace = 104, kThrowPlace = 106, kFinalPlace = 112;
    static constexpr uint8_t kNoPlace = 99;

    static constexpr uint32_t kAchievement = 3;
    static constexpr int64_t kAchievementWindow = 1080;

    static constexpr int32_t kSound_TeleportIn = 202;
    static constexpr int32_t kSound_Hop = 106;
    static constexpr int32_t kSound_Throw = 109;
    static constexpr int32_t kSound_Kiss = 47;
    static constexpr int32_t kSound_Teleport = 220;
    static constexpr int32_t kSound_KnockedOut = 82;
    static constexpr int32_t kSound_LastHit = 62;
    static constexpr int32_t kMusicFadeFrames = 90;

    enum State : uint8_t {
        kState_KnockedOut = 10,
        kState_Wait = 20,
        kState_TeleportIn = 21,
        kState_Stand = 22,
        kState_ShedCostume = 23,
        kState_Hop = 24,
        kState_Aim = 25,
        kState_Reappear = 26,
        kState_Throw = 27,
        kState_Kiss = 28,
        kState_Flinch = 29,
        kState_Pose = 30,
        kState_Teleport = 31,
        kState_TeleportHigh = 32,
        kState_Burst = 33,
        kState_StartFight = 34,
        kState_FinalTeleport = 35,
    };

    BossSpy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
            LevelObjectSpawn* spawn);
    // The burst finishes alone; the costume, if still shown, is queued for deletion.
    ~BossSpy() override;
    BossSpy(const BossSpy&) = delete;
    BossSpy& operator=(const BossSpy&) = delete;

    void EnterState() override;
    bool CanBeHit(const AttackRecord& record) override { return IsVulnerable(record); }
    bool CanTakeDamage(const AttackRecord& record) override { return IsVulnerable(record); }
    void TakeHit(AttackRecord& record) override;
    void DropItem() override;
    void HandleActorEvents() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override { EnemyBase::ContactAttack(); }

    bool IsVulnerable(const AttackRecord& record) const {
        (void)record;
        return vulnerable != 0;
    }
    // A vat toward the aimed place (she is below it) or beside her; on the layer's object list.
    void ThrowChemVat();

    static GameEntity* Construct(const EntityConstructArgs& args);

    FixedVec2 destination;
    uint8_t lastPlace = kNoPlace;
    FixedVec2 aim;
    uint8_t vulnerable = 0;
    HeldBurst<PopcornExplosion>* burst = nullptr;
    Fixed throwHeight = 0;
    uint8_t burstDone = 0;
    int32_t hopCountdown = 0;
    HeldBurst<GameEntity>* costume = nullptr;

private:
    void Raise(uint32_t place);
    // Bank 1 entry 7's posted point into out while it is visible.
    bool Answer(FixedVec2& out);
    void EnterTeleport(uint8_t first, uint8_t count);
    // Follows the answer; when the clip has run out, jumps to the destination.
    void RunTeleport(bool facePlayer);
    void RunHop();
    void RunKiss();
    void RunKnockedOut();
    void ShedCostume();
    void LetCostumeGo();
    void WhiteFlash();
    void AwardIfInTime();
    GameEntity* Player() const;
};
