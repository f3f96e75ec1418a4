// Stand-ins for the screens a level world holds until they are built: the subscreen, the pause menu,
// the top HUD, the letterbox bars and the GUI manager. Each keeps the flags the world and the level
// read and counts the calls it gets, and draws nothing.
#pragma once

#include <cstdint>

class PlayerFormManager;

struct Subscreen {
    static constexpr uint8_t kModeLocked = 6; // a mode in which the pause buttons do nothing
    void OpenPanel() { ++opens; }
    void ClosePanel() { ++closes; }
    void Update() { ++updates; }
    void Draw() { ++draws; }

    PlayerFormManager* player = nullptr;
    uint8_t mode = 0;
    uint8_t closeRequest = 0;
    uint8_t costume = 0;
    uint32_t opens = 0, closes = 0, updates = 0, draws = 0;
};

struct PauseMenu {
    void Open() { ++opens; }
    void Close() { ++closes; }
    void Update() { ++updates; }

    PlayerFormManager* player = nullptr;
    uint8_t busy = 0;
    uint8_t closeRequest = 0;
    uint32_t opens = 0, closes = 0, updates = 0;
};

struct TopHud {
    void ShowAreaTitle() { ++areaTitles; }
    uint32_t areaTitles = 0;
};

struct Letterbox {
    void Update() { ++updates; }
    uint32_t updates = 0;
};

struct GuiManager {
    using Callback = void (*)(void* owner, uint32_t id);
    void* owner = nullptr;
    Callback callback = nullptr;
    // The one the GUI events go to while a level lives.
    static GuiManager*& Current() {
        static GuiManager* current = nullptr;
        return current;
    }
};

// The game's paused flag (a pause menu or the subscreen is open) and the pause choices: 1 the pause
// menu, 0 the subscreen.
extern uint8_t GamePaused;
extern uint8_t PauseMenuChoice;
extern uint8_t PreviousPauseMenuChoice;
