// The second-screen panel drawn over the paused play view: the inventory grid of twelve slots, the
// key-item carousel, the potion and vial counters, the map, the shop and the warp list. It also owns
// the inventory as the rest of the game sees it: every pickup, purchase, reward and drink goes through
// its item operations, which keep the save's item bits and the panel's slots in step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Fixed.h"
#include "game/gfx/LayoutText.h"

class GameData;
class GuiManager;

// What the panel asks of the world around it: the environment's room and layer, the heroine's
// selected item, sounds and the pause.
class SubscreenHost {
public:
    virtual ~SubscreenHost() = default;
    virtual int32_t CurrentRoom() const = 0;
    // The rectangle of the room the heroine stands in and her x, all 20.12; false when in none.
    virtual bool PlayerRoomSpan(Fixed* left, Fixed* right, Fixed* x) const = 0;
    // The file name of the playfield layer she is on.
    virtual std::string PlayfieldLayerName() const = 0;
    virtual void SetSelectedItem(uint8_t item) = 0;
    virtual void PlaySound(int32_t id) = 0;
    virtual bool Paused() const = 0;
    // The world's pause kind becomes the subscreen's and the paused flag is set.
    virtual void EnterSubscreenPause() = 0;
};

// The row of key items under the grid. Inserting an id already held raises its count; removing lowers
// it and deletes the entry (clearing the item's bit) at 0, except magic jams, which stay.
class SubscreenCarousel {
public:
    virtual ~SubscreenCarousel() = default;
    virtual void Insert(uint8_t item) = 0;
    // True when the entry was deleted.
    virtual bool Remove(uint8_t item) = 0;
    virtual void Clear() = 0;
    // The name key of the current entry and its text in the carousel's string table.
    virtual const char* NameKey() const = 0;
    virtual std::string NameText(const char* key) const = 0;
    // One frame of the row: keys (when enabled), settle and wrap.
    virtual void Step(uint16_t pressed, bool keysEnabled) = 0;
};

class SubscreenPanel {
public:
    enum Mode : uint8_t {
        kMode_Inventory = 0,
        kMode_Map = 1,
        kMode_SwitchRequested = 2,
        kMode_SwitchSettling = 3,
        kMode_Blank = 4,
        kMode_Shop = 5,
        kMode_Warp = 6,
    };
    // The pressed-button bits the panel reads.
    enum Button : uint16_t {
        kButton_Pause = 0x1,
        kButton_Up = 0x80,
        kButton_Left = 0x100,
        kButton_Right = 0x200,
        kButton_Down = 0x400,
        kButton_Subscreen = 0x800,
        kButton_Interact = 0x4000,
        kButton_Back = 0x8000,
    };
    enum ElementId : uint32_t {
        kId_ItemName = 3004,
        kId_Exit = 3005,
        kId_MapButton = 3006,
        kId_Background = 3010,
        kId_MapImage = 3011,
        kId_Ask = 3100,
        kId_QuestionBox = 3101,
        kId_Yes = 3102,
        kId_No = 3103,
        kId_Name = 3104,
        kId_Price = 3105,
        kId_JamCount = 3109,
        kId_GemCount = 3110,
        kId_Answer = 3111,
        kId_Gem = 3200,
        kId_FirstWarpButton = 4000,
        kId_FirstWarpText = 4008,
    };
    static constexpr uint8_t kSlotCount = 12;
    static constexpr uint8_t kCarouselRow = 13;
    static constexpr uint8_t kShopRows = 18;
    static constexpr uint8_t kWarpEntries = 8;
    static constexpr int32_t kMarqueeStart = 490;
    // The inventory's name line: text units are 0.6 px at the panel's scale, so 160 puts the letters in the
    // band between the slot grid's second row (down to 96 px) and the item row (from 112 px); higher, the
    // name would run across the grid.
    static constexpr int32_t kInventoryNameY = 160;
    // The shop's name line (the focused ware's name, or its question): 183 puts the letters in the band
    // under the slot grid, above the price's caption; higher, a name longer than six letters would run
    // into the grid's first well.
    static constexpr int32_t kShopNameY = 183;
    // The shop's marquee runs under the price's caption, at the foot of the panel's inner box: at the
    // inventory's height it would run across the grid's second row of wells.
    static constexpr int32_t kShopMarqueeY = 250;
    // The panel's inner box, inside the 16 px frame of its scene, in panel pixels: the marquee's name
    // shows only there, so that it does not run in over the right frame nor out over the left one.
    static constexpr text_layout::ClipBox kNameWindow = {16.0f, 16.0f, 240.0f, 176.0f};
    static constexpr int32_t kSoundMove = 119, kSoundRefused = 167, kSoundNo = 91, kSoundBuy = 211;

    struct ShopRow {
        const char* name;
        uint32_t price; // gems
        uint8_t jams;
        uint8_t prerequisite1, prerequisite2; // item bits that must both be set
        uint8_t item;
    };
    static const ShopRow kShopTable[kShopRows];
    static const char* const kWarpNames[kWarpEntries];

