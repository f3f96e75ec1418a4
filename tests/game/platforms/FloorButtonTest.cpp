/*
 * Checks the floor button's cycle against the room-flag table. A step by the heroine presses the
 * button and raises one entry, which readers see for a single frame; an answer on the watched
 * entry re-arms it. The fixture moves her on and off by hand, and each frame runs the button's
 * update before the table's sweep, so an entry raised by a test needs a sweep of its own before
 * the button can read it. The last test uses the global factory registry instead.
 */
#include "game/platforms/FloorButton.h"

#include <memory>

#include "game/platforms/Platforms.h"
#include "game/world/EntityFactory.h"
#include "tests/game/doors/EyeballTestSupport.h"
#include "tests/game/platforms/FlagObjectTestSupport.h"
#include "tests/support/StubSprite.h"

namespace floor_button_test {

using namespace flag_test;

constexpr uint8_t kWatched = 30, kRaised = 31;

// Box 0 spans 16 x 8 px above its position.
using Pad = eyeball_test::Shown<FloorButton>;

class FloorButtonTest : public ::testing::Test {
protected:
    FloorButtonTest() {
        env.her = &her;
        her.Place(0, 0);
    }
    // Her y of 150 falls within the 8 px the pad's box reaches up from y 152; StepOff keeps that
    // height and moves her 40 px to the side.
    void StandOn() { her.Place(100, 150); }
    void StepOff() { her.Place(140, 150); }

    entity_test::TestLayer layer, otherLayer;
    FlagEnv env;
    entity_test::BoxEntity her{&env, &layer};
    Pad button{&env, &layer, Record(FloorButton::kType, 100, 152, kWatched, kRaised), nullptr};
    FlagFrames raised{env, 0, kRaised};
};

TEST_F(FloorButtonTest, ConstructionTakesTheRecordAndStandsStill) {
    EXPECT_EQ(button.position, (FixedVec2{FixedFromInt(100), FixedFromInt(152)}));
    EXPECT_EQ(button.flagRef.firstId, kWatched);
    EXPECT_EQ(button.flagRef.secondId, kRaised);
    EXPECT_EQ(button.flagRef.bank, 0);
    EXPECT_EQ(button.depthBias, FloorButton::kDepthBias);
    EXPECT_EQ(button.ignoresSolids, 1);
    EXPECT_EQ(button.tileProbe.filter.value, FloorButton::kTileClasses);
    EXPECT_EQ(button.pressed, 0);
    for (int i = 0; i < 10; ++i) raised.Frame(button);
    EXPECT_EQ(button.position, (FixedVec2{FixedFromInt(100), FixedFromInt(152)}));
    EXPECT_TRUE(raised.seen.empty());
}

TEST_F(FloorButtonTest, StandingOnItRaisesOnceUntilTheWatchedEntryIsSeen) {
    StandOn();
    for (int i = 0; i < 20; ++i) raised.Frame(button);
    EXPECT_EQ(raised.seen, std::vector<int>{1});
    EXPECT_EQ(button.pressed, 1);

    // The answer on the watched entry re-arms it; she is still on it, so it goes down again at once.
    env.flags.Raise(0, kWatched);
    // Raising alone does not show the entry to readers; this sweep does, so frame 21 reads it.
    // That frame only clears pressed, and the new press comes in frame 22.
    env.flags.Sweep();
    raised.Frame(button);
    EXPECT_EQ(button.pressed, 0);
    for (int i = 0; i < 10; ++i) raised.Frame(button);
    EXPECT_EQ(raised.seen, (std::vector<int>{1, 22}));
    EXPECT_EQ(button.pressed, 1);
}

TEST_F(FloorButtonTest, ReArmedWithNobodyOnItItWaitsForTheNextStep) {
    StandOn();
    raised.Frame(button);
    StepOff();
    env.flags.Raise(0, kWatched);
    env.flags.Sweep();
    // Frames 2 to 11: the first takes the answer, the rest find nobody on the pad, so the next
    // press falls in frame 12.
    for (int i = 0; i < 10; ++i) raised.Frame(button);
    EXPECT_EQ(button.pressed, 0);
    EXPECT_EQ(raised.seen, std::vector<int>{1});
    StandOn();
    raised.Frame(button);
    raised.Frame(button);
    EXPECT_EQ(raised.seen, (std::vector<int>{1, 12}));
}

TEST_F(FloorButtonTest, OnlyHerOnItsOwnPlayfieldPressesIt) {
    const struct {
        const char* what;
        int32_t x, y;
        bool otherPlayfield;
    } cases[] = {
        {"beside it", 120, 150, false},
        {"above it", 100, 140, false},
        {"on it, on another playfield", 100, 150, true},
    };
    for (const auto& c : cases) {
        her.Place(c.x, c.y);
        // The third case uses the spot where StandOn puts her, so only the layer keeps the button
        // up.
        her.layer = c.otherPlayfield ? &otherLayer : &layer;
        for (int i = 0; i < 5; ++i) raised.Frame(button);
        EXPECT_EQ(button.pressed, 0) << c.what;
    }
    EXPECT_TRUE(raised.seen.empty());
    env.her = nullptr;
    raised.Frame(button);
    EXPECT_EQ(button.pressed, 0);
}

TEST_F(FloorButtonTest, PressedItIsNotDrawn) {
    auto stub = std::make_unique<entity_test::StubSprite>(1);
    // The button takes ownership below, so the draw count is read through this reference.
    entity_test::StubSprite& sprite = *stub;
    button.sprite = std::move(stub);
    button.Draw(FixedVec2{});
    EXPECT_EQ(sprite.draws, 1);
    StandOn();
    raised.Frame(button);
    button.Draw(FixedVec2{});
    EXPECT_EQ(sprite.draws, 1);
    env.flags.Raise(0, kWatched);
    env.flags.Sweep();
    StepOff();
    raised.Frame(button);
    button.Draw(FixedVec2{});
    EXPECT_EQ(sprite.draws, 2);
}

TEST(FloorButtonFactoryTest, TheInstallerRegistersTheRoomFlagObjects) {
    // The registry is global: it is cleared first so that the rows can only come from this
    // installer, and last so that they do not reach other tests.
    EntityFactory::ClearRegistry();
    Platforms::Install();
    for (uint32_t type : {227u, 177u, 116u}) {
        const EntityFactoryRow& row = EntityFactory::Row(type);
        ASSERT_NE(row.className, nullptr) << type;
        EXPECT_NE(EntityFactory::Find(row.className), nullptr) << type;
    }
    LevelObjectRecord record = Record(FloorButton::kType, 40, 60, 1, 2);
    FlagEnv env;
    entity_test::TestLayer layer; // owns what the factory files, before env goes
    GameEntity* made = EntityFactory::CreateAtOnce(record, &env, &layer, EntityFactory::Row(227).list);
    EXPECT_NE(dynamic_cast<FloorButton*>(made), nullptr);
    EntityFactory::ClearRegistry();
}

} // namespace floor_button_test
