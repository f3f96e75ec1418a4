// Writer of state tables (".gsb"): the engine's table of game states as a relocatable blob (the layout
// is described in engine/state/qzStateManager.h), and the demo data's table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct qzStateTableSourceEntry {
    uint16_t kind = 0;     // qzStateKind
    uint16_t second = 0;   // kept in the record, not used by the engine
    uint32_t argument = 0; // the wait state's next state index
    std::string name;      // at most 127 characters
    std::array<uint8_t, 64> stateData{};
};

// The table's bytes; empty when an entry's name does not fit its 128-byte field.
std::vector<uint8_t> WriteStateTable(const std::vector<qzStateTableSourceEntry>& entries);

// The states of the demo data: "Dev Init", the wait state the engine starts with, which passes on to
// "QZSplash", the logo screen; the game then asks for "Intro", the movie state, which hands over to
// "Client", the main game state. "BlankState", a standard world, is there for the engine's own states.
// "Preview", where the start-up goes instead of the logo when the command line holds "-preview", is a
// movie state without a movie: it goes straight on to "Client". "Quit", where the game's own quits go,
// is a wait state that hands over to "QuitScreen", the quit screen.
constexpr uint32_t kDemoQuitScreenState = 7;
std::vector<qzStateTableSourceEntry> DemoStateTableEntries();
// The demo data's "autoload:gamestates.gsb".
std::vector<uint8_t> BuildDemoStateTable();
