#include "game/level/InteractiveProp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/effects/PropMagicSparkles.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/level/Props.h"
#include "game/world/EntityFactory.h"
#include "tests/game/level/PropTestSupport.h"
#include "tests/support/SpriteTestSupport.h"

namespace interactive_prop_test {

class InteractivePropTest : public prop_test::PropTestBase {
protected:
    void TearDown() override {
        PropTestBase::TearDown();
        EntityFactory::ClearRegistry();
    }
    // The prop of record through the factory, as a level makes it.
    InteractiveProp& Make(const LevelObjectRecord& record) {
        Props::Install();
        GameEntity* made =
            EntityFactory::CreateAtOnce(record, &env, &playfield, EntityFactory::Row(record.type).list);
        auto* prop = dynamic_cast<InteractiveProp*>(made);
        EXPECT_NE(prop, nullptr) << record.type;
        return *prop;
    }
    InteractiveProp& Make(uint16_t type, uint8_t byte9 = 0, uint8_t byte10 = 0, uint8_t byte11 = 0) {
        LevelObjectRecord r = Record(type, 120, 150, 7);
        r.params[9] = byte9, r.params[10] = byte10, r.params[11] = byte11;
        return Make(r);
    }
    static bool Hidden(const GameEntity& e) { return (e.flags & Entity2D::kFlag_Hidden) != 0; }
    static int16_t FirstFrame(const GameEntity& e) { return e.Sequence()->steps[0].value; }
};

// Every kind's clip, palette row, draw depth and first state, with a fresh save and zero record bytes.
TEST_F(InteractivePropTest, EachKindStartsWithItsClipDepthAndState) {
    const struct {
        uint16_t kind;
        const char* file;
        uint32_t row;
        int16_t frame; // the clip's first frame, -1 when any
        int16_t depth;
        uint8_t state;
        uint8_t list;
    } cases[] = {
        {14, "icon_a_button.anm", 10, -1, 100, 27, kEntityList_Npcs},
        {15, "icon_b_button.anm", 10, -1, 100, 27, kEntityList_Npcs},
        {16, "icon_up_button.anm", 10, -1, 100, 27, kEntityList_Npcs},
        {57, "npc_crowd.anm", 13, 0, 100, 26, kEntityList_Npcs},
        {67, "npc_gull.anm", 7, -1, 9, 2, kEntityList_Npcs},
        {72, "mini_squid.anm", 5, -1, 95, 28, kEntityList_Npcs},
        {80, "grimlet.anm", 15, -1, -1, 2, kEntityList_Npcs},
        {81, "barracuda_box.an4", 0, 0, 95, 2, kEntityList_Npcs},
        {92, "dancefountain.an4", 3, -1, 95, 2, kEntityList_Npcs},
        {94, "doorwaylight.anm", 5, -1, 99, 2, kEntityList_Npcs},
        {96, "egg.an4", 5, -1, 99, 2, kEntityList_Npcs},
        {99, "expomask.an4", 1, -1, 95, 2, kEntityList_Npcs},
        {100, "eyeball_statue.anm", 10, -1, 1, 2, kEntityList_Npcs},
        {101, "key_forest.an4", 6, -1, 99, 2, kEntityList_Npcs},
        {108, "magicfurnace.an4", 14, -1, 2, 30, kEntityList_Effects},
        {109, "you_got_items.anm", 0, 9, 99, 2, kEntityList_Npcs},
        {113, "you_got_items.anm", 0, 18, 99, 2, kEntityList_Npcs},
        {115, "you_got_items.anm", 0, 23, 99, 2, kEntityList_Npcs},
        {117, "you_got_items.anm", 0, 15, 99, 2, kEntityList_Npcs},
        {118, "radio.an4", 7, -1, 99, 2, kEntityList_Npcs},
        {119, "gorvo_anchor_chained.an4", 6, -1, 94, 2, kEntityList_Npcs},
        {120, "gorvo_lamp.anm", 15, -1, 99, 2, kEntityList_Npcs},
        {121, "saucemelon.an4", 14, -1, 99, 2, kEntityList_Npcs},
        {123, "you_got_items.anm", 0, 29, 104, 2, kEntityList_Npcs},
        {127, "tastymeal.an4", 10, -1, 99, 2, kEntityList_Npcs},
        {129, "townboat.an4", 2, -1, -1, 2, kEntityList_Npcs},
        {130, "you_got_items.anm", 0, 17, 99, 2, kEntityList_Npcs},
        {133, "warp_altar_sleep.anm", 3, -1, 95, 2, kEntityList_Npcs},
        {134, "weathervane.an4", 6, -1, 95, 2, kEntityList_Npcs},
        {139, "you_got_items.anm", 0, 22, 99, 2, kEntityList_Npcs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        InteractiveProp& prop = Make(c.kind);
        ASSERT_NE(prop.Sequence(), nullptr);
        EXPECT_STREQ(prop.Sequence()->fileName, c.file);
        if (c.kind == 72) {
            EXPECT_GE(prop.paletteRow, 5);
            EXPECT_LE(prop.paletteRow, 8);
        } else {
            EXPECT_EQ(prop.paletteRow, c.row);
        }
        if (c.frame >= 0) {
            EXPECT_EQ(FirstFrame(prop), c.frame);
        }
        EXPECT_EQ(int16_t(prop.depthBias), c.depth);
        EXPECT_EQ(prop.state, c.state);
        EXPECT_FALSE(Hidden(prop));
        EXPECT_EQ(prop.ownerList, &playfield.lists[c.list]);
        EXPECT_EQ(prop.scriptObjectId, 7);
        EXPECT_EQ(prop.alpha, c.kind == 94 ? 19 : 31);
        EXPECT_EQ((prop.flags & (Entity2D::kFlag_Persistent | Entity2D::kFlag_AlwaysDrawn)) != 0,
                  c.kind == 129);
    }
    // A bias of -1 draws behind the layer's other objects, not in front of them all.
    InteractiveProp& boat = Make(129);
    InteractiveProp& egg = Make(96);
    boat.UpdateDrawDepth(), egg.UpdateDrawDepth();
    EXPECT_EQ(boat.depth, uint32_t(40 + 1));
    EXPECT_EQ(egg.depth, uint32_t(40 - 99));
}

// The crowd member's frame is its byte 10; the mini squid's row is one of four by chance.
TEST_F(InteractivePropTest, TheCrowdTakesItsFrameAndTheSquidARandomRow) {
    for (uint8_t frame = 0; frame < 4; ++frame) EXPECT_EQ(FirstFrame(Make(57, 0, frame)), frame);
    EXPECT_EQ(Make(57, 0, 4).Sequence(), nullptr);
    std::vector<uint8_t> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(Make(72).paletteRow);
    EXPECT_EQ(*std::min_element(rows.begin(), rows.end()), 5);
    EXPECT_EQ(*std::max_element(rows.begin(), rows.end()), 8);
}

// Story flags and the save's bytes hide props or take them away; byte 9 picks the first state and
// byte 11 hides.
TEST_F(InteractivePropTest, FlagsAndRecordBytesDecideVisibilityAndState) {
    GameData& save = GameData::Get();
    const struct {
        const char* what;
        uint16_t kind;
        uint8_t byte9, byte11;
        void (*setup)(GameData&);
        uint8_t state;
        bool hidden;
    } cases[] = {
        {"crowd, story flag 4", 57, 0, 0, [](GameData& d) { d.SetList4Bit(4, true); }, 13, false},
        {"mask, story flag 3", 99, 0, 0, [](GameData& d) { d.SetList4Bit(3, true); }, 2, true},
        {"mask, no flag", 99, 0, 0, [](GameData&) {}, 2, false},
        {"altar, its warp byte set", 133, 3, 0, [](GameData& d) { d.SetFlag(GameData::kList_Warp, 3, true); },
         3, true},
        {"altar, another warp byte", 133, 3, 0, [](GameData& d) { d.SetFlag(GameData::kList_Warp, 4, true); },
         3, false},
        {"byte 9 overrides", 96, 25, 0, [](GameData&) {}, 25, false},
        {"byte 9 on the spinning furnace", 108, 21, 0, [](GameData&) {}, 21, false},
        {"byte 11 = 1", 96, 0, 1, [](GameData&) {}, 2, true},
        {"byte 11 = 5, flag 5 set", 96, 0, 5, [](GameData& d) { d.SetList4Bit(5, true); }, 2, true},
        {"byte 11 = 5, flag 5 clear", 99, 0, 5, [](GameData& d) { d.SetList4Bit(3, true); }, 2, false},
        {"byte 11 = 2", 96, 0, 2, [](GameData&) {}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        save.MakeFresh();
        c.setup(save);
        InteractiveProp& prop = Make(c.kind, c.byte9, 0, c.byte11);
        EXPECT_EQ(prop.state, c.state);
        EXPECT_EQ(Hidden(prop), c.hidden);
    }
    // The crowd goes at its first update.
    save.MakeFresh();
    save.SetList4Bit(4, true);
    InteractiveProp& gone = Make(57);
    gone.Update();
    EXPECT_TRUE(Queued(gone));
}

// The mini squid's bytes 8-11 are its home, not a state and a hide rule: home x 300 px would otherwise
// make byte 9 = 1 its state, and home y 257 px byte 11 = 1 hide it.
TEST_F(InteractivePropTest, TheMiniSquidsHomeIsNotAStateOrAHideRule) {
    LevelObjectRecord r = Record(72, 120, 150);
    const int16_t homeX = 300, homeY = 257;
    std::memcpy(r.params + 8, &homeX, 2);
    std::memcpy(r.params + 10, &homeY, 2);
    ASSERT_EQ(r.params[9], 1);
    ASSERT_EQ(r.params[11], 1);
    InteractiveProp& squid = Make(r);
    EXPECT_EQ(squid.state, InteractiveProp::kState_MiniSquid);
    EXPECT_FALSE(Hidden(squid));
    EXPECT_EQ(squid.home, (FixedVec2{FixedFromInt(300), FixedFromInt(257)}));
}

// The eight prompt rules, each branch on its own flag.
TEST_F(InteractivePropTest, PromptRulesReadTheirFlags) {
    GameData& save = GameData::Get();
    const struct {
        uint8_t rule;
        void (*setup)(GameData&);
        bool retired;
    } cases[] = {
        {0, [](GameData&) {}, false},
        {0, [](GameData& d) { d.SetList3Bit(21, true); }, true},
        {1, [](GameData& d) { d.SetItemBit(18, true); }, false},
        {1, [](GameData& d) { d.SetItemBit(17, true); }, true},
        {2, [](GameData& d) { d.SetItemBit(18, true); }, true},
        {3, [](GameData&) {}, false},
        {3, [](GameData& d) { d.SetList3Bit(8, true); }, true},
        {3, [](GameData& d) { d.SetList1Bit(0, true); }, true},
        {4, [](GameData&) {}, true},
        {4, [](GameData& d) { d.SetItemBit(33, true); }, false},
        {5, [](GameData&) {}, false},
        {5, [](GameData& d) { d.SetList2Bit(12, true); }, true},
        {5, [](GameData& d) { d.SetItemBit(37, true); }, false},
        {5, [](GameData& d) { d.SetItemBit(37, true), d.SetItemBit(38, true); }, true},
        {6, [](GameData& d) { d.SetList4Bit(4, true); }, true},
        {6, [](GameData&) {}, false},
        {7, [](GameData&) {}, true},
        {8, [](GameData& d) { d.SetList3Bit(21, true), d.SetList4Bit(4, true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.rule));
        save.MakeFresh();
        c.setup(save);
        EXPECT_EQ(InteractiveProp::PromptRetired(c.rule), c.retired);
        // A retired prompt starts hidden and, for rules 0-6, goes as its state begins.
        PlaceHer(120, 150);
        InteractiveProp& prompt = Make(16, 0, c.rule);
        EXPECT_EQ(Hidden(prompt), c.retired);
        prompt.Update();
        prompt.Update();
        EXPECT_EQ(Queued(prompt), c.retired && c.rule < 7);
    }
}

// A prompt shows while she is less than 10 px away in x, or always with byte 11 = 1; rule 7 keeps it
// hidden while list 3 bit 3 is clear.
TEST_F(InteractivePropTest, APromptShowsNearHerOrAlwaysWithByte11) {
    const struct {
        const char* what;
        uint8_t rule, byte11;
        int32_t herX;
        bool list3Bit3;
        bool shown;
    } cases[] = {
        {"9 px away", 8, 0, 129, false, true},      {"10 px away", 8, 0, 130, false, false},
        {"left, 9 px", 8, 0, 111, false, true},     {"far, always", 8, 1, 300, false, true},
        {"rule 7, clear", 7, 1, 120, false, false}, {"rule 7, set", 7, 0, 120, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameData::Get().MakeFresh();
        GameData::Get().SetList3Bit(3, c.list3Bit3);
        PlaceHer(c.herX, 150);
        InteractiveProp& prompt = Make(14, 0, c.rule, c.byte11);
        if (c.byte11 == 1) {
            EXPECT_TRUE(Hidden(prompt)) << "byte 11 = 1 starts hidden";
        }
        prompt.Update();
        EXPECT_EQ(prompt.state, InteractiveProp::kState_Prompt);
        EXPECT_EQ(!Hidden(prompt), c.shown);
    }
}

// Scripts fade a prop out and in: a whole alpha unit a frame, 31 frames each way, then idle.
TEST_F(InteractivePropTest, FadesTakeThirtyOneFramesEachWay) {
    InteractiveProp& prop = Make(96);
    prop.Update();
    PostState(7, InteractiveProp::kState_FadeOut);
    prop.Update(); // takes the event
    std::vector<uint8_t> alphas;
    while (prop.state == InteractiveProp::kState_FadeOut && alphas.size() < 100)
        prop.Update(), alphas.push_back(prop.alpha);
    ASSERT_EQ(alphas.size(), 31u);
    for (size_t i = 0; i < alphas.size(); ++i) EXPECT_EQ(alphas[i], 30 - int(i));
    EXPECT_EQ(prop.state, GameEntity::kState_Idle);

    PostState(7, InteractiveProp::kState_FadeIn);
    prop.Update();
    alphas.clear();
    while (prop.state == InteractiveProp::kState_FadeIn && alphas.size() < 100)
        prop.Update(), alphas.push_back(prop.alpha);
    ASSERT_EQ(alphas.size(), 31u);
    for (size_t i = 0; i < alphas.size(); ++i) EXPECT_EQ(alphas[i], 1 + int(i));
    EXPECT_EQ(prop.state, GameEntity::kState_Idle);
}

// The float rises and falls 5 px about its home every 160 frames; the hop bounces 0 to 2 px every 32.
TEST_F(InteractivePropTest, FloatAndHopFollowTheirCycles) {
    InteractiveProp& floater = Make(101, InteractiveProp::kState_Float);
    const Fixed home = floater.position.y;
    std::vector<Fixed> offsets;
    for (int i = 0; i < 321; ++i) floater.Update(), offsets.push_back(floater.position.y - home);
    const struct {
        int frame;
        Fixed offset;
    } marks[] = {{0, 0},   {40, FixedFromInt(5)}, {80, 0}, {120, FixedFromInt(-5)},
                 {160, 0}, {200, FixedFromInt(5)}};
    for (const auto& m : marks) EXPECT_NEAR(offsets[size_t(m.frame)], m.offset, 2) << m.frame;
    for (int i = 0; i < 160; ++i) EXPECT_EQ(offsets[size_t(i)], offsets[size_t(i + 160)]) << i;
    EXPECT_EQ(floater.position.x, FixedFromInt(120));

    for (uint8_t phase : {0, 5, 15}) {
        InteractiveProp& hopper = Make(57, 0, 1);
        hopper.phase = phase;
        const Fixed base = hopper.position.y;
        std::vector<Fixed> hops;
        for (int i = 0; i < 96; ++i) hopper.Update(), hops.push_back(hopper.position.y - base);
        EXPECT_EQ(*std::min_element(hops.begin(), hops.end()), 0);
        EXPECT_NEAR(*std::max_element(hops.begin(), hops.end()), FixedFromInt(2), 2);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(hops[size_t(i)], hops[size_t(i + 32)]) << i;
    }
}

// Resting, the mini squid swims off only after 300 frames, at 1 in 60 a frame; swimming, it goes home
// only once it is off screen and has swum for more than 180 frames.
TEST_F(InteractivePropTest, TheMiniSquidRestsSwimsAndGoesHomeOffScreen) {
    LevelObjectRecord r = Record(72, 100, 100);
    const int16_t homeX = 100, homeY = 100;
    std::memcpy(r.params + 8, &homeX, 2);
    std::memcpy(r.params + 10, &homeY, 2);
    int waited = 0;
    const int kRuns = 40;
    for (int run = 0; run < kRuns; ++run) {
        GameSrand(uint32_t(run + 1));
        InteractiveProp& squid = Make(r);
        int frame = 0;
        while (squid.velocity.x == 0 && frame < 3000) squid.Update(), ++frame;
        ASSERT_GT(frame, 301) << run;
        EXPECT_EQ(squid.velocity, (FixedVec2{8192, 0}));
        EXPECT_GE(squid.paletteRow, 5);
        EXPECT_LE(squid.paletteRow, 8);
        waited += frame - 302;
        squid.Destroy();
    }
    // On average about 60 frames past the rest.
    EXPECT_GT(waited / kRuns, 30);
    EXPECT_LT(waited / kRuns, 120);

    r.params[6] = 0x10; // facing left
    GameSrand(7);
    InteractiveProp& squid = Make(r);
    for (int i = 0; i < 3000 && squid.velocity.x == 0; ++i) squid.Update();
    EXPECT_EQ(squid.velocity.x, -8192);
    // The camera follows it for 400 frames: no reset on screen.
    for (int i = 0; i < 400; ++i) {
        env.camera.position = FixedVec2{squid.position.x - FixedFromInt(100), 0};
        squid.Update();
        ASSERT_NE(squid.position.x, FixedFromInt(100)) << i;
    }
    // Off screen from here: it goes home on the first frame past 180 in the state.
    env.camera.position = FixedVec2{FixedFromInt(2000), 0};
    squid.framesInState = 0;
    for (int i = 0; i < 181; ++i) squid.Update();
    EXPECT_NE(squid.position.x, FixedFromInt(100));
    squid.Update();
    EXPECT_EQ(squid.position, (FixedVec2{FixedFromInt(100), FixedFromInt(100)}));
    EXPECT_EQ(squid.velocity.x, 0);
}

// State 18 hides the prop beside her and shows it on frame 32, hiding it again while she talks; state 29
// rises from above her and goes after 60 frames; 30 spins once in 64 frames; 25 sinks a pixel a frame.
TEST_F(InteractivePropTest, PlaceRiseSpinAndSink) {
    for (bool left : {false, true}) {
        her.SetFlipX(left);
        InteractiveProp& placed = Make(101, InteractiveProp::kState_Place);
        placed.Update();
        EXPECT_TRUE(Hidden(placed));
        EXPECT_EQ(placed.position, (FixedVec2{FixedFromInt(left ? 90 : 110), FixedFromInt(150 - 36)}));
        for (int i = 0; i < 32; ++i) placed.Update();
        EXPECT_FALSE(Hidden(placed));
        her.state = 54;
        placed.Update();
        EXPECT_TRUE(Hidden(placed));
        her.state = 2;
    }

    InteractiveProp& riser = Make(109, 0, 0, 1);
    riser.state = InteractiveProp::kState_Rise;
    riser.Update();
    EXPECT_FALSE(Hidden(riser));
    EXPECT_EQ(riser.position, (FixedVec2{FixedFromInt(100), FixedFromInt(150 - 32) - 819}));
    for (int i = 0; i < 60; ++i) riser.Update();
    EXPECT_FALSE(Queued(riser));
    EXPECT_EQ(riser.position.y, FixedFromInt(118) - 61 * 819);
    riser.Update();
    EXPECT_TRUE(Queued(riser));

    InteractiveProp& furnace = Make(108);
    std::vector<uint16_t> angles;
    for (int i = 0; i < 64; ++i) furnace.Update(), angles.push_back(furnace.angle);
    EXPECT_EQ(angles[0], 1024);
    EXPECT_EQ(angles[15], 16384);
    EXPECT_EQ(angles[63], 0);

    InteractiveProp& sinker = Make(121, InteractiveProp::kState_Sink);
    for (int i = 0; i < 10; ++i) sinker.Update();
    EXPECT_EQ(sinker.position.y, FixedFromInt(160));
}

// States 22 and 23 switch the grimlet's clips, the meal's and the lamp's visibility; 24 sends sparkles.
TEST_F(InteractivePropTest, ScriptsSwitchClipsAndSendSparkles) {
    InteractiveProp& grimlet = Make(80);
    const AnimSequenceDesc* a = &InteractiveProp::AlternateClip(0);
    const AnimSequenceDesc* b = &InteractiveProp::AlternateClip(1);
    const AnimSequenceDesc* c = &InteractiveProp::AlternateClip(2);
    EXPECT_EQ(grimlet.Sequence(), a);
    const struct {
        uint8_t state;
        const AnimSequenceDesc* clip;
    } steps[] = {{22, a}, {23, b}, {22, c}, {22, c}, {23, b}, {2, b}, {22, c}};
    for (const auto& s : steps) {
        grimlet.state = s.state;
        grimlet.Update();
        EXPECT_EQ(grimlet.Sequence(), s.clip) << int(s.state);
    }

    InteractiveProp& meal = Make(127, 0, 0, 1);
    meal.state = InteractiveProp::kState_Alternate;
    meal.Update();
    EXPECT_EQ(meal.Sequence(), &InteractiveProp::AlternateClip(3));
    EXPECT_EQ(meal.depthBias, 99);
    EXPECT_FALSE(Hidden(meal));

    InteractiveProp& lamp = Make(120);
    lamp.state = InteractiveProp::kState_Second;
    lamp.Update();
    EXPECT_TRUE(Hidden(lamp));

    InteractiveProp& statue = Make(100);
    statue.state = InteractiveProp::kState_Sparkles;
    statue.Update();
    auto* sparkles = dynamic_cast<PropMagicSparkles*>(playfield.lists[kEntityList_ItemGet].tail);
    ASSERT_NE(sparkles, nullptr);
    EXPECT_EQ(sparkles->position, (FixedVec2{FixedFromInt(120), FixedFromInt(145)}));
}

// The mask and the lamp draw with a palette of their own and give its reference back when they go.
TEST_F(InteractivePropTest, ReplacedPalettesAreCountedAndReleasedOnce) {
    sprite_test::ResourceService resources;
    const std::vector<uint8_t> scene(1024, 0);
    for (const char* name :
         {"master_global_palette_1.scn", "exporoom_opt_pal.scn", "master_boss_palette_1.scn"})
        resources.Add(name, scene);
    const auto count = [](const char* name) {
        ScenePaletteNode* node = nullptr;
        if (!AcquirePaletteByName(node, name)) return uint32_t(0);
        node->Drop();
        return node->refCount;
    };
    for (const auto& [kind, own] :
         {std::pair<uint16_t, const char*>{99, "exporoom_opt_pal.scn"}, {120, "master_boss_palette_1.scn"}}) {
        SCOPED_TRACE(kind);
        const uint32_t before = count(own), global = count("master_global_palette_1.scn");
        ASSERT_GT(before, 0u);
        // A sheet named by the record (missing here) gives the prop its sprite.
        LevelObjectRecord r = Record(kind, 120, 150);
        r.params[12] = uint8_t(AssetNameTable::Find("drip.anm"));
        InteractiveProp& first = Make(r);
        InteractiveProp& second = Make(r);
        EXPECT_EQ(count(own), before + 2);
        first.Destroy();
        env.ProcessDeleteQueue();
        EXPECT_EQ(count(own), before + 1);
        second.Destroy();
        env.ProcessDeleteQueue();
        EXPECT_EQ(count(own), before);
        EXPECT_EQ(count("master_global_palette_1.scn"), global);
    }
}

} // namespace interactive_prop_test
