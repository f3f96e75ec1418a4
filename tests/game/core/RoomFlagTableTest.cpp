/*
 * Follows records of RoomFlagTable through their life. A post claims the slot of its bank and id
 * and stays pending until Sweep makes it visible; the sweep after that frees the slot, and until
 * then further posts to it are refused. Entry finds pending records too, while GetVisible returns
 * null for them, so the table relies on one Sweep per frame to move records on.
 */
#include "game/core/RoomFlagTable.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

TEST(RoomFlagTableTest, FirstPosterWinsAndARecordIsVisibleForOneFrame) {
    RoomFlagTable table;
    EXPECT_TRUE(table.Post(2, 7, 111, 222));
    EXPECT_FALSE(table.Post(2, 7, 333, 444)) << "the second poster of the frame is dropped";
    EXPECT_EQ(table.GetVisible(2, 7), nullptr) << "never visible in the frame it was posted";
    table.Sweep();
    const RoomFlag* flag = table.GetVisible(2, 7);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GeneralWord(0), 111u);
    EXPECT_EQ(flag->GeneralWord(1), 222u);
    EXPECT_FALSE(table.Post(2, 7, 5, 6)) << "not while it is visible";
    table.Sweep();
    EXPECT_EQ(table.GetVisible(2, 7), nullptr);
    // Entry takes the flat index, bank * 256 + id, here 2 * 256 + 7 = 519, and gives null once the
    // slot is free.
    EXPECT_EQ(table.Entry(2 << 8 | 7), nullptr);
    EXPECT_TRUE(table.Post(2, 7, 5, 6)) << "free again the frame after";
}

TEST(RoomFlagTableTest, PayloadLayoutAndKeys) {
    RoomFlagTable table;
    ASSERT_TRUE(table.PostValue(3, 255, 0x5A));
    ASSERT_TRUE(table.PostBank1(4, 0x01020304, 0x0A0B0C0D));
    EXPECT_NE(table.Entry(1023), nullptr) << "bank 3 id 255 is the last entry";
    table.Sweep();
    uint8_t payload[RoomFlag::kPayloadSize];
    table.GetVisible(3, 255)->CopyPayload(payload);
    EXPECT_EQ(payload[0], 0x5A);
    for (uint32_t i = 1; i < RoomFlag::kPayloadSize; ++i) EXPECT_EQ(payload[i], 0) << "payloads start zeroed";
    const RoomFlag* bank1 = table.GetVisible(1, 4);
    ASSERT_NE(bank1, nullptr);
    EXPECT_EQ(bank1->Bank1Word(0), 0x01020304u);
    EXPECT_EQ(bank1->Bank1Word(1), 0x0A0B0C0Du);

    LogCapture log;
    // Bank 4 and id 256 are each one past the end. Without the check, id 256 of bank 0 would land
    // on index 256, which is id 0 of bank 1.
    EXPECT_FALSE(table.PostValue(4, 0, 1));
    EXPECT_FALSE(table.PostValue(0, 256, 1));
    EXPECT_TRUE(log.Contains("refused"));

    RoomFlag own(1, 2);
    own.state = 1;
    own.Clear();
    EXPECT_EQ(own.state, 0);
    EXPECT_EQ(own.GeneralWord(0), 0u);
}

TEST(RoomFlagTableTest, NoSweepKeepsPostsPending) {
    // A frozen world skips the sweep: the post neither shows nor expires.
    RoomFlagTable table;
    table.PostValue(0, 1, 9);
    // Asking twice shows that a lookup does not move the record on.
    EXPECT_EQ(table.GetVisible(0, 1), nullptr);
    EXPECT_EQ(table.GetVisible(0, 1), nullptr);
    EXPECT_NE(table.Entry(1), nullptr);
    table.Sweep();
    EXPECT_NE(table.GetVisible(0, 1), nullptr);
}

TEST(RoomFlagTableTest, EverySweepOfEveryTableHasItsOwnStamp) {
    RoomFlagTable a, b;
    EXPECT_EQ(a.SweepStamp(), 0u) << "never swept";
    a.Sweep();
    b.Sweep();
    EXPECT_NE(a.SweepStamp(), 0u);
    // Each table has been swept once, so counters kept per table would give equal stamps here.
    EXPECT_NE(a.SweepStamp(), b.SweepStamp()) << "a new level's table does not repeat the old one's";
    const uint32_t first = a.SweepStamp();
    a.Sweep();
    EXPECT_NE(a.SweepStamp(), first);
    EXPECT_NE(a.SweepStamp(), b.SweepStamp());
}

} // namespace
