// What the tests of the room-flag objects share: an environment with a flag table and a heroine to
// find, frames that end with the table's sweep as the level's do, and a record of raised entries.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/core/RoomFlagTable.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/PathLevelSupport.h"

namespace flag_test {

class FlagEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return her; }
    GameEntity* her = nullptr;
};

// Record bytes 1 and 2 (the watched and the raised entry) and the u16 at 4.
inline LevelObjectRecord Record(uint16_t type, int16_t x, int16_t y, uint8_t watched, uint8_t raised,
                                uint16_t word4 = 0) {
    return path_test::Record(type, x, y, word4, 0, watched, raised);
}

// Frames of the given entities, each closed by the sweep; notes the frames in which (bank, id) was
// visible to readers.
class FlagFrames {
public:
    FlagFrames(FlagEnv& env, uint32_t bank, uint32_t id) : env(env), bank(bank), id(id) {}
    template <class... Entities> void Frame(Entities&... entities) {
        (entities.Update(), ...);
        env.flags.Sweep();
        ++frame;
        if (env.flags.GetVisible(bank, id)) seen.push_back(frame);
    }
    FlagEnv& env;
    uint32_t bank, id;
    int frame = 0;
    std::vector<int> seen;
};

} // namespace flag_test
