// The screens a level world holds: the subscreen, the pause menu, the top HUD, the letterbox bars and
// the shop. Each keeps the flags the world and the level read and counts the calls it gets; the drawn
// screen behind it, when the interface code installed one, gets the calls too. Without one it draws
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class PlayerFormManager;
struct Subscreen;
struct PauseMenu;

// The drawn subscreen panel and pause menu behind the stand-ins below; a world gets them from
// LevelScreenRegistry. After each call the view copies its flags back into its stand-in.
struct SubscreenView {
    virtual ~SubscreenView() = default;
    virtual void OpenPanel() = 0;
    virtual void ClosePanel() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual void AddItem(uint32_t item) = 0;
    virtual void RemoveItem(uint32_t item) = 0;
    virtual void ShowMap() = 0;
    virtual void OpenShopPanel() = 0;
    virtual void OpenCollectionPanel(uint32_t page) = 0;
    // The panel's cursor (0-11 the grid, 13 the carousel row).
    virtual uint8_t Cursor() const = 0;
};
struct PauseMenuView {
    virtual ~PauseMenuView() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    // The menu's state: 0 its buttons, 1 a question, 2 the options.
    virtual uint8_t State() const = 0;
};

struct Subscreen {
    static constexpr uint8_t kModeLocked = 6; // a mode in which the pause buttons do nothing
    static constexpr uint8_t kModeBlank = 4;  // the one mode without a whole-screen picture
    // The calls the level's scripts make, in order, with their argument.
    enum CallKind : uint8_t {
        kCall_AddItem,
        kCall_RemoveItem,
        kCall_ShowMap,
        kCall_OpenShop,
        kCall_OpenCollection,
    };
    struct Call {
        CallKind kind;
        uint32_t value;
        bool operator==(const Call&) const = default;
    };

    void OpenPanel() {
        ++opens;
        if (view) view->OpenPanel();
    }
    void ClosePanel() {
        ++closes;
        if (view) view->ClosePanel();
    }
    void Update() {
        ++updates;
        if (view) view->Update();
    }
    void Draw() {
        ++draws;
        if (view) view->Draw();
    }
    void AddItem(uint32_t item) {
        calls.push_back({kCall_AddItem, item});
        if (view) view->AddItem(item);
    }
    void RemoveItem(uint32_t item) {
        calls.push_back({kCall_RemoveItem, item});
        if (view) view->RemoveItem(item);
    }
    void ShowMap() {
        calls.push_back({kCall_ShowMap, 0});
        if (view) view->ShowMap();
    }
    // The shop panel's closed flag drops while it is open.
    void OpenShopPanel() {
        shopClosed = 0;
        calls.push_back({kCall_OpenShop, 0});
        if (view) view->OpenShopPanel();
    }
    void OpenCollectionPanel(uint32_t page) {
        collectionClosed = 0;
        collectionChosen = 0;
        calls.push_back({kCall_OpenCollection, page});
        if (view) view->OpenCollectionPanel(page);
    }
    uint8_t Cursor() const { return view ? view->Cursor() : 0; }

    std::unique_ptr<SubscreenView> view;

    PlayerFormManager* player = nullptr;
    uint8_t mode = 0;
    uint8_t closeRequest = 0;
    uint8_t costume = 0;
    uint8_t mapViewUp = 0;
    uint8_t shopClosed = 0;
    uint8_t collectionClosed = 0, collectionChosen = 0;
    std::vector<Call> calls;
    uint32_t opens = 0, closes = 0, updates = 0, draws = 0;
};

struct PauseMenu {
    void Open() {
        ++opens;
        if (view) view->Open();
    }
    void Close() {
        ++closes;
        if (view) view->Close();
    }
    void Update() {
        ++updates;
        if (view) view->Update();
    }
    void Draw() {
        if (view) view->Draw();
    }
    uint8_t State() const { return view ? view->State() : 0; }

    std::unique_ptr<PauseMenuView> view;

    PlayerFormManager* player = nullptr;
    uint8_t busy = 0;
    uint8_t closeRequest = 0;
    uint32_t opens = 0, closes = 0, updates = 0;
};

// The drawn HUD and bars behind the stand-ins below; a level gets them from LevelScreenRegistry.
struct TopHudView {
    virtual ~TopHudView() = default;
    virtual void ShowAreaTitle() = 0;
    virtual void UpdateItemIcons() = 0;
    virtual void Refresh() = 0;
};
struct LetterboxView {
    virtual ~LetterboxView() = default;
    virtual void Update() = 0;
    virtual void DrawBars() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

struct TopHud {
    void ShowAreaTitle() {
        ++areaTitles;
        if (view) view->ShowAreaTitle();
    }
    void UpdateItemIcons() {
        ++iconUpdates;
        if (view) view->UpdateItemIcons();
    }
    void UpdateChild() { ++childUpdates; }
    void Refresh() {
        ++refreshes;
        if (view) view->Refresh();
    }
    std::unique_ptr<TopHudView> view;
    uint32_t areaTitles = 0, iconUpdates = 0, childUpdates = 0, refreshes = 0;
    // Set while the area was entered in mermaid form; an achievement reads it, turning back clears it.
    uint8_t mermaidRun = 0;
};

struct Letterbox {
    void Update() {
        ++updates;
        if (view) view->Update();
    }
    void DrawBars() {
        ++barDraws;
        if (view) view->DrawBars();
    }
    // The cutscene bars slide in and out.
    void Show() {
        shown = 1;
        ++shows;
        if (view) view->Show();
    }
    void Hide() {
        shown = 0;
        ++hides;
        if (view) view->Hide();
    }
    std::unique_ptr<LetterboxView> view;
    uint8_t shown = 0;
    uint32_t updates = 0, barDraws = 0, shows = 0, hides = 0;
};

// A level's shop, made when a script of the level holds a shop action: open while the shop's panel shows;
// its answer takes the buy or leave button's id.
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
