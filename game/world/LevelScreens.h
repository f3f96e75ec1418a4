// Stand-ins for the screens a level world holds until they are built: the subscreen, the pause menu,
// the top HUD, the letterbox bars and the shop. Each keeps the flags the world and the level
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
    void UpdateItemIcons() { ++iconUpdates; }
    void UpdateChild() { ++childUpdates; }
    void Refresh() { ++refreshes; }
    uint32_t areaTitles = 0, iconUpdates = 0, childUpdates = 0, refreshes = 0;
    // Set while the area was entered in mermaid form; an achievement reads it, turning back clears it.
    uint8_t mermaidRun = 0;
};

struct Letterbox {
    void Update() { ++updates; }
    void DrawBars() { ++barDraws; }
    uint32_t updates = 0, barDraws = 0;
};

// A level's shop: open while its window shows; its answer takes the buy or leave button's id.
struct Shop {
    static constexpr uint32_t kBuyId = 777;
    static constexpr uint32_t kLeaveId = 778;
    void Update() { ++updates; }
    void Draw() { ++draws; }

    uint8_t open = 0;
    uint32_t answer = 0;
    uint32_t updates = 0, draws = 0;
};

// The game's paused flag (a pause menu or the subscreen is open) and the pause choices: 1 the pause
// menu, 0 the subscreen.
extern uint8_t GamePaused;
extern uint8_t PauseMenuChoice;
extern uint8_t PreviousPauseMenuChoice;
