// The heroine's elephant form: a heavy walker that charges through enemies and blocks, jumps, and
// stomps from the air. Two attack records of kind 8 (the charge and the stomp) are hers for her life;
// walls of tile id 37 or 34 and the objects that resist her stop the charge with a slam and a camera
// shake. Her states are in PlayerElephantStates.cpp.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/AfterimageTrail.h"
#include "game/player/PlayerFormEntity.h"
#include "game/player/PlayerElephantClips.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

class EntityList2D;

class PlayerElephantForm : public PlayerFormEntity {
public:
    static constexpr uint32_t kObjectType = 9;
    static constexpr Fixed kVelocityLimit = 24576; // 6 px per frame
    static constexpr Fixed kWalkSpeed = 4096;
    static constexpr Fixed kChargeJumpSpeed = 8192;
    static constexpr Fixed kChargeSpeed = 14336;
    static constexpr Fixed kChargeStep = 2048;
    static constexpr Fixed kJumpTakeOff = -18842;
    static constexpr Fixed kJumpCut = -10240;
    static constexpr Fixed kStompSpeed = 24576;
    static constexpr Fixed kGroundGravity = 16384, kAirGravity = 819, kChargeGravity = 4096;
    static constexpr Fixed kKnockStrength = 12288;
    static constexpr int32_t kChargeEnd = 110, kChargePerFrame = 3;
    static constexpr uint8_t kChargeCooldown = 15;
    static constexpr uint8_t kHurtBlinkFrames = 80;
    static constexpr uint32_t kItemStomp = 35;
    static constexpr uint8_t kEntryCodeRammed = 36;
    static constexpr int32_t kSoundWalk = 41, kSoundHurt = 39, kSoundCharge = 38, kSoundSlam = 113,
                             kSoundLand = 125;
    // The shake of a slam: 20 frames of 5 px vertical swings, 3 frames each way, halving.
    static constexpr int32_t kShakeFrames = 20;
    static constexpr Fixed kShakeAmplitude = 20480, kShakeDecay = 2048;
    static constexpr uint16_t kShakeHalfPeriod = 3;

    // The position, health and squeeze flag come from the manager as for the human form; the costume
    // and run option are not hers.
    PlayerElephantForm(EntityEnvironment* environment, EntityLayer* layer, const PlayerHumanSetup& setup);
    ~PlayerElephantForm() override;

    // Standing still (255), or walking into the room from its edge (0 left: facing right, 1 right:
    // facing left). Without an edge given her host is asked at her position.
    void EnterStartState(uint8_t roomEdge);
    void EnterStartState() { EnterStartState(Host().FindHorizontalRoomEdge(position)); }
    // The elephant keeps control: nothing takes it from her.
    void SetControlEnabled(bool enabled) { (void)enabled; }
    // The manager's transformation back to the human (ignored while one runs).
    void ReturnToHuman();
    // The charge was stopped: in the charge state only, she bounces back with the slam and the
    // shake. Blocks and the other objects that resist the charge call it too.
    void OnChargeBlocked();
    // The record's hit test against the layer's enemy list.
    void ChargeAttack(AttackRecord& record);
    // Tile ids 37 (bits 1 top, 4 bottom) and 34 just ahead on that side (true right).
    uint32_t ChargeWall(bool right);
    // 19 on class-6 ground, the current state under a ceiling, else 5.
    uint8_t ChooseDownJumpState();
    // A new shake for the level camera.
    void ShakeCamera();

    // What the other animal forms share: the damage she takes (doubled while the save slot wears the
    // summer costume), and a ramming hit sending her back to the human with entry code 36 (true).
    static uint16_t AnimalHitDamage(uint16_t damage);
    static bool RammedBackToHuman(const AttackRecord& record, HumanFormHost& host);

    void EnterState() override;
    void UpdateState() override;
    void Draw(const FixedVec2& camera) override;
    void PlayStateSound() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    void TakeHit(AttackRecord& record) override;
    void OnHurt(const AttackRecord& record) override;
    uint32_t CollideWithTiles() override;

    int32_t chargeCounter = 0;
    uint8_t stompLanded = 1;
    uint8_t stateBeforeJump = 1;
    uint8_t chargeCooldown = 0;
    AttackRecord* chargeAttack = nullptr;
    AttackRecord* stompAttack = nullptr;
    uint8_t previousTileContacts = kContact_Bottom;
    Fixed moveSpeed = kWalkSpeed;
    AfterimageTrail trail{environment, 5, 2, 0x8888FF};
    // The state she was in before the current one.
    uint8_t previousState = 1;
    uint8_t* squeezed = nullptr;
    const uint8_t controlEnabled = 1;

private:
    Fixed ByFacing(Fixed v) const { return FacingLeft() ? -v : v; }
    void Clip(ElephantClip clip) { SetAnimation(&PlayerElephantClips::Get(clip), false); }
    bool ClipEnded(ElephantClip clip) const {
        return Sequence() == &PlayerElephantClips::Get(clip) && Ended();
    }
    // The state left last, also in the frame it was left.
    uint8_t PreviousState() const { return state != enteredState ? enteredState : previousState; }
    bool Standing() const { return ((tileContacts | solidContacts) & kContact_Bottom) != 0; }
    bool ChargeAllowed() const { return Pressed(kButton_Attack) && chargeCooldown == 0; }
    bool StompAllowed() const;
    // Dash, or dance without attack (held in the land state): the way back to the human.
    bool BackToHuman(bool byHeld);
    // Faces the held direction: +1 right, -1 left, 0 none.
    int32_t FaceHeld();
    void UpdateTrail();
    void CheckLanding();
    void RunState();
    void RunIdle();
    void RunWalk();
    void RunJump();
    void RunFall();
    void RunLand();
    void RunStomp();
    void RunCharge();
    void RunWalkIn();
    uint32_t TileIdAt(int32_t x, int32_t y) const;
};
