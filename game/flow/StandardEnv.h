// The level environment of the worlds: picks the level from the save slot's location (by area when the
// location names no level) and builds it.
#pragma once

#include <cstdint>

#include "game/world/EnvBase.h"

class StandardEnv : public EnvBase {
public:
    struct Area {
        const char* prefix;
        uint8_t room;
        uint8_t playfield;
    };
    static constexpr uint32_t kFirstArea = 13;
    static constexpr uint32_t kLastArea = 47;

    explicit StandardEnv(LevelWorldFlags* world);

    // The start of an area; none outside kFirstArea..kLastArea.
    static const Area* AreaStart(uint32_t area);

    // Whether the level was built (it has a playfield, player and camera).
    bool Built() const { return m_built; }

private:
    bool m_built = false;
};
