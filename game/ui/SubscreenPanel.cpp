/*
 * Runs the subscreen over the paused game as an inventory, a map, a shop or a warp list, with the
 * current mode deciding what is built, shown and read from the keys. The mode has to be set before
 * the widgets are built, since the build picks them by mode. Key presses and widget callbacks meet
 * in one action handler, which changes the mode or raises the close request for the owner to act
 * on. The inventory and the shop share the same slots, so the shop saves them on opening and puts
 * them back on closing.
 */
#include "game/ui/SubscreenPanel.h"

#include <cstdio>

#include "engine/core/qzLog.h"
#include "game/gfx/GuiButton.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "game/ui/MapMarkerSpots.h"

namespace {

// The panel built last; null while there is none.
SubscreenPanel* g_panel = nullptr;

constexpr uint8_t kItemPotion = 1, kItemVial = 2, kItemMap = 3, kItemJam = 15, kItemSquid = 16;
constexpr uint8_t kItemHalfKey1 = 37, kItemHalfKey2 = 38, kItemSeal = 39, kItemPotionPack = 40,
                  kItemVialPack = 41;
constexpr uint8_t kLastItem = 41;
constexpr uint32_t kYouAreHere = 6;
constexpr uint8_t kPotionSeenBit = 27, kVialSeenBit = 28, kJamFoundBit = 26;
constexpr uint8_t kBlankPanelFlag = 44;
constexpr float kScale = 0.3f;
constexpr float kDimmed = 80.0f / 255.0f;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

Fixed Px(int32_t pixels) {
    return pixels * kFixedOne;
}

// Reads this save slot's two bytes, low byte first. SyncFromSave splits the word into three
// counts: bits 0 to 4 for item 15, bits 5 and 6 for item 16, bits 7 and 8 for item 39. A word of
// 163 gives 3, 1 and 1.
uint16_t JamWord(const GameData& data) {
    const size_t at = GameData::kMagicWordOffset + 2 * data.CurrentSlot();
    return uint16_t(data.Block()[at] | data.Block()[at + 1] << 8);
}

// Returns a reference into the save block, so assigning to it changes the save directly. The
// stored value is not checked here; readers compare it with kSlotCount before using it as an
// index.
uint8_t& SelectedSlotByte(GameData& data) {
    return data.Block()[GameData::kSelectedItemOffset + data.CurrentSlot()];
}

// Each save slot has eight bytes, x in the first four and y in the last four, low byte first
// whatever the machine's own order. Save slot 2 therefore starts 16 bytes past the offset.
// LoadMarker must keep the same layout.
void StoreMarker(GameData& data, Fixed x, Fixed y) {
    uint8_t* at = data.Block() + GameData::kMapMarkerOffset + 8 * data.CurrentSlot();
    for (int i = 0; i < 4; ++i) {
        at[i] = uint8_t(uint32_t(x) >> (8 * i));
        at[4 + i] = uint8_t(uint32_t(y) >> (8 * i));
    }
}

void LoadMarker(const GameData& data, Fixed* x, Fixed* y) {
    const uint8_t* at = data.Block() + GameData::kMapMarkerOffset + 8 * data.CurrentSlot();
    uint32_t ux = 0, uy = 0;
    for (int i = 0; i < 4; ++i) {
        ux |= uint32_t(at[i]) << (8 * i);
        uy |= uint32_t(at[4 + i]) << (8 * i);
    }
    *x = Fixed(ux), *y = Fixed(uy);
}

// The map is left out on purpose: choosing it opens the map screen and must not make it the
// selected item.
bool IsUsable(uint8_t item) {
    return item == kItemPotion || item == kItemVial || (item >= 4 && item <= 12);
}

} // namespace

// A row is listed once both prerequisite items are owned. Each row names item 14 at least once, so
// nothing is for sale until that item's bit is set. The upgrades chain through the other
// prerequisite: item 6 needs 5, and 5 needs 4. The row index also indexes the bought flags, so the
// two must stay in step.
const SubscreenPanel::ShopRow SubscreenPanel::kShopTable[kShopRows] = {
    {"Potion", 10, 0, 14, 14, 1},
    {"Potion (3)", 25, 0, 14, 14, 40},
    {"Magic Vial", 15, 0, 14, 14, 2},
    {"Magic Vial (3)", 40, 0, 14, 14, 41},
    {"Fireball", 30, 0, 14, 14, 4},
    {"Spitfire", 50, 1, 14, 4, 5},
    {"Flamethrower", 300, 2, 14, 5, 6},
    {"Pike Ball", 50, 0, 14, 14, 7},
    {"Super Pike Ball", 150, 1, 14, 7, 8},
    {"Mega Pike Ball", 300, 2, 14, 8, 9},
    {"Storm Puff", 50, 0, 14, 14, 10},
    {"Crush Puff", 125, 1, 14, 10, 11},
    {"Mega Puff", 250, 2, 14, 11, 12},
    {"Attract Magic", 100, 1, 14, 14, 20},
    {"Magic Fill", 150, 1, 14, 14, 21},
    {"Silky Creme", 200, 3, 14, 14, 22},
    {"Super Silky Creme", 300, 3, 14, 22, 23},
    {"Opaline Land Map", 20, 0, 14, 14, 3},
};

// The index of a name is also its flag number in the warp list and the result handed back when it
// is chosen, so reordering the names alone would send the player elsewhere.
const char* const SubscreenPanel::kWarpNames[kWarpEntries] = {
    "Lilac Fields",  "Tangle Forest", "Seaside Retreat", "Mermaid Cliffs",
    "Pumpkin Patch", "March Desert",  "Sunken Caverns",  "Gorvo's Lair",
};

SubscreenPanel* SubscreenPanel::Instance() {
    return g_panel;
}

