/*
 * Builds torches and static sprites from level records through the entity factory and checks the
 * entities that come out: their list, flags, palette row, bound sheet, animation and colour in
 * shade. The effects have to be installed before a record is spawned, as the factory returns null
 * for both record types otherwise. A torch steps through its flame frames with each update, while
 * a static sprite has no sequence and holds frame 0. Spawned entities belong to the layer's lists,
 * which the fixture empties before the sprite world goes down.
 */
#include "game/effects/StaticSprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/effects/Effects.h"
#include "game/effects/Torch.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityFactory.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace {

constexpr uint16_t kRockAsset = 24;

class StaticSpriteTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        RegisterScene("master_global_palette_1.scn");
        // The sheets differ in length, four frames against two, so GetFrameCount tells which of
        // them an entity has bound.
        Register("torch_flame.anm", sprite_test::Sheet(4));
        Register("rock.anm", sprite_test::Sheet(2));
        Effects::Install();
    }
    void TearDown() override {
        Effects::Uninstall();
        spawns.clear();
        // Entities go while the sprite world still stands, because their graphics refer to its
        // texture sets.
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
        SpriteWorld::TearDown();
    }

    // The asset number is split over two parameters, low byte first: 24 becomes 24 and 0. In
    // flipBits, 0x10 mirrors horizontally and 0x20 vertically.
    LevelObjectRecord Record(uint16_t type, int16_t x, int16_t y, uint16_t asset, uint8_t flipBits) {
        LevelObjectRecord record{};
        record.type = type, record.x = x, record.y = y;
        record.params[12] = uint8_t(asset & 0xFF);
        record.params[13] = uint8_t(asset >> 8);
        record.params[6] = flipBits;
        return record;
    }
    // The spawn is held by pointer, so its address stays the same when the vector grows. The
    // entity returned is not the caller's to delete, and it is null when the factory has no
    // builder for the type.
    GameEntity* Spawn(const LevelObjectRecord& record) {
        spawns.push_back(std::make_unique<LevelObjectSpawn>(&env, &layer, record));
        return EntityFactory::Create(*spawns.back(), &env, &layer);
    }
    // An unchecked cast: the entity must have a sprite, and it must be a SpriteGraphic.
    static const SpriteGraphic& Graphic(const GameEntity& e) {
        return static_cast<const SpriteGraphic&>(*e.sprite);
    }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    std::vector<std::unique_ptr<LevelObjectSpawn>> spawns;
};

TEST_F(StaticSpriteTest, ATorchRecordBuildsAFlameThatLoopsForEver) {
    GameEntity* e = Spawn(Record(128, 40, 150, 0, 0));
    ASSERT_NE(e, nullptr);
    auto* torch = dynamic_cast<Torch*>(e);
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->ownerList, &layer.lists[kEntityList_Background]);
    EXPECT_EQ(torch->position.x, FixedFromInt(40));
    EXPECT_EQ(torch->position.y, FixedFromInt(150));
    EXPECT_EQ(torch->objectType, StaticSprite::kObjectType);
    EXPECT_EQ(torch->paletteRow, 5);
    EXPECT_EQ(torch->GetFrameCount(), 4u) << "the flame sheet is bound";
    EXPECT_EQ(torch->tileProbe.filter.value, Torch::kTileKinds);
    EXPECT_EQ(torch->ignoreShade, 1);
    EXPECT_EQ(torch->depthBias, 2);
    // Frames 0, 1, 2, 3, 0, ... each for 4 updates, counting the step taken at construction.
    std::vector<int16_t> shown{torch->ShownFrame()};
    // After each update the graphic must already hold the frame the torch reports, not the one
    // before.
    for (int update = 0; update < 100; ++update) {
        torch->Update();
        shown.push_back(torch->ShownFrame());
        EXPECT_EQ(Graphic(*torch).frameIndex, uint16_t(shown.back()));
    }
    // Ticks 0 to 3 show frame 0, ticks 4 to 7 frame 1, tick 15 frame 3, and tick 16 is back at
    // frame 0. Tick 0 is the frame seen before the first update.
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], int16_t(i / 4 % 4)) << "tick " << i;
}

