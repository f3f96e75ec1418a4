#include "game/player/FlamethrowerFlames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/world/GameTick.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace flamethrower_flames_test {

using entity_test::BoxEntity;

constexpr Fixed Px(double pixels) {
    return Fixed(pixels * kFixedOne);
}

// Solid (class 7): the floor on row 10 (y 160-175), a wall on column 12 rows 5-9 (x 192-207, y 80-159)
// and a ceiling on rows 2-3 columns 4-7 (x 64-127, y 32-63). A class-6 block at column 2 row 8 (x 32-47,
// y 128-143).
class FlameLayer : public entity_test::TestLayer {
public:
    FlameLayer() {
        qzTypesetWriter types;
        const uint32_t solid = types.Add(qzTypesetWriter::Solid(7, 7));
        const uint32_t other = types.Add(qzTypesetWriter::Solid(40, 6));
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        auto put = [&](int column, int row, uint32_t type) {
            block[size_t(row * 16 + column)] = writer.Word(1, uint8_t(type));
        };
        for (int c = 0; c < 16; ++c) put(c, 10, solid);
        for (int r = 5; r < 10; ++r) put(12, r, solid);
        for (int c = 4; c < 8; ++c) put(c, 2, solid), put(c, 3, solid);
        put(2, 8, other);
        writer.AddBlock(block);
        m_layer = writer.Write();
        m_types = types.Write();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "flames.lyr");
    }
};

class FlamethrowerFlamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSrand(21);
        GameTick::Get().Reset();
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        flames->SetUpSpray(FixedVec2{Px(60), Px(140)}, false);
    }
    void TearDown() override { GameTick::Get().Reset(); }

    // Slot i made live at a point with a velocity, no emission and no pull, without random draws.
    Particle2D& Place(size_t i, FixedVec2 at, FixedVec2 v, uint16_t lifetime = 1000) {
        Particles2D& set = *flames->particles;
        set.rate = 0;
        set.acceleration = FixedVec2{};
        Particle2D& p = set.particles.at(i);
        if (p.lifetime == 0) --set.freeCount;
        p.position = at;
        p.velocity = v;
        p.lifetime = lifetime;
        p.age = 2;
        return p;
    }
    BoxEntity& AddEnemy(int32_t px, int32_t py) {
        auto* e = new BoxEntity(&env, &layer);
        e->Place(px, py);
        layer.lists[1].Append(e);
        return *e;
    }
    std::vector<size_t> Burnt() const {
        std::vector<size_t> slots;
        for (size_t i = 0; i < flames->states.size(); ++i)
            if (flames->states[i].hasHit) slots.push_back(i);
        return slots;
    }

    entity_test::TestEnv env;
    FlameLayer layer;
    std::unique_ptr<FlamethrowerFlames> flames;
};

TEST_F(FlamethrowerFlamesTest, SetUpLeavesTheSprayClosedBesideHer) {
    const FlamethrowerFlames& f = *flames;
    const Particles2D& set = *f.particles;
    EXPECT_EQ(set.capacity, FlamethrowerFlames::kCount);
    EXPECT_EQ(set.paletteRow, 12);
    EXPECT_EQ(f.tileCollision, 1);
    EXPECT_EQ(f.frameCounter, 0u);
    EXPECT_EQ(set.animationMode, Particles2D::kAnim_ByAge);
    EXPECT_EQ(set.renderFlags, Particles2D::kRender_Scale | Particles2D::kRender_Rotate);
    EXPECT_EQ(set.emissionMode, Particles2D::kEmit_Continuous);
    EXPECT_EQ(set.emissionCount, 120);
    EXPECT_EQ(set.lifetimeMin, 34);
    EXPECT_EQ(set.lifetimeMax, 36);
    EXPECT_EQ(set.spinMin, -3000);
    EXPECT_EQ(set.spinMax, 3000);
    const Fixed spawn[4] = {Px(-2), Px(-2), Px(2), Px(2)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.spawnBox[i], spawn[i]) << i;
    EXPECT_EQ(set.acceleration, (FixedVec2{0, -128}));
    EXPECT_EQ(f.position, (FixedVec2{Px(60), Px(120)}));
    EXPECT_FALSE(f.IsSpraying());
    for (int frame = 0; frame < 20; ++frame) flames->Update();
    EXPECT_EQ(set.LiveCount(), 0) << "closed: no flame";
}

