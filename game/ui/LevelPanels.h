// The subscreen panel and the pause menu as a level world shows them: the panel's host over the level,
// the key-item row behind the panel's carousel, and the views the world's screens forward to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/gfx/GuiBatchTarget.h"
#include "game/gfx/LayerEntity2D.h"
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

// The panel's mode scene: its handle, held until another scene replaces it or the panel closes, and
// its tile layers, each drawn at key 0 in its scene's palette.
class PanelScene {
public:
    PanelScene() = default;
    ~PanelScene() { Clear(); }
    PanelScene(const PanelScene&) = delete;
    PanelScene& operator=(const PanelScene&) = delete;

    // Holds name's scene and builds its layers; the same name again does nothing. A name the
    // resource index does not hold (or none) leaves no scene: the old one goes all the same.
    void Show(const std::string& name);
    void Draw();
    // The layers go and the handle is released.
    void Clear();

    const std::string& Name() const { return m_name; }
    bool Held() const { return m_handle.Handle() != nullptr; }
    const ObjectList2D& Layers() const { return m_layers; }

private:
    std::string m_name;
    qzResourceHandleSlot m_handle;
    ObjectList2D m_layers;
};

// The world's subscreen: the panel, its host and row, and the slots' sprites.
class SubscreenPanelView : public SubscreenView {
public:
    // Over the level: every key the level queues lies below this, and the panel's own keys (its
    // pictures at -1, its scene at 0, its sprites from 1) are added to it.
    static constexpr int32_t kPanelKeyBase = 2 * GuiBatchTarget::kKey;

    static constexpr const char* kSlotSheet = "usable_items.anm";
    static constexpr const char* kSlotPalette = "hud_pal.scn";
    static constexpr Fixed kSlotScale = kFixedOne * 3 / 4;
    // The map's markers: where she is, and the warp panel's chosen place. They keep the slots' depth:
    // a deeper sprite would sort under the map picture the panel draws into the batch.
    static constexpr const char* kMarkerSheet = "mapmarker.an4";
    static constexpr const char* kSelectionSheet = "selection.anm";
    // The grid's cursor: a bracket round the focused slot (half size) or the key-item row's middle.
    static constexpr const char* kCursorSheet = "bracket.anm";
    // The potion and vial counters over their slots' corners: "top_hud.anm"'s digits, digit d at frame
    // d + 1.
    static constexpr const char* kCounterSheet = "top_hud.anm";
    static constexpr int32_t kPotionCounterX = 151, kVialCounterX = 178, kCounterY = 87;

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
    const HudSprite& MapMarker() const { return *m_mapMarker; }
    const HudSprite& SelectionMarker() const { return *m_selectionMarker; }
    const HudSprite& CursorSprite() const { return *m_cursor; }
    const PanelScene& Scene() const { return m_scene; }

private:
    // The backdrop or the map picture, whichever shows, under the scene.
    void DrawPictures();
    // A marker at its place on the map picture, when the panel draws it this frame.
    static void DrawMarker(HudSprite& sprite, const SubscreenPanel::Marker& marker, bool drawn);

    EnvBase& m_level;
    Subscreen& m_owner;
    LevelSubscreenHost m_host;
    LevelCarousel* m_row = nullptr; // owned by the panel
    std::unique_ptr<SubscreenPanel> m_panel;
    std::unique_ptr<HudSprite> m_slots[SubscreenPanel::kSlotCount];
    std::unique_ptr<HudSprite> m_mapMarker, m_selectionMarker;
    std::unique_ptr<HudSprite> m_cursor, m_potionCounter, m_vialCounter;
    PanelScene m_scene;
    GuiBatchTarget m_pictures{nullptr, -1};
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