SubscreenPanel::SubscreenPanel(GameData& data, SubscreenHost& host,
                               std::unique_ptr<SubscreenCarousel> carousel)
    : m_data(data), m_host(host), m_carousel(std::move(carousel)) {
    g_panel = this;
    // Two rows of six, 27 pixels apart. Slot 7 is column 1 of row 1, so it lands at x 75 and y 72.
    for (uint8_t i = 0; i < kSlotCount; ++i) {
        slots[i].x = Px(48 + 27 * (i % 6));
        slots[i].y = Px(45 + 27 * (i / 6));
    }
    // There is no GUI yet, so this sets the mode and scene name and the visibility step returns at
    // once.
    SetMode(m_data.TestList4Bit(kBlankPanelFlag) ? kMode_Blank : kMode_Inventory);
    // These bits record that the item was found at some time. They keep its slot shown even at a
    // count of zero, when SyncFromSave would add nothing.
    if (m_data.TestList5Bit(kPotionSeenBit)) PlaceItemInSlot(kItemPotion);
    if (m_data.TestList5Bit(kVialSeenBit)) PlaceItemInSlot(kItemVial);
    if (m_data.TestList5Bit(kJamFoundBit)) AddItem(kItemJam);
    // A saved slot number outside the grid falls back to slot 0.
    cursor = confirmed = SelectedSlotByte(m_data) < kSlotCount ? SelectedSlotByte(m_data) : 0;

    // Rows that can be bought once are marked as bought when the item is owned. Potions, vials and
    // their packs are kept out of that test, since buying one also sets its item bit and the row
    // would vanish from the shop.
    for (uint8_t row = 0; row < kShopRows; ++row) {
        const uint8_t item = kShopTable[row].item;
        if (item == kItemPotion) {
            if (m_data.Potions() > 8) qzPrintf("Potions: %u\n", unsigned(m_data.Potions()));
        } else if (item == kItemVial) {
            if (m_data.Vials() >= 9) qzPrintf("Vials: %u\n", unsigned(m_data.Vials()));
        } else if (item == kItemPotionPack) {
            if (m_data.Potions() > 6) qzPrintf("3Potions: %u\n", unsigned(m_data.Potions()));
        } else if (item == kItemVialPack) {
            if (m_data.Vials() >= 7) qzPrintf("3Vials: %u\n", unsigned(m_data.Vials()));
        } else if (HasItem(item)) {
            bought[row] = 1;
        }
    }
    LoadMarker(m_data, &mapMarker.x, &mapMarker.y);
    selectionMarker.x = mapMarker.x, selectionMarker.y = mapMarker.y;
    SyncFromSave();
}

SubscreenPanel::~SubscreenPanel() {
    if (m_gui) ClosePanel();
    // A newer panel may have taken the pointer over, so it is cleared only when it still names
    // this one.
    if (g_panel == this) g_panel = nullptr;
}

bool SubscreenPanel::HasItem(uint8_t item) const {
    return m_data.TestList6Bit(item);
}

// Takes inventory, map, blank and shop; any other value, the warp mode included, becomes
// inventory. Code that wants the warp or switching modes therefore writes the field itself. An
// accepted value also indexes the scene names, so a new mode needs an entry there.
void SubscreenPanel::SetMode(uint8_t value) {
    static const char* const kScenes[6] = {"hud_bg.scn", "mapscreen.scn",       "",
                                           "",           "gameover_bottom.scn", "gameover_bottom.scn"};
    if (value != kMode_Inventory && value != kMode_Map && value != kMode_Blank && value != kMode_Shop)
        value = kMode_Inventory;
    mode = value;
    // The scene is named here and held by the drawing side until the next mode replaces it.
    sceneName = kScenes[value];
    ApplyModeVisibility();
}

// ---- widgets ----

void SubscreenPanel::ElementCallback(void* owner, uint32_t id) {
    static_cast<SubscreenPanel*>(owner)->OnElementAction(id);
}

// A closed panel or a missing widget is ignored. The mode code relies on this to name widgets that
// were built for another mode.
void SubscreenPanel::Show(uint32_t id, bool shown) {
    if (!m_gui) return;
    if (GuiElement* e = m_gui->Element(int32_t(id))) e->SetVisible(shown);
}

// The cast also covers a missing widget and one that is not a text: both give null and nothing is
// changed.
void SubscreenPanel::SetText(uint32_t id, const std::string& text) {
    if (!m_gui) return;
    if (auto* t = dynamic_cast<GuiText*>(m_gui->Element(int32_t(id)))) t->SetText(text.c_str());
}

// Unlike Show and SetText, the three Add helpers use the GUI without testing it, so they may be
// called only while the panel is open. The manager then owns the new widget.
void SubscreenPanel::AddButton(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* down,
                               const char* up, const char* selected, float sx, float sy) {
    m_gui->Add(new GuiButton(x, y, w, h, int32_t(id), down, up, selected, sx, sy));
}

void SubscreenPanel::AddImage(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* texture,
                              bool resetTint, float scale) {
    m_gui->Add(new GuiImage(x, y, w, h, int32_t(id), texture, resetTint, scale, scale));
}

void SubscreenPanel::AddText(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                             uint32_t font, int32_t flags, float scale) {
    m_gui->Add(new GuiText(x, y, w, h, int32_t(id), text, int32_t(font), flags, kTextColour, scale, scale));
}

// Outside the warp list this hides the exit and map buttons too, so leaving by key goes to the
// action handler without a visible button. In the shop it also puts the buy button back in place
// of yes and no, so a call during a question would undo part of it.
void SubscreenPanel::ApplyModeVisibility() {
    if (!m_gui) return;
    if (mode == kMode_Warp) {
        Show(kId_Background, false);
        Show(kId_MapImage, true);
        Show(kId_MapButton, false);
        Show(kId_ItemName, false);
        Show(kId_Name, false);
        Show(kId_Price, false);
        return;
    }
    const bool panel = mode == kMode_Inventory || mode == kMode_Shop;
    Show(kId_Background, panel);
    Show(kId_MapImage, !panel);
    Show(kId_Exit, false);
    Show(kId_MapButton, false);
    Show(kId_ItemName, panel);
    Show(kId_Name, mode == kMode_Shop);
    Show(kId_Price, mode == kMode_Shop);
    if (mode == kMode_Shop) {
        Show(kId_Ask, true);
        Show(kId_Yes, false);
        Show(kId_No, false);
    }
}

