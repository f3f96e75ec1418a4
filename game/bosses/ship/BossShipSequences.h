// The walking ship's keyframe sequences: 28 part poses a key, the durations its states are timed by.
// The poses are laid out here from one resting pose and a few movements per sequence.
#pragma once

#include <cstdint>

#include "game/world/PartAssembly2D.h"

struct BossShipSequences {
    static constexpr uint32_t kParts = 28;

    const AssemblyKey* idle = nullptr;
    const AssemblyKey* walk = nullptr;
    const AssemblyKey* run = nullptr;
    const AssemblyKey* slowWalk = nullptr;
    const AssemblyKey* glide = nullptr;
    const AssemblyKey* jump = nullptr;
    const AssemblyKey* fall = nullptr;
    const AssemblyKey* stomp = nullptr;
    const AssemblyKey* grab = nullptr;
    const AssemblyKey* quickGrab = nullptr;
    const AssemblyKey* hold = nullptr;
    const AssemblyKey* throwing = nullptr;
    const AssemblyKey* roar = nullptr;
    const AssemblyKey* leap = nullptr;
    const AssemblyKey* drop = nullptr;
    const AssemblyKey* splash = nullptr;
    const AssemblyKey* hurt = nullptr;
    const AssemblyKey* sink = nullptr;
    const AssemblyKey* anchor = nullptr;
    const AssemblyKey* turn53 = nullptr;
    const AssemblyKey* turn54 = nullptr;
    const AssemblyKey* turn55 = nullptr;
    const AssemblyKey* turn56 = nullptr;
    const AssemblyKey* rest = nullptr;
};

// The sequences the ship plays; built once, alive for the program.
const BossShipSequences& BossShipDefaultSequences();
