#include "game/level/SkullEmitterObject.h"

#include <gtest/gtest.h>

#include "game/effects/SkullBurst.h"
#include "game/level/Mines.h"
#include "game/world/EntityFactory.h"
#include "game/world/Particles2D.h"
#include "tests/support/GameEntityTestSupport.h"

namespace skull_emitter_object_test {

class SkullEmitterObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        playfield.effectsApart = true;
        backdrop.effectsApart = true;
        env.current = &playfield;
    }
    void TearDown() override {
        env.ProcessDeleteQueue();
        EntityFactory::ClearRegistry();
    }
    static LevelObjectRecord Record(uint8_t width, int16_t x = 200, int16_t y = 90) {
        LevelObjectRecord r{};
        r.type = 18, r.params[1] = width, r.x = x, r.y = y;
        return r;
    }
    SkullEmitterObject& Make(uint8_t width) {
        auto* anchor = new SkullEmitterObject(&env, &playfield, Record(width), nullptr);
        playfield.lists[kEntityList_Background].Append(anchor);
        return *anchor;
    }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    entity_test::TestEnv env;
    entity_test::TestLayer playfield, backdrop;
};

// An invisible, unhittable anchor with the skulls at its place, as wide as record byte 1 says.
TEST_F(SkullEmitterObjectTest, AnchorsSkullsAsWideAsItsRecordSays) {
    for (uint8_t width : {0, 1, 6}) {
        SCOPED_TRACE(int(width));
        SkullEmitterObject& anchor = Make(width);
        EXPECT_EQ(anchor.position, (FixedVec2{FixedFromInt(200), FixedFromInt(90)}));
        EXPECT_EQ(anchor.health, 1);
        EXPECT_EQ(anchor.maxHealth, 1);
        EXPECT_EQ(anchor.depthBias, 2);
        EXPECT_EQ(anchor.tileContacts, 0);
        EXPECT_EQ(anchor.tileProbe.filter.mode, uint32_t(TileFilter::kClassMask));
        EXPECT_EQ(anchor.tileProbe.filter.value, 0u);
        EXPECT_EQ(anchor.tileProbe.layer, playfield.GetCollisionLayer());
        EXPECT_EQ(anchor.velocity, FixedVec2{});
        EXPECT_EQ(anchor.acceleration, FixedVec2{});

        ASSERT_NE(anchor.burst, nullptr);
        SkullBurst& skulls = *anchor.burst;
        EXPECT_EQ(playfield.lists[kEntityList_Effects].tail, &skulls);
        EXPECT_EQ(skulls.position, anchor.position);
        const int32_t half = width == 0 ? 64 : (width + 2) * 8;
        EXPECT_EQ(skulls.particles->spawnBox[0], FixedFromInt(-half));
        EXPECT_EQ(skulls.particles->spawnBox[2], FixedFromInt(half));

        const uint16_t health = anchor.health;
        AttackRecord swing(AttackRecord::kKind_HairWhip, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0);
        EXPECT_FALSE(anchor.ReceiveAttack(swing));
        anchor.TakeHit(swing);
        EXPECT_EQ(anchor.health, health);
        EXPECT_EQ(anchor.receivedCount, 0);
        anchor.Destroy();
        env.ProcessDeleteQueue();
    }
}

// When the anchor goes, its skulls stop and go with it.
TEST_F(SkullEmitterObjectTest, TheSkullsStopAndGoWithTheAnchor) {
    SkullEmitterObject& anchor = Make(2);
    SkullBurst& skulls = *anchor.burst;
    EntityList2D& effects = playfield.lists[kEntityList_Effects];
    for (int i = 0; i < 10; ++i) anchor.Update(), skulls.Update();
    EXPECT_NE(skulls.particles->rate, 0);
    const uint16_t before = effects.count;
    anchor.Destroy();
    EXPECT_FALSE(Queued(skulls)) << "the skulls still run while the anchor waits for deletion";
    // The scene deletes the anchor first, which queues the skulls; the same pass deletes them.
    env.ProcessDeleteQueue();
    EXPECT_EQ(effects.count, before - 1);
    EXPECT_EQ(env.deleteQueue.count, 0);
}

// The skulls' rate on the anchor's way out, seen by the burst's own queueing.
TEST_F(SkullEmitterObjectTest, TheSkullsAreStoppedBeforeTheyAreQueued) {
    SkullEmitterObject& anchor = Make(2);
    SkullBurst& skulls = *anchor.burst;
    playfield.lists[kEntityList_Background].Remove(&anchor);
    delete &anchor;
    EXPECT_TRUE(Queued(skulls));
    EXPECT_EQ(skulls.particles->rate, 0);
}

// The layer's effects may be deleted before its ambient objects: the anchor then has nothing to stop.
TEST_F(SkullEmitterObjectTest, SkullsDeletedFirstAreForgotten) {
    SkullEmitterObject& anchor = Make(0);
    playfield.lists[kEntityList_Effects].DeleteAll();
    EXPECT_EQ(anchor.burst, nullptr);
    playfield.lists[kEntityList_Background].DeleteAll();
    EXPECT_EQ(env.deleteQueue.count, 0);
}

// The factory builds it in the ambient list of the current playfield only; elsewhere the record makes
// nothing at all, not even skulls.
TEST_F(SkullEmitterObjectTest, OnlyTheCurrentPlayfieldGetsOne) {
    Mines::Install();
    for (EntityLayer* on : {static_cast<EntityLayer*>(&playfield), static_cast<EntityLayer*>(&backdrop)}) {
        auto& layer = *static_cast<entity_test::TestLayer*>(on);
        const bool current = on == &playfield;
        SCOPED_TRACE(current);
        LevelObjectSpawn spawn(&env, on, Record(3));
        GameEntity* made = EntityFactory::Create(spawn, &env, on);
        EXPECT_EQ(made != nullptr, current);
        EXPECT_EQ(layer.lists[kEntityList_Background].count, current ? 1 : 0);
        EXPECT_EQ(layer.lists[kEntityList_Effects].count, current ? 1 : 0);
        EXPECT_EQ(layer.objects.count, 0);
        EXPECT_EQ(dynamic_cast<SkullEmitterObject*>(made), made);
        layer.lists[kEntityList_Background].DeleteAll();
        env.ProcessDeleteQueue();
    }
}

} // namespace skull_emitter_object_test
