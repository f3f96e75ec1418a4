// The underwater zone in a real level with the real heroine: the camera takes the zone by handle and
// gives her back once the zone is gone, every form but the mermaid is asked to become her, a running
// transformation is left alone, and the zone drifts right by half a pixel a frame.
#include "game/level/UnderwaterZone.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerForms.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/LevelCamera.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/OneLayerLevel.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"

namespace underwater_zone_test {

constexpr int16_t kZoneX = 100, kZoneY = 120;

class UnderwaterZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        PlayerForms::Install();
        for (auto maker : {&demo_heroine::Files, &demo_forms::Files, &demo_effects::Files})
            for (const auto& [name, bytes] : maker()) room.resources.Add(name, bytes);
    }
    void TearDown() override {
        room.env.reset();
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
    }
    // The level with her standing in form; the zone class is installed.
    GameLayer& Start(uint8_t form) {
        PlayerLiveForm = PlayerTargetForm = form;
        EXPECT_TRUE(room.Start());
        room.Stand(60);
        UnderwaterZone::Install();
        return *room.env->GetCurrentPlayfield();
    }
    UnderwaterZone* Place(GameLayer& playfield) {
        LevelObjectRecord r{};
        r.type = UnderwaterZone::kType, r.x = kZoneX, r.y = kZoneY;
        return dynamic_cast<UnderwaterZone*>(EntityFactory::CreateAtOnce(
            r, room.env.get(), &playfield, EntityFactory::Row(UnderwaterZone::kType).list));
    }
    PlayerFormManager& Manager() { return *room.env->player; }
    LevelCamera& Camera() { return *room.env->camera; }
    // Frames until no transformation runs, at most limit.
    int SettleTransformation(int limit = 200) {
        int frames = 0;
        while (Manager().phase != PlayerFormManager::kPhase_None && frames < limit) room.Tick(), ++frames;
        return frames;
    }

    level_test::FloorRoom room;
};

TEST_F(UnderwaterZoneTest, TheFactoryBuildsAHiddenZoneOnTheObjectList) {
    GameLayer& playfield = Start(kForm_Mermaid);
    UnderwaterZone* zone = Place(playfield);
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->ownerList == &playfield.lists[GameLayer::kList_Pickups]);
    EXPECT_EQ(zone->objectType, UnderwaterZone::kType);
    EXPECT_EQ(zone->position, (FixedVec2{FixedFromInt(kZoneX), FixedFromInt(kZoneY)}));
    EXPECT_NE(zone->flags & Entity2D::kFlag_Hidden, 0u);
    EXPECT_EQ(zone->tileContacts, 0u);
    EXPECT_EQ(zone->tileProbe.filter.mode, uint32_t(TileFilter::kClassMask));
    EXPECT_EQ(zone->tileProbe.filter.value, UnderwaterZone::kTileFilterValue);
}

