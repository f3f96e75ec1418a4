// The visible part of a passage: a cave entrance, a lab doorway, the lab's boss doorway and its entrance
// gate. It holds the door locked until a key is used, opens it for scripts, puzzles and story flags, and
// starts the heroine's walk-in when Up is pressed in front of it open. Its state is mirrored in the
// level bytes under its script object id, so scripts both read and drive it.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class Door : public ScriptedActor {
public:
    static constexpr uint32_t kPaletteAsset = 338;
    static constexpr uint16_t kDepthBias = 1;
    // The entrance gate draws just behind its layer, under the objects that stand in the gateway.
    static constexpr int16_t kGateDepthBias = -1;
    enum Type : uint16_t {
        kType_CaveEntrance = 89,
        kType_LabDoorway = 102,
        kType_BossDoorway = 103,
        kType_Gate = 104
    };
    enum DoorState : uint8_t {
        kState_Open = 18,
        kState_Closed = 19,
        kState_Locked = 20,
        kState_Opening = 21,
        kState_Closing = 22,
        kState_Unlocking = 23,
        kState_ScriptOpen = 24,
        kState_Combination = 25,
        kState_Shaking = 26,
        kState_ScriptLocked = 27,
        kState_ScriptOpening = 28,
        kState_ScriptClosing = 29,
        kState_ScriptClosed = 30,
    };
    static constexpr uint8_t kFirstState = kState_Open, kLastState = kState_ScriptClosed;
    static constexpr uint32_t kSequences = 5;
    // The banks of the level bytes: the door-state entry, and the entry of the scripted moves.
    static constexpr uint32_t kStateBank = 1, kMoveBank = 0;
    // The combination door compares four entries of bank 0 from this one with its pairs of list-2 bits.
    static constexpr uint32_t kCombinationBank = 0, kCombinationEntry = 100;
    static constexpr uint8_t kForestList = 3, kForestDoorBit = 8, kForestKeyItem = 32;
    static constexpr uint8_t kCombinationSolvedBit = 10, kCombinationArmedBit = 1, kShakenBit = 11;
    static constexpr int32_t kSoundUseKey = 179, kSoundSlam = 209, kSoundRelease = 208;
    static constexpr uint32_t kKeyAsset = 148, kForestKeyAsset = 107, kKeyPaletteAsset = 336;
    static constexpr uint8_t kKeyRow = 6;
    static constexpr uint16_t kKeyDepthBias = 100;
    static constexpr Fixed kKeyRaise = 81920; // 20 px above the door
    static constexpr Fixed kKeyRise = 1024;   // a quarter pixel a frame
    static constexpr uint32_t kKeyRiseFrames = 30;
    static constexpr Fixed kBossReachX = 196608, kBossReachY = 65536;
    static constexpr uint32_t kShakeFrames = 60;
    static constexpr Fixed kShakeAmplitude = 20480;
    static constexpr uint16_t kShakeHalfPeriod = 3;
    static constexpr Fixed kBurstRate = 2048;
    static constexpr uint16_t kBurstFrames = 60;
    static constexpr uint8_t kBurstRow = 1;

    Door(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn = nullptr);
    ~Door() override;

    static GameEntity* Construct(const EntityConstructArgs& args);
    // Sequence n (0-4) of a door type; types other than the four take the lab doorway's.
    static const AnimSequenceDesc& SequenceOf(uint16_t type, uint32_t n);
    // The sequence a state shows, 0 for a state that is not a door's.
    static uint32_t SequenceForState(uint8_t state);
    static bool IsDoorState(uint8_t value) { return value >= kFirstState && value <= kLastState; }

    void EnterState() override;
    void Draw(const FixedVec2& camera) override;
    // The door's state machine takes the mailbox's place.
    void HandleScriptEvent() override { UpdateDoor(); }
    void ApplyGravity() override {}
    void UpdateAnimation() override;

    void UpdateDoor();
    bool IsPlayerAtDoor();
    void StartWalkIn();

    uint8_t flagIndex = 0;
    uint8_t flagList = 0; // 3: the forest key opens it
    uint8_t walkInPending = 0;
    uint8_t doorTarget = 0; // the door index she takes when she walks in
    std::unique_ptr<GameEntity> keySprite;

private:
    void StepState();
    void UseKey();
    void UpdateCombination();
    void Shake();
    void LineUpHeroine();
    // Takes a state the door stepped into and mirrors it, so the entry does not pull the door back.
    void Become(uint8_t next);
    // The door-state entry, 0 without a script object id.
    uint8_t StateEntry() const;
    void WriteEntry(uint32_t bank, uint8_t value);
    // A state read from data: the door's own states only, anything else logged once and refused.
    bool AcceptState(uint8_t value, const char* from);

    uint8_t m_badStateLogged = 0;
};
