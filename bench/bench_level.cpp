// A level's tick on the engine thread, as a share of the 1/60 s frame budget: 64 walkers placed on two
// playfields, of which the spawn cycle brings up 30, all on one playfield (the spawn cycle over both,
// every entity's update with gravity and tile collision, four solids pushing the others, the despawn
// walk and the entities' draw calls). And the tick's cost per entity in a long room of about 900
// entities against one of about 120, as dense: the tick stays linear in the entities.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameStateStack.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzTypesetWriter.h"

namespace {

constexpr uint32_t kPerPlayfield = 32;
constexpr uint32_t kSpacing = 7;   // px between walkers, a few overlapping each
constexpr uint32_t kUpInView = 30; // walkers the spawn cycle brings up on the default screen

// The walkers stand still on the floor; every eighth is solid for the others.
GameEntity* MakeWalker(const EntityConstructArgs& args) {
    auto* walker =
        new TestHeroine(args.environment, args.layer, args.record.Position().x, args.record.Position().y);
    walker->heldOverride = 0;
    walker->flags &= ~Entity2D::kFlag_Persistent;
    walker->spawnRecord = args.spawn;
    if (args.record.params[0] % 8 == 0) args.layer->AddSolid(walker, 1);
    return walker;
}

// Walkers in a row from x 20 on a floor as long as they need, two blocks at least.
std::vector<uint8_t> Layer(uint32_t walkers) {
    const uint16_t blocks = uint16_t(std::max<uint32_t>(2, (40 + kSpacing * walkers) / 256 + 1));
    qzLayerWriter writer(blocks, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileTypeAsset(uint16_t(AssetNameTable::Find("types.typ")));
    qzLayerWriter::Block block{};
    for (int row = 12; row < 16; ++row)
        for (int c = 0; c < 16; ++c) block[size_t(row * 16 + c)] = writer.Word(1, 1);
    const uint16_t floor = writer.AddBlock(block);
    for (uint16_t c = 0; c < blocks; ++c) writer.SetCell(c, 0, floor);
    writer.AddRect8({0, 0, uint16_t(blocks * 256 - 1), 255});
    writer.AddRect16({100, 100, 115, 191, 1, 0, 0, 0});
    for (uint32_t i = 0; i < walkers; ++i) {
        std::array<uint8_t, 20> record{};
        const int16_t x = int16_t(20 + kSpacing * i), y = 150;
        record[0] = uint8_t(i);
        record[14] = 21;
        record[16] = uint8_t(x), record[17] = uint8_t(x >> 8);
        record[18] = uint8_t(y), record[19] = uint8_t(y >> 8);
        writer.AddObjectRecord(record);
    }
    return writer.Write();
}

struct BusyLevel {
    explicit BusyLevel(uint32_t perPlayfield = kPerPlayfield) {
        qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
        EntityFactory::Register("Bat", &MakeWalker);
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        files.push_back(types.Write());
        files.push_back(Layer(perPlayfield));
        files.push_back(Layer(perPlayfield));
        qzSceneWriter scene;
        scene.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
        scene.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1_s1.lyr")));
        files.push_back(scene.Write());
        const char* names[] = {"types.typ", "cave_pf_1.lyr", "cave_pf_1_s1.lyr", "lab1_0.scn"};
        for (size_t i = 0; i < files.size(); ++i)
            handles.push_back(manager.Acquire(names[i], files[i].data(), uint32_t(files[i].size())));
        GameData::Get().MakeFresh();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        env = std::make_unique<EnvBase>(&flags);
        env->AddScenes("lab1_");
        env->BuildRoomsAndRegions();
        ScreenFade::Get().Reset();
        for (int i = 0; i < 4; ++i) env->Update(); // spawned and landed
    }
    ~BusyLevel() {
        env.reset();
        EntityFactory::Register("Bat", nullptr);
        for (qzResourceHandle* h : handles)
            if (h) manager.Release(h);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    }
    uint32_t ActiveEntities() const {
        uint32_t n = 0;
        for (uint32_t l = 0; l < env->layers.count; ++l)
            n += env->LayerAt(l)->lists[GameLayer::kList_Enemies].count;
        return n;
    }
    qzResourceManager manager;
    std::vector<std::vector<uint8_t>> files;
    std::vector<qzResourceHandle*> handles;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> env;
};

void level_Tick30(benchmark::State& state) {
    BusyLevel level;
    if (level.ActiveEntities() != kUpInView) state.SkipWithError("not the 30 walkers are up");
    for (auto _ : state) {
        level.env->Update();
        level.env->DrawSprites();
    }
    state.counters["entities"] = double(level.ActiveEntities());
}

// ticks runs of the tick in a level of walkers per playfield.
// The screen is as wide as the room, so that the walkers are up and in view (those of the first
// playfield, which the camera follows).
void TickWalkers(benchmark::State& state, uint32_t walkers, int ticks) {
    const int32_t screenWidth = g_screenWidth;
    g_screenWidth = int32_t(40 + kSpacing * walkers);
    BusyLevel level(walkers);
    if (level.ActiveEntities() < walkers) state.SkipWithError("the walkers are not up");
    for (auto _ : state)
        for (int i = 0; i < ticks; ++i) {
            level.env->Update();
            level.env->DrawSprites();
        }
    state.counters["entities"] = double(level.ActiveEntities());
    g_screenWidth = screenWidth;
}

// As many entity ticks in each: eight ticks of 112 walkers up, one of 896.
void level_Tick112x8(benchmark::State& state) {
    TickWalkers(state, 112, 8);
}
void level_Tick896(benchmark::State& state) {
    TickWalkers(state, 896, 1);
}

} // namespace

BENCHMARK(level_Tick112x8)->Name("level/tick_112_entities_x8")->Unit(benchmark::kMicrosecond);
BENCHMARK(level_Tick896)->Name("level/tick_896_entities")->Unit(benchmark::kMicrosecond);
QZ_FIGURE(levelTickLinear, "level-tick-per-entity-896-vs-112", "level/tick_896_entities",
          "level/tick_112_entities_x8", "<=1.2", "the tick per entity of 112 entities as dense");

BENCHMARK(level_Tick30)->Name("level/tick_30_entities_up")->Unit(benchmark::kMicrosecond);

// The tick of the 30 walkers up takes some 15 us: 0.0009 of the frame on a quiet machine (0.0009-0.0010)
// and a tick twice as slow 0.0018 (0.0017-0.0022), which the goal fails. Under load it reads more on both
// sides: with other programs keeping the eight cores busy, 0.0013-0.0017 and twice as slow 0.0027-0.0034.
QZ_FIGURE_CONST(levelTick, "level-tick-30-entities-share", "level/tick_30_entities_up", 1.0 / 60.0, "<0.0013",
                "1/60 s frame budget");
