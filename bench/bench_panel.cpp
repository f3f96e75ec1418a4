// A paused frame of the subscreen panel as a share of the 1/60 s frame budget: the panel's step with the
// cursor on the item row (the row's input, settle and wrap, the name marquee, the widgets' update) and
// its draw with the twelve slots' sprites and the row's 27 entries with their digits, every sprite
// submitted to the sprite batch, with the demo data's art and palettes.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "game/ui/HudSprite.h"
#include "game/ui/ItemCarousel.h"
#include "game/ui/SubscreenPanel.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoPanels.h"

namespace {

class PanelData : public qzBenchSpriteData {
public:
    PanelData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        const char* const names[] = {AssetNameTable::Name(ItemCarouselEntry::kSheetAsset),
                                     AssetNameTable::Name(ItemCarouselEntry::kDigitAsset),
                                     AssetNameTable::Name(ItemCarouselEntry::kPaletteAsset)};
        Files files = demo_panels::Files();
        for (const auto& file : demo_hud::Files())
            if (std::find_if(std::begin(names), std::end(names),
                             [&](const char* name) { return name && file.first == name; }) != std::end(names))
                files.push_back(file);
        return files;
    }
};

// The panel's host in a paused world with no level behind it.
struct PausedHost : SubscreenHost {
    int32_t CurrentRoom() const override { return 1; }
    bool PlayerRoomSpan(Fixed*, Fixed*, Fixed*) const override { return false; }
    std::string PlayfieldLayerName() const override { return ""; }
    void SetSelectedItem(uint8_t) override {}
    void PlaySound(int32_t) override {}
    bool Paused() const override { return true; }
    void EnterSubscreenPause() override {}
};

// The real item row, its names the keys themselves.
struct Row : SubscreenCarousel {
    ItemCarousel row{nullptr};
    void Insert(uint8_t item) override { row.Insert(new ItemCarouselEntry(nullptr, item)); }
    bool Remove(uint8_t item) override { return row.Remove(item); }
    void Clear() override { row.Clear(); }
    const char* NameKey() const override { return row.current ? row.nameKey : nullptr; }
    std::string NameText(const char* key) const override { return key ? key : ""; }
    void Step(uint16_t pressed, bool keysEnabled) override {
        row.HandleInput(keysEnabled, pressed);
        row.Settle();
        row.Wrap();
    }
};

// A slot holding every slot item, with counts to draw; the row is filled beside it.
GameData& SaveWithEveryItem() {
    GameData& save = GameData::Get();
    save.MakeFresh();
    save.SetCurrentSlot(0);
    save.ClearSlot(0);
    for (uint8_t item = 1; item <= 12; ++item) save.SetItemBit(item, true);
    save.SetPotions(3);
    save.SetMagicJams(12);
    save.SetGems(517);
    save.Block()[GameData::kGemWordOffset + 1] = uint8_t(7 << 2); // seven holders: the hearts' entry shows 4
    return save;
}

void PausedPanelFrame(benchmark::State& state) {
    GameData& save = SaveWithEveryItem();
    PanelData data;
    if (!data.ok) {
        state.SkipWithError("no render device");
        return;
    }
    {
        PausedHost host;
        auto owned = std::make_unique<Row>();
        Row* row = owned.get();
        SubscreenPanel panel(save, host, std::move(owned));
        panel.OpenPanel();
        // Squids and seals count from the jam word, which holds none here: the row gets every entry
        // the panel can show once, the empty hand's too.
        for (uint8_t item : {uint8_t(0)})
            if (!row->row.Find(item)) row->Insert(item);
        for (uint8_t item = 14; item <= 39; ++item)
            if (!row->row.Find(item)) row->Insert(item);
        panel.cursor = SubscreenPanel::kCarouselRow;
        std::unique_ptr<HudSprite> slots[SubscreenPanel::kSlotCount];
        for (auto& slot : slots)
            slot = std::make_unique<HudSprite>(nullptr, ItemCarouselEntry::kSheetAsset,
                                               ItemCarouselEntry::kPaletteAsset);
        SpriteBatchRenderer batch;
        uint32_t items = 0, frames = 0;
        const auto frame = [&] {
            // A press to the right every 40 frames keeps the row scrolling and wrapping back.
            const uint16_t pressed = frames++ % 40 == 0 ? uint16_t(SubscreenPanel::kButton_Right) : 0;
            panel.Update(pressed, 0);
            panel.Draw();
            if (GuiManager* gui = panel.Gui()) gui->UpdateAll();
            for (uint8_t s = 0; s < SubscreenPanel::kSlotCount; ++s) {
                const SubscreenPanel::Slot& slot = panel.slots[s];
                if (!slot.shown) continue;
                HudSprite& sprite = *slots[s];
                sprite.position = sprite.previousPosition = FixedVec2{slot.x, slot.y};
                sprite.ShowFrame(slot.frame, slot.paletteRow);
                sprite.Draw(FixedVec2{});
            }
            row->row.Draw();
            items = batch.ItemCount();
            batch.EndFrame();
        };
        for (int i = 0; i < 40; ++i) frame();
        if (row->row.Count() != 27) {
            state.SkipWithError(
                ("the row holds " + std::to_string(row->row.Count()) + " entries, not 27").c_str());
            return;
        }
        // The twelve slots and the row's three drawn entries.
        if (items < 15) {
            state.SkipWithError("the panel's sprites were not submitted");
            return;
        }
        for (auto _ : state) {
            frame();
            benchmark::DoNotOptimize(items);
        }
        state.counters["sprites_drawn"] = items;
        state.counters["row_entries"] = row->row.Count();
    }
}

} // namespace

BENCHMARK(PausedPanelFrame)->UseRealTime();

QZ_FIGURE_CONST(pausedPanelFrame, "paused-panel-frame-share", "PausedPanelFrame/real_time", 1.0 / 60,
                "<0.000069", "1/60 s frame budget");
