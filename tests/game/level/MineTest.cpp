#include "game/level/Mine.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/effects/PopcornExplosion.h"
#include "game/level/Mines.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/Particles2D.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"

namespace mine_test {

constexpr int16_t kMineX = 120, kMineY = 100;

// The heroine: box 1 spans x -4..4, y -16..0 about her feet; she notes every record handed to her.
class Heroine : public entity_test::BoxEntity {
public:
    struct Offer {
        uint32_t frame;
        AttackRecord record;
    };
    using BoxEntity::BoxEntity;
    bool CanBeHit(const AttackRecord& record) override {
        offers.push_back({GameTick::Get().frameCounter, record});
        return true;
    }
    std::vector<Offer> offers;
};

class HeroineEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return her; }
    Heroine* her = nullptr;
};

// The sheet is not loaded here: box 2, which she sets it off with, spans 8 px about its position.
class TestMine : public Mine {
public:
    using Mine::Mine;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        Mine::GetCollisionBox(out, n);
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        if (n == 2) out.left = -8, out.right = 8, out.top = -8, out.bottom = 8;
    }
};

// Something that hits the mine with a fresh swing each time.
class Hitter : public GameEntity {
public:
    using GameEntity::GameEntity;
};

class MineTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameTick::Get().Reset();
        layer.effectsApart = true;
        other.effectsApart = true;
        env.her = &her;
        her.Place(20, 180);
        sounds.Take(kSounds);
    }
    void TearDown() override {
        env.her = nullptr;
        env.ProcessDeleteQueue();
        EntityFactory::ClearRegistry();
        GameTick::Get().Reset();
    }

    static LevelObjectRecord Record(bool flipped = false) {
        LevelObjectRecord r{};
        r.type = 44, r.x = kMineX, r.y = kMineY;
        r.params[6] = flipped ? 0x10 : 0;
        return r;
    }
    // A mine in the enemy list, updated once so that it stands in state 2.
    TestMine& Make(bool flipped = false) {
        auto* mine = new TestMine(&env, &layer, Record(flipped), nullptr);
        layer.lists[kEntityList_Enemies].Append(mine);
        mine->Update();
        return *mine;
    }
    // One update on the next game frame.
    void Step(Mine& mine) {
        ++GameTick::Get().frameCounter;
        mine.Update();
    }
    void PlaceHer(int32_t dx, int32_t dy) { her.Place(kMineX + dx, kMineY + dy); }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    // A swing with its own id, handed over and taken in the mine's next update.
    void Hit(Mine& mine) {
        const AttackRecord swing(AttackRecord::kKind_HairWhip, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0);
        hitter.DeliverAttack(mine, swing, true);
        Step(mine);
    }
    EntityList2D& Effects() { return layer.lists[kEntityList_Effects]; }

    const std::vector<int32_t> kSounds{Mine::kSoundStrike, Mine::kSoundHit};
    HeroineEnv env;
    entity_test::TestLayer layer, other;
    Heroine her{&env, &layer};
    Hitter hitter{&env, &layer};
    effects_test::SoundRecorder sounds;
};

TEST_F(MineTest, BuiltFromItsRecordWithAnIdleBurstAndOneBlastRecord) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        auto* mine = new TestMine(&env, &layer, Record(flipped), nullptr);
        layer.lists[kEntityList_Enemies].Append(mine);
        EXPECT_EQ(mine->objectType, 44u);
        EXPECT_EQ(mine->position, (FixedVec2{FixedFromInt(kMineX), FixedFromInt(kMineY)}));
        EXPECT_EQ((mine->flags & Entity2D::kFlag_FlipX) != 0, flipped);
        EXPECT_EQ(mine->health, 5);
        EXPECT_EQ(mine->maxHealth, 5);
        EXPECT_EQ(mine->depthBias, 9);
        EXPECT_EQ(mine->state, GameEntity::kState_Idle);
        EXPECT_EQ(mine->exploding, 0);
        EXPECT_EQ(mine->blastBox.x, 0) << "placed when it enters state 2";
        EXPECT_EQ(mine->Sequence().fileName, std::string("mine.anm"));
        EXPECT_EQ(mine->paletteRow, Mine::kPaletteRow);

        const AttackRecord& blast = *mine->blastAttack;
        EXPECT_EQ(blast.kind, uint32_t(AttackRecord::kKind_EnemyContact));
        EXPECT_EQ(blast.damage, 1);
        EXPECT_EQ(blast.guardFrames, 1);
        EXPECT_EQ(blast.flags, 1u);
        EXPECT_EQ(blast.applied, 0);

        ASSERT_NE(mine->burst, nullptr);
        PopcornExplosion& burst = *mine->burst;
        EXPECT_EQ(Effects().tail, &burst);
        const Fixed spawn[4] = {FixedFromInt(-28), FixedFromInt(-15), FixedFromInt(28), FixedFromInt(15)};
        const Fixed speeds[4] = {-4096, 0, 4096, 0};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(burst.particles->spawnBox[i], spawn[i]) << i;
            EXPECT_EQ(burst.particles->velocityBox[i], speeds[i]) << i;
        }
        EXPECT_EQ(burst.particles->rate, 0);

        mine->Update();
        EXPECT_EQ(mine->blastBox.x, kMineX);
        EXPECT_EQ(mine->blastBox.y, kMineY);
        EXPECT_EQ(mine->blastBox.left, -28);
        EXPECT_EQ(mine->blastBox.right, 28);
        EXPECT_EQ(mine->blastBox.top, -15);
        EXPECT_EQ(mine->blastBox.bottom, 15);
        EXPECT_EQ(mine->velocity, FixedVec2{});
        mine->Destroy();
        env.ProcessDeleteQueue();
    }
}

