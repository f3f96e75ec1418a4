// The heroine in a room: one game tick of each of her forms running and attacking over a room of tile
// collision with 64 walking entities, as a share of the 1/60 s frame budget.
#include <memory>
#include <type_traits>
#include <vector>

#include "bench/qzBench.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/PlayerElephantForm.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/player/PlayerMonkeyForm.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameTick.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

// Two blocks (512 x 256 px): a floor on tile rows 12-15, ledges on row 8, pillars at columns 0 and 31.
class RoomLayer : public EntityLayer {
public:
    // The room is 32 tiles across 512 px, so a tile is 16 px, and a block stores its 16 x 16 tiles
    // row by row: row r, column c is at r * 16 + c. The floor's top is therefore at y = 192 and
    // the ledges' at y = 128.
    RoomLayer() {
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        types.Add({5, 6 | qzTypesetWriter::Face(2), {}});
        m_types = types.Write();
        qzLayerWriter writer(2, 1);
        for (int b = 0; b < 2; ++b) {
            qzLayerWriter::Block block{};
            for (int c = 0; c < 16; ++c)
                for (int r = 12; r < 16; ++r) block[size_t(r * 16 + c)] = writer.Word(1, 1);
            for (int c = 4; c < 8; ++c) block[size_t(8 * 16 + c)] = writer.Word(1, 2);
            // Rows 0-11 are enough because the floor loop has already filled the rows below. Block
            // 1's column 15 is column 16 + 15 = 31 of the room, so both ends are closed.
            for (int r = 0; r < 12; ++r) block[size_t(r * 16 + (b == 0 ? 0 : 15))] = writer.Word(1, 1);
            writer.SetCell(uint16_t(b), 0, writer.AddBlock(block));
        }
        m_layer = writer.Write();
        // The bytes lie in members, not locals, and are declared before collision, so they outlive
        // it.
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "room.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }

    std::vector<uint8_t> m_types, m_layer;
    Zd::CollisionLayer collision;
};

// A body box of 12 x 24 px: the room's entities have no sprite frames here.
template <class Base> class Boxed : public Base {
public:
    using Base::Base;
    // The edges are offsets from the position, and y grows downwards, so the position is the
    // middle of the feet. The members need this-> because Base is a template parameter.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(this->position.x)), out.y = int16_t(FixedToInt(this->position.y));
        out.prevX = int16_t(FixedToInt(this->previousPosition.x));
        out.prevY = int16_t(FixedToInt(this->previousPosition.y));
        // Box 2 is a strip 32 px wide and 8 px high that starts 8 px from the position; any other
        // number gets the body box.
        if (n == 2) {
            out.left = 8, out.right = 40, out.top = -30, out.bottom = -22;
            return;
        }
        out.left = -6, out.right = 6, out.top = -24, out.bottom = 0;
    }
};

// Walks, falls and turns at walls.
class Walker : public Boxed<GameEntity> {
public:
    // The layer must not be null: its collision layer is fetched here and kept in the probe, so it
    // has to outlive the walker.
    Walker(EntityLayer* layer, int32_t x) : Boxed<GameEntity>(nullptr, layer) {
        tileProbe.layer = layer->GetCollisionLayer();
        tileProbe.filter.mode = TileFilter::kClassMask;
        tileProbe.filter.value = 192;
        position = previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(100)};
        state = 3;
        velocity.x = (x & 1) ? 2048 : -2048;
    }
    bool CanBeHit(const AttackRecord&) override { return true; }
    void UpdateState() override {
        acceleration.y = 8192;
        const uint32_t r = CollideWithTiles();
        // Either of the two lowest result bits turns the walker round; other bits are ignored
        // here.
        if (r & 3) SetFlipX(!(flags & kFlag_FlipX));
        // The speed is set again from the flip flag on each update, so the flag alone carries the
        // direction from tick to tick.
        velocity.x = (flags & kFlag_FlipX) ? -2048 : 2048;
    }
};

