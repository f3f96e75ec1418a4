// The gems' update against the plain entity's, on the demo data's sheets: 256 gems over a tile floor
// around the heroine, who owns the attract item. Those within 48 px of her home in and are taken, the
// rest launch, bounce, land, shine now and then and at last expire; every gem that goes is placed again
// where it started (untimed), so the crowd stays 256 strong and keeps doing all of it. The reference is 256
// plain `GameEntity` objects with the same sheet, updated in the same run.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchFloorLayer.h"
#include "bench/qzBenchHeldSheets.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/EntityList2D.h"
#include "game/pickups/Gem.h"
#include "game/pickups/Pickup.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzTypesetWriter.h"

namespace {

constexpr int kCount = 256;
constexpr uint32_t kOldMoneybags = 4; // the 999-gems achievement
constexpr int32_t kFloorY = 175;      // the floor's top row is 176
const FixedVec2 kHeroine{FixedFromInt(128), FixedFromInt(kFloorY)};

class FloorLayer : public qzBenchFloorLayer {
public:
    FloorLayer() : qzBenchFloorLayer("pickups.lyr") {}
};

class FloorEnv : public EntityEnvironment {
public:
    const FixedVec2* GetPlayerPosition() const override { return &kHeroine; }
};

class PickupData : public qzBenchSpriteData {
public:
    PickupData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files = demo_pickups::Files();
        for (auto& file : demo_heroine::Files()) files.push_back(std::move(file));
        return files;
    }
};

// The gem sheets are among the assets every level preloads: a shine's frames are not made again each
// time.
qzBenchHeldSheets HoldGemSheets(qzResourceManager& manager) {
    return qzBenchHeldSheets(manager, {"gem_lg.anm", "gem_med.anm", "gem_sm.anm"});
}

// Gem i's start: spread over the floor between the walls, a few rows of heights, every size and colour.
struct Start {
    int32_t x, y, colour, size;
};
Start StartOf(int i) {
    return {24 + (i * 37) % 208, kFloorY - 8 * (i % 4), i % 5, 2 + i % 3};
}

class GemField {
public:
    TestHeroineScope forms; // the plain heroine; first in, last out
    GemField() {
        GameSrand(1234);
        // The 999-gems award is taken already: a long run logs and queues nothing.
        AchievementTable::Init(nullptr, 0);
        if (AchievementRecord* record = GetAchievementRecord(kOldMoneybags))
            record->flags |= AchievementRecord::kFlag_Completed;
        GameData::Get().ClearSlot(0);
        GameData::Get().SetItemBit(Pickup::kAttractItem, true);
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        manager = std::make_unique<PlayerFormManager>(&host, &layer, kHeroine.x, kHeroine.y);
        for (int i = 0; i < kCount; ++i) Place(i);
        // Past the first launches and landings, into the mix of resting, shining, homing and fresh gems.
        for (int n = 0; n < 600; ++n) Frame();
    }
    ~GemField() {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        manager.reset();
        GameData::Get().ClearSlot(0);
        AchievementTable::Shutdown();
        GameTick::Get().frameCounter = 0;
    }

    void Place(int i) {
        const Start s = StartOf(i);
        LevelObjectRecord record = Pickup::RecordWithAsset(s.size == 4   ? Gem::kAssetLarge
                                                           : s.size == 3 ? Gem::kAssetMedium
                                                                         : Gem::kAssetSmall);
        record.type = uint16_t((s.size == 4 ? 141 : s.size == 3 ? 146 : 151) + s.colour);
        record.x = int16_t(s.x), record.y = int16_t(s.y);
        gems[i] = new Gem(&env, &layer, s.colour, s.size, record, nullptr);
        layer.lists[kEntityList_Pickups].Append(gems[i]);
        ++placed;
    }

    void Frame() {
        Update();
        Replace();
    }
    void Update() {
        ++GameTick::Get().frameCounter;
        layer.lists[kEntityList_Pickups].UpdateAll();
    }
    // The gems taken or expired this frame are deleted and placed again.
    void Replace() {
        for (int i = 0; i < kCount; ++i) {
            gone[i] = gems[i]->ownerList == &env.deleteQueue;
            if (gone[i])
                taken += gems[i]->state == Pickup::kState_Removed && gems[i]->age <= Pickup::kExpireAge;
            homing += gems[i]->attracted != 0 && !gone[i];
        }
        env.ProcessDeleteQueue();
        for (int i = 0; i < kCount; ++i)
            if (gone[i]) Place(i);
    }

    FloorEnv env;
    FloorLayer layer;
    PlayerFormHost host;
    std::unique_ptr<PlayerFormManager> manager;
    Gem* gems[kCount] = {}; // the list owns them
    bool gone[kCount] = {};
    uint64_t placed = 0, taken = 0, homing = 0;
};

void pickups_Gems(benchmark::State& state) {
    PickupData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    qzBenchHeldSheets held = HoldGemSheets(data.resources);
    GemField field;
    const uint64_t placedBefore = field.placed, takenBefore = field.taken;
    field.homing = 0;
    uint64_t frames = 0;
    // The update alone is timed: making and deleting the replacements is the level's spawning, not the
    // gems' frame. Timed by hand with the steady clock, as the reference's real time is: pausing the
    // library's timers reads the process's CPU clock, a system call on each side of the update.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        field.Update();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        field.Replace();
        ++frames;
    }
    if (frames > 100 && (field.taken == takenBefore || field.homing == 0))
        state.SkipWithError("no gem homed in and was taken");
    state.counters["replaced_per_frame"] =
        frames ? double(field.placed - placedBefore) / double(frames) : 0.0;
    state.counters["homing_per_frame"] = frames ? double(field.homing) / double(frames) : 0.0;
}

void pickups_PlainEntities(benchmark::State& state) {
    PickupData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    qzBenchHeldSheets held = HoldGemSheets(data.resources);
    FloorEnv env;
    FloorLayer layer;
    for (int i = 0; i < kCount; ++i) {
        const Start s = StartOf(i);
        auto* entity = new GameEntity(&env, &layer, Gem::kAssetLarge, Gem::kPaletteAsset);
        entity->position = entity->previousPosition = FixedVec2{FixedFromInt(s.x), FixedFromInt(s.y)};
        layer.lists[kEntityList_Pickups].Append(entity);
    }
    for (auto _ : state) {
        ++GameTick::Get().frameCounter;
        layer.lists[kEntityList_Pickups].UpdateAll();
    }
    for (EntityList2D& list : layer.lists) list.DeleteAll();
    env.ProcessDeleteQueue();
    GameTick::Get().frameCounter = 0;
}

} // namespace

BENCHMARK(pickups_Gems)
    ->Name("pickups/256_gems_bounce_shine_home")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(pickups_PlainEntities)->Name("pickups/256_plain_entities")->Unit(benchmark::kMicrosecond);

// The names the benchmark library gives these runs.
QZ_FIGURE(pickups, "pickups-gems-vs-plain-entities", "pickups/256_gems_bounce_shine_home/manual_time",
          "pickups/256_plain_entities", "<=2.9", "256 plain GameEntity updates");
