/*
 * Puts the widgets of a simple title screen up and hands over to the level state once, on a press
 * or after a wait. The constructor builds the widgets; UpdateState counts ticks and requests the
 * level with the location that StartSlot0 has written into the save data. m_started keeps a second
 * request from following.
 */
#include "game/demo/TitleStandIn.h"

#include <new>

#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/progress/GameData.h"
#include "game/ui/MenuEngine.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

TitleStandIn::TitleStandIn() {
    subState = 2;
    GuiManager& gui = OpenGui();
    gui.Add(new GuiImage(kPictureX, kPictureY, 0, 0, kPictureId, kPictureName, true, 1.0f, 1.0f));
    for (uint32_t font = 0; font < 3; ++font)
        gui.Add(new GuiText(kTextX, kTextY + int32_t(font) * kLineStep, kTextWidth, kTextHeight,
                            kFirstTextId + int32_t(font), kLines[font],
                            int32_t(GuiFontRegistry::StandardFontId(font)), 0x02, kTextColour, kTextScale,
                            kTextScale));
}

void TitleStandIn::UpdateState() {
    ++m_ticks;
    GameStateStack& stack = GameStateStack::Get();
    // Ticks count on while the stack is busy, so a wait that runs out meanwhile starts the game on
    // the first free update.
    if (m_started || stack.busy) return;
    const bool pressed = inputEnabled && (GameTick::Get().newlyPressed & kButton_Interact);
    if (!pressed && m_ticks < kAutoStartTicks) return;
    stack.Request(GameStateStack::kRequest_ReplaceTop, true, StartSlot0(), true, false);
    m_started = true;
}

void TitleStandIn::Install() {
    MenuEngine::RegisterScreen(kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) TitleStandIn(); });
}

GameLocation TitleStandIn::StartSlot0() {
    GameData& data = GameData::Get();
    data.SetCurrentSlot(0);
    // A slot not in use starts as a new file: three heart holders, full health and magic.
    if (!data.SlotInUse()) data.ClearSlot(0);
    data.MarkSlotStarted();
    GameLocation location = data.Location();
    // Level 255 means the slot names no level: it gets level 212, room 0, playfield 1. A stored
    // level and room stay as they are.
    if (location.levelIndex == 255) {
        location.levelIndex = kFirstLevel;
        location.room = 0;
        location.playfield = 1;
    }
    location.stateNumber = kFirstLevelState;
    data.SetLocation(location);
    return location;
}