// One form in the room: it runs left and right, turning every two seconds, and attacks once a second
// (the human whips, the elephant charges, the mermaid shoots); the entities walk.
template <class Form> struct PlayerRoom {
    PlayerRoom() {
        // The starts run from x = 24 to 24 + 63 * 7 = 465, between the pillars' inner faces at 16
        // and 496.
        for (int i = 0; i < 64; ++i) enemies.Append(new Walker(&layer, 24 + i * 7));
        PlayerHumanSetup setup;
        setup.position = FixedVec2{FixedFromInt(200), FixedFromInt(150)};
        // The object is a Boxed<Form> held as a Form, so its box override is reached by virtual
        // call and its deletion goes through Form's destructor.
        heroine = std::make_unique<Boxed<Form>>(&environment, &layer, setup);
        heroine->readsGameTick = false;
    }
    void Tick() {
        // Frames 0-119 hold right, 120-239 left, and 240 starts again. The attack press lasts a
        // single frame (0, 60, 120 and so on), so frame 120 both turns and attacks.
        heroine->heldButtons = (frame / 120) % 2 ? kButton_Left : kButton_Right;
        heroine->pressedButtons = frame % 60 == 0 ? kButton_Attack : 0;
        heroine->Update();
        // This runs after her update and before the walkers', so the whip meets them where the
        // previous tick left them. For the other forms the call is discarded when the template is
        // instantiated.
        if constexpr (std::is_same_v<Form, PlayerHumanForm>) heroine->WhipAttack(enemies);
        enemies.UpdateAll();
        ++frame;
    }
    // The environment and layer come first because the walkers and the heroine are given their
    // addresses; she is destroyed before both.
    EntityEnvironment environment;
    RoomLayer layer;
    EntityList2D enemies;
    std::unique_ptr<Form> heroine;
    uint32_t frame = 0;
};

template <class Form> void TickFormIn64EntityRoom(benchmark::State& state) {
    // Building the room is not timed. It carries over between iterations, so the measured time
    // averages over running, turning and attacking ticks.
    PlayerRoom<Form> room;
    for (auto _ : state) room.Tick();
    benchmark::DoNotOptimize(room.heroine->position);
}

void player_TickHeroineIn64EntityRoom(benchmark::State& state) {
    TickFormIn64EntityRoom<PlayerHumanForm>(state);
}
void player_TickMonkeyIn64EntityRoom(benchmark::State& state) {
    TickFormIn64EntityRoom<PlayerMonkeyForm>(state);
}
void player_TickElephantIn64EntityRoom(benchmark::State& state) {
    TickFormIn64EntityRoom<PlayerElephantForm>(state);
}
void player_TickMermaidIn64EntityRoom(benchmark::State& state) {
    TickFormIn64EntityRoom<PlayerMermaidForm>(state);
}

} // namespace

BENCHMARK(player_TickHeroineIn64EntityRoom)
    ->Name("player/tick_heroine_64_entities")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(player_TickMonkeyIn64EntityRoom)
    ->Name("player/tick_monkey_64_entities")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(player_TickElephantIn64EntityRoom)
    ->Name("player/tick_elephant_64_entities")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(player_TickMermaidIn64EntityRoom)
    ->Name("player/tick_mermaid_64_entities")
    ->Unit(benchmark::kMicrosecond);

// The third argument must match the name registered above. A share of 0.00073 of 16,667 us allows
// about 12.2 us a tick.
QZ_FIGURE_CONST(playerTick, "player-tick-share", "player/tick_heroine_64_entities", 1.0 / 60.0, "<0.00073",
                "1/60 s frame budget");
QZ_FIGURE_CONST(monkeyTick, "monkey-tick-share", "player/tick_monkey_64_entities", 1.0 / 60.0, "<0.00073",
                "1/60 s frame budget");
QZ_FIGURE_CONST(elephantTick, "elephant-tick-share", "player/tick_elephant_64_entities", 1.0 / 60.0,
                "<0.00069", "1/60 s frame budget");
QZ_FIGURE_CONST(mermaidTick, "mermaid-tick-share", "player/tick_mermaid_64_entities", 1.0 / 60.0, "<0.00083",
                "1/60 s frame budget");
