/*
 * Puts the subscreen panel and the pause menu to work inside a level. The views forward each call
 * to the panel or menu they own, then SyncOwner copies the resulting flags to the world's own
 * object. The panel reaches the level through its host and moves its key-item row through the
 * carousel, while the view draws the sprites, markers and mode scene at the places the panel has
 * set. Pausing runs through the shared GamePaused word, which the host reads and sets and the
 * pause menu holds a pointer to. InstallPanels registers the makers that build both views.
 */
#include "game/ui/LevelPanels.h"

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/HashNodeCache.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/gfx/TileLayerEntity.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "game/ui/LocTable.h"
#include "game/ui/PauseOptions.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/PlayerFormManager.h"

namespace hud {

namespace {

// The panel reads the game's own button bits.
constexpr bool SameBit(SubscreenPanel::Button panel, ButtonBit game) {
    return uint16_t(panel) == uint16_t(game);
}
// SubscreenPanelView::Update passes the tick's button words to the panel untranslated, so these
// bits must agree. A renumbering on either side stops the build here.
static_assert(SameBit(SubscreenPanel::kButton_Pause, kButton_Pause) && SameBit(SubscreenPanel::kButton_Up, kButton_Up) &&
              SameBit(SubscreenPanel::kButton_Left, kButton_Left) &&
              SameBit(SubscreenPanel::kButton_Right, kButton_Right) &&
              SameBit(SubscreenPanel::kButton_Down, kButton_Down) &&
              SameBit(SubscreenPanel::kButton_Subscreen, kButton_Inventory) &&
              SameBit(SubscreenPanel::kButton_Interact, kButton_Interact) &&
              SameBit(SubscreenPanel::kButton_Back, kButton_Cancel));

// Only files the resource index holds: a missing one would only make a failing read and its log line.
qzResourceHandle* AcquireIndexed(qzResourceManager* manager, const char* name) {
    // Null means nothing to hold, whether the manager, the name or the index entry is lacking.
    // Both users go on without the file. A handle that is returned goes straight into a
    // qzResourceHandleSlot.
    return manager && name && manager->HasHandle(name) ? manager->Acquire(name) : nullptr;
}

} // namespace

// ---- host ----

int32_t LevelSubscreenHost::CurrentRoom() const {
    return m_level.currentRoom;
}

bool LevelSubscreenHost::PlayerRoomSpan(Fixed* left, Fixed* right, Fixed* x) const {
    const RoomRectList* rooms = m_level.Rooms(m_level.currentPlayfield);
    // The sign is tested before the cast: room -1 would otherwise become index 4294967295.
    const LayerRect* room =
        rooms && m_level.currentRoom >= 0 ? rooms->Get(uint32_t(m_level.currentRoom)) : nullptr;
    // On false the three outputs are left unwritten, so a caller must not read them.
    if (!room || !m_level.playerEntity) return false;
    *left = room->left;
    *right = room->right;
    *x = m_level.playerEntity->position.x;
    return true;
}

std::string LevelSubscreenHost::PlayfieldLayerName() const {
    const GameLayer* layer = m_level.GetCurrentPlayfield();
    return layer ? layer->GetName() : "";
}

void LevelSubscreenHost::SetSelectedItem(uint8_t item) {
    if (m_level.player) m_level.player->SetSelectedItem(item);
}

void LevelSubscreenHost::PlaySound(int32_t id) {
    PlaySoundEffect(id);
}

bool LevelSubscreenHost::Paused() const {
    return GamePaused != 0;
}

// GamePaused is set even when the level has no world; only pauseMode needs one. Paused reads the
// same word back.
void LevelSubscreenHost::EnterSubscreenPause() {
    PauseMenuChoice = 0;
    GamePaused = 1;
    if (m_level.world) m_level.world->pauseMode = 1;
}

// ---- carousel ----

LevelCarousel::LevelCarousel(EnvBase& level) : m_level(level), m_row(&level) {
    qzResourceManager* manager = qzServices::ResourceManager();
    if (qzResourceHandle* handle = AcquireIndexed(manager, kTextTable)) {
        // LocTable::Open refuses a handle that is not loaded, so the data is asked for first.
        // m_names then points into the handle's bytes, which m_table keeps held. When the table is
        // not indexed or fails its check, m_names stays closed and NameText falls back to the key.
        uint32_t size = 0;
        LoadedData(handle, &size);
        m_table.Hold(manager, handle);
        m_names.Open(handle);
    }
}

void LevelCarousel::Insert(uint8_t item) {
    m_row.Insert(new ItemCarouselEntry(&m_level, item));
}

bool LevelCarousel::Remove(uint8_t item) {
    return m_row.Remove(item);
}

void LevelCarousel::Clear() {
    m_row.Clear();
}

const char* LevelCarousel::NameKey() const {
    return m_row.current ? m_row.nameKey : nullptr;
}

// No key gives an empty text, and a closed table gives the key itself. The language is read at
// each call, so a change of language shows at the next one. An unknown key comes back as
// LocTable's placeholder text.
std::string LevelCarousel::NameText(const char* key) const {
    if (!key || !m_names.IsOpen()) return key ? key : "";
    return m_names.LookupByLanguageHash(key, LocTable::CurrentLanguage());
}

// Input is handled first, so Settle and Wrap already work on what this frame's press did to the
// row.
void LevelCarousel::Step(uint16_t pressed, bool keysEnabled) {
    m_row.HandleInput(keysEnabled, pressed);
    m_row.Settle();
    m_row.Wrap();
}

// ---- the mode scene ----

void PanelScene::Show(const std::string& name) {
    // SubscreenPanelView::Draw calls this every time it runs, so this test keeps the layers from
    // being rebuilt each frame. The name is stored before the early returns below, so a scene that
    // failed to open is not tried again until another name or Clear comes between.
    if (name == m_name) return;
    qzResourceManager* manager = qzServices::ResourceManager();
    qzResourceHandle* handle = AcquireIndexed(manager, name.c_str());
    // The old layers go with the old scene; the new hold is taken before the old one is released.
    m_layers.DeleteAll();
    m_name = name;
    m_handle.Hold(manager, handle);
    if (!handle) return;
    uint32_t size = 0;
    const uint8_t* bytes = LoadedData(handle, &size);
    SceneFile scene;
    if (!scene.Open(bytes, size, name.c_str())) return;
    ScenePaletteNode* palette = nullptr;
    AcquirePaletteByName(palette, name.c_str());
    for (uint32_t slot = 0; slot < SceneFile::kLayerSlots; ++slot) {
        // Asset 0 marks a slot with no layer. An asset without a name is skipped too, so a scene
        // may give fewer than kLayerSlots layers.
        const uint16_t asset = scene.LayerAsset(slot);
        const char* layerName = asset ? AssetNameTable::Name(asset) : nullptr;
        if (!layerName || !*layerName) continue;
        TileLayerEntity* layer = TileLayerList::Add(m_layers, layerName, palette);
        // The override puts the layer at key 0. Under Draw's key base that lies between the
        // pictures at -1 and the sprites from 1.
        layer->depthOverride = 1;
        layer->depthOverrideValue = 0;
    }
    // Gives back the reference taken above, once all layers have been made with the palette.
    if (palette) palette->Drop();
}

void PanelScene::Draw() {
    for (LayerEntity2D* layer = m_layers.head; layer; layer = layer->next)
        if (layer->visible) layer->Draw();
}

// The layers go before the handle they were built from. The name must be emptied too: otherwise
// showing the same scene after a reopen would return at once and leave it without layers.
void PanelScene::Clear() {
    m_layers.DeleteAll();
    m_handle.Release();
    m_name.clear();
}

// ---- subscreen ----

SubscreenPanelView::SubscreenPanelView(EnvBase& level, Subscreen& owner)
    : m_level(level), m_owner(owner), m_host(level) {
    // The panel takes ownership of the row, so the plain pointer is kept first. It is valid only
    // as long as m_panel lives.
    auto row = std::make_unique<LevelCarousel>(level);
    m_row = row.get();
    m_panel = std::make_unique<SubscreenPanel>(GameData::Get(), m_host, std::move(row));
    // The slots draw only with their sheet in the data; without it the panel runs all the same.
    qzResourceManager* manager = qzServices::ResourceManager();
    const bool art = manager && manager->HasHandle(kSlotSheet) && manager->HasHandle(kSlotPalette);
    const uint32_t sheet = art ? uint32_t(AssetNameTable::Find(kSlotSheet)) : 0u;
    const uint32_t palette = art ? uint32_t(AssetNameTable::Find(kSlotPalette)) : 0u;
    for (auto& slot : m_slots) {
        slot = std::make_unique<HudSprite>(&level, sheet, palette);
        slot->transform.m00 = slot->transform.m11 = kSlotScale;
    }
    // The markers draw in the slots' palette; without their sheets they place and blink unseen.
    const auto marker = [&](const char* name) {
        const bool drawn = art && manager->HasHandle(name);
        return std::make_unique<HudSprite>(&level, drawn ? uint32_t(AssetNameTable::Find(name)) : 0u,
                                           drawn ? palette : 0u);
    };
    m_mapMarker = marker(kMarkerSheet);
    m_selectionMarker = marker(kSelectionSheet);
    m_cursor = marker(kCursorSheet);
    m_potionCounter = marker(kCounterSheet);
    m_vialCounter = marker(kCounterSheet);
    // Comes last because it reads m_panel; the owner starts out with the panel's own flags.
    SyncOwner();
}

SubscreenPanelView::~SubscreenPanelView() {
    // The panel's row holds sprites of the level: it goes while the level lives.
    m_panel.reset();
}

void SubscreenPanelView::SyncOwner() {
    const SubscreenPanel& panel = *m_panel;
    m_owner.mode = panel.mode;
    m_owner.mapViewUp = panel.mode == SubscreenPanel::kMode_Map ? 1 : 0;
    m_owner.shopClosed = panel.shopDone;
    m_owner.collectionClosed = panel.warpDone;
    m_owner.collectionChosen = panel.warpChosen;
    // Unlike the fields above, this one is never written back as 0. The panel's flag is cleared as
    // it is passed on, so the owner may clear its own without the next sync raising it again.
    if (panel.closeRequest) {
        m_owner.closeRequest = 1;
        m_panel->closeRequest = 0;
    }
}

void SubscreenPanelView::OpenPanel() {
    m_panel->OpenPanel();
    SyncOwner();
}

void SubscreenPanelView::ClosePanel() {
    m_panel->ClosePanel();
    m_scene.Clear();
    SyncOwner();
}

void SubscreenPanelView::Update() {
    const GameTick& tick = GameTick::Get();
    m_panel->Update(tick.newlyPressed, tick.held);
    SyncOwner();
}

void SubscreenPanelView::DrawPictures() {
    GuiManager* gui = m_panel->Gui();
    if (!gui) return;
    for (uint32_t id : {SubscreenPanel::kId_Background, SubscreenPanel::kId_MapImage}) {
        // The cast gives null both for a missing element and for one that is not an image, and
        // either is skipped.
        const auto* picture = dynamic_cast<const GuiImage*>(gui->Element(int32_t(id)));
        if (!picture || !picture->visible || picture->textureName.empty()) continue;
        GuiOverlay overlay;
        overlay.content = picture->textureName;
        overlay.x = float(picture->x);
        overlay.y = float(picture->y);
        overlay.scaleX = picture->ScaleX();
        overlay.scaleY = picture->ScaleY();
        // White with the alpha in the lowest byte: an alpha byte of 0x80 gives 0xFFFFFF80.
        overlay.colour = 0xFFFFFF00u | GuiElement::AlphaByte(picture->alpha);
        m_pictures.DrawImage(overlay);
    }
}

void SubscreenPanelView::DrawMarker(HudSprite& sprite, const SubscreenPanel::Marker& marker, bool drawn) {
    if (!drawn) return;
    // Both positions get the same value, so the sprite has no movement between its previous place
    // and this one.
    sprite.position = sprite.previousPosition = FixedVec2{marker.x, marker.y};
    sprite.ShowFrame(0, 0);
    sprite.Draw(FixedVec2{});
}

void SubscreenPanelView::Draw() {
    SubscreenPanel& panel = *m_panel;
    panel.Draw();
    // The panel draws over the whole level: its keys start above the level's.
    SpriteBatchRenderer::KeyBaseScope over(SpriteBatchRenderer::Instance(), kPanelKeyBase);
    DrawPictures();
    // The scene follows the panel's name in every mode, though it is drawn only in inventory mode.
    // The markers come before the mode test because their own flags decide whether they show.
    m_scene.Show(panel.sceneName);
    DrawMarker(*m_mapMarker, panel.mapMarker, panel.drawMapMarker);
    DrawMarker(*m_selectionMarker, panel.selectionMarker, panel.drawSelectionMarker);
    const bool inventory = panel.mode == SubscreenPanel::kMode_Inventory;
    // The shop lists its wares in the grid's slots: the focused one shows its highlighted frame.
    if (!inventory && panel.mode != SubscreenPanel::kMode_Shop) return;
    if (inventory) m_scene.Draw();
    for (uint8_t s = 0; s < SubscreenPanel::kSlotCount; ++s) {
        const SubscreenPanel::Slot& slot = panel.slots[s];
        HudSprite& sprite = *m_slots[s];
        if (!slot.shown) continue;
        sprite.position = sprite.previousPosition = FixedVec2{slot.x, slot.y};
        sprite.ShowFrame(slot.frame, slot.paletteRow);
        sprite.Draw(FixedVec2{});
    }
    // The shop ends here: cursor, counters and key-item row belong to the inventory alone.
    if (!inventory) return;
    {
        // Over the slots and the row: the cursor, and each counter over its slot's corner while the
        // slot shows.
        SpriteBatchRenderer::KeyBaseScope above(SpriteBatchRenderer::Instance(), kPanelKeyBase + 2);
        m_cursor->position = m_cursor->previousPosition = FixedVec2{panel.cursorSprite.x, panel.cursorSprite.y};
        // Turns the panel's float scale into fixed point: 0.5 becomes half of kFixedOne, on both
        // axes.
        m_cursor->transform.m00 = m_cursor->transform.m11 = Fixed(panel.cursorSprite.scale * float(kFixedOne));
        m_cursor->ShowFrame(0, 0);
        m_cursor->Draw(FixedVec2{});
        const auto counter = [](HudSprite& sprite, int32_t x, uint8_t digit, bool shown) {
            if (!shown) return;
            sprite.position = sprite.previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(kCounterY)};
            sprite.ShowFrame(uint8_t(digit + 1), 0);
            sprite.Draw(FixedVec2{});
        };
        // Whether a counter shows depends on the slot of item 1 or 2, but its place is a constant.
        // Moving either item to another slot means changing its counter's x as well.
        counter(*m_potionCounter, kPotionCounterX, panel.potionDigit, panel.slots[ItemSlots::SlotOf(1)].shown);
        counter(*m_vialCounter, kVialCounterX, panel.vialDigit, panel.slots[ItemSlots::SlotOf(2)].shown);
    }
    // The entries add their own layer key, so it is taken off the base beforehand. With a layer
    // key of 40 the base is kPanelKeyBase - 39, and an entry lands at kPanelKeyBase + 1. The row
    // is queued after the cursor, yet its lower key keeps it underneath.
    if (m_row) {
        // The row's entries keep their own depth, which would put them under the panel's pictures: they
        // draw just above the scene and the slots.
        SpriteBatchRenderer::KeyBaseScope above(SpriteBatchRenderer::Instance(),
                                                kPanelKeyBase - SpriteLayerKey(ItemCarouselEntry::kDepth) + 1);
        m_row->Draw();
    }
}