void SubscreenPanel::OpenPanel() {
    // Closing first puts the earlier manager back as the current one. Without it, the line below
    // would remember this panel's own manager, which is destroyed a moment later.
    if (m_gui) ClosePanel();
    m_previousGui = GuiManager::Current();
    m_gui = std::make_unique<GuiManager>(this, &ElementCallback);
    GuiManager::SetCurrent(m_gui.get());
    cursor = confirmed;

    const uint32_t font = GuiFontRegistry::StandardFontId(1);
    if (mode == kMode_Shop) {
        AddButton(kId_Exit, 365, 161, 107, 88, "shopremake01_exit_dwn_2x.tex", "shopremake01_exit_up_2x.tex",
                  nullptr, kScale, kScale);
    } else if (mode == kMode_Warp) {
        BuildWarpList();
    } else {
        AddButton(kId_Exit, 352, 112, 80, 100, "inventory01_import_backdwn_2x.tex",
                  "inventory01_import_backup_2x.tex", nullptr, kScale, kScale);
    }
    AddButton(kId_MapButton, 325, 186, 146, 90, "map01_backdwn_2x.tex", "map01_backup_2x.tex", nullptr,
              kScale, kScale);
    AddImage(kId_Background, 128, 96, 1024, 768,
             mode == kMode_Shop ? "shopremake01_ipadnative.tex" : "inventory_metal_bg.tex", false, -1.0f);
    AddImage(kId_MapImage, 128, 96, 1024, 768, "map01_steam.tex", false, -1.0f);
    // The two whole-screen pictures go between the level and the panel's sprites, which neither GUI
    // pass can do: the drawing side queues them in the batch.
    for (uint32_t id : {kId_Background, kId_MapImage})
        if (GuiElement* picture = m_gui->Element(int32_t(id))) picture->layer = GuiElement::kLayerOwnerDrawn;
    marqueeX = kMarqueeStart;
    AddText(kId_ItemName, kMarqueeStart, mode == kMode_Shop ? kShopMarqueeY : kInventoryNameY, 800, 64, "",
            font, 1, kScale);
    // The name scrolls and is far wider than its place on the panel, so it is cut to the window.
    if (auto* name = dynamic_cast<GuiText*>(m_gui->Element(kId_ItemName))) name->clip = kNameWindow;
    if (mode == kMode_Shop) {
        AddImage(kId_QuestionBox, 276, 202, 1000, 500, "shop_buy_yesno_box.tex", true, 0.09f);
        AddButton(kId_Yes, 281, 216, 112, 112, "shop_buy_arrow.tex", "shop_buy_arrow.tex",
                  "shop_buy_arrow.tex", 0.204f, 0.204f);
        AddButton(kId_Ask, 291, 213, 107, 64, "shop_buyit.tex", "shop_buyit.tex", nullptr, 0.13f, 0.13f);
        AddButton(kId_No, 324, 216, 112, 112, "shop_buy_arrow.tex", "shop_buy_arrow.tex", nullptr, 0.204f,
                  0.204f);
        AddImage(kId_Gem, 345, 100, 112, 112, "gem_big.tex", false, kScale);
        AddText(kId_Answer, 276, 206, 800, 64, "Yes     No", font, 1, kScale);
        AddText(kId_JamCount, 320, 6, 800, 64, "", font, 1, kScale);
        AddText(kId_GemCount, 380, 6, 800, 64, "", font, 1, kScale);
        // The question's widgets are built now but stay hidden until AskToBuy shows them.
        Show(kId_Exit, false);
        Show(kId_QuestionBox, false);
        Show(kId_Yes, false);
        Show(kId_No, false);
        Show(kId_Answer, false);
    }
    AddText(kId_Name, 32, kShopNameY, 800, 64, "", font, 1, kScale);
    AddText(kId_Price, 134, 215, 80, 64, "", font, 0x04, kScale);
    panelJamIconShown = mode == kMode_Shop;
    // Has to follow the last Add call, because a widget that does not exist yet cannot be hidden.
    ApplyModeVisibility();
    // The sync below inserts the owned items again, so the carousel is emptied first to keep a
    // reopened panel from inserting them on top of the old ones.
    if (m_carousel) m_carousel->Clear();
    SyncFromSave();
}

void SubscreenPanel::ClosePanel() {
    if (!m_gui) return;
    // The earlier manager becomes current before this one is deleted, so the current pointer does
    // not outlive its object. Mode, slots and cursor are kept for the next opening.
    GuiManager::SetCurrent(m_previousGui);
    m_gui.reset(); // deletes every element it holds
    m_previousGui = nullptr;
    panelJamIconShown = false;
}

// ---- inventory ----

void SubscreenPanel::PlaceItemInSlot(uint8_t item) {
    const uint8_t slot = ItemSlots::SlotOf(item);
    slots[slot].item = item;
    SetSlotHighlight(slot, false, true);
    slots[slot].shown = true;
}

// Packs 40 and 41 go to the slot of the single potion or vial, items 3 to 12 to their own slots,
// and the rest to the carousel. Counts are left alone: Buy has already raised them for a purchase,
// and SyncFromSave reads them from the save.
void SubscreenPanel::AddItem(uint8_t item) {
    if (item == kItemPotion || item == kItemPotionPack) {
        m_data.SetList5Bit(kPotionSeenBit, true);
        PlaceItemInSlot(kItemPotion);
    } else if (item == kItemVial || item == kItemVialPack) {
        m_data.SetList5Bit(kVialSeenBit, true);
        PlaceItemInSlot(kItemVial);
    } else if (item >= kItemMap && item <= 12) {
        PlaceItemInSlot(item);
    } else if (m_carousel) {
        m_carousel->Insert(item);
    }
    if (item == kItemMap) CompleteAchievement(kYouAreHere);
    m_data.SetItemBit(item, true);
}

