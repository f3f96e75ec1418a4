// The heroine's human form: both costumes, her start state, gravity by state, tile collision with the
// ledge-corner landing, the hit rules, the hair whip and her state machine (its groups of states are
// kept in files of their own).
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/AfterimageTrail.h"
#include "game/player/PlayerFormEntity.h"
#include "game/player/PlayerHumanClips.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

class EntityList2D;
class FlamethrowerFlames;
class PikeBall;

// What the form manager and the save slot give a new human form.
struct PlayerHumanSetup {
    uint8_t costume = 0;
    uint8_t alwaysRun = 0;
    FixedVec2 position;
    uint16_t health = 12;
    uint16_t maxHealth = 12;
    uint8_t* squeezed = nullptr; // the manager's squeeze flag
};

class PlayerHumanForm : public PlayerFormEntity {
public:
    static constexpr uint32_t kObjectType = 7;
    static constexpr Fixed kVelocityLimit = 24576; // 6 px per frame
    static constexpr Fixed kWalkSpeed = 4096;
    static constexpr Fixed kRunSpeed = 8192;
    static constexpr Fixed kCrawlSpeed = 2048;
    static constexpr Fixed kJumpTakeOff = -21709;
    static constexpr Fixed kJumpCut = -10240;
    static constexpr Fixed kClimbSlow = -2662;
    static constexpr Fixed kClimbFast = -6144;
    static constexpr Fixed kClimbDown = 8192;
    static constexpr Fixed kDashSpeed = 14336;
    static constexpr uint32_t kDashMeterEnd = 110;
    static constexpr uint32_t kIdleSpecialFrames = 720;
    static constexpr Fixed kWhipStrength = 12288; // 3 px per frame
    static constexpr int32_t kSoundSplash = 175, kSoundGaspA = 203, kSoundGaspB = 204;
    static constexpr uint8_t kMaxWaterFrames = 250;

    PlayerHumanForm(EntityEnvironment* environment, EntityLayer* layer, const PlayerHumanSetup& setup);
    ~PlayerHumanForm() override;

    // Chooses her state from the process-wide entry code and the room edge under her (0 left, 1 right,
    // 255 none).
    void EnterStartState(uint8_t roomEdge = 255);
    void SetControlEnabled(bool enabled);
    bool IsCrouching() const;
    // Before turning into the elephant: true when both sides of her are blocked (no room).
    bool CheckCorners();
    uint8_t GetHairWhipLevel() const;
    // The whip's hit test against a list of enemies; the number of targets it reached.
    uint32_t WhipAttack(EntityList2D& enemies);
    // 24 on class-6 ground, the state kept under a ceiling, else 5.
    void EnterJumpState();
    // The selected item or spell: whether it can be used now, its use (standing or from the air), its
    // use while crouching.
    bool CanUseSelectedItem();
    void UseSelectedItem();
    void UseSelectedItemCrouched();
    // The pike ball off, the flames stopped, no drain.
    void StopSpells();
    // Once her host is set: a pike ball kept on in the save slot is cast again.
    void RestoreSpells();
    // Her flame emitter, built once (an old one is deleted), off until she sprays.
    void CreateFlamethrower();
    // Her pike ball, off, in the layer's effect list.
    void CreatePikeBall();
    // At her end: the flames burn out and go by themselves, the pike ball leaves its list and goes.
    void ReleaseSpells();
    // Every frame: the emitter follows her hand and stops when magic runs out.
    void UpdateFlamethrowerPosition();
    // She moved to another layer: her pike ball and flames move along.
    void MoveSpellsToLayer(EntityLayer* to);
    // While control is taken: the level scripts drive her through her mailbox.
    void HandleScriptedEvent();
    void SettleAfterControlTaken();
    void RunScriptedPose();
    // Swaps her costume (0 normal, 1 summer): the palette and the sprite sheet, the slot, the clip.
    // False, with nothing changed, when the costume's files cannot be worn.
    bool SetCostume(uint8_t newCostume);
    // Puts on a costume's palette and sheet; false, with nothing changed, when they cannot be worn.
    bool SetCostumePalette(uint8_t wear);
    // Whether a costume's palette and sheet load whole enough to be worn (one line when not).
    static bool CanWear(uint8_t costume);
    // The clip of a state in her costume.
    const AnimSequenceDesc& ClipOf(HumanClip clip) const { return PlayerHumanClips::Get(clip, costume); }

