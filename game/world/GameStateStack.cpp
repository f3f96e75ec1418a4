/*
 * Keeps a stack of state numbers and runs the switches between them. Request changes the stack at
 * once, then either publishes the new top and fades in, or holds the top back while the screens
 * fade out. UpdateFade, polled by the tick after the fades have stepped, waits for both screens,
 * publishes a held top and starts the fade-in that ends the switch. busy spans both fades, and the
 * location fields carry the destination until CreateGameState writes them to the save data.
 */
#include "game/world/GameStateStack.h"

#include "engine/core/qzLog.h"
#include "game/core/DebugMenu.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/ScreenFade.h"
#include "game/world/GameTick.h"

GameStateStack& GameStateStack::Get() {
    static GameStateStack stack;
    return stack;
}

void GameStateStack::Reset() {
    m_entries.clear();
    busy = false;
    fadeOutPending = false;
    waitScreen[0] = waitScreen[1] = false;
}

void GameStateStack::CopyLocation(const GameLocation& location) {
    stateNumber = location.stateNumber;
    playfield = location.playfield;
    levelIndex = location.levelIndex;
    room = location.room;
    locationX = location.x;
    locationY = location.y;
}

// A top of -1 is not handed over, because the tick reads -1 as no switch pending. The top is
// returned even when publishing is held back.
int32_t GameStateStack::Publish(bool publish) {
    const int32_t top = Top();
    if (publish && top >= 0) GameTick::Get().pendingState = top;
    return top;
}

int32_t GameStateStack::ClearAndPush(uint8_t state, bool publish) {
    // The developer menu and the bottom marker always sit under the first real state.
    m_entries.clear();
    m_entries.push_back(kBottomMarker);
    m_entries.push_back(0);
    m_entries.push_back(state);
    return Publish(publish);
}

int32_t GameStateStack::ReplaceTop(uint8_t state, bool publish) {
    if (!m_entries.empty()) m_entries.pop_back();
    m_entries.push_back(state);
    return Publish(publish);
}

int32_t GameStateStack::Push(uint8_t state, bool publish) {
    m_entries.push_back(state);
    return Publish(publish);
}

int32_t GameStateStack::Pop(bool publish) {
    if (!m_entries.empty()) m_entries.pop_back();
    if (m_entries.empty()) return -1;
    return Publish(publish);
}

void GameStateStack::Request(uint32_t kind, bool fade, const GameLocation& location, bool onlyWhenIdle,
                             bool white) {
    if (busy && onlyWhenIdle) return;
    busy = true;
    requestKind = kind;
    // With a fade-out the operations below get publish false: the old state stays current until
    // the screens are covered, and UpdateFade publishes afterwards.
    fadeOutPending = fade;
    CopyLocation(location);
    switch (kind) {
    case kRequest_ClearAndPush:
        ClearAndPush(stateNumber, !fade);
        break;
    case kRequest_ReplaceTop:
        ReplaceTop(stateNumber, !fade);
        break;
    case kRequest_Push:
        Push(stateNumber, !fade);
        break;
    case kRequest_Pop:
        // The state returned to comes from the stack, not from stateNumber; CreateGameState later
        // sets that field to the state it makes.
        Pop(!fade);
        break;
    default:
        qzPrintf("GameStateStack: unknown request kind %u\n", kind);
        break;
    }
    if (fade)
        StartFadeOut(white);
    else
        StartFadeIn(white);
    qzPrintf("Starting State: %s\n", DebugMenu::StateLabel(Top()));
}

void GameStateStack::RequestWithArea(uint32_t kind, bool fade, uint8_t state, bool onlyWhenIdle, bool white) {
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    // Only the state number is replaced; the coordinates, room and level already in the slot go
    // into the request.
    location.stateNumber = state;
    data.SetLocation(location);
    Request(kind, fade, location, onlyWhenIdle, white);
}

void GameStateStack::StartFadeIn(bool white) {
    if (white)
        ScreenFade::Get().StartBoth(ScreenFade::kMode_FromWhite, kFadeFrames, ScreenFade::kWhite);
    else
        ScreenFade::Get().StartBoth(ScreenFade::kMode_FromBlack, kFadeFrames, ScreenFade::kBlack);
    waitScreen[0] = waitScreen[1] = true;
}

void GameStateStack::StartFadeOut(bool white) {
    ScreenFade::Get().StartBoth(white ? ScreenFade::kMode_ToWhite : ScreenFade::kMode_ToBlack, kFadeFrames,
                                0);
    waitScreen[0] = waitScreen[1] = true;
}

bool GameStateStack::UpdateFade() {
    if (!busy) return false;
    const ScreenFade& fade = ScreenFade::Get();
    for (int screen = 0; screen < ScreenFade::kScreenCount; ++screen)
        if (waitScreen[screen] && fade.mode[screen] != ScreenFade::kMode_Idle) return false;
    // A finished fade-in has nothing left to publish, so the switch ends here and requests with
    // onlyWhenIdle are accepted again.
    if (!fadeOutPending) {
        busy = false;
        return false;
    }
    fadeOutPending = false;
    const int32_t top = Publish(true);
    UpdateSoundFocus();
    // The menus that share the title music keep it playing.
    const bool keepsMusic = top == 4 || top == 6 || top == 7 || top == 8 || top == 10;
    if (!keepsMusic) MusicFadeOutOrStop(int32_t(kMusicFadeFrames));
    // The brightness left by the fade-out tells its colour: +16 after white gives a fade from
    // white, -16 after black one from black. busy stays set until that fade ends.
    StartFadeIn(fade.brightness[0] > 0);
    return true;
}

void GameStateStack::Start() {
    if (busy) return;
    busy = true;
    requestKind = kRequest_ClearAndPush;
    fadeOutPending = false;
    CopyLocation(GameData::Get().Location());
    // CopyLocation has to run first, as it loads the stateNumber pushed here.
    ClearAndPush(stateNumber, true);
    StartFadeIn(false);
    qzPrintf("Starting State: %s\n", DebugMenu::StateLabel(Top()));
}
