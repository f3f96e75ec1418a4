#include "game/world/StandInHeroine.h"

#include <gtest/gtest.h>

#include "engine/core/qzByteRead.h"
#include "game/world/DialogueManager.h"
#include "game/world/GameTick.h"
#include "game/world/ScriptManager.h"
#include "game/world/SpawnZone.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzStandInHeroineSheet.h"

namespace {

using namespace entity_test;

class StandInHeroineTest : public ::testing::Test {
protected:
    void Run(int frames, uint16_t held) {
        hero.heldOverride = held;
        for (int i = 0; i < frames; ++i) hero.Update();
    }
    TestEnv env;
    TestLayer layer;
    // Starts in the air above the floor at 160. It comes after env and layer because it is given
    // their addresses and must be destroyed before them.
    StandInHeroine hero{&env, &layer, FixedFromInt(100), FixedFromInt(100)};
};

TEST_F(StandInHeroineTest, FallsLandsOnTheFloorAndStaysThere) {
    int landedAt = -1;
    for (int frame = 0; frame < 120 && landedAt < 0; ++frame) {
        Run(1, 0);
        EXPECT_LE(hero.velocity.y, GameEntity::kTerminalFall);
        if (hero.state == GameEntity::kState_Idle) landedAt = frame;
    }
    ASSERT_GE(landedAt, 0) << "never landed";
    EXPECT_EQ(FixedToInt(hero.position.y), 159) << "feet on the row above the floor at 160";
    for (int frame = 0; frame < 30; ++frame) {
        Run(1, 0);
        EXPECT_EQ(FixedToInt(hero.position.y), 159);
        EXPECT_EQ(hero.state, GameEntity::kState_Idle) << frame;
    }
}

TEST_F(StandInHeroineTest, WalksWithHeldLeftAndRightAndStopsAtTheWall) {
    Run(90, 0);
    ASSERT_EQ(hero.state, GameEntity::kState_Idle);
    const Fixed x0 = hero.position.x;
    Run(11, kButton_Right); // the first frame sets the speed, ten frames move
    EXPECT_EQ(hero.position.x - x0, 10 * StandInHeroine::kWalkSpeed);
    EXPECT_EQ(hero.state, GameEntity::kState_Walk);
    EXPECT_EQ(hero.flags & Entity2D::kFlag_FlipX, 0u);
    // The speed set on the last rightward frame still carries her one step right, then four frames
    // go left: 10 + 1 - 4 = 7 steps from x0.
    Run(5, kButton_Left);
    EXPECT_NE(hero.flags & Entity2D::kFlag_FlipX, 0u);
    EXPECT_EQ(hero.position.x - x0, (10 + 1 - 4) * StandInHeroine::kWalkSpeed)
        << "a held button moves from the next frame";
    Run(2, 0);
    EXPECT_EQ(hero.state, GameEntity::kState_Idle);
    Run(120, kButton_Right);
    EXPECT_EQ(FixedToInt(hero.position.x) + StandInHeroine::kBodyRight, 191) << "against the wall at 192";
    EXPECT_NE(hero.tileContacts & GameEntity::kContact_Right, 0u);
    EXPECT_EQ(FixedToInt(hero.position.y), 159);
}

TEST(StandInHeroineSheetTest, FramesCarryTheBodyBox) {
    const std::vector<uint8_t> sheet = MakeStandInHeroineSheet();
    ASSERT_GE(sheet.size(), 16u + 12u * kStandInHeroineFrames);
    ASSERT_EQ(LoadU16(sheet.data() + 6), kStandInHeroineFrames);
    for (uint32_t frame = 0; frame < kStandInHeroineFrames; ++frame) {
        // After a 16-byte header comes a 12-byte entry for each frame, whose first word is the
        // offset of that frame's record. The bounds check that follows keeps the four reads, at 0,
        // 12, 24 and 36, inside the sheet.
        const uint32_t record = LoadU32(sheet.data() + 16 + 12 * frame);
        ASSERT_LE(record + 48u, sheet.size());
        EXPECT_EQ(LoadS16(sheet.data() + record), StandInHeroine::kBodyLeft);
        EXPECT_EQ(LoadS16(sheet.data() + record + 12), StandInHeroine::kBodyRight);
        EXPECT_EQ(LoadS16(sheet.data() + record + 24), StandInHeroine::kBodyTop);
        EXPECT_EQ(LoadS16(sheet.data() + record + 36), StandInHeroine::kBodyBottom);
    }
}

TEST(LevelServicesTest, IdleDialogueScriptlessManagerAndRecordKeepingZones) {
    DialogueManager dialogue(nullptr);
    dialogue.Update(0);
    EXPECT_TRUE(dialogue.IsIdle());
    EXPECT_FALSE(dialogue.OnButton(1001));
    EXPECT_EQ(dialogue.tookControl, 0);

    ScriptManager scripts(nullptr);
    scripts.Update();
    scripts.Update();
    EXPECT_EQ(scripts.frames, 2u);
    EXPECT_EQ(scripts.ScriptCount(), 0u);

    const uint64_t words[3] = {1, 2, 3};
    // A null environment and layer are enough, as the zone is only filled with records and not
    // updated.
    SpawnZone zone(nullptr, nullptr, 7, words);
    for (uint16_t type : {21, 24, 39}) {
        LevelObjectRecord record{};
        record.type = type;
        record.x = int16_t(type * 2);
        zone.AddRecord(record);
    }
    ASSERT_EQ(zone.RecordCount(), 3u);
    EXPECT_EQ(zone.records[1].type, 24);
    EXPECT_EQ(zone.records[2].x, 78);
    EXPECT_EQ(zone.words[2], 3u);
}

} // namespace