    // The entity's update, then her health into the save slot, where the form manager and her next form
    // read it.
    void Update() override;
    void EnterState() override;
    void UpdateState() override;
    // Her sprite, then her trail.
    void Draw(const FixedVec2& camera) override;
    void PlayStateSound() override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override { return CanBeHit(record); }
    void TakeHit(AttackRecord& record) override;
    void OnHurt(const AttackRecord& record) override;
    uint32_t CollideWithTiles() override;

    uint8_t costume = 0;
    uint8_t alwaysRun = 0;
    Fixed airSpeed = 4096;
    uint32_t idleTimer = 0;
    uint16_t strideCount = 0;
    uint16_t fallFrames = 0;
    uint16_t scriptTimerLimit = 0;
    uint16_t scriptTimer = 0;
    uint8_t restFlag = 0;
    uint8_t controlEnabled = 1;
    uint8_t controlTaken = 1;
    uint8_t variant = 0;
    uint8_t selectedItem = 0;
    uint8_t dashReleased = 1;
    uint8_t dashCooldown = 0;
    uint32_t dashMeter = 0;
    uint8_t previousTileContact = 0;
    int16_t doorIndex = -1;
    uint8_t* squeezed = nullptr;
    AttackRecord* attack = nullptr;
    // The state she entered 79 from.
    uint8_t transitionFrom = 0;
    // Her afterimage trail; her states switch it on and off.
    AfterimageTrail trail{environment, 5, 4, 0x8888FF};
    uint8_t splashed = 0;
    uint16_t bubbleTimer = 0;
    uint8_t waterFrames = 0;
    uint8_t gasped = 0;
    // Storm and crush puffs alive; a puff that ends takes itself off.
    uint8_t puffCount = 0;
    // What the cast state throws: 4 a fireball, 5 the spitfire's three.
    uint8_t castItem = 0;
    // The whip's chain: armed by its window, allowed by holding the button.
    uint8_t whipChainArmed = 0;
    uint8_t whipChainByHold = 0;
    // Her spells, on the layer's effect list; she keeps them for her life.
    FlamethrowerFlames* flames = nullptr;
    PikeBall* pikeBall = nullptr;

private:
    // Built in the costume she can wear (worn), which may not be the setup's.
    PlayerHumanForm(EntityEnvironment* environment, EntityLayer* layer, const PlayerHumanSetup& setup,
                    uint8_t worn);

    // frame: the per-frame pass, which also stops or lifts her; entering a state sets only acceleration.
    void ApplyStateGravity(bool frame);
    void RunState();
    // The state groups: true when the state belongs to the group.
    bool EnterMovementState();
    bool RunMovementState();
    bool EnterScriptedState();
    bool RunScriptedState();
    bool EnterHurtState();
    bool RunHurtState();
    void RunWater(bool grounded, int32_t direction);
    void ReleaseDance();
    // The checks the movement states share.
    bool RunRule() const;
    bool UseCheck(uint8_t useVariant);
    bool CrouchedUse();
    bool DashReady() const;
    bool AttackStart() const;
    bool DanceOn() const { return Held(kButton_Dance) || Pressed(kButton_Dance); }
    bool InWater();
    void ChooseIdleClip();
    void CountStride();
    void JumpOutCheck();
    void RunIdle(bool grounded, int32_t direction);
    void RunWalk(bool grounded, int32_t direction);
    void RunRun(bool grounded, int32_t direction);
    void RunJump(int32_t direction);
    void RunFall(bool grounded, int32_t direction);
    void RunStop(bool grounded, int32_t direction);
    void RunCrouch(bool grounded, int32_t direction);
    void RunStandUp(bool grounded, int32_t direction);
    void RunLand(bool grounded, int32_t direction);
    void RunCrawl(bool grounded, int32_t direction);
    void RunLadder(int32_t direction);
    void RunDash(bool grounded);
    void RunWalkIn(bool grounded, int32_t direction);
    // States 37 (cast), 62 (flamethrower), 42 and 77 (drinks).
    bool EnterSpellState();
    bool RunSpellState();
    // A magic cost, halved in the summer costume.
    uint16_t MagicCost(uint16_t points) const;
    void EnterWhip();
    void RunWhip(bool grounded, int32_t direction);
    void UpdatePhysics();
    void UpdateWater();
    void UpdateTrail();
    bool Grounded() const;
    // The save slot's item bits, read where they are used: an item given in the level counts at once.
    static bool HasItem(uint32_t bit);
    uint8_t strideStep = 0; // the walk or run clip's step index last frame
    int32_t HeldDirection() const;
    // A solid object of the kinds that block like walls covers the point.
    bool SolidObjectAt(int32_t x, int32_t y);
};
