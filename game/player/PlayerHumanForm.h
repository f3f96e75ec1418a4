// The heroine's human form: both costumes, her start state, gravity by state, tile collision with the
// ledge-corner landing, the hit rules and the hair whip. Her states beyond standing, walking and
// falling come with the state machine.
#pragma once

#include <cstdint>

#include "game/framework/GameEntity.h"
#include "game/player/PlayerHumanClips.h"

class EntityList2D;

// What the form manager and the save slot give a new human form.
struct PlayerHumanSetup {
    uint8_t costume = 0;
    uint8_t alwaysRun = 0;
    uint64_t itemBits = 0; // the slot's item set
    FixedVec2 position;
    uint16_t health = 12;
    uint16_t maxHealth = 12;
    uint8_t* squeezed = nullptr; // the manager's squeeze flag
};

class PlayerHumanForm;

// The effects she makes; the effect classes install their makers, and a missing one is skipped.
struct HumanEffects {
    // A landing dust puff at (x, y) drifting right (direction 1) or left (0).
    void (*landingDust)(PlayerHumanForm& owner, Fixed x, Fixed y, uint8_t direction) = nullptr;
    // One of the two water-entry bursts, size 1..3.
    void (*splash)(PlayerHumanForm& owner, uint8_t size, bool right) = nullptr;
    // A group of count bubbles rising from (x, y).
    void (*airBubbles)(PlayerHumanForm& owner, Fixed x, Fixed y, uint8_t count) = nullptr;
};

class PlayerHumanForm : public GameEntity {
public:
    static constexpr uint32_t kObjectType = 7;
    static constexpr Fixed kVelocityLimit = 24576; // 6 px per frame
    static constexpr Fixed kWalkSpeed = 6144;
    static constexpr Fixed kWalkStep = 512;
    static constexpr Fixed kWhipStrength = 12288; // 3 px per frame
    static constexpr int32_t kSoundSplash = 175, kSoundGaspA = 203, kSoundGaspB = 204;
    static constexpr uint8_t kMaxWaterFrames = 250;

    static HumanEffects s_effects;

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
    // The clip of a state in her costume.
    const AnimSequenceDesc& ClipOf(HumanClip clip) const { return PlayerHumanClips::Get(clip, costume); }

    void EnterState() override;
    void UpdateState() override;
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
    uint16_t fallFrames = 0;
    uint8_t controlEnabled = 1;
    uint8_t controlTaken = 1;
    uint8_t variant = 0;
    uint8_t selectedItem = 0;
    uint8_t dashCooldown = 0;
    uint8_t previousTileContact = 0;
    int16_t doorIndex = -1;
    uint64_t itemBits = 0;
    uint8_t* squeezed = nullptr;
    AttackRecord* attack = nullptr;
    // The afterimage trail is shown (its owner switches it by state).
    uint8_t trailActive = 0;
    uint8_t splashed = 0;
    uint16_t bubbleTimer = 0;
    uint8_t waterFrames = 0;
    uint8_t gasped = 0;
    // The buttons she reads this frame (the game tick's held mask unless a test sets them).
    uint16_t heldButtons = 0;
    bool readsGameTick = true;

private:
    void RunState();
    void UpdatePhysics();
    void UpdateWater();
    void UpdateTrail();
    bool Grounded() const;
    int32_t HeldDirection() const;
    uint32_t TileClassAt(int32_t x, int32_t y) const;
    // A solid object of the kinds that block like walls covers the point.
    bool SolidObjectAt(int32_t x, int32_t y);
};
