// A route through the demo level as timed keys, frames counted from the level's first tick with the
// heroine: right through door 1, over the pit and through door 3 into room 3, up the ladder, off its
// top into the pool, out on the far bank and Up at door 5 into room 4. The in-process run and the real
// program's scripted run both play it.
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
    {81, "Right", true},                          // walk to door 1 and on
    {301, "Z", true},      {326, "Z", false},     // over the pit
    {538, "Right", false},                        // before the ladder
    {580, "Up", true},                            // grab it and climb
    {755, "Up", false},    {755, "Right", true},  // off the top, into the pool
    {755, "Z", true},      {828, "Z", false},     //
    {869, "Z", true},      {893, "Right", false}, // out onto the far bank
    {916, "Z", false},     {934, "Up", true},     // Up at door 5
    {936, "Up", false},
};
// Where the route has her: climbing, swimming, and standing in room 4 after the door.
inline constexpr uint32_t kClimbFrame = 700, kSwimFrame = 850, kRoomFourFrame = 1120;

// The keys as a scripted-input file.
inline std::string ScriptText() {
    std::string text;
    for (const Key& key : kKeys)
        text += std::to_string(key.frame) + (key.down ? " down " : " up ") + key.name + "\n";
    return text;
}

} // namespace demo_route
