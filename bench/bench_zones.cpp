// One tick of a layer with 16 spawn zones keeping 32 plain enemies alive: every tick the oldest enemy
// goes and its zone makes another at its next attempt, as a share of the 1/60 s frame budget.
#include "bench/qzBench.h"
#include "game/core/GameRandom.h"
#include "game/gfx/Camera2D.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameLayer.h"
#include "game/world/SpawnZone.h"

namespace {

constexpr int kZones = 16;
constexpr int kAlive = 2 * kZones;

class ZoneBenchEnv : public EntityEnvironment {
public:
    const Camera2D* GetCamera() const override { return &camera; }
    Camera2D camera;
};

class PlainEnemy : public EnemyBase {
public:
    using EnemyBase::EnemyBase;
    static GameEntity* Make(const EntityConstructArgs& a) {
        return new PlainEnemy(a.environment, a.layer, a.record, 0, 0, nullptr);
    }
};

void Zones16Tick(benchmark::State& state) {
    GameSrand(9);
    EntityFactory::Register("Crab", &PlainEnemy::Make);
    ZoneBenchEnv env;
    env.camera.position = FixedVec2{FixedFromInt(1000), FixedFromInt(500)};
    GameLayer layer("bench_pf.lyr", nullptr, false);
    for (int z = 0; z < kZones; ++z) {
        // Zones wider than the view on both sides: max 2 alive, an attempt every frame.
        const Fixed left = FixedFromInt(500 - 10 * z), right = FixedFromInt(1800 + 10 * z);
        const uint64_t words[3] = {uint64_t(uint32_t(left)) | uint64_t(uint32_t(FixedFromInt(520))) << 32,
                                   uint64_t(uint32_t(right)) | uint64_t(uint32_t(FixedFromInt(680))) << 32,
                                   2u | uint64_t(2) << 32};
        for (uint8_t weight : {1, 3, 5}) {
            LevelObjectRecord record{};
            record.params[1] = weight;
            record.type = 24;
            layer.AddObjectToZone(&env, uint32_t(z), words, record);
        }
    }
    EntityList2D& enemies = layer.lists[GameLayer::kList_Enemies];
    for (int i = 0; i < 3; ++i) layer.Update();
    if (enemies.count != kAlive) state.SkipWithError("the zones did not fill");
    for (auto _ : state) {
        Entity2D* oldest = enemies.head;
        enemies.Remove(oldest);
        delete oldest;
        layer.Update();
        benchmark::DoNotOptimize(enemies.head);
    }
    if (enemies.count != kAlive) state.SkipWithError("the zones did not keep their enemies");
    EntityFactory::Register("Crab", nullptr);
}

} // namespace

BENCHMARK(Zones16Tick)->UseRealTime();

QZ_FIGURE_CONST(zones16, "zones-16-keeping-32-share", "Zones16Tick/real_time", 1.0 / 60, "<0.000087",
                "1/60 s frame budget");