bool SubscreenPanel::RemoveItem(uint8_t item) {
    if (m_carousel && m_carousel->Remove(item)) {
        m_data.SetItemBit(item, false);
        for (uint8_t s = 0; s < kSlotCount; ++s)
            if (slots[s].item == item) SelectedSlotByte(m_data) = s;
        return true;
    }
    if (item == kItemHalfKey1) {
        m_data.SetItemBit(kItemHalfKey1, false);
        m_data.SetItemBit(kItemHalfKey2, false);
    }
    return false;
}

// Kind 1 takes a potion and kind 2 a vial; other kinds do nothing. The test for zero matters
// because the count is a byte and would wrap to 255.
void SubscreenPanel::UseRecoveryItem(uint8_t kind) {
    if (kind == 1 && m_data.Potions() > 0) m_data.SetPotions(uint8_t(m_data.Potions() - 1));
    if (kind == 2 && m_data.Vials() > 0) m_data.SetVials(uint8_t(m_data.Vials() - 1));
}

// Adds each owned item as many times as the save counts it, so an owned item with a count of zero
// adds nothing. It does not clear what is already there, which is why OpenPanel empties the
// carousel before calling it.
void SubscreenPanel::SyncFromSave() {
    const uint16_t jamWord = JamWord(m_data);
    for (uint8_t n = 1; n <= kLastItem; ++n) {
        if (!HasItem(n)) continue;
        uint32_t count = 1;
        if (n == kItemPotion)
            count = m_data.Potions();
        else if (n == kItemVial)
            count = m_data.Vials();
        else if (n == kItemJam)
            count = jamWord & 31;
        else if (n == kItemSquid)
            count = (jamWord >> 5) & 3;
        else if (n == kItemSeal)
            count = (jamWord >> 7) & 3;
        for (uint32_t i = 0; i < count; ++i) AddItem(n);
    }
    const uint8_t selected = SelectedSlotByte(m_data);
    if (selected < kSlotCount) SetSlotHighlight(selected, true, true);
}

// Pictures come in pairs, the plain one first and the highlighted one right after. Item 5 uses
// frame 2, or 3 when highlighted. An item without a picture gives -1.
int32_t SubscreenPanel::SlotFrame(uint8_t item, bool on) {
    static constexpr struct {
        uint8_t item, frame;
    } kFrames[] = {{4, 0},  {5, 2},  {6, 4},  {7, 6},   {8, 8},   {9, 10},  {10, 12}, {11, 14}, {12, 16},
                   {1, 18}, {2, 20}, {3, 22}, {40, 24}, {41, 26}, {22, 28}, {23, 30}, {20, 32}, {21, 34}};
    for (const auto& f : kFrames)
        if (f.item == item) return f.frame + (on ? 1 : 0);
    return -1;
}

// Does two separate jobs: on moves the cursor sprite to the position, and refresh picks the slot's
// picture again. Passing on without refresh moves the cursor and leaves the picture as it was.
void SubscreenPanel::SetSlotHighlight(uint8_t position, bool on, bool refresh) {
    if (on) {
        if (position == kCarouselRow) {
            cursorSprite = {Px(128), Px(126), 1.0f};
        } else if (position < kSlotCount) {
            // The offset moves from the slot's corner into its picture: slot 0 at 48, 45 puts the
            // cursor at 61, 57.
            cursorSprite = {slots[position].x + Px(13), slots[position].y + Px(12), 0.5f};
            qzPrintf("\nBlock XY Pos %d, %d\n", cursorSprite.x / kFixedOne, cursorSprite.y / kFixedOne);
        }
    }
    if (refresh && position < kSlotCount) {
        const int32_t frame = SlotFrame(slots[position].item, on);
        slots[position].frame = uint8_t(frame < 0 ? 0 : frame);
        slots[position].paletteRow = frame < 0 ? 1 : 0;
    }
}

// Expects exactly one direction bit; a combination is ignored. The grid is two rows of six with
// the carousel as a single row beneath. Down from slot 2 goes to 8, and down again goes to the
// carousel and remembers 8, so that up returns there. The edges do not wrap.
void SubscreenPanel::MoveCursor(uint16_t direction) {
    int32_t to = -1; // -1: refused; -2: stays without a sound
    const uint8_t at = cursor;
    if (direction == kButton_Down) {
        if (at < 6)
            to = at + 6;
        else if (at < kSlotCount)
            previous = at, to = kCarouselRow;
    } else if (direction == kButton_Left) {
        if (at == kCarouselRow)
            to = -2;
        else if (at != 0 && at != 6)
            to = at - 1;
    } else if (direction == kButton_Up) {
        if (at == kCarouselRow)
            to = previous;
        else if (at >= 6)
            to = at - 6;
    } else if (direction == kButton_Right) {
        if (at == kCarouselRow)
            to = -2;
        else if (at != 5 && at != 11)
            to = at + 1;
    } else {
        return;
    }
    if (to == -2) return;
    if (to < 0) {
        m_host.PlaySound(kSoundRefused);
        return;
    }
    cursor = uint8_t(to);
    m_host.PlaySound(kSoundMove);
}

