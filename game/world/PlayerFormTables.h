// The decisions of the heroine's form manager that depend only on a few values: the transformation's
// fade length and resume states, the room hand-over codes, the pit and spike outcome, magic drain and
// regeneration, keys and who may interact. The manager applies them to its form entity.
#pragma once

#include <cstdint>

enum PlayerForm : uint8_t { kForm_Human = 0, kForm_Monkey = 1, kForm_Elephant = 2, kForm_Mermaid = 3 };

// Frames of each half of a transformation's fade: short when leaving an animal form.
uint8_t TransformFadeFrames(uint8_t currentForm);

struct TransformResume {
    uint8_t resumeState; // the state the new form enters when the fade-in ends (0: its default)
    uint8_t oldState;    // the old form's transform state
};
// By the old form, the requested form and where the old form is (water, ceiling, ground).
TransformResume ChooseTransformResume(uint8_t oldForm, uint8_t requested, bool inWater, bool ceilingAbove,
                                      bool onGround);

// The human form's state once the fade-in has ended.
uint8_t HumanStateAfterTransformation(uint8_t state);

struct RoomHandOver {
    int16_t entryCode = -1; // -1 leaves the process-wide code as it is
    int16_t state = -1;     // -1 leaves the state as it is
    bool invertFacing = false;
    bool clearRestart = false;
};
// What a room transition does to the human form in state.
RoomHandOver HumanRoomHandOver(uint8_t state);
// The other forms' room-transition state (mermaid: by her swimming state).
uint8_t AnimalRoomTransitionState(uint8_t form, uint8_t state);

// The pit and spike check of one frame.
struct HazardInput {
    uint8_t form = kForm_Human;
    uint8_t formState = 0;
    uint8_t phase = 0;
    uint16_t health = 0;
    // Ground-tile flags under the form at (dx, dy) pixels.
    uint32_t (*groundFlags)(const void* context, int32_t dx, int32_t dy) = nullptr;
    const void* context = nullptr;
    // The form has fallen below the level's bottom: it counts as a pit.
    bool belowLevel = false;
};
struct HazardOutcome {
    bool checked = false;
    uint16_t health = 0;
    int16_t enterState = -1; // 10 fall and respawn, 11 death
    uint8_t spikeHits = 0;   // spike attacks delivered (each probe that finds spikes)
};
HazardOutcome CheckTileHazards(const HazardInput& in);

// Magic with its running drain and the slow regeneration of the regeneration item.
struct PlayerMagic {
    static constexpr uint16_t kMax = 100;
    static constexpr uint8_t kRegenerationFrames = 120;

    uint16_t magic = 0;
    uint8_t drain = 0; // frames per point, 0 none
    uint8_t timer = 0;

    void SetDrain(uint8_t framesPerPoint, bool summerCostume);
    void Add(uint16_t points);
    void Update(bool ownsRegenerationItem);
};

// Takes a key: true when one was held; hasKey drops with the last one.
bool UseKey(uint8_t& hasKey, uint8_t& keyCount);

// May the heroine talk, open or pick up now (human form only).
bool CanInteract(bool controlEnabled, uint8_t form, uint8_t humanState, bool allowAttack);