// Its clip shows frames 0-3 for 6 updates each, round and round.
TEST_F(MineTest, TheClipLoopsFourFramesOfSixUpdates) {
    TestMine& mine = Make();
    std::vector<int16_t> changes;
    std::vector<int> at;
    int16_t shown = mine.ShownFrame();
    for (int i = 1; i <= 30; ++i) {
        Step(mine);
        if (mine.ShownFrame() != shown) changes.push_back(shown = mine.ShownFrame()), at.push_back(i);
    }
    EXPECT_EQ(changes, (std::vector<int16_t>{1, 2, 3, 0, 1}));
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 6) << i;
}

// Her box 1 on its box 2 sets it off at once, but only from its own layer.
TEST_F(MineTest, HerTouchFromItsLayerSetsItOff) {
    struct Case {
        int32_t dx, dy; // her feet from the mine
        bool sameLayer, goesOff;
    } const cases[] = {
        {0, 0, true, true},    {12, 0, true, true},  {13, 0, true, false}, {-12, 0, true, true},
        {-13, 0, true, false}, {0, 24, true, true},  {0, 25, true, false}, {0, -8, true, true},
        {0, -9, true, false},  {0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.sameLayer ? "" : " other layer"));
        TestMine& mine = Make();
        her.layer = c.sameLayer ? static_cast<EntityLayer*>(&layer) : &other;
        PlaceHer(c.dx, c.dy);
        for (int i = 0; i < 3; ++i) Step(mine);
        EXPECT_EQ(mine.exploding, c.goesOff ? 1 : 0);
        if (c.goesOff) {
            EXPECT_EQ(mine.framesInState, 3u) << "counted again from the touch";
            EXPECT_EQ(mine.burst->particles->rate, Mine::kBurstRate);
            EXPECT_EQ(mine.burst->position, mine.position);
        } else {
            EXPECT_EQ(mine.burst->particles->rate, 0);
        }
        her.layer = &layer;
        her.Place(20, 180);
        mine.Destroy();
        env.ProcessDeleteQueue();
    }
}

// Each of the first five hits costs one health with a sound and the white flash; the fifth sets it
// off; the hits after it make no sound and change nothing.
TEST_F(MineTest, TheFifthHitSetsItOffAndLaterHitsAreSilent) {
    TestMine& mine = Make();
    for (int hit = 1; hit <= 7; ++hit) {
        SCOPED_TRACE(hit);
        const uint32_t framesBefore = mine.framesInState;
        Hit(mine);
        const bool counted = hit <= 5;
        EXPECT_EQ(sounds.Take(kSounds).size(), counted ? 1u : 0u);
        EXPECT_EQ(mine.health, counted ? 5 - hit : 0);
        EXPECT_EQ(mine.exploding, hit >= 5 ? 1 : 0);
        EXPECT_EQ(mine.blendFrames, counted ? uint32_t(Mine::kFlashFrames) : 0u);
        if (hit >= 5) {
            EXPECT_EQ(mine.framesInState, hit == 5 ? 1u : framesBefore + 1) << "one start of the blast";
        }
        mine.blendFrames = 0;
    }
}

// Set off on any frame, it offers her the blast on each game frame divisible by 6 while she stands in
// the blast box, always the same record, and goes after its 32nd update.
TEST_F(MineTest, StrikesOnEverySixthFrameWithOneIdThenGoes) {
    for (uint32_t start : {0u, 1u, 5u}) {
        SCOPED_TRACE(start);
        her.offers.clear();
        TestMine& mine = Make();
        PlaceHer(20, 30); // in the blast box, clear of box 2
        GameTick::Get().frameCounter = start;
        mine.Explode();
        std::vector<uint32_t> expected;
        int updates = 0;
        while (!Queued(mine) && updates < 100) {
            Step(mine);
            ++updates;
            if (GameTick::Get().frameCounter % 6 == 0) expected.push_back(GameTick::Get().frameCounter);
        }
        EXPECT_EQ(updates, 32);
        std::vector<uint32_t> frames;
        for (const Heroine::Offer& o : her.offers) {
            frames.push_back(o.frame);
            EXPECT_EQ(o.record.attackId, mine.blastAttack->attackId);
        }
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(sounds.Take(kSounds), std::vector<int32_t>(expected.size(), Mine::kSoundStrike));
        ASSERT_EQ(her.receivedCount, 1) << "one record however often it is offered";
        her.ClearReceivedAttacks();
        env.ProcessDeleteQueue();
    }
}

