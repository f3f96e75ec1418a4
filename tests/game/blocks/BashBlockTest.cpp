/*
 * Breaks blocks of types 82 and 83 and checks what a break touches: the heroine's form, the saved
 * flag, the sound, the debris and the award for a quick series. The fixture puts each block on a
 * layer; tests then strike it through Hit and read its state, the solid list and the recorded
 * sounds. Flags, the frame counter and the achievement table are reached through global accessors,
 * so tests set the values they depend on. The award is tested both through actual breaks and by
 * calling the counting function with values around its limits.
 */
#include "game/blocks/BashBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/game/blocks/BlockTestSupport.h"
#include "tests/support/LogCapture.h"

namespace bash_block_test {

using block_test::BlockLevel;

constexpr uint32_t kElephant = AttackRecord::kKind_Elephant;

class BashBlockTest : public BlockLevel {
protected:
    BashBlock& Make(const LevelObjectRecord& record) {
        return OnLayer(new BashBlock(&env, &blocks, record, nullptr));
    }
    // Counting log lines shows an award given twice, which the completed flag in the record could
    // not.
    static int Awards(const LogCapture& log) {
        const auto lines = log.Lines();
        return int(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("Acquired Achievement ElephantObliteration!") != std::string::npos;
        }));
    }
};

TEST_F(BashBlockTest, StandsAsASolidOfTheLayerWithTheArtOfItsType) {
    struct Case {
        uint16_t type;
        const char* sheet;
        uint32_t row;
    } const cases[] = {{82, "bashblock.anm", 3}, {83, "bashboulder.anm", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LevelObjectRecord r = Record(c.type, 120, 176);
        r.params[6] = 0x30; // both flips
        BashBlock& b = Make(r);
        EXPECT_EQ(b.state, BashBlock::kState_Standing);
        EXPECT_EQ(b.objectType, c.type);
        EXPECT_EQ(b.position, (FixedVec2{FixedFromInt(120), FixedFromInt(176)}));
        EXPECT_TRUE(OnSolidList(b));
        EXPECT_EQ(b.solidMode, GameLayer::kSolid_Box | GameLayer::kSolid_Floor);
        EXPECT_EQ(b.depthBias, 6);
        EXPECT_EQ(b.flags & (Entity2D::kFlag_FlipX | Entity2D::kFlag_FlipY),
                  Entity2D::kFlag_FlipX | Entity2D::kFlag_FlipY);
        ASSERT_NE(b.Sequence(), nullptr);
        EXPECT_STREQ(b.Sequence()->fileName, c.sheet);
        EXPECT_EQ(b.paletteRow, c.row);
    }
}

// Whip, pike ball, fire, puffs, bubbles and the rest bounce off; the charge breaks both types.
TEST_F(BashBlockTest, OnlyTheElephantsChargeBreaksIt) {
    for (uint16_t type : {BashBlock::kTypeBlock, BashBlock::kTypeBoulder}) {
        for (uint32_t kind : block_test::kAllKinds) {
            SCOPED_TRACE(std::to_string(type) + " kind " + std::to_string(kind));
            Heroine(kForm_Elephant, 60, 160, &blocks);
            // The list must hold only the stops caused by this hit, since it is compared as a
            // whole.
            forms.stopped.clear();
            // The record takes the flag index first and its group second, so 7, 2 here is read
            // back below as TestFlag(2, 7).
            BashBlock& b = Make(Record(type, 100, 160, 7, 2));
            // Landing and breaking are separate: Hit is true for every kind, while removal depends
            // on the charge.
            EXPECT_TRUE(Hit(b, kind)) << "every attack lands on it";
            const bool breaks = kind == kElephant;
            EXPECT_EQ(Removed(b), breaks);
            EXPECT_EQ(OnSolidList(b), !breaks);
            EXPECT_EQ(forms.stopped,
                      breaks ? std::vector<GameEntity*>{manager->form} : std::vector<GameEntity*>{});
            EXPECT_EQ(GameData::Get().TestFlag(2, 7), breaks);
            EXPECT_EQ(sounds.Take({BashBlock::kSoundCrush}).size(), breaks ? 1u : 0u);
            // With the flag still set, the next block made from this record would start out
            // broken.
            GameData::Get().SetFlag(2, 7, false);
            if (!Removed(b)) b.Destroy();
            // Blocks that held are destroyed by hand first, so this clears either outcome, and b
            // must not be used afterwards.
            env.ProcessDeleteQueue();
        }
    }
}

TEST_F(BashBlockTest, BreakingLeavesTenPiecesFlyingNinePixelsAboveIt) {
    Heroine(kForm_Elephant, 60, 160, &blocks);
    BashBlock& b = Make(Record(82, 100, 160));
    // Worked out from the layer before the hit. A layer depth of -81920, for example, gives 20,
    // less the block's bias.
    const uint32_t depth = uint32_t(blocks.GetLayerDepth() / -4096 - BashBlock::kDepthBias);
    ASSERT_TRUE(Hit(b, kElephant));
    const auto bursts = Bursts();
    ASSERT_EQ(bursts.size(), 1u);
    const DebrisBurst& burst = *bursts[0];
    EXPECT_EQ(burst.pieceCount, 10u);
    EXPECT_EQ(LiveParticles(burst), 10u) << "moved on at once";
    // 36864 is 9 * 4096, nine pixels in fixed point, and it is subtracted because up is negative
    // y.
    EXPECT_EQ(burst.position, (FixedVec2{FixedFromInt(100), FixedFromInt(160) - 36864}));
    EXPECT_EQ(burst.depth, depth);
    EXPECT_EQ(burst.particles->depthKeyMin, uint8_t(depth));
    EXPECT_EQ(burst.particles->paletteRow, 3);
    // A second charge record of the same frame finds it gone.
    EXPECT_TRUE(Removed(b));
}

// A block with flag index 0 has no flag: breaking it writes none, and none keeps it from coming back.
TEST_F(BashBlockTest, FlagIndexZeroIsNoFlag) {
    Heroine(kForm_Elephant, 60, 160, &blocks);
    // Cleared first, so that finding it false after the break proves nothing was written.
    GameData::Get().SetFlag(3, 0, false);
    BashBlock& b = Make(Record(82, 100, 160, 0, 3));
    ASSERT_TRUE(Hit(b, kElephant));
    EXPECT_TRUE(Removed(b));
    EXPECT_FALSE(GameData::Get().TestFlag(3, 0));
    GameData::Get().SetFlag(3, 0, true);
    BashBlock& again = Make(Record(82, 100, 160, 0, 3));
    EXPECT_EQ(again.state, BashBlock::kState_Standing);
}

TEST_F(BashBlockTest, ATakenBlockIsNeverSeen) {
    GameData::Get().SetFlag(4, 12, true);
    BashBlock& b = Make(Record(83, 100, 160, 12, 4));
    EXPECT_EQ(b.state, BashBlock::kState_Broken);
    EXPECT_TRUE(b.flags & Entity2D::kFlag_Hidden);
    // A taken block is built hidden and already broken, but leaves only at its first Update, with
    // no debris or crush sound.
    b.Update();
    EXPECT_TRUE(Removed(b));
    EXPECT_FALSE(OnSolidList(b));
    EXPECT_TRUE(Bursts().empty());
    EXPECT_TRUE(sounds.Take({BashBlock::kSoundCrush}).empty());
}

// Six blocks broken by the charge within 600 frames of the first earn the award once.
TEST_F(BashBlockTest, SixBreaksWithinTenSecondsAwardOnce) {
    Heroine(kForm_Elephant, 60, 160, &blocks);
    LogCapture log;
    GameTick::Get().frameCounter = 5000;
    for (int i = 0; i < 8; ++i) {
        BashBlock& b = Make(Record(82, int16_t(100 + 20 * i), 160));
        // The eighth break comes at 85 * 7 = 595 frames, still inside the spree, so the count
        // reaches 8 without starting over.
        GameTick::Get().frameCounter = 5000 + 85 * uint32_t(i); // the sixth at 425 frames
        ASSERT_TRUE(Hit(b, kElephant));
        ASSERT_TRUE(Removed(b));
        EXPECT_EQ(Awards(log), i >= 5 ? 1 : 0) << "break " << i + 1;
    }
    EXPECT_EQ(env.spreeCount, 8);
    ASSERT_NE(GetAchievementRecord(21), nullptr);
    EXPECT_TRUE(GetAchievementRecord(21)->flags & AchievementRecord::kFlag_Completed);
    EXPECT_EQ(GetAchievementRecord(21)->percent, 100.0f);
    // The next spree's sixth finds it earned.
    GameTick::Get().frameCounter += 2000;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Hit(Make(Record(82)), kElephant));
    EXPECT_EQ(Awards(log), 1);
}

