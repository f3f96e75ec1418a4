// The world of every level state: the level environment with the pause toggle between the level, the
// subscreen and the pause menu. A level that could not be built asks for the title screen.
#pragma once

#include <cstdint>

#include "game/flow/StandardEnv.h"
#include "game/flow/WorldBase.h"

class StandardWorld : public WorldBase {
public:
    static constexpr int32_t kPauseSound = 116;
    static constexpr uint8_t kTitleState = 3;

    explicit StandardWorld(uint32_t area);
    ~StandardWorld() override;

    void Update() override;
    void UpdateWorld() override;
    void DrawWorld() override;
    void Slot2() { ++m_slot2; }
    void Slot3() { ++m_slot3; }

    // Whether the player may open a pause screen in its current state.
    bool PlayerMayPause() const;

    uint32_t Area() const { return m_area; }
    uint32_t Updates() const { return m_updates; }
    uint32_t Slot2Calls() const { return m_slot2; }
    uint32_t Slot3Calls() const { return m_slot3; }
    StandardEnv* Env() const { return static_cast<StandardEnv*>(env.get()); }

    uint8_t toggleRequested = 0;
    uint32_t pauseSounds = 0;

private:
    void UpdatePauseToggle();

    uint32_t m_area;
    uint32_t m_updates = 0;
    uint32_t m_slot2 = 0;
    uint32_t m_slot3 = 0;
    bool m_titleRequested = false;
};