// Her box 1 (8 x 16 px above her feet) has to meet the box 28 px to each side and 15 px above and below.
TEST_F(MineTest, TheBlastReachesHerOnlyInsideItsBox) {
    struct Case {
        int32_t dx, dy;
        bool struck;
    } const cases[] = {
        {32, 0, true},  {33, 0, false},  {-32, 0, true}, {-33, 0, false},
        {0, -15, true}, {0, -16, false}, {0, 31, true},  {0, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        her.offers.clear();
        TestMine& mine = Make();
        mine.Explode();
        PlaceHer(c.dx, c.dy);
        mine.StrikeInBlast();
        EXPECT_EQ(her.offers.size(), c.struck ? 1u : 0u);
        EXPECT_EQ(sounds.Take(kSounds).size(), c.struck ? 1u : 0u);
        her.ClearReceivedAttacks();
        mine.Destroy();
        env.ProcessDeleteQueue();
    }
}

// The blast knocks her the way the mine faces, 3 px per frame, whichever side of it she is on.
TEST_F(MineTest, TheKnockBackFollowsTheMinesFlipNotHerSide) {
    for (bool flipped : {false, true}) {
        for (int32_t side : {-20, 20}) {
            SCOPED_TRACE(testing::Message() << flipped << " " << side);
            her.offers.clear();
            TestMine& mine = Make(flipped);
            PlaceHer(side, 0);
            mine.StrikeInBlast();
            ASSERT_EQ(her.offers.size(), 1u);
            const AttackRecord& r = her.offers[0].record;
            EXPECT_EQ(r.knockDirection, (FixedVec2{flipped ? -kFixedOne : kFixedOne, 0}));
            EXPECT_EQ(r.knockStrength, Mine::kKnockStrength);
            EXPECT_EQ(r.source, mine.position);
            EXPECT_EQ(r.hitPoint, mine.position);
            her.ClearReceivedAttacks();
            mine.Destroy();
            env.ProcessDeleteQueue();
        }
    }
}

// More than 20 px left of the camera's left edge it goes, armed or set off.
TEST_F(MineTest, GoesOnceMoreThan20PxBehindTheCamera) {
    struct Case {
        int32_t cameraX;
        bool exploding, goes;
    } const cases[] = {{kMineX + 20, false, false},
                       {kMineX + 21, false, true},
                       {kMineX + 20, true, false},
                       {kMineX + 21, true, true},
                       {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cameraX << " " << c.exploding);
        TestMine& mine = Make();
        if (c.exploding) mine.Explode();
        env.camera.position.x = FixedFromInt(c.cameraX);
        Step(mine);
        EXPECT_EQ(Queued(mine), c.goes);
        env.camera.position.x = 0;
        mine.Destroy();
        env.ProcessDeleteQueue();
    }
}

// Gone, it hands its burst over: no more puffs, and the burst deletes itself when the last has gone.
TEST_F(MineTest, ItHandsItsBurstOverWhenItGoes) {
    TestMine& mine = Make();
    mine.Explode();
    Step(mine);
    ASSERT_NE(mine.burst, nullptr);
    PopcornExplosion& burst = *mine.burst;
    EXPECT_EQ(burst.particles->rate, Mine::kBurstRate);
    EXPECT_EQ(burst.selfDelete, 0);
    mine.Destroy();
    env.ProcessDeleteQueue();
    EXPECT_EQ(burst.particles->rate, 0);
    EXPECT_EQ(burst.particles->emissionMode, uint32_t(Particles2D::kEmit_Count));
    EXPECT_EQ(burst.particles->emissionCount, 0);
    EXPECT_EQ(burst.selfDelete, 1);
    EXPECT_EQ(Effects().head, &burst) << "it stays until its puffs are gone";
}

// The layer's effects may be deleted before its enemies: the mine then has no burst to hand over.
TEST_F(MineTest, ABurstDeletedFirstIsForgotten) {
    TestMine& mine = Make();
    mine.Explode();
    layer.lists[kEntityList_Effects].DeleteAll();
    EXPECT_EQ(mine.burst, nullptr);
    Step(mine); // the blast goes on without puffs
    layer.lists[kEntityList_Enemies].DeleteAll();
}

// The factory makes type 44 a mine in the enemy list, flipped by its record.
TEST_F(MineTest, TheFactoryFilesItAmongTheEnemies) {
    Mines::Install();
    GameEntity* made = EntityFactory::CreateAtOnce(Record(true), &env, &layer, kEntityList_Enemies);
    auto* mine = dynamic_cast<Mine*>(made);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(layer.lists[kEntityList_Enemies].head, mine);
    EXPECT_NE(mine->flags & Entity2D::kFlag_FlipX, 0u);
    EXPECT_EQ(EntityFactory::Row(44).list, kEntityList_Enemies);
    mine->Destroy();
}

} // namespace mine_test
