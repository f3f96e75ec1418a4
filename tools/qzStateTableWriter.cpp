#include "tools/qzStateTableWriter.h"

#include <cstring>

#include "engine/app/qzApplication.h"
#include "engine/state/qzStateManager.h"
#include "game/flow/MovieWorld.h"
#include "tools/qzBlobWriter.h"

std::vector<uint8_t> WriteStateTable(const std::vector<qzStateTableSourceEntry>& entries) {
    for (const qzStateTableSourceEntry& entry : entries)
        if (entry.name.size() >= qzStateTableEntry::kNameSize || entry.name.find('\0') != std::string::npos)
            return {};

    qzBlobWriter w;
    const qzBlobWriter::Label table = w.NewLabel();
    w.AppendU8(0); // relocated flag
    w.AppendZeros(3);
    w.AppendU32(uint32_t(entries.size()));
    w.AppendOffset(table);

    std::vector<qzBlobWriter::Label> states;
    for (size_t i = 0; i < entries.size(); ++i) states.push_back(w.NewLabel());
    w.Bind(table);
    w.AppendOffsetTable(states);

    for (size_t i = 0; i < entries.size(); ++i) {
        const qzStateTableSourceEntry& source = entries[i];
        qzStateTableEntry entry = {};
        entry.kind = source.kind;
        entry.second = source.second;
        entry.argument = source.argument;
        memcpy(entry.name, source.name.data(), source.name.size());
        memcpy(entry.stateData, source.stateData.data(), sizeof entry.stateData);
        w.Align(8);
        w.Bind(states[i]);
        w.AppendRecord(entry);
    }
    w.Align(8);
    return w.Finish();
}

std::vector<qzStateTableSourceEntry> DemoStateTableEntries() {
    std::vector<qzStateTableSourceEntry> entries(8);
    // The start-up activates the profile and waits for the save data before the logo screen.
    entries[0].kind = kStateKind_ProfileActivation;
    entries[0].argument = 1;
    entries[0].name = "Dev Init";
    entries[1].kind = kStateKind_Blank;
    entries[1].name = "QZSplash";
    entries[2].kind = kStateKind_Std;
    entries[2].name = "BlankState";
    // The intro movie, which moves on to the game by itself.
    entries[3].kind = kStateKind_Movie;
    entries[3].name = "Intro";
    const uint32_t movieIndex = 0;
    std::memcpy(entries[3].stateData.data() + MovieWorld::kMovieIndexAt, &movieIndex, sizeof movieIndex);
    entries[4].kind = kStateKind_Test;
    entries[4].name = MovieWorld::kNextState;
    // The start with the word "preview": a movie state whose index has neither a movie nor the movie
    // pak, so it hands over to the game behind the usual black fades at once.
    entries[5].kind = kStateKind_Movie;
    entries[5].name = "Preview";
    const uint32_t noMovie = MovieWorld::kLastPakIndex + 1;
    std::memcpy(entries[5].stateData.data() + MovieWorld::kMovieIndexAt, &noMovie, sizeof noMovie);
    // The game's own quits: a wait state, which hands over once the game is not paused, to the quit
    // screen, which ends the program when the saves being written are done.
    entries[6].kind = kStateKind_Wait;
    entries[6].name = qzApplication::kQuitStateName;
    entries[6].argument = kDemoQuitScreenState;
    entries[kDemoQuitScreenState].kind = kStateKind_Quit;
    entries[kDemoQuitScreenState].name = "QuitScreen";
    return entries;
}

std::vector<uint8_t> BuildDemoStateTable() {
    return WriteStateTable(DemoStateTableEntries());
}
