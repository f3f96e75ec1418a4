// One level frame of 64 enemies of the walking, flying and casting kinds (bats, both knights, crabs,
// mummies, nagas, and the druid and the mer-girl where their classes are registered) and the shots they
// throw, on the demo data's sheets, as a share of the 1/60 s frame budget; then the same for the orc, the
// pincer, the three scarecrows, both skeletons, the slime and the biter fish with their bones, bolts,
// bombs and blobs. The heroine stands in the
// middle of the floor, in reach of their plans and their blades; she is not updated. Before timing the
// enemies run long enough for the knights to throw; the seed is set once, so every run times the same
// frames.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>
#include <string>
#include <utility>

#include "bench/qzBench.h"
#include "bench/qzBenchHeldSheets.h"
#include "bench/qzBenchLevelFrame.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/GameRandom.h"
#include "game/bestiary/Enemies.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPickups.h"

namespace {

constexpr int kEnemies = 64, kWarmUp = 600;
constexpr int32_t kFloorY = 175; // the floor's top row is 176
constexpr uint32_t kSeed = 47;
const FixedVec2 kHeroine{FixedFromInt(128), FixedFromInt(kFloorY)};

class ArenaEnv : public EntityEnvironment {
public:
    const FixedVec2* GetPlayerPosition() const override { return &kHeroine; }
    GameEntity* GetPlayerEntity() override { return heroine; }
    GameEntity* heroine = nullptr;
};

class ArenaData : public qzBenchSpriteData {
public:
    ArenaData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() { return EnemyFrameFiles(); }
};

// The kinds in turn; the flyers and swimmers (the bat, the mer-girl, the fish) above the floor, the rest
// on it.
LevelObjectRecord EnemyRecord(int i, const std::vector<uint16_t>& types) {
    LevelObjectRecord r{};
    r.type = types[size_t(i) % types.size()];
    r.x = int16_t(24 + (i * 37) % 208);
    r.y = int16_t(r.type == 21 || r.type == 28 || r.type == 22 ? kFloorY - 60 : kFloorY);
    r.params[6] = (i & 1) ? 0x10 : 0; // half of them face the other way
    return r;
}

class ArenaFrame : public qzBenchLevelFrame<ArenaEnv> {
public:
    explicit ArenaFrame(std::initializer_list<uint16_t> kindTypes)
        : qzBenchLevelFrame("arena.lyr", kHeroine) {
        env.heroine = manager->form;
        Enemies::Install();
        std::vector<uint16_t> types;
        for (uint16_t type : kindTypes) {
            const char* name = EntityFactory::Row(type).className;
            if (name && EntityFactory::Find(name)) types.push_back(type);
        }
        GameSrand(kSeed);
        for (int i = 0; i < kEnemies && !types.empty(); ++i) {
            const LevelObjectRecord record = EnemyRecord(i, types);
            if (EntityFactory::CreateAtOnce(record, &env, &layer, kEntityList_Enemies)) ++made;
        }
        kinds = int(types.size());
        for (int n = 0; n < kWarmUp; ++n) {
            Frame();
            shotsSeen = std::max<uint32_t>(shotsSeen, layer.lists[kEntityList_Projectiles].count);
            effectsSeen = std::max<uint32_t>(effectsSeen, layer.lists[kEntityList_Effects].count);
        }
    }

    int made = 0, kinds = 0;
    uint32_t shotsSeen = 0, effectsSeen = 0;
};

// Times frames of 64 enemies of the given kinds once every one was made and some threw a shot.
void TimeKinds(benchmark::State& state, std::initializer_list<uint16_t> types,
               std::initializer_list<const char*> sheets, int minKinds) {
    ArenaData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    // What a level preloads: the enemies' sheets and what their deaths leave stay made all run long.
    qzBenchHeldSheets held(data.resources, sheets);
    ArenaFrame frame(types);
    if (frame.made != kEnemies || frame.kinds < minKinds) {
        state.SkipWithError("an enemy was not made");
        return;
    }
    if (frame.shotsSeen == 0) {
        state.SkipWithError("no enemy threw a shot");
        return;
    }
    for (auto _ : state) {
        frame.Frame();
        benchmark::DoNotOptimize(frame.layer.lists[kEntityList_Enemies].head);
    }
    state.counters["kinds"] = frame.kinds;
    state.counters["shots_seen"] = frame.shotsSeen;
    state.counters["effects_seen"] = frame.effectsSeen;
    state.counters["enemies_left"] = frame.layer.lists[kEntityList_Enemies].count;
}

void enemykinds_64Frame(benchmark::State& state) {
    TimeKinds(state, {21, 23, 24, 26, 27, 28, 30, 31},
              {"knight.anm", "boss_spy_attacks.anm", "bat.anm", "crab.anm", "druid.anm", "mergirl.anm",
               "mummy.anm", "naga.anm", "bone.anm", "popcorn_explosion.anm", "gem_sm.anm"},
              6);
}

// The orc, the pincer, the scarecrows, the skeletons, the slime and the fish.
void enemykinds2_64Frame(benchmark::State& state) {
    TimeKinds(state, {22, 32, 33, 34, 35, 36, 37, 38, 39},
              {"orc.anm", "pincer.anm", "scarecrow.anm", "skeleton.anm", "slime.anm", "slime_particle.anm",
               "biter_fish.anm", "bone.anm", "popcorn_explosion.anm", "flames.anm", "landing_dust.anm",
               "air_bubbles.anm", "water_particle.anm", "gem_sm.anm", "gem_med.anm", "health_pickup.anm"},
              9);
}

} // namespace

BENCHMARK(enemykinds_64Frame)->UseRealTime();
BENCHMARK(enemykinds2_64Frame)->UseRealTime();

QZ_FIGURE_CONST(enemyKinds64, "enemy-kinds-64-frame-share", "enemykinds_64Frame/real_time", 1.0 / 60,
                "<0.0016", "1/60 s frame budget");
QZ_FIGURE_CONST(enemyKinds2_64, "enemy-kinds-2-64-frame-share", "enemykinds2_64Frame/real_time", 1.0 / 60,
                "<0.0013", "1/60 s frame budget");
