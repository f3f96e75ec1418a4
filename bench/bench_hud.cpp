// A level frame's HUD as a share of the 1/60 s frame budget: the top HUD's per-frame step (hearts,
// meter, icon, gem digits, slide) and its draw with five keys and seven holders, plus a running
// countdown's step and draw, every sprite submitted to the sprite batch. The sheets are written ones,
// since the HUD's art is not part of the demo data yet.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/progress/GameData.h"
#include "game/ui/TopHud.h"
#include "game/world/CountdownTimer.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

std::vector<uint8_t> Sheet(uint32_t frames) {
    qzSpriteSheetWriter writer;
    for (uint32_t f = 0; f < frames; ++f) {
        std::vector<uint8_t> pixels(16 * 16, uint8_t(f % 15 + 1));
        pixels[0] = 0;
        writer.AddSingle(0, 1, pixels, 0, 0);
    }
    return writer.Write();
}

class HudData : public qzBenchSpriteData {
public:
    HudData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files;
        files.emplace_back(AssetNameTable::Name(hud::TopHud::kSheetAsset), Sheet(70));
        files.emplace_back(AssetNameTable::Name(hud::TopHud::kKeyAsset), Sheet(2));
        files.emplace_back(AssetNameTable::Name(hud::TopHud::kNoticeAsset), Sheet(2));
        files.emplace_back(AssetNameTable::Name(CountdownTimer::kSheetAsset), Sheet(12));
        files.emplace_back(hud::TopHud::kIconSheetName, Sheet(12));
        for (uint32_t palette : {hud::TopHud::kPaletteAsset, hud::TopHud::kNoticePaletteAsset})
            files.emplace_back(AssetNameTable::Name(palette),
                               qzPaletteWriter::WriteScenePalettes({}, qzPaletteWriter::TestPalette()));
        return files;
    }
};

void HudFrame(benchmark::State& state) {
    HudData data;
    if (!data.ok) {
        state.SkipWithError("no render device");
        return;
    }
    GameData& save = GameData::Get();
    save.MakeFresh();
    save.SetCurrentSlot(0);
    uint8_t* block = save.Block();
    block[GameData::kGemWordOffset + 1] = uint8_t(7 << 2); // seven holders
    block[GameData::kHealthOffset] = 22;
    block[GameData::kKeysOffset] = 5;
    save.SetGems(517);
    {
        hud::TopHud hud(nullptr);
        CountdownTimer timer(nullptr, 60 * 60 * 9, FixedFromInt(170), FixedFromInt(15));
        SpriteBatchRenderer batch;
        hud::TopHud::Inputs in;
        in.selectedItem = 4;
        in.magic = 60;
        uint32_t items = 0;
        const auto frame = [&] {
            hud.UpdateItemIcons(in);
            hud.Refresh();
            timer.Update(false);
            timer.Draw();
            items = batch.ItemCount();
            batch.EndFrame();
        };
        for (int i = 0; i < 40; ++i) frame();
        // The notice, meter, icon, frame, gem icon, 5 keys, 7 hearts, 3 digits and the timer's 7.
        if (items < 25) {
            state.SkipWithError("the HUD's sprites were not submitted");
            return;
        }
        for (auto _ : state) {
            frame();
            benchmark::DoNotOptimize(items);
        }
        state.counters["sprites_drawn"] = items;
    }
}

} // namespace

BENCHMARK(HudFrame)->UseRealTime();

QZ_FIGURE_CONST(hudFrame, "hud-frame-share", "HudFrame/real_time", 1.0 / 60, "<0.003", "1/60 s frame budget");
