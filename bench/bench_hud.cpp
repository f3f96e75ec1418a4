// A level frame's HUD as a share of the 1/60 s frame budget: the top HUD's per-frame step (hearts,
// meter, icon, gem digits, slide) and its draw with five keys and seven holders, plus a running
// countdown's step and draw, every sprite submitted to the sprite batch, with the demo data's art and
// palettes.
#include <algorithm>
#include <cstdint>
#include <iterator>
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
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoScriptObjects.h"

namespace {

class HudData : public qzBenchSpriteData {
public:
    HudData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        const char* const names[] = {AssetNameTable::Name(hud::TopHud::kSheetAsset),
                                     AssetNameTable::Name(hud::TopHud::kKeyAsset),
                                     AssetNameTable::Name(hud::TopHud::kNoticeAsset),
                                     AssetNameTable::Name(CountdownTimer::kSheetAsset),
                                     hud::TopHud::kIconSheetName,
                                     AssetNameTable::Name(hud::TopHud::kPaletteAsset),
                                     AssetNameTable::Name(hud::TopHud::kNoticePaletteAsset)};
        Files files;
        for (const Files& made :
             {demo_hud::Files(), demo_items::Files(), demo_heroine::Files(), demo_script_objects::Files()})
            for (const auto& file : made)
                if (std::find_if(std::begin(names), std::end(names), [&](const char* name) {
                        return name && file.first == name;
                    }) != std::end(names))
                    files.push_back(file);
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

QZ_FIGURE_CONST(hudFrame, "hud-frame-share", "HudFrame/real_time", 1.0 / 60, "<0.00013",
                "1/60 s frame budget");
