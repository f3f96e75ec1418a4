// One tick of 64 enemies with the default behaviour walking, turning and idling on a small level with a
// floor and walls, as a share of the 1/60 s frame budget.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "game/core/GameRandom.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/AiBehavior.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

// Times one update pass over 64 enemies sharing a closed, tile-built room. The layer supplies
// collision data and the object list, the environment a fixed player position, and each enemy
// carries its own behaviour object. State carries over from one iteration to the next, so the
// timed ticks are successive moments of one simulation.
constexpr int kEnemies = 64;

// 256 x 256 px: a floor on tile row 10 and walls on columns 0 and 15 above it.
class BenchLayer : public EntityLayer {
public:
    BenchLayer() {
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        m_types = types.Write();
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        // Blocks are indexed row * 16 + column, so the floor fills cells 160 to 175 and its top
        // edge is at y = 160.
        for (int c = 0; c < 16; ++c) block[size_t(10 * 16 + c)] = writer.Word(1, 0);
        for (int r = 0; r < 10; ++r) block[size_t(r * 16)] = block[size_t(r * 16 + 15)] = writer.Word(1, 0);
        writer.AddBlock(block);
        m_layer = writer.Write();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "bench.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    EntityList2D* GetObjectList() override { return &objects; }

    std::vector<uint8_t> m_types;
    std::vector<uint8_t> m_layer;
    Zd::CollisionLayer collision;
    // Declared last, so the list is destroyed before the collision layer and its buffers.
    EntityList2D objects;
};

class BenchEnv : public EntityEnvironment {
public:
    const FixedVec2* GetPlayerPosition() const override { return &player; }
    FixedVec2 player{FixedFromInt(128), FixedFromInt(159)};
};

class BenchEnemy : public EnemyBase {
public:
    BenchEnemy(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
        : EnemyBase(env, layer, record, 0, 0, nullptr), behavior(this) {
        ai = &behavior;
        behavior.SetMode(3);
        SetHealth(10);
    }
    // The box stands on the position: at (24, 159) it spans x 20 to 28 and y 143 to 159. Above
    // index 2 the extents stay zero, though the position is still filled in.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        out.prevX = int16_t(FixedToInt(previousPosition.x)),
        out.prevY = int16_t(FixedToInt(previousPosition.y));
        if (n > 2) return;
        out.left = -4, out.right = 4, out.top = -16, out.bottom = 0;
    }
    AiBehavior behavior;
};

void Enemies64Tick(benchmark::State& state) {
    GameSrand(5);
    // Declared before the layer, so it outlives the enemies that point to it.
    BenchEnv env;
    BenchLayer layer;
    for (int i = 0; i < kEnemies; ++i) {
        LevelObjectRecord record{};
        record.type = 21;
        record.params[6] = (i & 1) ? 0x10 : 0;
        // 211 % 208 is 3, so neighbours start 3 px apart, from x = 24 to 213, between the walls.
        record.x = int16_t(24 + (i * 211) % 208);
        record.y = 159;
        layer.objects.Append(new BenchEnemy(&env, &layer, record));
    }
    for (auto _ : state) {
        layer.objects.UpdateAll();
        benchmark::DoNotOptimize(layer.objects.head);
    }
    // A changed count would mean the timing covered a different load.
    if (layer.objects.count != kEnemies) state.SkipWithError("enemies left the level");
}

} // namespace

BENCHMARK(Enemies64Tick)->UseRealTime();

// UseRealTime adds the "/real_time" suffix; the limit is about 7 µs per tick.
QZ_FIGURE_CONST(enemies64, "enemies-64-tick-share", "Enemies64Tick/real_time", 1.0 / 60, "<0.00042",
                "1/60 s frame budget");
