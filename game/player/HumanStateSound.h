// The sounds of the human form's clip markers: footsteps by the floor's surface with three variants in
// turn, the crouch step and the pain grunts, which share the footsteps' turn counter.
#pragma once

#include <cstdint>

namespace Zd {
class CollisionLayer;
}

// Process-wide: the footstep and grunt variant counter.
extern uint8_t PlayerStepCounter;

enum HumanSound : int32_t {
    kSound_FootstepGrass = 97,
    kSound_FootstepGravel = 100,
    kSound_FootstepLeaves = 103,
    kSound_FootstepWood = 106,
    kSound_GiveItem = 167, // the crouch step's rustle
    kSound_Land1 = 194,
    kSound_PainGrunt1 = 199,
};

// Tile ids that sound as gravel and leaves underfoot.
constexpr uint32_t kTileId_Gravel = 38;
constexpr uint32_t kTileId_Leaves = 39;

struct HumanStateSounds {
    int32_t ids[2] = {};
    uint8_t count = 0;
};

// What a marker plays. footX, footY: the floor probe point in whole pixels (4 px under the body box);
// frameCounter: the game's frame counter. Advances PlayerStepCounter for footsteps and grunts.
HumanStateSounds ChooseHumanStateSounds(int16_t marker, const Zd::CollisionLayer* collision, int32_t footX,
                                        int32_t footY, uint32_t frameCounter);

// Chooses and plays them through the game's sound player.
HumanStateSounds PlayHumanStateSound(int16_t marker, const Zd::CollisionLayer* collision, int32_t footX,
                                     int32_t footY, uint32_t frameCounter);
