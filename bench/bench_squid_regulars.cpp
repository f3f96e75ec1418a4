// One level frame of the squid's room (the boss fighting, its four room parts, eight spawners and nine
// mini squids loose) and one of 32 regulars (both archers, the dragon head, the spider, both grimlets and
// the vine pot, with their arrows, spit, rocks, seeds and fire), each as a share of the 1/60 s frame
// budget. The heroine stands in the middle of the floor, in reach of their plans; she is not updated. Both
// use the demo data's sheets and palettes. Before timing both run long enough to shoot and call; the seed
// is set once, so every run times the same frames.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchHeldSheets.h"
#include "bench/qzBenchLevelFrame.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/GameRandom.h"
#include "game/core/RoomFlagTable.h"
#include "game/bestiary/Enemies.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "tools/qzDemoBosses.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPickups.h"

namespace {

constexpr int kWarmUp = 600, kRegulars = 32, kMiniSquids = 9, kRoomParts = 4;
constexpr int32_t kFloorY = 175; // the floor's top row is 176
constexpr uint32_t kSeed = 53;
const FixedVec2 kHeroine{FixedFromInt(128), FixedFromInt(kFloorY)};

class RoomEnv : public EntityEnvironment {
public:
    const FixedVec2* GetPlayerPosition() const override { return &kHeroine; }
    GameEntity* GetPlayerEntity() override { return heroine; }
    RoomFlagTable* GetRoomFlagTable() override { return &flags; }
    GameEntity* heroine = nullptr;
    RoomFlagTable flags;
};

class RoomData : public qzBenchSpriteData {
public:
    RoomData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files = EnemyFrameFiles();
        for (auto& file : demo_bosses::Files()) files.push_back(std::move(file));
        return files;
    }
};

// A record; room parts and spawners name the sheet they show in bytes 12-13.
LevelObjectRecord Record(uint16_t type, uint8_t id, int32_t x, int32_t y, bool flip = false,
                         uint16_t sheet = 0) {
    LevelObjectRecord r{};
    r.type = type;
    r.params[1] = id;
    r.params[6] = flip ? 0x10 : 0;
    r.params[12] = uint8_t(sheet), r.params[13] = uint8_t(sheet >> 8);
    r.x = int16_t(x), r.y = int16_t(y);
    return r;
}

class RoomFrame : public qzBenchLevelFrame<RoomEnv> {
public:
    RoomFrame() : qzBenchLevelFrame("room.lyr", kHeroine) {
        env.heroine = manager->form;
        Enemies::Install();
        GameSrand(kSeed);
    }
    GameEntity* Make(const LevelObjectRecord& record) {
        GameEntity* made = EntityFactory::CreateAtOnce(record, &env, &layer, kEntityList_Enemies);
        if (made) ++this->made;
        return made;
    }
    void Frame() {
        env.flags.Sweep();
        qzBenchLevelFrame::Frame();
        shotsSeen = std::max<uint32_t>(shotsSeen, layer.lists[kEntityList_Projectiles].count);
        enemiesSeen = std::max<uint32_t>(enemiesSeen, layer.lists[kEntityList_Enemies].count);
    }
    void WarmUp() {
        for (int n = 0; n < kWarmUp; ++n) Frame();
    }

    int made = 0;
    uint32_t shotsSeen = 0, enemiesSeen = 0;
};

void Time(benchmark::State& state, RoomFrame& frame) {
    for (auto _ : state) {
        frame.Frame();
        benchmark::DoNotOptimize(frame.layer.lists[kEntityList_Enemies].head);
    }
    state.counters["shots_seen"] = frame.shotsSeen;
    state.counters["enemies_seen"] = frame.enemiesSeen;
    state.counters["enemies_left"] = frame.layer.lists[kEntityList_Enemies].count;
}

void SquidRoomFrame(benchmark::State& state) {
    RoomData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    qzBenchHeldSheets held(data.resources, {"boss_squid.anm", "mini_squid.anm", "tastymeal.an4",
                                            "popcorn_explosion.anm", "gem_sm.anm"});
    RoomFrame frame;
    auto* boss = dynamic_cast<SquidBoss*>(frame.Make(Record(SquidBoss::kType, 0, 128, 120)));
    for (uint8_t id = 11; id < 11 + kRoomParts; ++id)
        frame.Make(Record(11, id, 40 + 50 * (id - 11), 100, false, SquidBoss::kAnimationAsset));
    for (uint8_t id = 1; id <= SquidBoss::kSpawners; ++id)
        frame.Make(Record(124, id, 16 + 28 * id, 60, false, MiniSquid::kAnimationAsset));
    for (int i = 0; i < kMiniSquids; ++i) {
        auto* mini = new MiniSquid(&frame.env, &frame.layer, Record(0, 0, 24 + 24 * i, kFloorY - 40));
        frame.layer.lists[kEntityList_Enemies].Append(mini);
        ++frame.made;
    }
    if (!boss || frame.made != 1 + kRoomParts + SquidBoss::kSpawners + kMiniSquids) {
        state.SkipWithError("a part of the room was not made");
        return;
    }
    boss->squidAi->mode = SquidBossAi::kMode_Fight;
    frame.WarmUp();
    Time(state, frame);
}

void RegularsFrame(benchmark::State& state) {
    RoomData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    qzBenchHeldSheets held(data.resources, {"archer.anm", "dragonhead.anm", "spider.anm", "grimlet.anm",
                                            "vinepot.anm", "popcorn_explosion.anm", "gem_sm.anm"});
    RoomFrame frame;
    // Archers (heavy and light), the dragon head, the spider hung above the floor, both grimlets, the pot.
    constexpr uint16_t kTypes[] = {19, 20, 25, 40, 41, 42, 43};
    for (int i = 0; i < kRegulars; ++i) {
        const uint16_t type = kTypes[size_t(i) % std::size(kTypes)];
        const int32_t y = type == 40 ? kFloorY - 60 : type == 25 ? kFloorY - 16 : kFloorY;
        frame.Make(Record(type, 0, 24 + (i * 37) % 208, y, (i & 1) != 0));
    }
    if (frame.made != kRegulars) {
        state.SkipWithError("a regular was not made");
        return;
    }
    frame.WarmUp();
    if (frame.shotsSeen == 0) {
        state.SkipWithError("no regular shot");
        return;
    }
    Time(state, frame);
}

} // namespace

BENCHMARK(SquidRoomFrame)->UseRealTime();
BENCHMARK(RegularsFrame)->UseRealTime();

QZ_FIGURE_CONST(squidRoomFrame, "squid-room-frame-share", "SquidRoomFrame/real_time", 1.0 / 60, "<0.00021",
                "1/60 s frame budget");
QZ_FIGURE_CONST(regulars32Frame, "regulars-32-frame-share", "RegularsFrame/real_time", 1.0 / 60, "<0.00039",
                "1/60 s frame budget");