TEST_F(UnderwaterZoneTest, EveryFormButTheMermaidIsAskedToBecomeHerAndTheCameraTakesTheZone) {
    struct Case {
        uint8_t form;
        uint8_t fadeFrames; // 0: no transformation
    } const cases[] = {
        {kForm_Human, 32},
        {kForm_Monkey, 8},
        {kForm_Elephant, 8},
        {kForm_Mermaid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("form " + std::to_string(c.form));
        GameLayer& playfield = Start(c.form);
        const GameEntity* before = Manager().form;
        ASSERT_EQ(Manager().underwaterZone, 0);
        ASSERT_EQ(Camera().followMode, LevelCamera::kFollow_Heroine);
        UnderwaterZone* zone = Place(playfield);
        ASSERT_NE(zone, nullptr);

        EXPECT_EQ(Camera().followMode, LevelCamera::kFollow_Entity);
        EXPECT_EQ(Camera().followed.Get(), zone);
        EXPECT_EQ(Camera().FollowedPosition(), &zone->position);
        EXPECT_EQ(Manager().underwaterZone, 1);
        EXPECT_EQ(PlayerTargetForm, kForm_Mermaid);
        if (c.fadeFrames) {
            EXPECT_EQ(Manager().phase, PlayerFormManager::kPhase_FadeOut);
            EXPECT_EQ(Manager().fadeFrames, c.fadeFrames);
            EXPECT_EQ(Manager().storedX, before->position.x);
            EXPECT_EQ(Manager().storedY, before->position.y);
        } else {
            // As the mermaid only the camera changes.
            EXPECT_EQ(Manager().phase, PlayerFormManager::kPhase_None);
        }
        // The zone's first update runs its start again; the transformation under way is not restarted
        // and she ends as the mermaid.
        SettleTransformation();
        EXPECT_EQ(Manager().phase, PlayerFormManager::kPhase_None);
        EXPECT_EQ(PlayerLiveForm, kForm_Mermaid);
        EXPECT_EQ(Manager().form->objectType, uint32_t(kObjectType_Mermaid));
        EXPECT_EQ(Manager().form == before, c.fadeFrames == 0);
        EXPECT_EQ(Camera().followed.Get(), zone);
        EXPECT_EQ(Manager().underwaterZone, 1);
        room.env.reset();
    }
}

TEST_F(UnderwaterZoneTest, ARunningTransformationFinishesBeforeTheZoneAsksForTheMermaid) {
    GameLayer& playfield = Start(kForm_Human);
    ASSERT_TRUE(Manager().StartTransformation(kForm_Monkey));
    room.Tick();
    const uint8_t phase = Manager().phase;
    ASSERT_NE(phase, PlayerFormManager::kPhase_None);
    ASSERT_NE(Place(playfield), nullptr);
    EXPECT_EQ(PlayerTargetForm, kForm_Monkey);
    EXPECT_EQ(Manager().phase, phase);
    EXPECT_EQ(Manager().underwaterZone, 1);
    // The monkey is built first; the zone's own start on its first update then asks for the mermaid.
    bool sawMonkey = false;
    for (int i = 0; i < 300 && PlayerLiveForm != kForm_Mermaid; ++i) {
        room.Tick();
        sawMonkey = sawMonkey || PlayerLiveForm == kForm_Monkey;
    }
    EXPECT_TRUE(sawMonkey);
    SettleTransformation();
    EXPECT_EQ(PlayerLiveForm, kForm_Mermaid);
    EXPECT_EQ(Manager().form->objectType, uint32_t(kObjectType_Mermaid));
}

TEST_F(UnderwaterZoneTest, TheZoneDriftsRightHalfAPixelAFrame) {
    GameLayer& playfield = Start(kForm_Mermaid);
    UnderwaterZone* zone = Place(playfield);
    ASSERT_NE(zone, nullptr);
    const FixedVec2 start = zone->position;
    for (int frame = 1; frame <= 40; ++frame) {
        room.Tick();
        ASSERT_EQ(zone->position.x, start.x + frame * UnderwaterZone::kDriftPerFrame) << "frame " << frame;
        ASSERT_EQ(zone->position.y, start.y);
    }
    EXPECT_EQ(zone->position.x, start.x + FixedFromInt(20));
}

TEST_F(UnderwaterZoneTest, ADestroyedZoneHandsTheCameraBackToHer) {
    GameLayer& playfield = Start(kForm_Mermaid);
    UnderwaterZone* zone = Place(playfield);
    ASSERT_NE(zone, nullptr);
    const GameEntityHandle alive(zone);
    room.Tick();
    ASSERT_EQ(Camera().followed.Get(), zone);
    zone->Destroy();
    for (int i = 0; i < 3 && alive.Get(); ++i) room.Tick();
    ASSERT_EQ(alive.Get(), nullptr);
    ASSERT_NE(Camera().heroine, nullptr);
    EXPECT_EQ(Camera().FollowedPosition(), Camera().heroine);
    room.Tick();
    EXPECT_EQ(Camera().followMode, LevelCamera::kFollow_Heroine);
    EXPECT_EQ(Camera().FollowedPosition(), Camera().heroine);
}

// Outside a level there is no camera and no form manager: the zone only drifts.
TEST(UnderwaterZoneAloneTest, WithoutALevelOrAHeroineTheZoneOnlyDrifts) {
    ASSERT_EQ(PlayerFormManager::Live(), nullptr);
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    LevelObjectRecord r{};
    r.type = UnderwaterZone::kType, r.x = kZoneX, r.y = kZoneY;
    auto* zone = new UnderwaterZone(&env, &layer, r, nullptr);
    layer.lists[kEntityList_Pickups].Append(zone);
    zone->Update();
    zone->Update();
    EXPECT_EQ(zone->position.x, FixedFromInt(kZoneX + 1));
}

} // namespace underwater_zone_test