void SubscreenPanel::HandleInventoryInput(uint16_t pressed) {
    if (!m_host.Paused()) return;
    if (mode == kMode_Map) {
        if (pressed & (kButton_Back | kButton_Subscreen | kButton_Pause)) ShowMap();
        return;
    }
    if (mode != kMode_Inventory) return;
    if (pressed & kButton_Interact) {
        // No return is needed after this: IsUsable rejects the map, so the selection below is not
        // touched.
        if (cursor == ItemSlots::kMapSlot && HasItem(kItemMap)) {
            ShowMap();
            markerOffsetX = markerOffsetY = 0;
        }
        // Choosing an item has to reach four places: the confirmed slot that the next opening
        // starts on, the slot pictures, the save and the host. The other slots lose their
        // highlight first, so one picture at most stays lit.
        if (cursor < kSlotCount && slots[cursor].shown && IsUsable(slots[cursor].item)) {
            confirmed = cursor;
            for (uint8_t s = 0; s < kSlotCount; ++s)
                if (s != cursor) SetSlotHighlight(s, false, true);
            SelectedSlotByte(m_data) = cursor;
            m_host.SetSelectedItem(slots[cursor].item);
            SetSlotHighlight(cursor, true, true);
            m_host.PlaySound(kSoundMove);
        }
    } else if (pressed & (kButton_Back | kButton_Subscreen)) {
        OnElementAction(kId_Exit);
    } else {
        // One step a frame. With several directions pressed the first in this order wins, which
        // also gives MoveCursor the single bit it expects.
        for (uint16_t d : {kButton_Down, kButton_Left, kButton_Right, kButton_Up}) {
            if (pressed & d) {
                MoveCursor(d);
                break;
            }
        }
    }
    // Refresh is off, so the cursor sprite follows the cursor while the highlighted picture stays
    // on the chosen item.
    SetSlotHighlight(cursor, true, false);
}

void SubscreenPanel::RunMarquee() {
    const char* key = m_carousel ? m_carousel->NameKey() : nullptr;
    // The text is replaced when the carousel's key changes, and then starts again from the right
    // place. With no key the old text goes on scrolling.
    if (mode == kMode_Inventory && key && marqueeKey != key) {
        marqueeKey = key;
        SetText(kId_ItemName, m_carousel->NameText(key));
        marqueeX = kMarqueeStart;
        return;
    }
    marqueeX -= 2.0f;
    int32_t width = 0;
    if (m_gui)
        if (GuiElement* text = m_gui->Element(kId_ItemName)) width = text->width;
    // Starts again once the text has fully left on the left side with 8 pixels to spare: a text
    // 100 wide restarts below -108.
    if (marqueeX < -float(width + 8)) marqueeX = kMarqueeStart;
    if (m_gui)
        if (GuiElement* text = m_gui->Element(kId_ItemName)) text->SetX(int32_t(marqueeX));
}

void SubscreenPanel::Update(uint16_t pressed, uint16_t held) {
    ++frameCounter;
    if (mode == kMode_Inventory || mode == kMode_Shop) RunMarquee();
    if (mode == kMode_Warp) {
        ApplyModeVisibility();
        HandleWarpInput(pressed, held);
        return;
    }
    if (mode == kMode_Shop) {
        HandleShopInput(pressed);
        // The input may just have closed the shop. Refreshing then would hide the inventory slots
        // that CloseShop has put back, as it hides all those past the shop's list.
        if (mode == kMode_Shop) RefreshShopCounters();
        return;
    }
    HandleInventoryInput(pressed);
    // A switch takes two updates. The first sets the new scene and visibility but leaves the mode
    // at settling, in which HandleInventoryInput reads no keys; the next makes the target mode
    // current. The key that asked for the switch thus cannot act again in the new mode straight
    // away.
    if (mode == kMode_SwitchRequested) {
        SetMode(targetMode);
        mode = kMode_SwitchSettling;
    } else if (mode == kMode_SwitchSettling) {
        mode = targetMode;
        ApplyModeVisibility();
    }
    if (mode == kMode_Inventory) {
        Show(kId_Background, true);
        Show(kId_ItemName, true);
        Show(kId_MapImage, false);
        if (m_carousel) m_carousel->Step(pressed, cursor == kCarouselRow);
    }
    // The counters show a single digit, so larger counts read 9.
    potionDigit = uint8_t(m_data.Potions() < 9 ? m_data.Potions() : 9);
    vialDigit = uint8_t(m_data.Vials() < 9 ? m_data.Vials() : 9);
}

// Decides what the drawing side should show; nothing is drawn here. The marks are placed again on
// each 60th frame and blink for half of that time: placed on frame 60, shown to 89, hidden from 90
// to 119.
void SubscreenPanel::Draw() {
    if (frameCounter % 60 == 0) {
        if (mode == kMode_Map || mode == kMode_Warp) PlaceMapMarker(mapMarker, false);
        if (mode == kMode_Warp) PlaceMapMarker(selectionMarker, true);
    }
    const bool blinkOn = frameCounter % 60 < 30;
    drawMapMarker = (mode == kMode_Map || mode == kMode_Warp) && blinkOn && mapMarker.shown;
    drawSelectionMarker = mode == kMode_Warp && blinkOn && selectionMarker.shown;
}

// The close request only asks: the widgets stay until the owner closes the panel. That matters
// because this can run from a widget's own callback, while the manager is still in use.
void SubscreenPanel::OnElementAction(uint32_t id) {
    if (id == kId_Exit) {
        if (mode == kMode_Shop) {
            // CloseShop raises the close request itself, after the slots have been restored.
            CloseShop();
            return;
        }
        if (mode == kMode_Warp) {
            warpDone = 1;
            SetMode(kMode_Inventory);
        }
        closeRequest = 1;
    } else if (id == kId_MapButton) {
        ShowMap();
    } else if (id == kId_Ask) {
        AskToBuy();
    } else if (id == kId_Yes) {
        Buy();
    } else if (id == kId_No) {
        CloseQuestion();
    } else if (id >= kId_FirstWarpButton && id < kId_FirstWarpButton + kWarpEntries) {
        warpDone = 1;
        warpChosen = 1;
        // The result is the entry's index, so the fourth button gives 3.
        m_data.result = uint8_t(id - kId_FirstWarpButton);
        SetMode(kMode_Inventory);
        closeRequest = 1;
    }
}

// ---- map ----