    // A slot sprite's state: the item it holds, whether it is shown and the frame of "usable_items.anm".
    struct Slot {
        uint8_t item = 0;
        bool shown = false;
        uint8_t frame = 0;
        uint8_t paletteRow = 1;
        Fixed x = 0, y = 0;
    };
    struct Marker {
        Fixed x = 0, y = 0;
        bool shown = false;
    };
    struct Cursor {
        Fixed x = 0, y = 0;
        float scale = 0.5f;
    };

    // Builds the slots and counters, takes the cursor and marker from the save and fills the grid and
    // carousel from it. The panel is then the one the game's item calls reach.
    SubscreenPanel(GameData& data, SubscreenHost& host, std::unique_ptr<SubscreenCarousel> carousel);
    ~SubscreenPanel();
    SubscreenPanel(const SubscreenPanel&) = delete;
    SubscreenPanel& operator=(const SubscreenPanel&) = delete;

    // The panel of the running world, none outside play.
    static SubscreenPanel* Instance();

    void SetMode(uint8_t value);
    void OpenPanel();
    void ClosePanel();
    bool IsOpen() const { return m_gui != nullptr; }
    void Update(uint16_t pressed, uint16_t held);
    // The per-second marker placement and blink.
    void Draw();
    void OnElementAction(uint32_t id);

    // ---- inventory ----
    void AddItem(uint8_t item);
    // True when the item left the inventory.
    bool RemoveItem(uint8_t item);
    // Drinks one potion (kind 1) or vial (kind 2); none left does nothing.
    void UseRecoveryItem(uint8_t kind);
    void SyncFromSave();
    void MoveCursor(uint16_t direction);
    void SetSlotHighlight(uint8_t position, bool on, bool refresh);
    // The frame of "usable_items.anm" an item's slot shows, highlighted or not; -1: the empty slot.
    static int32_t SlotFrame(uint8_t item, bool on);

    // ---- map ----
    void PlaceMapMarker(Marker& marker, bool warpMode);
    void ShowMap();

    // ---- shop ----
    void OpenShopPanel();
    void BuildShopList(bool save);
    void ShowShopEntry();
    // Whether the save can afford and hold one more of a row.
    bool CanBuy(const ShopRow& row) const;
    static const char* ShopNameKey(uint8_t item);

    // ---- warp ----
    void OpenWarpPanel(uint8_t start);
    void BuildWarpList();
    void FocusNextWarpEntry(bool forward);
    bool WarpEntryOpen(int32_t entry) const;

    GuiManager* Gui() const { return m_gui.get(); }

    uint8_t mode = kMode_Inventory, targetMode = kMode_Inventory;
    uint8_t cursor = 0, confirmed = 0, previous = 0;
    uint8_t closeRequest = 0;
    std::string sceneName;
    Slot slots[kSlotCount];
    Cursor cursorSprite;
    uint8_t potionDigit = 0, vialDigit = 0;
    Marker mapMarker, selectionMarker;
    Fixed markerOffsetX = 0, markerOffsetY = 0;
    std::string marqueeKey;
    float marqueeX = kMarqueeStart;
    uint32_t frameCounter = 0;
    bool drawMapMarker = false, drawSelectionMarker = false;

    // Shop state.
    uint8_t shopDone = 0;
    uint8_t confirmation = 0;
    bool yesFocused = true;
    bool buyEnabled = false;
    uint8_t shopFocus = 0, listedCount = 0;
    uint8_t listedRows[kSlotCount] = {};
    uint8_t jamIconsShown = 0; // how many of the three small jam icons show
    bool panelJamIconShown = false;
    uint8_t bought[kShopRows] = {};
    std::vector<uint8_t> pending; // bought items, given to the inventory when the shop closes
    struct SavedSlot {
        uint8_t item, slot;
        bool shown;
    };
    SavedSlot savedSlots[kSlotCount] = {};

    // Warp state.
    uint8_t warpDone = 0, warpChosen = 0, warpStart = 0;
    int32_t warpFocus = -1;
    bool warpSelectable[kWarpEntries] = {};

private:
    static void ElementCallback(void* owner, uint32_t id);
    void Show(uint32_t id, bool shown);
    void SetText(uint32_t id, const std::string& text);
    void AddButton(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* down, const char* up,
                   const char* selected, float sx, float sy);
    void AddImage(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* texture,
                  bool resetTint, float scale);
    void AddText(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* text, uint32_t font,
                 int32_t flags, float scale);
    void ApplyModeVisibility();
    void PlaceItemInSlot(uint8_t item);
    void HandleInventoryInput(uint16_t pressed);
    void HandleShopInput(uint16_t pressed);
    void HandleWarpInput(uint16_t pressed, uint16_t held);
    void RefreshShopCounters();
    void AskToBuy();
    void CloseQuestion();
    void Buy();
    void CloseShop();
    void RunMarquee();
    void SetWarpSelected(int32_t entry, bool selected);
    bool HasItem(uint8_t item) const;

    GameData& m_data;
    SubscreenHost& m_host;
    std::unique_ptr<SubscreenCarousel> m_carousel;
    std::unique_ptr<GuiManager> m_gui;
    GuiManager* m_previousGui = nullptr;
};