void SubscreenPanelView::AddItem(uint32_t item) {
    // Larger numbers are dropped, since the cast would turn 0x101 into item 1. RemoveItem keeps
    // the same limit.
    if (item <= 0xFF) m_panel->AddItem(uint8_t(item));
    SyncOwner();
}

void SubscreenPanelView::RemoveItem(uint32_t item) {
    if (item <= 0xFF) m_panel->RemoveItem(uint8_t(item));
    SyncOwner();
}

void SubscreenPanelView::ShowMap() {
    m_panel->ShowMap();
    SyncOwner();
}

void SubscreenPanelView::OpenShopPanel() {
    // Cleared before opening: a flag left from the last visit could otherwise reach the owner as a
    // shop already closed. OpenCollectionPanel clears its two flags for the same reason.
    m_panel->shopDone = 0;
    m_panel->OpenShopPanel();
    SyncOwner();
}

void SubscreenPanelView::OpenCollectionPanel(uint32_t page) {
    m_panel->warpDone = 0;
    m_panel->warpChosen = 0;
    // Just the low byte of the page gets through, so 256 would open page 0.
    m_panel->OpenWarpPanel(uint8_t(page));
    SyncOwner();
}

// ---- pause menu ----

PauseMenuPanelView::PauseMenuPanelView(PauseMenu& owner) : m_owner(owner) {
    // The menu works on the game's own pause word, the one LevelSubscreenHost reads and sets.
    m_menu.paused = &GamePaused;
}

