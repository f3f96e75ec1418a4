// One tick of a town layer: 64 wandering townsfolk and 16 blockers standing on the layer's solid list,
// with the heroine walking into the blockers, as a share of the 1/60 s frame budget.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "game/core/GameRandom.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/GameData.h"
#include "game/script/TownsfolkNpc.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/GameLayer.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

// These two counts set the load and are also the yardstick: the solid list must hold kBlockers
// entries before timing, and the list must still hold their sum, 80, after it.
constexpr int kWanderers = 64, kBlockers = 16;
constexpr int kBlocks = 4; // 1024 px wide
// The last pixel row above the floor: tiles are 16 px high, so row 10 begins at y = 160.
constexpr int kFeet = 159;

// Steps clips without a sheet.
class NullSprite : public SpriteGraphicBase {
public:
    void Draw(const FixedMat22&, const FixedVec2&, uint32_t, uint32_t, int32_t, uint32_t) override {}
    bool Load(const char*, bool, uint32_t) override { return true; }
    bool LoadDefault(const char*) override { return true; }
    uint32_t GetFrameCount() const override { return 64; }
    void Unload() override {}
    void SetFrame(uint32_t) override {}
    const uint8_t* GetFrameData() const override { return nullptr; }
};

// The extents are relative to the entity's position, which lies at the feet: top is negative and
// bottom is 0.
void SetBox(const Entity2D& e, CollisionBox& out, uint32_t n, int16_t halfWidth, int16_t height) {
    out = CollisionBox{};
    out.x = int16_t(FixedToInt(e.position.x)), out.y = int16_t(FixedToInt(e.position.y));
    out.prevX = int16_t(FixedToInt(e.previousPosition.x)),
    out.prevY = int16_t(FixedToInt(e.previousPosition.y));
    // Boxes 0 to 2 share one body; a higher index keeps the position but gets the extents of a
    // fresh CollisionBox.
    if (n > 2) return;
    out.left = int16_t(-halfWidth), out.right = halfWidth, out.top = int16_t(-height), out.bottom = 0;
}

class BenchTownsperson : public TownsfolkNpc {
public:
    BenchTownsperson(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
        : TownsfolkNpc(env, layer, record, 0, 0) {
        sprite = std::make_unique<NullSprite>();
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override { SetBox(*this, out, n, 8, 32); }
};

class BenchHeroine : public GameEntity {
public:
    using GameEntity::GameEntity;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override { SetBox(*this, out, n, 4, 16); }
};

class BenchEnv : public EntityEnvironment {
public:
    // Hands out the address of the member, so the loop moves the player seen here by assigning to
    // it.
    const FixedVec2* GetPlayerPosition() const override { return &player; }
    FixedVec2 player{FixedFromInt(512), FixedFromInt(kFeet)};
};

// A floor on tile row 10 across four blocks.
void BindFloor(GameLayer& layer, std::vector<uint8_t>& types, std::vector<uint8_t>& tiles) {
    qzTypesetWriter typeWriter;
    typeWriter.Add(qzTypesetWriter::Solid(7, 7));
    types = typeWriter.Write();
    qzLayerWriter writer(kBlocks, 1);
    qzLayerWriter::Block block{};
    // Cells run row by row, 16 to a row, so row 10 fills cells 160 to 175.
    for (int c = 0; c < 16; ++c) block[size_t(10 * 16 + c)] = writer.Word(1, 0);
    const uint16_t index = writer.AddBlock(block);
    for (uint16_t x = 0; x < kBlocks; ++x) writer.SetCell(x, 0, index);
    tiles = writer.Write();
    // Both buffers belong to the caller, so the pointers passed here outlive the two writers.
    layer.collision->Bind(tiles.data(), uint32_t(tiles.size()), types.data(), uint32_t(types.size()),
                          "town.lyr");
}

LevelObjectRecord Townsperson(int i, bool blocker) {
    LevelObjectRecord record{};
    record.type = (i & 1) ? 46 : 64;
    record.params[3] = blocker ? 5 : 0;
    record.params[6] = (i & 2) ? 0x10 : 0;
    // Blockers stand every 60 px from 32 to 932. Wanderers are scattered over 16 to 1007: i = 3
    // gives 1119 % 992 = 127, so x = 143. As 373 and 992 share no factor, no two wanderers start
    // on the same x.
    record.x = int16_t(blocker ? 32 + i * 60 : 16 + (i * 373) % 992);
    record.y = kFeet;
    return record;
}

void TownsfolkTick(benchmark::State& state) {
    // A fixed seed, so that each run starts from the same random sequence.
    GameSrand(11);
    GameData::Get().MakeFresh();
    BenchEnv env;
    std::vector<uint8_t> types, tiles;
    GameLayer layer("town_pf0.lyr", nullptr, true);
    BindFloor(layer, types, tiles);
    BenchHeroine heroine(&env, &layer);
    heroine.position = heroine.previousPosition = env.player;
    LayerPlayerInfo info{&heroine, &heroine.position, 0};
    layer.playerInfo = &info;
    EntityList2D& npcs = layer.lists[GameLayer::kList_Npcs];
    for (int i = 0; i < kWanderers; ++i)
        npcs.Append(new BenchTownsperson(&env, &layer, Townsperson(i, false)));
    for (int i = 0; i < kBlockers; ++i) npcs.Append(new BenchTownsperson(&env, &layer, Townsperson(i, true)));
    layer.Update();
    // Without a return, control still reaches DeleteAll; after SkipWithError the timed loop makes
    // no iterations.
    if (layer.solidCount != kBlockers) state.SkipWithError("the blockers are not on the solid list");
    Fixed step = FixedFromInt(2);
    int64_t contacts = 0;
    for (auto _ : state) {
        heroine.solidContacts = 0;
        // She walks into a blocker, is pushed back and turns.
        heroine.previousPosition = heroine.position;
        const Fixed before = heroine.position.x;
        heroine.position.x += step;
        layer.Update();
        // An unchanged x means the push undid the whole step. The outer bounds turn her before the
        // layer's ends: at 1002 she turns, and the next step brings her to 1000.
        if (heroine.position.x == before || heroine.position.x < FixedFromInt(16) ||
            heroine.position.x > FixedFromInt(1000))
            step = -step;
        // Written after the update, so during a tick the environment still gives her position from
        // the end of the tick before.
        env.player = heroine.position;
        contacts += heroine.solidContacts != 0;
    }
    if (contacts == 0) state.SkipWithError("the heroine never met a blocker");
    if (npcs.count != kWanderers + kBlockers) state.SkipWithError("townsfolk left the layer");
    npcs.DeleteAll();
}

} // namespace

// UseRealTime adds "/real_time" to the benchmark's name, and the figure below must use that full
// name to find its times.
BENCHMARK(TownsfolkTick)->UseRealTime();

// The goal allows about 7.3 microseconds a tick: 0.00044 of 1/60 s.
QZ_FIGURE_CONST(townsfolk, "townsfolk-64-blockers-16-tick-share", "TownsfolkTick/real_time", 1.0 / 60,
                "<0.00044", "1/60 s frame budget");