TEST_F(StaticSpriteTest, AStaticSpriteRecordShowsFrameZeroOfItsAssetAndNeverSteps) {
    struct Case {
        uint8_t flipBits;
        bool flipX, flipY;
    } const cases[] = {{0x00, false, false}, {0x10, true, false}, {0x20, false, true}, {0x30, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flipBits));
        GameEntity* e = Spawn(Record(175, 96, 191, kRockAsset, c.flipBits));
        ASSERT_NE(e, nullptr);
        EXPECT_NE(dynamic_cast<StaticSprite*>(e), nullptr);
        EXPECT_EQ(dynamic_cast<Torch*>(e), nullptr);
        EXPECT_EQ(e->ownerList, &layer.lists[kEntityList_Pickups]);
        EXPECT_EQ(e->objectType, StaticSprite::kObjectType);
        EXPECT_EQ(e->position.x, FixedFromInt(96));
        EXPECT_EQ(e->position.y, FixedFromInt(191));
        EXPECT_EQ((e->flags & Entity2D::kFlag_FlipX) != 0, c.flipX);
        EXPECT_EQ((e->flags & Entity2D::kFlag_FlipY) != 0, c.flipY);
        EXPECT_EQ(e->paletteRow, StaticSprite::kPaletteRow);
        EXPECT_EQ(e->tileProbe.filter.value, StaticSprite::kTileKinds);
        EXPECT_EQ(e->ignoresSolids, 1);
        EXPECT_EQ(e->depthBias, 1);
        EXPECT_EQ(e->GetFrameCount(), 2u) << "rock.anm is bound";
        EXPECT_EQ(e->Sequence(), nullptr);
        // Long enough for a stepping animation to leave frame 0 and for gravity to move the entity
        // off y 191.
        for (int update = 0; update < 50; ++update) e->Update();
        EXPECT_EQ(Graphic(*e).frameIndex, 0);
        EXPECT_NE(Graphic(*e).textureSet, nullptr);
        EXPECT_EQ(e->position.y, FixedFromInt(191)) << "no gravity";
    }
}

TEST_F(StaticSpriteTest, WithoutTheEffectsInstalledTheFactoryBuildsNeither) {
    // Undoes the fixture's installation. Installing again afterwards shows that it can be
    // repeated, and leaves TearDown something to uninstall.
    Effects::Uninstall();
    EXPECT_EQ(Spawn(Record(128, 40, 150, 0, 0)), nullptr);
    EXPECT_EQ(Spawn(Record(175, 96, 191, kRockAsset, 0)), nullptr);
    Effects::Install();
    EXPECT_NE(Spawn(Record(128, 40, 150, 0, 0)), nullptr);
    EXPECT_NE(Spawn(Record(175, 96, 191, kRockAsset, 0)), nullptr);
}

// In full shade a static sprite is drawn dark, a torch's flame at its own full colour.
TEST_F(StaticSpriteTest, ATorchKeepsItsFullColourInTheDark) {
    struct Case {
        LevelObjectRecord record;
        float channel;
    } const cases[] = {
        {Record(128, 40, 150, 0, 0), 255.0f},
        {Record(175, 96, 150, kRockAsset, 0), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.type);
        GameEntity* e = Spawn(c.record);
        ASSERT_NE(e, nullptr);
        e->Update();
        // Set after the update, so nothing the update does to the shade can reach this draw.
        e->shade = 0;
        // Empties the batch so that colour record 0 belongs to this entity and not to the previous
        // case.
        m_batch.EndFrame();
        e->Draw(FixedVec2{});
        ASSERT_GE(m_batch.ColorCount(), 1u) << "drawn";
        const BatchColor& colour = m_batch.ColorRecord(0);
        EXPECT_FLOAT_EQ(colour.r, c.channel);
        EXPECT_FLOAT_EQ(colour.g, c.channel);
        EXPECT_FLOAT_EQ(colour.b, c.channel);
    }
}

} // namespace
