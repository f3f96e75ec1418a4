// The keys of a run through the regulars' room from a save at its arrival: left and a jump onto the
// dragon head, let go above it; a jump off to the right and on to the spider's reach, lashing; on
// towards the running grimlet, lashing as it comes; on to the wall of tile id 37.
#pragma once

#include <string>

#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"

namespace regulars_route {

constexpr int kStepOn = 30, kStepOff = 150, kFirstLash = 170, kOnToGrimlets = 250, kToWall = 720, kEnd = 1150;

inline game_run::SavedRun Save() {
    game_run::SavedRun save;
    save.door = demo_level::kRegularsStart;
    return save;
}

// Counted from the level's first tick; no probes.
inline std::string Keys() {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(10, kStepOn + 10, "Left") + Hold(kStepOn, kStepOn + 12, "Z");
    script += Hold(kStepOff, kStepOff + 12, "Z") + Hold(kStepOff, kStepOff + 82, "Right");
    for (int frame = kFirstLash; frame < kOnToGrimlets - 10; frame += 14) script += Press(frame, "X");
    script += Hold(kOnToGrimlets, kOnToGrimlets + 36, "Right");
    for (int frame = kOnToGrimlets + 50; frame < kToWall; frame += 14) script += Press(frame, "X");
    script += Hold(kToWall, kToWall + 64, "Right");
    return script;
}

} // namespace regulars_route
