/*
 * Waits for the interact button or a tick limit, then asks the state stack once to replace the top
 * state with the level of slot 0.
 */
#include "game/framework/TitleStandIn.h"

#include "game/framework/GameData.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/GameTick.h"

void TitleStandIn::Update() {
    MenuEngine::Update();
    ++m_ticks;
    GameStateStack& stack = GameStateStack::Get();
    // Ticks go on counting while the stack is busy, so an overdue start happens on the first free
    // update.
    if (m_started || stack.busy) return;
    if (!(GameTick::Get().newlyPressed & kButton_Interact) && m_ticks < kAutoStartTicks) return;
    stack.Request(GameStateStack::kRequest_ReplaceTop, true, StartSlot0(), true, false);
    m_started = true;
}

GameLocation TitleStandIn::StartSlot0() {
    GameData& data = GameData::Get();
    data.SetCurrentSlot(0);
    // A slot not in use starts as a new file: three heart holders, full health and magic.
    if (!data.SlotInUse()) data.ClearSlot(0);
    data.MarkSlotStarted();
    GameLocation location = data.Location();
    if (location.levelIndex == 255) {
        location.levelIndex = kFirstLevel;
        location.room = 0;
        location.playfield = 1;
    }
    // Set for files already in use too, whatever state they hold.
    location.stateNumber = kFirstLevelState;
    data.SetLocation(location);
    return location;
}