// One flame a frame once opened, leaving the way she faces; turning sends the next flames the other way
// while those already out keep going.
TEST_F(FlamethrowerFlamesTest, FlamesLeaveTheWaySheFaces) {
    const struct {
        bool facingLeft;
        Fixed min, max;
    } cases[] = {{false, Px(2), Px(3)}, {true, Px(-3), Px(-2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facingLeft);
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        const FixedVec2 heroine{Px(80), Px(140)};
        flames->SetUpSpray(heroine, c.facingLeft);
        flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
        EXPECT_TRUE(flames->IsSpraying());
        for (int frame = 0; frame < 10; ++frame) flames->Update();
        const Particles2D& set = *flames->particles;
        ASSERT_EQ(set.LiveCount(), 10);
        for (const Particle2D& p : set.particles) {
            if (p.lifetime == 0) continue;
            EXPECT_GE(p.velocity.x, c.min);
            EXPECT_LT(p.velocity.x, c.max);
            // Out at a level line, then pulled up.
            EXPECT_EQ(p.velocity.y, -128 * p.age);
            if (p.age >= 2) {
                EXPECT_EQ(p.position.x > flames->position.x, !c.facingLeft);
            }
        }
        // She turns and moves: the emitter follows, new flames leave the other way.
        const FixedVec2 moved{Px(90), Px(130)};
        flames->FollowHeroine(moved, !c.facingLeft);
        EXPECT_EQ(flames->position, (FixedVec2{Px(90), Px(110)}));
        flames->Update();
        int turned = 0, kept = 0;
        for (const Particle2D& p : set.particles) {
            if (p.lifetime == 0) continue;
            const bool newFlame = p.age == 1;
            const bool goesLeft = p.velocity.x < 0;
            EXPECT_EQ(goesLeft, newFlame ? !c.facingLeft : c.facingLeft) << "age " << p.age;
            (newFlame ? turned : kept)++;
        }
        EXPECT_EQ(turned, 1);
        EXPECT_EQ(kept, 10);
    }
}

// Every fifth game frame, half the flames each time: the even slots, then the odd ones. The first flame
// found burns, and the test ends. Only the enemy list is tested.
TEST_F(FlamethrowerFlamesTest, EnemiesAreTestedEveryFifthFrameOnAlternatingHalves) {
    BoxEntity& enemy = AddEnemy(100, 100);
    auto* bystander = new BoxEntity(&env, &layer);
    bystander->Place(100, 100);
    layer.lists[2].Append(bystander);
    for (size_t i = 0; i < 6; ++i) Place(i, FixedVec2{Px(98 + double(i)), Px(95)}, FixedVec2{});
    const struct {
        uint32_t frame;
        std::vector<size_t> burnt;
    } expected[] = {{5, {0}}, {10, {0, 1}}, {15, {0, 1, 2}}, {20, {0, 1, 2, 3}}, {25, {0, 1, 2, 3, 4}}};
    size_t next = 0;
    std::vector<size_t> burnt;
    for (uint32_t frame = 3; frame <= 26; ++frame) {
        GameTick::Get().frameCounter = frame;
        flames->Update();
        if (next < std::size(expected) && expected[next].frame == frame) burnt = expected[next++].burnt;
        EXPECT_EQ(Burnt(), burnt) << "frame " << frame;
    }
    EXPECT_EQ(next, std::size(expected));
    EXPECT_EQ(enemy.receivedCount, 5) << "each burn is an attack of its own";
    EXPECT_EQ(bystander->receivedCount, 0);
    EXPECT_EQ(flames->frameCounter, 24u);
}

// The entity's box (x 96..104, y 84..100) widened by 5 px on the sides and 10 px above and below, edges
// included; only the half of the slots the frame counter's parity picks.
TEST_F(FlamethrowerFlamesTest, TheBoxIsWidenedAndOnlyOneHalfIsTested) {
    const struct {
        int32_t x, y;
        size_t slot;
        uint32_t counter;
        bool hit;
    } cases[] = {
        {91, 100, 0, 0, true},  {90, 100, 0, 0, false}, {109, 100, 0, 0, true}, {110, 100, 0, 0, false},
        {100, 74, 0, 0, true},  {100, 73, 0, 0, false}, {100, 110, 0, 0, true}, {100, 111, 0, 0, false},
        {100, 90, 1, 0, false}, {100, 90, 1, 1, true},  {100, 90, 0, 1, false}, {100, 90, 2, 2, true},
    };
    BoxEntity& enemy = AddEnemy(100, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << "," << c.y << " slot " << c.slot << " counter " << c.counter);
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        flames->frameCounter = c.counter;
        Place(c.slot, FixedVec2{Px(c.x) + 100, Px(c.y) + 100}, FixedVec2{Px(1), 0});
        const uint16_t before = enemy.receivedCount;
        flames->CollideWithEntity(enemy, 1);
        EXPECT_EQ(enemy.receivedCount - before, c.hit ? 1 : 0);
        EXPECT_EQ(flames->states[c.slot].hasHit, c.hit ? 1 : 0);
    }
}

