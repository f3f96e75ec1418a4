#include "game/demo/TitleStandIn.h"

#include "game/progress/GameData.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

void TitleStandIn::Update() {
    MenuEngine::Update();
    ++m_ticks;
    GameStateStack& stack = GameStateStack::Get();
    if (m_started || stack.busy) return;
    if (!(GameTick::Get().newlyPressed & kButton_Interact) && m_ticks < kAutoStartTicks) return;
    stack.Request(GameStateStack::kRequest_ReplaceTop, true, StartSlot0(), true, false);
    m_started = true;
}

void TitleStandIn::Install() {
    SetTitleStateMaker(
        [](int32_t) -> std::unique_ptr<HandheldState> { return std::make_unique<TitleStandIn>(); });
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
    location.stateNumber = kFirstLevelState;
    data.SetLocation(location);
    return location;
}
