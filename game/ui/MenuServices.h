// What the menu screens read and call outside the UI kit, gathered in one record so that a test can put
// recording fakes in its place: one frame's keyboard, stick and pad, sounds and music, the mouse
// cursor, the saves and the quit request. The default record reads player 0's input map and calls the
// game's own functions. Engine thread only.
#pragma once

#include <cstdint>

// One frame of player 0's input as the menus read it.
struct MenuInputFrame {
    static constexpr uint32_t kKeyCount = 256;
    static constexpr uint32_t kActionCount = 13;

    bool keyHeld[kKeyCount] = {};
    bool keyPressed[kKeyCount] = {}; // went down this frame
    float stick[2] = {};             // x right, y up
    bool actionPressed[kActionCount] = {};
    bool padButtonDown = false; // some button of the first controller
};

struct MenuServices {
    void (*readInput)(MenuInputFrame& out) = nullptr;
    void (*playSound)(int32_t id) = nullptr;
    void (*playMusic)(int32_t id) = nullptr;
    // A music fade-out over frames unless one runs.
    void (*fadeOutMusic)(int32_t frames) = nullptr;
    // Whether the music emitter is playing the track.
    bool (*musicPlaying)(int32_t id) = nullptr;
    void (*showCursor)(bool shown) = nullptr;
    // The progress block's checksum and a save of it (GameData::Save).
    void (*saveProgress)() = nullptr;
    // A save of the whole save data (SaveGame::Save).
    void (*saveAll)(bool keepCopy) = nullptr;
    void (*requestQuit)(int32_t reason) = nullptr;
};

namespace Menu {

// The record in use: the installed one, else the game's.
const MenuServices& Services();
// Installs a record used instead (null: back to the game's). Not copied.
void SetServices(const MenuServices* services);
// The game's own record.
const MenuServices& DefaultServices();

// Shorthands through the record in use.
MenuInputFrame ReadInput();
void PlaySound(int32_t id);
void PlayMusic(int32_t id);
void FadeOutMusic(int32_t frames);
bool MusicPlaying(int32_t id);
void ShowCursor(bool shown);
void SaveProgress();
void SaveAll(bool keepCopy);
void RequestQuit(int32_t reason);

// The menus' request for another game state: only when the game-state stack is idle does it write
// state into the current slot's location and replace the stack's top with it behind a fade to black.
// True when the request was taken.
bool RequestState(uint8_t state);

} // namespace Menu