void PauseMenuPanelView::SyncOwner() {
    // The owner counts as busy in every menu state but the main one. The resume request below is
    // handed over once, like the panel's close request.
    m_owner.busy = m_menu.state != ui::PauseMenu::kState_Main ? 1 : 0;
    if (m_menu.resumeRequest) {
        m_owner.closeRequest = 1;
        m_menu.resumeRequest = 0;
    }
}

void PauseMenuPanelView::Open() {
    m_menu.Open();
    SyncOwner();
}

void PauseMenuPanelView::Close() {
    m_menu.Close();
    SyncOwner();
}

void PauseMenuPanelView::Update() {
    m_menu.Update();
    SyncOwner();
}

void InstallPanels() {
    LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    // The makers capture nothing, so they can outlive this call; level and owner arrive with each
    // use. The views keep references to them, so both must outlive the view.
    screens.subscreen = [](EnvBase& level, Subscreen& owner) -> std::unique_ptr<SubscreenView> {
        return std::make_unique<SubscreenPanelView>(level, owner);
    };
    screens.pauseMenu = [](EnvBase&, PauseMenu& owner) -> std::unique_ptr<PauseMenuView> {
        return std::make_unique<PauseMenuPanelView>(owner);
    };
    ui::PauseMenu::SetOptionsMaker(&ui::PauseOptions::Make);
}

} // namespace hud
