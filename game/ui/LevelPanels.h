// The subscreen panel and the pause menu as a level world shows them: the panel's host over the level,
// the key-item row behind the panel's carousel, and the views the world's screens forward to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/ui/HudSprite.h"
#include "game/ui/ItemCarousel.h"
#include "game/ui/LocTable.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SubscreenPanel.h"
#include "game/world/LevelScreens.h"

class EnvBase;

namespace hud {

// The level seen from the panel: her room and layer, her selected item, sounds and the pause.
class LevelSubscreenHost : public SubscreenHost {
public:
    explicit LevelSubscreenHost(EnvBase& level) : m_level(level) {}
    int32_t CurrentRoom() const override;
    bool PlayerRoomSpan(Fixed* left, Fixed* right, Fixed* x) const override;
    std::string PlayfieldLayerName() const override;
    void SetSelectedItem(uint8_t item) override;
    void PlaySound(int32_t id) override;
    bool Paused() const override;
    void EnterSubscreenPause() override;

private:
    EnvBase& m_level;
};

// The panel's key-item row: entries drawn on the level's screen, names from "tavinkatext.loctext".
class LevelCarousel : public SubscreenCarousel {
public:
    static constexpr const char* kTextTable = "tavinkatext.loctext";

    explicit LevelCarousel(EnvBase& level);
    void Insert(uint8_t item) override;
    bool Remove(uint8_t item) override;
    void Clear() override;
    const char* NameKey() const override;
    std::string NameText(const char* key) const override;
    void Step(uint16_t pressed, bool keysEnabled) override;
    void Draw() { m_row.Draw(); }
    const ItemCarousel& Row() const { return m_row; }

private:
    EnvBase& m_level;
    ItemCarousel m_row;
    qzResourceHandleSlot m_table;
    LocTable m_names; // over m_table's bytes, checked once
};

// The world's subscreen: the panel, its host and row, and the slots' sprites.
class SubscreenPanelView : public SubscreenView {
public:
    static constexpr const char* kSlotSheet = "usable_items.anm";
    static constexpr const char* kSlotPalette = "hud_pal.scn";
    static constexpr Fixed kSlotScale = kFixedOne * 3 / 4;

    SubscreenPanelView(EnvBase& level, Subscreen& owner);
    ~SubscreenPanelView() override;

    void OpenPanel() override;
    void ClosePanel() override;
    // One paused frame of the panel with the tick's buttons, then the flags back to the owner.
    void Update() override;
    void Draw() override;
    void AddItem(uint32_t item) override;
    void RemoveItem(uint32_t item) override;
    void ShowMap() override;
    void OpenShopPanel() override;
    void OpenCollectionPanel(uint32_t page) override;
    uint8_t Cursor() const override { return m_panel->cursor; }

    // The owner's flags from the panel's state; a close the panel asked for is handed over once.
    void SyncOwner();

    SubscreenPanel& Panel() { return *m_panel; }
    LevelCarousel* Row() const { return m_row; }
    const HudSprite* SlotSprite(uint8_t slot) const { return slot < 12 ? m_slots[slot].get() : nullptr; }

private:
    EnvBase& m_level;
    Subscreen& m_owner;
    LevelSubscreenHost m_host;
    LevelCarousel* m_row = nullptr; // owned by the panel
    std::unique_ptr<SubscreenPanel> m_panel;
    std::unique_ptr<HudSprite> m_slots[SubscreenPanel::kSlotCount];
};

// The world's pause menu: the menu's resume request becomes the owner's close request.
class PauseMenuPanelView : public PauseMenuView {
public:
    explicit PauseMenuPanelView(PauseMenu& owner);
    void Open() override;
    void Close() override;
    void Update() override;
    void Draw() override { m_menu.Draw(); }
    uint8_t State() const override { return m_menu.state; }
    // The owner's flags from the menu's state.
    void SyncOwner();
    ui::PauseMenu& Menu() { return m_menu; }

private:
    PauseMenu& m_owner;
    ui::PauseMenu m_menu;
};

// Installs both views' makers in the level screen registry, and the in-game options behind the pause
// menu's options choice.
void InstallPanels();

} // namespace hud
