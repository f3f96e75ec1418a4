// The walking ship: a boss of 28 parts on two robot legs. It walks between arena points the level posts
// to it, fires cannon volleys, stomps, drops its anchor, grabs and throws barrels, jumps between the
// background and the foreground, and sinks when beaten. Only the barrel it holds can be hit.
#pragma once

#include <cstdint>

#include "game/bosses/ship/BossShipSequences.h"
#include "game/enemies/MultiPartEnemy.h"

class BossShipCannonball;
class LevelByteTable;
class Wobble2D;
class PopcornExplosion;
template <class Burst> class HeldBurst;
struct EntityConstructArgs;
struct ScenePaletteNode;

class BossShip : public MultiPartEnemy {
public:
    enum State : uint8_t {
        kState_WalkIn = 20,
        kState_Wait = 21,
        kState_GlideLeft = 22,
        kState_FiringRun = 23,
        kState_Jump = 24,
        kState_Fall = 25,
        kState_Stomp = 26,
        kState_Idle = 27,
        kState_SlowWalkLeft = 28,
        kState_WalkRight = 29,
        kState_RunRight = 30,
        kState_Anchor = 31,
        kState_Grab = 32,
        kState_Hold = 33,
        kState_Throw = 34,
        kState_Roar = 35,
        kState_LeapBack = 36,
        kState_Drop = 37,
        kState_Splash = 38,
        kState_Hurt = 39,
        kState_Sink = 40,
        kState_RunRight2 = 41,
        kState_Remove = 42,
        kState_FastFiringRun = 43,
        kState_FasterFiringRun = 44,
        kState_RunWithLobs = 45,
        kState_WalkWithLobs = 46,
        kState_QuickGrab = 47,
        kState_ThrowWithDrips = 48,
        kState_AnchorWithVolleys = 49,
        kState_Regroup = 50,
        kState_SingleLob = 51,
        kState_WaitB = 52,
        kState_Turn53 = 53,
        kState_Turn54 = 54,
        kState_Turn55 = 55,
        kState_Turn56 = 56,
        kState_GlideLeftToB = 57,
        kState_Death = 58,
        kState_HoldWithDrips = 59,
        kState_SlowWalkWithLobs = 60,
        kState_Rest = 61,
    };
    enum ShipEvent : uint8_t { kActor_Enter = 185, kActor_Show = 196 };
    enum Part : uint32_t {
        kPart_Hull = 0,
        kPart_Idle2 = 2,
        kPart_Foreground = 3,
        kPart_Idle5 = 5,
        kPart_LeftLeg = 6,
        kPart_RightLeg = 7,
        kPart_Cannon = 12,
        kPart_Idle13 = 13,
        kPart_Mast = 14,
        kPart_Rider = 15,
        kPart_Anchor = 16,
        kPart_Chain = 17,
        kPart_Barrel = 18,
    };
    static constexpr uint32_t kParts = BossShipSequences::kParts;
    static constexpr uint32_t kObjectType = 8;
    static constexpr uint32_t kBackDepth = 260;
    static constexpr uint32_t kFrontDepth = 180;
    static constexpr uint32_t kFlashFrames = 60;
    static constexpr uint32_t kDeathFrames = 450;
    static constexpr uint8_t kSignalBank = 0;
    static constexpr uint8_t kSignalArena = 10, kSignalPointA = 11, kSignalPointB = 12, kSignalPointC = 13,
                             kSignalPointD = 14, kSignalGrab = 13, kSignalSunk = 20;
    static constexpr uint32_t kPointFlag = 7; // bank 1
    // Where a volley leaves, from the cannon part's place: the cannon's mouth.
    static constexpr int32_t kMuzzleX = -10, kMuzzleY = -22;
    static constexpr uint8_t kLevelByteResult = 10, kLevelByteSunk = 20;

    BossShip(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);
    // Hands the burst over to finish alone and gives the palette back.
    ~BossShip() override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    void EnterState() override;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    uint32_t CollideWithTiles() override { return 0; }
    // The state a behaviour hands out is entered at once, so it runs from this frame.
    void UpdateBehavior() override;
    void HandleActorEvents() override;
    void RunState() override;
    void UpdateAnimation() override;
    void ContactAttack() override;
    void UpdateParts() override;
    PartAssembly2D* GetPartAssembly() override { return assembly.get(); }

    // A volley from the cannon: the ball, its sound and six puffs of smoke.
    enum class Volley { kFired, kLobbed, kDrip, kPlain };
    BossShipCannonball* FireVolley(Volley kind, bool grimlets, uint8_t firstPuffRow = kPuffRow);
    // The dust and shock of a leg landing, with a short shake.
    void Footfall(uint32_t legPart);

    uint16_t variant = 0;
    Fixed timeScale = kFixedOne;
    FixedVec2 pointA, pointB, pointD, pointC;
    Fixed floorY = 0;
    ScenePaletteNode* scenePalette = nullptr; // one reference held
    uint32_t tick = 0;
    HeldBurst<PopcornExplosion>* burst = nullptr;
    uint16_t footfallCounter[2] = {0, 0};
    const BossShipSequences* sequences = &BossShipDefaultSequences();

    static constexpr uint8_t kPuffRow = 3;

private:
    void Play(const AssemblyKey* keys) { PlaySequence(keys, true); }
    // Blends keys in on a state's first frame or when another sequence is current; its end ends nothing.
    void Blend(const AssemblyKey* keys);
    void EndState();
    // The key k is current and its countdown has run out.
    bool KeyStarts(int32_t k) const;
    bool KeyIs(int32_t k) const { return assembly->keyIndex == k; }
    void ReadPoints(bool fiveValues);
    // Posts an acknowledgement: when the entry is empty, or replacing what it holds.
    void Signal(uint8_t entry, bool replace);
    // Moves towards p; true (and the state ends) once there.
    bool ApproachRight(const FixedVec2& p);
    bool ApproachLeft(const FixedVec2& p);
    bool ApproachLeftSlow(const FixedVec2& p);
    void FastGait();
    void SlowGait();
    void TurnGait();
    void AnchorStrike();
    void Splash();
    void Die();
    void AimBurst(uint32_t part, Fixed rate, uint16_t frames);
    void FollowBurst(uint32_t part);
    void Shake(Wobble2D* shake);
    LevelByteTable* LevelBytes() const;
};
