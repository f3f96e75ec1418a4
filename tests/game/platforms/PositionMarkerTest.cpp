/*
 * Checks two kinds of marker that watch an entry in flag bank 0 and, once it is visible, post
 * their own position to one shared entry in bank 1. A test raises the watched entry and calls
 * Sweep to make it visible before updating a marker, and the answer needs another Sweep before
 * GetVisible finds it. Because the answer entry is shared, a point already held there must survive
 * a marker's update. The remaining tests cover hiding, drawing and hits.
 */
#include "game/platforms/PositionMarker.h"

#include <memory>

#include "tests/game/platforms/FlagObjectTestSupport.h"
#include "tests/support/StubSprite.h"

namespace position_marker_test {

using namespace flag_test;

// PositionEntry() adds 256 to this to reach bank 1 in the flat index, while GetVisible takes the
// bank and the entry separately.
constexpr uint32_t kPositionEntry = PositionMarkerIds::kPositionEntry;

class PositionMarkerTest : public ::testing::Test {
protected:
    // A script's marker record: script object id (byte 0) and byte 1.
    static LevelObjectRecord ScriptRecord(uint8_t byte0, uint8_t byte1, int16_t x, int16_t y) {
        LevelObjectRecord r = Record(PositionMarker::kRecordType, x, y, byte1, 0);
        r.params[0] = byte0;
        return r;
    }
    // The bank 1 entry 7 record, visible or just posted; none when free.
    RoomFlag* PositionEntry() { return env.flags.Entry(256 + kPositionEntry); }

    FlagEnv env;
    entity_test::TestLayer layer;
    // Built from env, so it must stay declared after it: members are initialised in declaration
    // order.
    FlagFrames answers{env, 1, kPositionEntry};
};

TEST_F(PositionMarkerTest, EachMarkerWatchesItsEntryAndAnswersInTheFrameItSeesIt) {
    // A nonzero byte 1 names the watched entry, so (9, 60) watches 60; with byte 1 zero, byte 0 is
    // used, so (61, 0) watches 61.
    PositionMarker byByte1(&env, &layer, ScriptRecord(9, 60, 120, 80));
    PositionMarker byByte0(&env, &layer, ScriptRecord(61, 0, 130, 90));
    PositionMarkerTwin twin(&env, &layer, Record(PositionMarkerTwin::kType, 140, 100, 62, 0), nullptr);
    const struct {
        GameEntity* marker;
        uint8_t watched;
        FixedVec2 at;
    } cases[] = {
        {&byByte1, 60, {FixedFromInt(120), FixedFromInt(80)}},
        {&byByte0, 61, {FixedFromInt(130), FixedFromInt(90)}},
        {&twin, 62, {FixedFromInt(140), FixedFromInt(100)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.marker->flagRef.firstId, c.watched);
        EXPECT_EQ(c.marker->flagRef.secondId, kPositionEntry);
        EXPECT_EQ(c.marker->flagRef.bank, 0);
    }
    // Unasked, nobody answers.
    for (int i = 0; i < 10; ++i) answers.Frame(byByte1, byByte0, twin);
    EXPECT_TRUE(answers.seen.empty());

    // The cases share one answer entry, so each must leave it free for the next.
    for (const auto& c : cases) {
        env.flags.Raise(0, c.watched);
        env.flags.Sweep();
        // The others do not answer for it.
        for (const auto& other : cases)
            if (other.marker != c.marker) other.marker->Update();
        EXPECT_EQ(PositionEntry(), nullptr) << int(c.watched);
        c.marker->Update();
        const RoomFlag* posted = PositionEntry();
        ASSERT_NE(posted, nullptr) << int(c.watched);
        // State 0 means posted but not yet visible; the Sweep below changes that.
        EXPECT_EQ(posted->state, 0) << "posted in the frame the watched entry was seen";
        EXPECT_EQ(posted->Bank1Point(), c.at) << int(c.watched);
        env.flags.Sweep();
        ASSERT_NE(env.flags.GetVisible(1, kPositionEntry), nullptr);
        // Ages the answer out; otherwise the next case would find the entry occupied.
        env.flags.Sweep();
    }
}

TEST_F(PositionMarkerTest, AnOccupiedPositionEntryIsLeftToItsPoster) {
    PositionMarkerTwin twin(&env, &layer, Record(PositionMarkerTwin::kType, 140, 100, 62, 0), nullptr);
    env.flags.Raise(0, 62);
    env.flags.Sweep();
    // Differs from the twin's own (140, 100), so an overwrite would show.
    const FixedVec2 other{FixedFromInt(7), FixedFromInt(8)};
    env.flags.PostBank1(kPositionEntry, other);
    twin.Update();
    env.flags.Sweep();
    ASSERT_NE(env.flags.GetVisible(1, kPositionEntry), nullptr);
    EXPECT_EQ(env.flags.GetVisible(1, kPositionEntry)->Bank1Point(), other);
    // Still visible from the last frame, it is occupied too.
    env.flags.Raise(0, 62);
    twin.Update();
    EXPECT_EQ(env.flags.GetVisible(1, kPositionEntry)->Bank1Point(), other);
}

TEST_F(PositionMarkerTest, TheScriptMarkerIsHiddenEveryFrame) {
    PositionMarker marker(&env, &layer, ScriptRecord(9, 60, 120, 80));
    EXPECT_EQ(marker.flags & Entity2D::kFlag_Hidden, 0u);
    EXPECT_EQ(marker.state, GameEntity::kState_Idle);
    EXPECT_EQ(marker.depthBias, PositionMarker::kDepthBias);
    EXPECT_EQ(marker.health, PositionMarker::kHealth);
    EXPECT_EQ(marker.startHealth, PositionMarker::kHealth);
    for (int i = 0; i < 3; ++i) {
        // Cleared before each update, so the check proves that Update sets the flag again rather
        // than finding it left over.
        marker.flags &= ~Entity2D::kFlag_Hidden;
        marker.Update();
        EXPECT_NE(marker.flags & Entity2D::kFlag_Hidden, 0u) << i;
    }
    EXPECT_EQ(marker.position, (FixedVec2{FixedFromInt(120), FixedFromInt(80)}));
}

TEST_F(PositionMarkerTest, TheTwinIsNeverDrawnAndIgnoresHits) {
    PositionMarkerTwin twin(&env, &layer, Record(PositionMarkerTwin::kType, 140, 100, 62, 0), nullptr);
    auto stub = std::make_unique<entity_test::StubSprite>(1);
    // Taken before the move; the stub stays at the same address once the twin owns it, so its draw
    // count can still be read.
    entity_test::StubSprite& sprite = *stub;
    twin.sprite = std::move(stub);
    twin.Draw(FixedVec2{});
    EXPECT_EQ(sprite.draws, 0);
    // Saved so that the hit is compared with whatever state the twin was built in.
    const uint8_t state = twin.state;
    AttackRecord hit(AttackRecord::kKind_EnemyContact, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    twin.TakeHit(hit);
    EXPECT_EQ(twin.health, 1);
    EXPECT_EQ(twin.state, state);
}

} // namespace position_marker_test