void SubscreenPanel::PlaceMapMarker(Marker& marker, bool warpMode) {
    qzPrintf("RoomID %d\n", m_host.CurrentRoom());
    Fixed left = 0, right = 0, x = 0;
    // The fraction tells how far across the room the heroine stands. Without a room span it is 0.
    const float fraction =
        m_host.PlayerRoomSpan(&left, &right, &x) ? MapMarkerSpots::RoomFraction(left, right, x) : 0.0f;
    MapMarkerSpots::Spot spot;
    if (warpMode) {
        markerOffsetX = Px(-2), markerOffsetY = Px(-15);
        const bool focusOpen = warpFocus >= 0 && WarpEntryOpen(warpFocus);
        // A focus on a closed entry is passed on as -1, in place of its index.
        spot = MapMarkerSpots::WarpSpot(focusOpen ? warpFocus : -1);
    } else {
        markerOffsetX = markerOffsetY = 0;
        const uint8_t scene = m_data.Location().levelIndex;
        const std::string layer = m_host.PlayfieldLayerName();
        if (scene == MapMarkerSpots::kHomeTownScene) qzPrintf("Layer name %s \n", layer.c_str());
        spot = MapMarkerSpots::RoomSpot(scene, m_host.CurrentRoom(), layer, fraction);
    }
    // An x of 0 means there is no spot: the mark is hidden and gets no offset. Otherwise a warp
    // spot at 100, 80 is marked at 98, 65.
    marker.shown = spot.x != 0;
    marker.x = spot.x + (marker.shown ? markerOffsetX : 0);
    marker.y = spot.y + (marker.shown ? markerOffsetY : 0);
    // The save keeps the heroine's mark only: the selection's would overwrite it in the warp list.
    if (!warpMode) StoreMarker(m_data, marker.x, marker.y);
    qzPrintf("Map Pos %d, %d\n", marker.x / kFixedOne, marker.y / kFixedOne);
}

// Goes from the inventory to the map and from any other mode back to the inventory. It only
// requests the switch; Update carries it out.
void SubscreenPanel::ShowMap() {
    // Placing the mark now spares the map from opening with an old position until Draw's next 60th
    // frame.
    PlaceMapMarker(mapMarker, false);
    if (mode != kMode_Inventory) {
        mode = kMode_SwitchRequested;
        targetMode = kMode_Inventory;
    } else {
        mode = kMode_SwitchRequested;
        targetMode = kMode_Map;
        m_host.PlaySound(kSoundMove);
    }
}

// ---- shop ----

const char* SubscreenPanel::ShopNameKey(uint8_t item) {
    static constexpr struct {
        uint8_t item;
        const char* key;
    } kKeys[] = {{1, "potion"},        {2, "magicvial"},   {3, "map"},         {4, "fireball1"},
                 {5, "fireball2"},     {6, "fireball3"},   {7, "pball1"},      {8, "pball2"},
                 {9, "pball3"},        {10, "crushpuff1"}, {11, "crushpuff2"}, {12, "crushpuff3"},
                 {20, "attractmagic"}, {21, "magicfill"},  {22, "silkycreme"}, {23, "supersilkycreme"},
                 {40, "potion3"},      {41, "magicvial3"}};
    for (const auto& k : kKeys)
        if (k.item == item) return k.key;
    return nullptr;
}

void SubscreenPanel::OpenShopPanel() {
    if (m_host.Paused()) return;
    closeRequest = 0;
    shopDone = 0;
    m_host.EnterSubscreenPause();
    // OpenPanel chooses its widgets by the mode, so it is set here first. SetMode runs after the
    // build to name the scene and set the visibility, and the list comes last because it writes
    // into those widgets.
    mode = kMode_Shop;
    OpenPanel();
    confirmation = 0;
    SetMode(kMode_Shop);
    shopFocus = 0;
    BuildShopList(true);
}

// Save is true only on opening, when the slots still hold the inventory. After a purchase they
// hold shop rows, and saving them would lose what CloseShop has to restore.
void SubscreenPanel::BuildShopList(bool save) {
    if (save) {
        static constexpr uint8_t kOrder[kSlotCount] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3};
        for (uint8_t i = 0; i < kSlotCount; ++i) {
            const uint8_t slot = ItemSlots::SlotOf(kOrder[i]);
            savedSlots[i] = {slots[slot].item, slot, slots[slot].shown};
        }
    }
    const uint8_t remembered = shopFocus;
    shopFocus = 0;
    listedCount = 0;
    for (uint8_t row = 0; row < kShopRows && listedCount < kSlotCount; ++row) {
        const ShopRow& r = kShopTable[row];
        // Buying item 5 sets its bit and marks its row, so the rebuilt list drops Spitfire and
        // offers Flamethrower, which needs item 5.
        if (HasItem(r.prerequisite1) && HasItem(r.prerequisite2) && !bought[row])
            listedRows[listedCount++] = row;
    }
    for (uint8_t k = 0; k < kSlotCount; ++k) {
        if (k < listedCount) {
            slots[k].item = kShopTable[listedRows[k]].item;
            SetSlotHighlight(k, false, true);
            slots[k].shown = true;
        } else {
            slots[k].shown = false;
        }
    }
    // The focus stays at the same position after a purchase. If the list shrank from 7 to 6 while
    // the last entry was focused, it goes back to 0.
    if (remembered < listedCount) shopFocus = remembered;
    if (listedCount) SetSlotHighlight(shopFocus, true, true);
    RefreshShopCounters();
    ShowShopEntry();
}

// Purchases stop at nine of a kind: one more is allowed up to 8, and a pack of three up to 6. Buy
// relies on the price test to keep its subtractions from going below zero.
bool SubscreenPanel::CanBuy(const ShopRow& row) const {
    const uint8_t potions = m_data.Potions(), vials = m_data.Vials();
    if (m_data.Gems() < row.price || m_data.MagicJams() < row.jams) return false;
    if (row.item == kItemPotion && potions > 8) return false;
    if (row.item == kItemVial && vials > 8) return false;
    if (row.item == kItemPotionPack && potions > 6) return false;
    if (row.item == kItemVialPack && vials > 6) return false;
    return true;
}