TEST_F(FlamethrowerFlamesTest, ABurnIsAFireAttackAtTheFlame) {
    BoxEntity& enemy = AddEnemy(100, 100);
    Particle2D& p = Place(3, FixedVec2{Px(99.5), Px(95.25)}, FixedVec2{Px(2), Px(-0.5)});
    EXPECT_TRUE(flames->OnParticleHitEntity(enemy, p));
    ASSERT_NE(enemy.receivedHead, nullptr);
    const AttackRecord& r = *enemy.receivedHead;
    EXPECT_EQ(r.kind, AttackRecord::kKind_Fire);
    EXPECT_EQ(r.damage, 1);
    EXPECT_EQ(r.flags, 1u);
    EXPECT_EQ(r.source, (FixedVec2{Px(99.5), Px(95.25)}));
    EXPECT_EQ(r.hitPoint, r.source);
    EXPECT_EQ(r.knockDirection, (FixedVec2{Px(2), Px(-0.5)}));
    EXPECT_EQ(r.knockStrength, 1024);
    EXPECT_EQ(r.guardFrames, 1);
    EXPECT_EQ(r.applied, 0);
    EXPECT_NE(r.attackId, flames->contactAttack.attackId);
}

// A flame burns once: it flies back off (never on the way it came, up to 3 px a frame, 4.5 px upwards or
// downwards when turned), ages by 100 two times in three, else by 3; a second burn does nothing.
TEST_F(FlamethrowerFlamesTest, AFlameBurnsOnceAndFliesBackOff) {
    BoxEntity& enemy = AddEnemy(100, 100);
    int longJumps = 0, fast = 0;
    constexpr int kBurns = 300;
    for (int n = 0; n < kBurns; ++n) {
        const Fixed vx = n % 2 ? Px(2.5) : Px(-2.5);
        Particle2D& p = Place(size_t(n % 35), FixedVec2{Px(100), Px(95)}, FixedVec2{vx, Px(-1)});
        flames->states[size_t(n % 35)] = FlamethrowerFlames::FlameState{};
        const uint16_t before = enemy.receivedCount;
        ASSERT_TRUE(flames->OnParticleHitEntity(enemy, p));
        EXPECT_EQ(enemy.receivedCount, before + 1);
        EXPECT_LE(int64_t(p.velocity.x) * vx, 0) << n;
        EXPECT_LE(std::abs(p.velocity.x), Px(3)) << n;
        EXPECT_LE(std::abs(p.velocity.y), Px(4.5)) << n;
        fast += std::abs(p.velocity.y) > Px(3);
        ASSERT_TRUE(p.age == 102 || p.age == 5) << p.age;
        longJumps += p.age == 102;
        // Burnt: a second touch changes nothing.
        const Particle2D after = p;
        EXPECT_FALSE(flames->OnParticleHitEntity(enemy, p));
        EXPECT_EQ(enemy.receivedCount, before + 1);
        EXPECT_EQ(p.velocity, after.velocity);
        EXPECT_EQ(p.age, after.age);
    }
    EXPECT_GT(fast, 0);
    EXPECT_GT(longJumps, kBurns * 3 / 5);
    EXPECT_LT(longJumps, kBurns * 3 / 4);
}

