// What the level code uses of the player until the player character is built: the form globals and
// the form manager's fields and operations, with the current form as a small record of what the
// level reads of it.
#pragma once

#include <cstdint>

// 0 human, 1 monkey, 2 elephant, 3 mermaid.
extern uint8_t PlayerLiveForm;
extern uint8_t PlayerTargetForm;
// 1 while the player has control; a conversation holds it at 0.
extern uint8_t PlayerControlByte;

// What the level reads and writes of the current form entity.
struct PlayerFormEntity {
    static constexpr uint32_t kTypeHuman = 7;
    static constexpr uint32_t kTypeMonkey = 8;
    static constexpr uint32_t kTypeElephant = 9;
    static constexpr uint32_t kTypeMermaid = 10;

    uint32_t objectType = kTypeHuman;
    uint8_t state = 0;
    uint8_t controlByte = 1; // the human's and the mermaid's
    uint8_t facing = 0;      // bit 1
    uint8_t layer = 0;
    int32_t x = 0; // 20.12
    int32_t y = 0;
    int32_t vx = 0;
    uint32_t tileContact = 0;
    int32_t maxHealth = 12;
    uint8_t costume = 0; // the human's: 0 normal, 1 summer
};

class PlayerFormManager {
public:
    static constexpr uint8_t kStateRoomTransition = 45;

    // environment: the level that owns the manager (not used by this much of it).
    PlayerFormManager(void* environment, uint8_t playfieldLayer, int32_t x, int32_t y);

    // One frame of the player.
    void Update();
    // Puts the current form into its room-transition state.
    void BeginRoomTransition();
    // Moves the current form and restarts its entry state.
    void PlacePlayer(int32_t x, int32_t y);
    // The player's death; respawn says whether the level restarts at its entry.
    void StartDeath(bool respawn);
    // Starts a transformation to form 0..3 unless one runs; false when refused.
    bool StartTransformation(uint8_t form);
    // The current form's control flag; forms without one report enabled.
    bool IsControlEnabled() const;
    void SetControlEnabled(bool enabled);

    PlayerFormEntity& CurrentForm() { return m_form; }
    const PlayerFormEntity& CurrentForm() const { return m_form; }

    uint8_t transformationRunning = 0;
    uint8_t doorReady = 0;
    uint8_t holdFlag = 0;
    uint8_t facing = 0;
    int32_t drawDepth = 0;
    uint16_t maxMagic = 0;
    uint32_t updates = 0;
    uint8_t deathStarted = 0;
    uint8_t respawnOnDeath = 0;
    uint8_t targetForm = 0;
    uint8_t costume = 0; // 0 normal, 1 summer

private:
    void* m_environment;
    PlayerFormEntity m_form;
};
