/*
 * Routes menu input, sounds, music, saves and quit requests through one table of function
 * pointers. The Menu functions look up the table in use at the moment of the call, so a table
 * installed with SetServices takes effect from the next call on. An entry left null is skipped:
 * the call then does nothing, or returns an empty frame or false. RequestState goes past the table
 * and talks to the game-state stack directly.
 */
#include "game/ui/MenuServices.h"

#include <SDL.h>

#include "engine/app/qzApplication.h"
#include "engine/input/qzInputMap.h"
#include "game/core/GameSoundPlayer.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

// Borrowed: an installed record must stay alive until SetServices replaces it or clears it with
// null.
const MenuServices* g_override = nullptr;

void ReadGameInput(MenuInputFrame& out) {
    // Cleared first, so a caller that reuses a frame gets no stale keys when there is no input
    // map.
    out = MenuInputFrame{};
    const qzInputMap* map = GameTick::Get().InputMap();
    if (!map) return;
    for (uint32_t key = 0; key < MenuInputFrame::kKeyCount; ++key) {
        out.keyHeld[key] = map->IsKeyHeld(key);
        out.keyPressed[key] = map->IsKeyDown(key);
    }
    const float* stick = map->LeftStick();
    out.stick[0] = stick[0];
    out.stick[1] = stick[1];
    for (uint32_t action = 0; action < MenuInputFrame::kActionCount; ++action)
        out.actionPressed[action] = map->GetActionPressed(action) != 0.0f;
    // Searches all kMaxActions actions, not just the kActionCount copied above, and stops at the
    // first one held. In another map mode padButtonDown stays false.
    if (map->GetMode() == qzInputMap::kMode_Pad)
        for (uint32_t action = 0; action < qzInputMap::kMaxActions && !out.padButtonDown; ++action)
            out.padButtonDown = map->GetActionHeldTime(action) > 0.0f;
}

bool GameMusicPlaying(int32_t id) {
    const GameSoundPlayer* player = GameSoundPlayer::Current();
    // The player's current track and the emitter must both agree; having no player counts as not
    // playing.
    return player && player->currentMusic == id && player->music.IsPlaying(id);
}

void ShowSystemCursor(bool shown) {
    // Without a video subsystem there is no cursor to show (tests, headless runs).
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

MenuServices MakeDefault() {
    MenuServices s;
    s.readInput = &ReadGameInput;
    s.playSound = [](int32_t id) { PlaySoundEffect(id); };
    s.playMusic = [](int32_t id) { ::PlayMusic(id); };
    s.fadeOutMusic = [](int32_t frames) { MusicFadeOutOrStop(frames); };
    s.musicPlaying = &GameMusicPlaying;
    s.showCursor = &ShowSystemCursor;
    s.saveProgress = [] { GameData::Get().Save(); };
    s.saveAll = [](bool keepCopy) { SaveGame::Save(keepCopy); };
    s.requestQuit = [](int32_t reason) { OnQuitRequest(reason); };
    return s;
}

} // namespace

namespace Menu {

const MenuServices& DefaultServices() {
    // Built at the first call, so it is ready whenever the first caller comes.
    static const MenuServices services = MakeDefault();
    return services;
}

const MenuServices& Services() {
    return g_override ? *g_override : DefaultServices();
}

void SetServices(const MenuServices* services) {
    g_override = services;
}

MenuInputFrame ReadInput() {
    MenuInputFrame frame;
    if (Services().readInput) Services().readInput(frame);
    return frame;
}

void PlaySound(int32_t id) {
    if (Services().playSound) Services().playSound(id);
}

void PlayMusic(int32_t id) {
    if (Services().playMusic) Services().playMusic(id);
}

void FadeOutMusic(int32_t frames) {
    if (Services().fadeOutMusic) Services().fadeOutMusic(frames);
}

bool MusicPlaying(int32_t id) {
    return Services().musicPlaying && Services().musicPlaying(id);
}

void ShowCursor(bool shown) {
    if (Services().showCursor) Services().showCursor(shown);
}

void SaveProgress() {
    if (Services().saveProgress) Services().saveProgress();
}

void SaveAll(bool keepCopy) {
    if (Services().saveAll) Services().saveAll(keepCopy);
}

void RequestQuit(int32_t reason) {
    if (Services().requestQuit) Services().requestQuit(reason);
}

bool RequestState(uint8_t state) {
    GameStateStack& stack = GameStateStack::Get();
    // Nothing is queued while the stack is busy: false tells the caller to ask again later.
    if (stack.busy) return false;
    stack.RequestWithArea(GameStateStack::kRequest_ReplaceTop, true, state, true, false);
    return true;
}

} // namespace Menu
