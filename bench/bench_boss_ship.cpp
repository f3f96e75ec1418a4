// One frame of the walking ship as a share of the 1/60 s frame budget: its state and AI step, its 28
// parts moving between keys of the idle sequence (a new blend every 60 frames, when the idle is handed
// out again), the mailbox read, and every part's sprite submitted to the sprite batch. The sheet is a
// written one of 87 frames, since the ship's art is not part of the demo data yet.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/GameRandom.h"
#include "game/core/RoomFlagTable.h"
#include "game/bosses/ship/BossShip.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/world/AiBehavior.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

constexpr uint32_t kShipFrames = 87;

std::vector<uint8_t> ShipSheet() {
    qzSpriteSheetWriter writer;
    for (uint32_t f = 0; f < kShipFrames; ++f) {
        std::vector<uint8_t> pixels(32 * 32, uint8_t(f % 15 + 1));
        pixels[0] = 0;
        writer.AddSingle(0, 2, pixels, -16, -32);
    }
    return writer.Write();
}

class ShipData : public qzBenchSpriteData {
public:
    ShipData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files;
        files.emplace_back("boss_ship.anm", ShipSheet());
        for (const char* scene : {"master_boss_palette_1.scn", "master_global_palette_1.scn"})
            files.emplace_back(scene,
                               qzPaletteWriter::WriteScenePalettes({}, qzPaletteWriter::TestPalette()));
        return files;
    }
};

class ShipLayer : public EntityLayer {
public:
    EntityList2D* GetList(uint32_t role) override { return role < 9 ? &lists[role] : nullptr; }
    EntityList2D lists[9];
};

class ShipEnv : public EntityEnvironment {
public:
    RoomFlagTable* GetRoomFlagTable() override { return &flags; }
    RoomFlagTable flags;
};

class ShipFrame {
public:
    ShipFrame() {
        LevelObjectRecord record{};
        record.type = BossShip::kObjectType;
        record.params[0] = 3;
        record.params[1] = 1;
        record.x = 200, record.y = 200;
        ship = new BossShip(&env, &layer, record);
        layer.lists[kEntityList_Enemies].Append(ship);
        ship->ai->queue.Clear();
        ship->ai->mode = 99; // no plan: the idle is handed out again and again
        ship->ai->queue.Push(AiCommand::kRunState, BossShip::kState_Idle, 60);
        for (int i = 0; i < 120; ++i) Frame();
    }
    ~ShipFrame() {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
        batch.EndFrame();
    }

    void Frame() {
        if (ship->ai->queue.Empty()) ship->ai->queue.Push(AiCommand::kRunState, BossShip::kState_Idle, 60);
        env.flags.Sweep();
        ship->Update();
        ship->Draw(FixedVec2{});
        items = batch.ItemCount();
        batch.EndFrame();
    }

    ShipEnv env;
    ShipLayer layer;
    BossShip* ship = nullptr; // the enemy list owns it
    SpriteBatchRenderer batch;
    uint32_t items = 0;
};

void BossShipFrame(benchmark::State& state) {
    ShipData data;
    if (!data.ok) {
        state.SkipWithError("no render device");
        return;
    }
    GameSrand(7);
    ShipFrame frame;
    // The shown parts: all but the rider, the anchor and its chain, and the barrel.
    if (frame.items < 14) {
        state.SkipWithError("the parts were not submitted");
        return;
    }
    for (auto _ : state) {
        frame.Frame();
        benchmark::DoNotOptimize(frame.items);
    }
    state.counters["parts_drawn"] = frame.items;
}

} // namespace

BENCHMARK(BossShipFrame)->UseRealTime();

QZ_FIGURE_CONST(bossShipFrame, "boss-ship-frame-share", "BossShipFrame/real_time", 1.0 / 60, "<0.00017",
                "1/60 s frame budget");