// A flame that has burnt something ends on any solid tile; an unburnt one there lives on.
TEST_F(FlamethrowerFlamesTest, ABurntFlameDiesOnATile) {
    for (const bool burnt : {true, false}) {
        SCOPED_TRACE(burnt);
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        Particle2D& p = Place(4, FixedVec2{Px(193.5), Px(120)}, FixedVec2{Px(2), 0});
        flames->states[4].hasHit = burnt;
        const uint16_t freeBefore = flames->particles->freeCount;
        flames->Update();
        EXPECT_EQ(p.lifetime == 0, burnt);
        EXPECT_EQ(flames->particles->freeCount, freeBefore + (burnt ? 1 : 0));
        if (!burnt) {
            EXPECT_LT(p.position.x, Px(192)) << "bounced back out of the wall";
        }
    }
}

enum class Side { kNone, kLeft, kRight, kFloor, kCeiling };

// The bounce at the tile edge the entry point lies on: the flame stands 2..4 px off it; a head-on hit
// spreads 0.625 of the speed into the tile along it, a glancing one speeds up 1.25 times along it; the
// speed into the tile turns and keeps 1/16..5/16. Each rule draws its own offset and damping.
TEST_F(FlamethrowerFlamesTest, FlamesBounceOffWallsFloorsAndCeilings) {
    const struct {
        const char* name;
        FixedVec2 at, v;
        Side wall, row;
        bool headOnWall, headOnRow;
    } cases[] = {
        {"wall from the left", {Px(193), Px(120)}, {Px(2), Px(-0.25)}, Side::kLeft, Side::kNone, true, false},
        {"wall from the left, glancing",
         {Px(192.5), Px(120)},
         {Px(1), Px(-1.5)},
         Side::kLeft,
         Side::kNone,
         false,
         false},
        {"wall from the right",
         {Px(206), Px(120)},
         {Px(-2), Px(0.25)},
         Side::kRight,
         Side::kNone,
         true,
         false},
        {"wall from the right, glancing",
         {Px(207), Px(120)},
         {Px(-1), Px(1.5)},
         Side::kRight,
         Side::kNone,
         false,
         false},
        {"floor", {Px(100), Px(161)}, {Px(0.25), Px(2)}, Side::kNone, Side::kFloor, false, true},
        {"floor, glancing", {Px(100), Px(160.5)}, {Px(1.5), Px(1)}, Side::kNone, Side::kFloor, false, false},
        {"ceiling", {Px(100), Px(62)}, {Px(0.25), Px(-2)}, Side::kNone, Side::kCeiling, false, true},
        {"ceiling, glancing",
         {Px(100), Px(63)},
         {Px(1.5), Px(-1)},
         Side::kNone,
         Side::kCeiling,
         false,
         false},
        {"wall's top corner", {Px(192.7), Px(80.7)}, {Px(1), Px(1)}, Side::kLeft, Side::kFloor, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        Particle2D& p = Place(7, c.at, c.v);
        FixedVec2 entry;
        ASSERT_TRUE(flames->FindEntryPoint(p, entry));
        const int32_t column = FixedToInt(entry.x) & 15, row = FixedToInt(entry.y) & 15;
        EXPECT_EQ(column == 0, c.wall == Side::kLeft);
        EXPECT_EQ(column == 15, c.wall == Side::kRight);
        EXPECT_EQ(row == 0, c.row == Side::kFloor);
        EXPECT_EQ(row == 15, c.row == Side::kCeiling);

        // The draws in order: the wall's offset and damping, then the floor's or ceiling's.
        GameSrand(77);
        int draws[4];
        for (int& d : draws) d = GameRand();
        GameSrand(77);
        int next = 0;
        FixedVec2 want = entry, v = c.v;
        uint16_t age = p.age;
        if (c.wall != Side::kNone) {
            const Fixed offset = Px(2 + draws[next++] % 3);
            want.x = c.wall == Side::kLeft ? entry.x - offset : entry.x + offset;
            const Fixed along = FixedMul(std::abs(v.x), 2560);
            v.y = c.headOnWall ? (v.y < 0 ? v.y - along : v.y + along) : FixedMul(v.y, 5120);
            v.x = FixedMul(-v.x, 256 + draws[next++] % 1024);
            ++age;
        }
        if (c.row != Side::kNone) {
            const Fixed offset = Px(2 + draws[next++] % 3);
            want.y = c.row == Side::kFloor ? entry.y - offset : entry.y + offset;
            const Fixed along = FixedMul(std::abs(v.y), 2560);
            v.x = c.headOnRow ? (v.x < 0 ? v.x - along : v.x + along) : FixedMul(v.x, 5120);
            v.y = FixedMul(-v.y, 256 + draws[next++] % 1024);
            ++age;
        }

        EXPECT_FALSE(flames->OnParticleHitTile(p));
        EXPECT_NE(p.lifetime, 0);
        EXPECT_EQ(p.position, want);
        EXPECT_EQ(p.velocity, v);
        EXPECT_EQ(p.age, age);
        EXPECT_EQ(flames->states[7].underCeiling, c.row == Side::kCeiling ? 1 : 0);
        if (c.row == Side::kCeiling) {
            EXPECT_EQ(flames->states[7].savedVy, c.v.y);
        }
        // Turned back from the surface, and out of the tile.
        if (c.wall != Side::kNone) {
            EXPECT_LT(int64_t(p.velocity.x) * c.v.x, 0);
        }
        if (c.row != Side::kNone) {
            EXPECT_LT(int64_t(p.velocity.y) * c.v.y, 0);
        }
        EXPECT_NE(layer.collision.GetTileTypeAt(FixedToInt(p.position.x), FixedToInt(p.position.y)), 1)
            << "left inside the solid tile";
    }
}

// Without an entry at a tile's edge a flame only moves back to where it met the tile; without a move or
// a solid tile of its own class along it, nothing changes. No random draws either way.
TEST_F(FlamethrowerFlamesTest, AMidTileEntryOnlyMoves) {
    const struct {
        const char* name;
        FixedVec2 at, v;
        bool found;
        FixedVec2 entry;
    } cases[] = {
        {"already inside when it moved", {Px(200), Px(120)}, {Px(1), Px(0.5)}, true, {Px(199), Px(119.5)}},
        {"no velocity", {Px(200), Px(120)}, {0, 0}, false, {}},
        {"a block of another class", {Px(40), Px(136)}, {Px(1.5), 0}, false, {}},
        {"open air", {Px(100), Px(100)}, {Px(1.5), 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        Particle2D& p = Place(9, c.at, c.v);
        const Particle2D before = p;
        FixedVec2 entry{-1, -1};
        EXPECT_EQ(flames->FindEntryPoint(p, entry), c.found);
        if (c.found) {
            EXPECT_EQ(entry, c.entry);
        }
        GameSrand(5);
        const int firstDraw = GameRand();
        GameSrand(5);
        EXPECT_FALSE(flames->OnParticleHitTile(p));
        EXPECT_EQ(GameRand(), firstDraw) << "drew a random number";
        EXPECT_EQ(p.position, c.found ? c.entry : before.position);
        EXPECT_EQ(p.velocity, before.velocity);
        EXPECT_EQ(p.age, before.age);
        EXPECT_EQ(p.lifetime, before.lifetime);
        EXPECT_EQ(flames->states[9].underCeiling, 0);
    }
}

// The entry search looks no further than the move: a flame whose move stops short of a tile it points at
// has no entry.
TEST_F(FlamethrowerFlamesTest, TheEntrySearchEndsWithTheMove) {
    const struct {
        double x;
        bool found;
    } cases[] = {{191.9, false}, {192.0, true}, {195.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Particle2D& p = Place(0, FixedVec2{Px(c.x), Px(120)}, FixedVec2{Px(5), 0});
        FixedVec2 entry;
        ASSERT_EQ(flames->FindEntryPoint(p, entry), c.found);
        if (!c.found) continue;
        // On the move, in the wall's first pixel column.
        EXPECT_EQ(entry.y, Px(120));
        EXPECT_EQ(FixedToInt(entry.x), 192);
        EXPECT_LE(entry.x, p.position.x);
    }
}

// A flame rising into the ceiling slides under it, then, once the tile above it is open, rises again with
// the speed it last rose into the ceiling with.
TEST_F(FlamethrowerFlamesTest, FlamesSlideUnderACeilingAndRisePastItsEdge) {
    Particle2D& p = Place(5, FixedVec2{Px(100), Px(70)}, FixedVec2{Px(0.5), Px(-1.5)});
    flames->particles->acceleration = FixedVec2{0, -128};
    const FlamethrowerFlames::FlameState& state = flames->states[5];
    bool slid = false, released = false;
    int frame = 0;
    for (; frame < 120 && !released; ++frame) {
        const bool wasUnder = state.underCeiling;
        flames->Update();
        ASSERT_NE(p.lifetime, 0);
        if (FixedToInt(p.position.x) < 128) {
            EXPECT_GE(FixedToInt(p.position.y), 32) << "through the ceiling";
        }
        slid |= wasUnder && state.underCeiling;
        if (wasUnder && !state.underCeiling) {
            released = true;
            EXPECT_EQ(p.velocity.y, state.savedVy);
            EXPECT_LT(state.savedVy, 0);
            EXPECT_EQ(layer.collision.GetTileTypeAt(FixedToInt(p.position.x), FixedToInt(p.position.y) - 16),
                      0);
        }
    }
    ASSERT_TRUE(released) << "never left the ceiling";
    EXPECT_TRUE(slid) << "released on the frame it hit";
    EXPECT_GE(FixedToInt(p.position.x), 128);
    for (int more = 0; more < 90 && p.position.y >= Px(32); ++more) flames->Update();
    EXPECT_LT(p.position.y, Px(32)) << "rose past the ceiling's top";
}

TEST_F(FlamethrowerFlamesTest, ReleaseNeedsAnOpenTileAboveAndNewFlamesStartClear) {
    const struct {
        const char* name;
        FixedVec2 at;
        uint16_t age;
        bool released, cleared;
    } cases[] = {
        {"under the ceiling", {Px(100), Px(70)}, 5, false, false},
        {"past its edge", {Px(130), Px(70)}, 5, true, false},
        {"tile above off the layer", {Px(100), Px(10)}, 5, true, false},
        {"just started", {Px(100), Px(70)}, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flames = std::make_unique<FlamethrowerFlames>(&env, &layer);
        Particle2D& p = Place(2, c.at, FixedVec2{Px(2), Px(0.25)});
        p.age = c.age;
        flames->states[2] = FlamethrowerFlames::FlameState{-3000, 1, 1};
        GameSrand(3);
        const Fixed keep = 1024 + GameRand() % 2048;
        GameSrand(3);
        flames->ReleaseFromCeiling();
        const FlamethrowerFlames::FlameState& s = flames->states[2];
        EXPECT_EQ(p.velocity.y, c.released ? -3000 : Px(0.25));
        EXPECT_EQ(p.velocity.x, c.released ? FixedMul(Px(2), keep) : Px(2));
        EXPECT_EQ(s.underCeiling, c.released || c.cleared ? 0 : 1);
        EXPECT_EQ(s.hasHit, c.cleared ? 0 : 1);
        EXPECT_EQ(s.savedVy, c.cleared ? 0 : -3000);
    }
}

// It follows her to another layer: out of the old effect list into the new one, burning the new layer's
// enemies; no layer leaves it unlisted, and a layer without lists keeps it unlisted rather than delete it.
TEST_F(FlamethrowerFlamesTest, MoveToLayerTakesItsListAndItsTargets) {
    FlameLayer other;
    layer.AppendEffect(flames.get());
    ASSERT_EQ(flames->ownerList, &layer.objects);
    BoxEntity& left = AddEnemy(100, 100);
    auto* moved = new BoxEntity(&env, &other);
    moved->Place(100, 100);
    other.lists[1].Append(moved);

    flames->MoveToLayer(&other);
    EXPECT_EQ(flames->ownerList, &other.objects);
    EXPECT_EQ(layer.objects.count, 0u);
    EXPECT_EQ(flames->layer, &other);
    EXPECT_EQ(flames->proxyAttacker->layer, &other);
    Place(0, FixedVec2{Px(100), Px(95)}, FixedVec2{});
    GameTick::Get().frameCounter = 5;
    flames->Update();
    EXPECT_EQ(moved->receivedCount, 1);
    EXPECT_EQ(left.receivedCount, 0);

    flames->MoveToLayer(nullptr);
    EXPECT_EQ(flames->ownerList, nullptr);
    EXPECT_EQ(flames->layer, nullptr);
    EXPECT_EQ(other.objects.count, 0u);
    EntityLayer bare;
    flames->MoveToLayer(&bare);
    EXPECT_EQ(flames->ownerList, nullptr);
    EXPECT_EQ(flames->layer, &bare);
    flames->MoveToLayer(&layer);
    EXPECT_EQ(flames->ownerList, &layer.objects);
}

// Her end: no more flames leave, those out burn on, and then the emitter queues itself for deletion.
TEST_F(FlamethrowerFlamesTest, BurnOutEndsTheEmitterAfterItsLastFlame) {
    flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
    for (int frame = 0; frame < 3; ++frame) flames->Update();
    FlamethrowerFlames* f = flames.release();
    layer.AppendEffect(f);
    f->BurnOut();
    EXPECT_FALSE(f->IsSpraying());
    const uint16_t live = f->particles->LiveCount();
    ASSERT_EQ(live, 3);
    int frames = 0;
    for (; frames < 60 && f->ownerList == &layer.objects; ++frames) {
        f->Update();
        EXPECT_LE(f->particles->LiveCount(), live) << "no new flame";
    }
    EXPECT_EQ(f->ownerList, &env.deleteQueue);
    EXPECT_GE(frames, 31);
    env.ProcessDeleteQueue();
    EXPECT_EQ(layer.objects.count, 0u);
}

class FlamethrowerFlamesPaletteTest : public sprite_test::SpriteWorld {};

TEST_F(FlamethrowerFlamesPaletteTest, FlamesDrawInRow12OfTheGlobalPalette) {
    RegisterScene("master_global_palette_1.scn");
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    FlamethrowerFlames flames(&env, &layer);
    EXPECT_EQ(flames.particles->paletteNode, SceneNode("master_global_palette_1.scn"));
    EXPECT_EQ(flames.particles->ownPaletteNode, nullptr);
    EXPECT_EQ(flames.particles->paletteRow, 12);
}

} // namespace flamethrower_flames_test