void SubscreenPanel::ShowShopEntry() {
    if (shopFocus >= listedCount) {
        // Nothing left to sell: no entry, nothing to buy.
        jamIconsShown = 0;
        buyEnabled = false;
        SetText(kId_Name, "");
        SetText(kId_Price, "");
        if (m_gui)
            if (GuiElement* buy = m_gui->Element(kId_Ask)) buy->SetAlpha(kDimmed);
        return;
    }
    const ShopRow& row = kShopTable[listedRows[shopFocus]];
    jamIconsShown = row.jams < 3 ? row.jams : 3;
    SetText(kId_Name, row.name);
    SetText(kId_Price, std::to_string(row.price));
    const char* key = ShopNameKey(row.item);
    marqueeKey = key ? key : "UNKNOWN";
    SetText(kId_ItemName, key && m_carousel ? m_carousel->NameText(key) : std::string("UNKNOWN"));
    marqueeX = kMarqueeStart;
    // HandleShopInput reads this to accept or refuse the buy key, so it has to be worked out again
    // whenever the focus or the list changes.
    buyEnabled = CanBuy(row);
    if (m_gui)
        if (GuiElement* buy = m_gui->Element(kId_Ask)) buy->SetAlpha(buyEnabled ? 1.0f : kDimmed);
}

void SubscreenPanel::RefreshShopCounters() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(m_data.MagicJams()));
    SetText(kId_JamCount, text);
    std::snprintf(text, sizeof text, "%d", int(m_data.Gems()));
    SetText(kId_GemCount, text);
    // PlaceItemInSlot can turn slots on again while the shop is open, so those past the list are
    // hidden here. This must run only while the slots belong to the shop.
    for (uint8_t k = listedCount; k < kSlotCount; ++k) slots[k].shown = false;
}

void SubscreenPanel::HandleShopInput(uint16_t pressed) {
    // While the question is open it takes all input, so the list behind it cannot move and the
    // focused row stays the one being asked about.
    if (confirmation) {
        // One answer a frame: the first key that acts ends the frame's question input.
        if (pressed & kButton_Interact) {
            if (!yesFocused) {
                m_host.PlaySound(kSoundNo);
                OnElementAction(kId_No);
            } else {
                OnElementAction(kId_Yes);
            }
        } else if (pressed & kButton_Back) {
            m_host.PlaySound(kSoundNo);
            OnElementAction(kId_No);
        } else if (pressed & (kButton_Left | kButton_Right)) {
            // Yes is on the left. With both keys pressed, left wins.
            yesFocused = (pressed & kButton_Left) != 0;
            Show(kId_Yes, yesFocused);
            Show(kId_No, !yesFocused);
            if (m_gui) {
                if (auto* yes = dynamic_cast<GuiButton*>(m_gui->Element(kId_Yes)))
                    yes->SetSelected(yesFocused);
                if (auto* no = dynamic_cast<GuiButton*>(m_gui->Element(kId_No))) no->SetSelected(!yesFocused);
            }
            m_host.PlaySound(kSoundMove);
        }
        return;
    }
    if (pressed & kButton_Interact) {
        if (buyEnabled) {
            m_host.PlaySound(kSoundMove);
            OnElementAction(kId_Ask);
        } else {
            m_host.PlaySound(kSoundRefused);
        }
        return;
    }
    if (pressed & kButton_Back) {
        OnElementAction(kId_Exit);
        return;
    }
    int32_t to = -1;
    // Moves stay inside the listed entries and do not wrap; an impossible one is dropped without a
    // sound. With 8 listed, down from 1 reaches 7, but down from 2 would need entry 8 and does
    // nothing.
    const int32_t f = shopFocus, count = listedCount;
    if (pressed & kButton_Down) {
        if (f + 6 < count) to = f + 6;
    } else if (pressed & kButton_Left) {
        if (f != 0 && f != 6) to = f - 1;
    } else if (pressed & kButton_Right) {
        if (f != 5 && f + 1 < count) to = f + 1;
    } else if (pressed & kButton_Up) {
        if (f >= 6) to = f - 6;
    }
    if (to < 0) return;
    SetSlotHighlight(shopFocus, false, true);
    shopFocus = uint8_t(to);
    SetSlotHighlight(shopFocus, true, true);
    m_host.PlaySound(kSoundMove);
    ShowShopEntry();
}

// The name text is reused for the question and the price is hidden; CloseQuestion restores both.
// The answer starts on yes.
void SubscreenPanel::AskToBuy() {
    confirmation = 1;
    Show(kId_Ask, false);
    Show(kId_Exit, false);
    yesFocused = true;
    Show(kId_Yes, true);
    Show(kId_No, false);
    if (m_gui) {
        if (auto* yes = dynamic_cast<GuiButton*>(m_gui->Element(kId_Yes))) yes->SetSelected(true);
        if (auto* no = dynamic_cast<GuiButton*>(m_gui->Element(kId_No))) no->SetSelected(false);
    }
    Show(kId_Price, false);
    SetText(kId_Name, "Buy this item?");
    Show(kId_Answer, true);
    Show(kId_QuestionBox, true);
}

void SubscreenPanel::CloseQuestion() {
    confirmation = 0;
    Show(kId_Ask, true);
    Show(kId_Exit, false);
    Show(kId_Yes, false);
    Show(kId_No, false);
    Show(kId_Price, true);
    if (shopFocus < listedCount) SetText(kId_Name, kShopTable[listedRows[shopFocus]].name);
    Show(kId_Answer, false);
    Show(kId_QuestionBox, false);
}

