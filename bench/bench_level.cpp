// A busy level's tick on the engine thread: two playfields with 64 entities standing on their floors
// (the spawn cycle, every entity's update with gravity and tile collision, eight solids pushing the
// others, the despawn walk and the entities' draw calls), as a share of the 1/60 s frame budget.
#include <array>
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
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

std::vector<uint8_t> Layer(bool objects) {
    qzLayerWriter writer(2, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileTypeAsset(uint16_t(AssetNameTable::Find("types.typ")));
    qzLayerWriter::Block block{};
    for (int row = 12; row < 16; ++row)
        for (int c = 0; c < 16; ++c) block[size_t(row * 16 + c)] = writer.Word(1, 1);
    writer.SetCell(0, 0, writer.AddBlock(block));
    writer.SetCell(1, 0, writer.AddBlock(block));
    writer.AddRect8({0, 0, 511, 255});
    writer.AddRect16({100, 100, 115, 191, 1, 0, 0, 0});
    for (uint32_t i = 0; objects && i < kPerPlayfield; ++i) {
        std::array<uint8_t, 20> record{};
        const int16_t x = int16_t(20 + 7 * i), y = 150;
        record[0] = uint8_t(i);
        record[14] = 21;
        record[16] = uint8_t(x), record[17] = uint8_t(x >> 8);
        record[18] = uint8_t(y), record[19] = uint8_t(y >> 8);
        writer.AddObjectRecord(record);
    }
    return writer.Write();
}

struct BusyLevel {
    BusyLevel() {
        qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
        EntityFactory::Register("Bat", &MakeWalker);
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        files.push_back(types.Write());
        files.push_back(Layer(true));
        files.push_back(Layer(true));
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

void level_BusyTick(benchmark::State& state) {
    BusyLevel level;
    for (auto _ : state) {
        level.env->Update();
        level.env->DrawSprites();
    }
    state.counters["entities"] = double(level.ActiveEntities());
}

} // namespace

BENCHMARK(level_BusyTick)->Name("level/busy_tick")->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(levelTick, "level-busy-tick-share", "level/busy_tick", 1.0 / 60.0, "<0.01",
                "1/60 s frame budget");
