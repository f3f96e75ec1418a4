// How the demo's flow tests leave the title for a level: slot 0 is taken as the file select opens it
// (a slot not in use becomes a new file) and started by the file select's own start step once the stack
// is free; the frames run on until the started state runs.
#pragma once

#include <cstdint>

#include "game/progress/GameData.h"
#include "game/ui/FileMenu.h"
#include "game/ui/MenuServices.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace qzTest {

// A slot started as the file select starts it: opened first (a slot not in use becomes a new file),
// then the file select's start step. The state it is started in.
inline uint8_t StartSlotAsTheFileSelect(uint8_t slot) {
    GameData& data = GameData::Get();
    if (!FileMenu::SlotInUse(data, slot)) data.ClearSlot(slot);
    return FileMenu::StartSlot(slot);
}

// frame() runs one game frame; the frames it took until the started state ran, limit if it never did.
template <typename Frame> int StartSlotZero(Frame frame, int limit = 400) {
    GameData& data = GameData::Get();
    int frames = 0;
    bool asked = false;
    uint8_t state = FileMenu::kFirstAreaState;
    while (frames < limit) {
        if (asked && GameTick::Get().currentState == state) return frames;
        if (!asked && !GameStateStack::Get().busy) {
            state = StartSlotAsTheFileSelect(0);
            GameLocation location = data.Location();
            location.stateNumber = state;
            data.SetLocation(location);
            asked = Menu::RequestState(state);
        }
        frame();
        ++frames;
    }
    return limit;
}

} // namespace qzTest
