// A route through the demo level as timed keys, frames counted from the level's first tick with the
// heroine, running as a new file does: through door 1, over the spikes and the pit and through door 3
// into room 3, up the ladder, off its top into the pool, out on the far bank and Up at door 5 into room 4.
// The in-process run and the real program's scripted run both play it.
#pragma once

#include <cstdint>
#include <string>

namespace demo_route {

struct Key {
    uint32_t frame;
    const char* name; // the SDL key name: Right, Up, Z (jump)
    bool down;
};

inline constexpr Key kKeys[] = {
    {81, "Right", true},                          // run through door 1
    {205, "Z", true},      {230, "Z", false},     // over the spikes and the pit, through door 3
    {391, "Right", false}, {392, "Up", true},     // at the ladder: grab it and climb
    {472, "Up", false},    {472, "Right", true},  // off the top
    {472, "Z", true},      {495, "Right", false}, // let go above the pool
    {495, "Z", false},     {551, "Right", true},  // swim to the far bank
    {603, "Z", true},      {621, "Right", false}, // out
    {652, "Right", true},  {652, "Z", false},     //
    {653, "Right", false}, {654, "Up", true},     // Up at door 5
    {655, "Up", false},
};
// Where the route has her: climbing, swimming, and standing in room 4 after the door.
inline constexpr uint32_t kClimbFrame = 440, kSwimFrame = 570, kRoomFourFrame = 840;

// The keys as a scripted-input file, counted from the level's mark.
inline std::string ScriptText() {
    std::string text;
    for (const Key& key : kKeys)
        text += "level+" + std::to_string(key.frame) + (key.down ? " down " : " up ") + key.name + "\n";
    return text;
}

} // namespace demo_route