void SubscreenPanel::Buy() {
    // Done first, so that each early return below leaves the shop in its normal state.
    CloseQuestion();
    if (shopFocus >= listedCount) return;
    const uint8_t rowIndex = listedRows[shopFocus];
    const ShopRow& row = kShopTable[rowIndex];
    // The button may have been pressed before a change elsewhere: check again what is paid.
    if (!CanBuy(row)) return;
    m_host.PlaySound(kSoundBuy);
    m_data.SetGems(m_data.Gems() - row.price);
    m_data.SetMagicJams(uint8_t(m_data.MagicJams() - row.jams));
    // The count was lowered above; this takes the spent jams out of the carousel as well.
    for (uint8_t i = 0; i < row.jams; ++i) RemoveItem(kItemJam);
    const uint8_t item = row.item;
    if (item == kItemPotion)
        m_data.SetPotions(uint8_t(m_data.Potions() + 1));
    else if (item == kItemVial)
        m_data.SetVials(uint8_t(m_data.Vials() + 1));
    else if (item == kItemPotionPack)
        m_data.SetPotions(uint8_t(m_data.Potions() + 3));
    else if (item == kItemVialPack)
        m_data.SetVials(uint8_t(m_data.Vials() + 3));
    else
        bought[rowIndex] = 1;
    // The slots show shop rows at this point, so adding the item now would write over them. It
    // waits for CloseShop, while its bit is set at once because the rebuilt list tests it as a
    // prerequisite.
    pending.push_back(item);
    m_data.SetItemBit(item, true);
    BuildShopList(false);
}

void SubscreenPanel::CloseShop() {
    shopDone = 1;
    SetMode(kMode_Inventory);
    // The slots go back before the pending purchases are added. In the other order the restored
    // copies would overwrite the new items.
    for (const SavedSlot& s : savedSlots) {
        if (s.slot >= kSlotCount) continue;
        slots[s.slot].item = s.item;
        slots[s.slot].shown = s.shown;
        SetSlotHighlight(s.slot, false, true);
    }
    const uint8_t selected = SelectedSlotByte(m_data);
    if (selected < kSlotCount) SetSlotHighlight(selected, true, true);
    std::vector<uint8_t> items;
    // Emptying the pending list here keeps the next visit from adding the same purchases again.
    items.swap(pending);
    for (uint8_t item : items) AddItem(item);
    closeRequest = 1;
}

// ---- warp ----

bool SubscreenPanel::WarpEntryOpen(int32_t entry) const {
    return entry >= 0 && entry < kWarpEntries && warpSelectable[entry] &&
           m_data.TestFlag(GameData::kList_Warp, uint8_t(entry));
}

void SubscreenPanel::SetWarpSelected(int32_t entry, bool selected) {
    if (!m_gui || entry < 0) return;
    if (auto* button = dynamic_cast<GuiButton*>(m_gui->Element(int32_t(kId_FirstWarpButton + entry))))
        button->SetSelected(selected);
}

void SubscreenPanel::OpenWarpPanel(uint8_t start) {
    if (m_host.Paused()) return;
    closeRequest = 0;
    m_host.EnterSubscreenPause();
    // Written directly because SetMode would turn the warp mode into inventory. The start must
    // also be stored before OpenPanel, which builds the list from it.
    mode = kMode_Warp;
    warpStart = start;
    // A second visit must not read the first one's answer.
    warpDone = 0;
    OpenPanel();
    warpChosen = 0;
    mapMarker.shown = selectionMarker.shown = true;
}

void SubscreenPanel::BuildWarpList() {
    markerOffsetX = markerOffsetY = 0;
    const uint32_t font = GuiFontRegistry::StandardFontId(0);
    for (uint8_t k = 0; k < kWarpEntries; ++k) {
        const bool unlocked = m_data.TestFlag(GameData::kList_Warp, k);
        // The starting place keeps its name but cannot be chosen, and is dimmed like a locked one.
        warpSelectable[k] = unlocked && k != warpStart;
        if (!m_gui) continue;
        AddButton(kId_FirstWarpButton + k, 320, 188 + 11 * k, 86, 40,
                  "config_screen_action_name_box_down.tex", "config_screen_action_name_box_up.tex",
                  "config_screen_action_name_box_selected.tex", 0.2f, 0.1f);
        AddText(kId_FirstWarpText + k, 952, 476 + 55 * k, 256, 64, unlocked ? kWarpNames[k] : "???", font,
                0x02, 0.1f);
        if (!warpSelectable[k])
            if (GuiElement* button = m_gui->Element(int32_t(kId_FirstWarpButton + k)))
                button->SetAlpha(kDimmed);
    }
    // Focuses the first open entry. Starting from 0 with 0 and 2 unlocked, the search skips 1 and
    // stops at 2. If none is open the focus stays on 0, which the interact key then ignores.
    warpFocus = 0;
    if (warpStart != 0 && WarpEntryOpen(0))
        SetWarpSelected(0, true);
    else
        FocusNextWarpEntry(true);
}

// Steps over closed entries and stops at the ends without wrapping: from 1 with 2 and 3 closed it
// goes to 4. When no open entry lies that way, the focus and its highlight stay unchanged.
void SubscreenPanel::FocusNextWarpEntry(bool forward) {
    const int32_t step = forward ? 1 : -1;
    for (int32_t k = warpFocus + step; k >= 0 && k < kWarpEntries; k += step) {
        if (!WarpEntryOpen(k)) continue;
        SetWarpSelected(warpFocus, false);
        warpFocus = k;
        SetWarpSelected(k, true);
        return;
    }
}

void SubscreenPanel::HandleWarpInput(uint16_t pressed, uint16_t held) {
    // Back is read from the held keys and comes before the rest, so a back key already down when
    // the list opens leaves it on the first update.
    if (held & kButton_Back) {
        warpChosen = 0;
        OnElementAction(kId_Exit);
    } else if (pressed & kButton_Interact) {
        // Only a destination that can be chosen answers.
        if (WarpEntryOpen(warpFocus)) OnElementAction(kId_FirstWarpButton + uint32_t(warpFocus));
    } else if (pressed & kButton_Down) {
        // The sound plays for the key itself, even when the focus finds nowhere to go.
        m_host.PlaySound(kSoundMove);
        FocusNextWarpEntry(true);
    } else if (pressed & kButton_Up) {
        m_host.PlaySound(kSoundMove);
        FocusNextWarpEntry(false);
    }
}
