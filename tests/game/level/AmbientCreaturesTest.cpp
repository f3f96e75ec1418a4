// The background fish, the perched gulls, the drips and the dance spirit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/effects/MagicParticle.h"
#include "game/effects/MagicSparkleBurst.h"
#include "game/ambience/AmbientFish.h"
#include "game/ambience/AmbientGull.h"
#include "game/level/DanceSpirit.h"
#include "game/level/Drip.h"
#include "game/level/InteractiveProp.h"
#include "game/level/Props.h"
#include "game/world/EntityFactory.h"
#include "game/world/Particles2D.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/level/PropTestSupport.h"

namespace ambient_creatures_test {

class AmbientCreaturesTest : public prop_test::PropTestBase {
protected:
    void SetUp() override {
        PropTestBase::SetUp();
        GameSrand(4321);
        Props::Install();
    }
    void TearDown() override {
        PropTestBase::TearDown();
        EntityFactory::ClearRegistry();
    }
    template <class T> T& Make(uint16_t type, int16_t x, int16_t y, uint8_t id = 0) {
        const LevelObjectRecord r = Record(type, x, y, id);
        auto* made =
            dynamic_cast<T*>(EntityFactory::CreateAtOnce(r, &env, &playfield, EntityFactory::Row(type).list));
        EXPECT_NE(made, nullptr) << type;
        return *made;
    }
};

// The wall test looks at mid height on the side the fish faces: the wall spans x 192-207.
TEST_F(AmbientCreaturesTest, AFishSeesTheWallItFaces) {
    const struct {
        int16_t x;
        bool left;
        bool wall;
    } cases[] = {{191, false, false}, {192, false, true}, {195, true, true},
                 {208, true, false},  {207, true, true},  {208, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        auto& fish = Make<AmbientFish>(62, c.x, 120);
        fish.SetFlipX(c.left);
        EXPECT_EQ(fish.WallAhead(), c.wall);
    }
}

// Blue and red fish take their own sheets, and the first pose shows its own swim clip.
TEST_F(AmbientCreaturesTest, FishOfBothColoursStartInAPose) {
    const struct {
        uint16_t type;
        uint8_t red;
        const char* file;
    } cases[] = {{62, 0, "npc_fishblue.anm"}, {63, 1, "npc_fishred.anm"}};
    for (const auto& c : cases) {
        std::set<uint8_t> poses;
        for (int i = 0; i < 8; ++i) {
            auto& fish = Make<AmbientFish>(c.type, 100, 120);
            EXPECT_EQ(fish.red, c.red);
            EXPECT_STREQ(fish.Sequence()->fileName, c.file);
            EXPECT_EQ(fish.Sequence(), &AmbientFish::Clip(c.red, fish.pose == 1 ? 0 : 1));
            EXPECT_EQ(fish.ownerList, &playfield.lists[kEntityList_Background]);
            EXPECT_EQ(fish.depthBias, 94);
            EXPECT_EQ(fish.tileProbe.filter.value, 0u);
            poses.insert(fish.pose);
        }
        EXPECT_EQ(poses.size(), 2u);
    }
}

// Swimming into the wall the fish turns back at once; it looks for walls again only 15 frames on.
TEST_F(AmbientCreaturesTest, AFishTurnsAtAWallAndLooksAgainAfterFifteenFrames) {
    auto& fish = Make<AmbientFish>(62, 180, 120);
    fish.Update();
    fish.SetFlipX(false);
    fish.velocity.x = kFixedOne;
    int frames = 0;
    while (fish.state == AmbientFish::kState_Swim && frames < 40) fish.Update(), ++frames;
    ASSERT_EQ(fish.state, AmbientFish::kState_Reverse);
    EXPECT_EQ(FixedToInt(fish.position.x), 192);
    fish.Update();
    EXPECT_EQ(fish.state, AmbientFish::kState_Swim);
    EXPECT_EQ(fish.velocity.x, -kFixedOne);
    EXPECT_TRUE(fish.flags & Entity2D::kFlag_FlipX);
    // Held in the wall, facing it: nothing for 15 frames, then the wall again.
    for (int i = 0; i < 16; ++i) {
        fish.SetFlipX(false);
        fish.velocity.x = 0;
        fish.Update();
        EXPECT_EQ(fish.state, i < 15 ? AmbientFish::kState_Swim : AmbientFish::kState_Reverse) << i;
    }
    // The turn after a wall keeps its speed instead of picking another.
    fish.Update();
    fish.Update();
    EXPECT_EQ(fish.velocity.x, 0);
}

// A still heroine, or one on another layer or too far, does not scare the gull; one moving near does,
// and so does a strike.
TEST_F(AmbientCreaturesTest, AGullFliesOnlyFromHerMovingNearOrAHit) {
    effects_test::SoundRecorder sounds;
    const std::vector<int32_t> cries{186, 187};
    const struct {
        const char* what;
        int32_t herX, herY, toX;
        bool otherLayer;
        bool flies;
    } cases[] = {
        {"still, near", 100, 150, 100, false, false},
        {"moving, near", 100, 150, 101, false, true},
        {"moving, 60 px", 180, 150, 181, false, false},
        {"moving, 60 px above", 120, 100, 121, false, false},
        {"moving, another layer", 100, 150, 101, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        her.layer = c.otherLayer ? &otherLayer : &playfield;
        PlaceHer(c.herX, c.herY);
        auto& gull = Make<AmbientGull>(66, 120, 160);
        for (int i = 0; i < 20; ++i) gull.Update();
        PlaceHer(c.toX, c.herY);
        for (int i = 0; i < 3; ++i) gull.Update();
        EXPECT_EQ(gull.state, c.flies ? AmbientGull::kState_FlyOff : AmbientGull::kState_Perch);
        EXPECT_EQ(sounds.Take(cries).size(), c.flies ? 1u : 0u);
        gull.Destroy();
    }
    her.layer = &playfield;
    PlaceHer(300, 150);
    auto& gull = Make<AmbientGull>(66, 120, 160);
    gull.Update();
    AttackRecord swing(AttackRecord::kKind_HairWhip, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0);
    EXPECT_TRUE(gull.CanBeHit(swing));
    gull.TakeHit(swing);
    EXPECT_EQ(gull.state, AmbientGull::kState_FlyOff);
    gull.Update();
    gull.state = AmbientGull::kState_GlideDown;
    gull.TakeHit(swing);
    EXPECT_EQ(gull.state, AmbientGull::kState_GlideDown);
}

// Scared off, the gull climbs 170 to 194 px, glides back down, lands on the ground and perches again.
TEST_F(AmbientCreaturesTest, AGullComesBackDownToPerch) {
    effects_test::SoundRecorder sounds;
    PlaceHer(300, 150);
    auto& gull = Make<AmbientGull>(66, 120, 160);
    gull.Update();
    EXPECT_EQ(gull.velocity.y, 0) << "standing on the floor";
    gull.state = AmbientGull::kState_FlyOff;
    std::vector<uint8_t> states;
    Fixed highest = gull.position.y;
    for (int i = 0; i < 3000 && (states.empty() || gull.state != AmbientGull::kState_Perch); ++i) {
        gull.Update();
        if (states.empty() || states.back() != gull.state) states.push_back(gull.state);
        highest = std::min(highest, gull.position.y);
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{20, 18, 19, 2}));
    EXPECT_GE(160 - FixedToInt(highest), 170);
    EXPECT_LE(160 - FixedToInt(highest), 200);
    EXPECT_GE(FixedToInt(gull.position.y), 159);
    EXPECT_LE(FixedToInt(gull.position.y), 161);
}

// A drip splashes on the floor below, or 256 px down at most, always with its own one sound.
TEST_F(AmbientCreaturesTest, ADripFallsToTheFloorAndAlwaysSoundsAlike) {
    effects_test::SoundRecorder sounds;
    const std::vector<int32_t> drips{219, 220, 221};
    const struct {
        int16_t y;
        int32_t splashY;
    } cases[] = {{100, 156}, {-150, 106}, {-200, 56}};
    std::set<int32_t> heard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        auto& drip = Make<Drip>(95, 100, c.y);
        EXPECT_EQ(drip.ownerList, &playfield.lists[kEntityList_Background]);
        EXPECT_EQ(drip.tileProbe.filter.value, Drip::kTileKinds);
        for (int splash = 0; splash < 3; ++splash) {
            int frames = 0;
            while (drip.state != Drip::kState_Splash && frames < 1000) drip.Update(), ++frames;
            ASSERT_EQ(drip.state, Drip::kState_Splash);
            EXPECT_EQ(drip.position.y, FixedFromInt(c.splashY));
            EXPECT_EQ(sounds.Take(drips), std::vector<int32_t>{drip.SplashSound()});
            while (drip.state == Drip::kState_Splash && frames < 1000) drip.Update(), ++frames;
            EXPECT_TRUE(drip.flags & Entity2D::kFlag_Hidden) << "the splash is over";
            EXPECT_EQ(drip.position, (FixedVec2{FixedFromInt(100), FixedFromInt(c.y)}));
            drip.Update();
            EXPECT_FALSE(drip.flags & Entity2D::kFlag_Hidden);
        }
        heard.insert(drip.SplashSound());
    }
    // Three drips made one after another sound all three.
    EXPECT_EQ(heard.size(), 3u);
}

// The spirit's fountain follows it and stops on 19 → 20; it appears and floats; 21 chimes and rings.
TEST_F(AmbientCreaturesTest, TheSpiritsSparklesStopWhenItAppears) {
    effects_test::SoundRecorder sounds;
    auto& spirit = Make<DanceSpirit>(93, 120, 100, 9);
    EXPECT_EQ(spirit.alpha, 0);
    EXPECT_EQ(spirit.state, DanceSpirit::kState_Hidden);
    EXPECT_EQ(spirit.ownerList, &playfield.lists[kEntityList_Npcs]);
    spirit.Update();
    PostState(9, DanceSpirit::kState_Sparkling);
    spirit.Update();
    spirit.Update();
    ASSERT_NE(spirit.burst, nullptr);
    MagicSparkleBurst* burst = spirit.burst;
    EXPECT_EQ(burst->ownerList, &playfield.lists[kEntityList_Effects]);
    EXPECT_GT(burst->particles->rate, 0);
    spirit.position.x = FixedFromInt(130);
    spirit.Update();
    EXPECT_EQ(burst->position, (FixedVec2{FixedFromInt(130), FixedFromInt(75)}));

    PostState(9, DanceSpirit::kState_Shown);
    spirit.Update();
    spirit.Update();
    EXPECT_EQ(spirit.burst, nullptr);
    EXPECT_EQ(burst->particles->rate, 0);
    EXPECT_EQ(burst->ownerList, &playfield.lists[kEntityList_Effects]);
    EXPECT_EQ(spirit.alpha, 31);
    for (int i = 0; i < 40; ++i) spirit.Update();
    EXPECT_NEAR(spirit.position.y, FixedFromInt(105), 2) << "5 px below home a quarter cycle on";
    EXPECT_EQ(spirit.position.x, FixedFromInt(130));

    PostState(9, DanceSpirit::kState_Vanish);
    spirit.Update();
    spirit.Update();
    EXPECT_EQ(sounds.Take({DanceSpirit::kVanishSound}).size(), 1u);
    auto* ring = dynamic_cast<MagicParticle*>(playfield.lists[kEntityList_ItemGet].tail);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->position.y, spirit.position.y - FixedFromInt(25));

    // Gone with a fountain running, the spirit hands it to the level, which deletes it.
    PostState(9, DanceSpirit::kState_Sparkling);
    spirit.Update();
    spirit.Update();
    ASSERT_NE(spirit.burst, nullptr);
    const Entity2D* last = spirit.burst;
    EntityList2D& effects = playfield.lists[kEntityList_Effects];
    const auto count = effects.count;
    spirit.Destroy();
    env.ProcessDeleteQueue();
    EXPECT_EQ(effects.count, count - 1);
    for (const Entity2D* e = effects.head; e; e = e->next) EXPECT_NE(e, last);
}

} // namespace ambient_creatures_test