TEST_F(BashBlockTest, SpreeCountsElapsedFrames) {
    constexpr uint32_t kNone = 0;
    // The limits differ by one frame: an ordinary break still counts at 600, but the sixth must
    // come before that, and at exactly 600 it clears the spree. A count of 0, not a start of 0,
    // means that no spree is running. Elapsed time is an unsigned difference, so 0x40 - 0xFFFFFF00
    // is 320 and the spree goes on, while 40 - 5000 becomes huge and starts anew.
    struct Case {
        const char* what;
        uint32_t start;
        uint8_t count;
        uint32_t now;
        uint32_t startAfter;
        uint8_t countAfter;
        bool awarded;
    } const cases[] = {
        {"the first break", 0, kNone, 0, 0, 1, false},
        {"the first break at frame 0 is a spree too", 0, 1, 10, 0, 2, false},
        {"a break 600 frames on still counts", 100, 2, 700, 100, 3, false},
        {"a break 601 frames on starts anew", 100, 2, 701, 701, 1, false},
        {"the sixth within 599 frames", 100, 5, 699, 100, 6, true},
        {"the sixth at exactly 600 ends the spree", 100, 5, 700, 0, 0, false},
        {"a counter that went back starts anew", 5000, 5, 40, 40, 1, false},
        {"a counter that wrapped keeps the spree", 0xFFFFFF00u, 5, 0x40, 0xFFFFFF00u, 6, true},
        {"the seventh awards nothing", 100, 6, 650, 100, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table for each row, or the award from one row would still be set in the next.
        AchievementTable::Init(nullptr, 0);
        // CountSpreeBreak changes both values in place, so it works on copies of the constant row.
        uint32_t start = c.start;
        uint8_t count = c.count;
        BashBlock::CountSpreeBreak(start, count, c.now);
        EXPECT_EQ(start, c.startAfter);
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(GetAchievementRecord(21)->flags & AchievementRecord::kFlag_Completed, c.awarded ? 1u : 0u);
    }
}

} // namespace bash_block_test
