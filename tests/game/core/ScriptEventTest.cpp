#include "game/core/ScriptEvent.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kId = 5;

ScriptEvent Event(uint8_t state) {
    ScriptEvent e;
    e.type = kScriptEvent_SetState, e.state = state;
    return e;
}

TEST(ScriptEventTest, AReaderTakesAVisibleEventOnceHoweverLongItStaysVisible) {
    RoomFlagTable table;
    uint32_t seen = 0;
    ASSERT_TRUE(Event(7).PostTo(table, kId));
    EXPECT_EQ(ScriptEvent::TakeFrom(&table, kId, seen), nullptr) << "not in the frame it was posted";
    table.Sweep();
    const RoomFlag* flag = ScriptEvent::TakeFrom(&table, kId, seen);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(ScriptEvent::From(*flag).state, 7);
    // Frozen: no sweeps, the record stays.
    for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(ScriptEvent::TakeFrom(&table, kId, seen), nullptr);
    EXPECT_NE(table.GetVisible(ScriptEvent::kMailboxBank, kId), nullptr);
    // Another reader of the same mailbox takes it for itself.
    uint32_t otherSeen = 0;
    EXPECT_EQ(ScriptEvent::TakeFrom(&table, kId, otherSeen), flag);

    table.Sweep();
    ASSERT_TRUE(Event(8).PostTo(table, kId));
    table.Sweep();
    flag = ScriptEvent::TakeFrom(&table, kId, seen);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(ScriptEvent::From(*flag).state, 8);
    EXPECT_EQ(ScriptEvent::TakeFrom(nullptr, kId, seen), nullptr);
}

// A reader that moved to a new level's table is not held back by what it took from the old one.
TEST(ScriptEventTest, ANewTableIsNotMistakenForTheOld) {
    uint32_t seen = 0;
    RoomFlagTable old;
    ASSERT_TRUE(Event(1).PostTo(old, kId));
    old.Sweep();
    ASSERT_NE(ScriptEvent::TakeFrom(&old, kId, seen), nullptr);
    RoomFlagTable fresh;
    ASSERT_TRUE(Event(2).PostTo(fresh, kId));
    fresh.Sweep();
    EXPECT_NE(ScriptEvent::TakeFrom(&fresh, kId, seen), nullptr);
}

} // namespace
