// End to end: the level's gems and hearts in the real program. The shared route takes every gem on its
// way, one save owns the attract item and stands among gems, and another, hurt, runs over the pit to
// the heart beyond it. In the town's back room a jug's bottle gives magic and chests give a jam and a
// half key, and beans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/e2e/SavedRun.h"
#include "tests/support/DemoLevelRoute.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

constexpr uint8_t kAttractItem = 20;

// The most gems any probe in the room shows, and the fewest; -1 when no probe is in the room.
struct RoomGems {
    int least = -1, most = -1;
};
RoomGems GemsIn(const std::vector<Probe>& probes, int room) {
    RoomGems gems;
    for (const Probe& p : probes) {
        if (p.room != room) continue;
        gems.least = gems.least < 0 ? p.gems : std::min(gems.least, p.gems);
        gems.most = std::max(gems.most, p.gems);
    }
    return gems;
}

} // namespace

// A new game on the shared route: she enters room 2 with room 1's gems, room 3 with room 2's on top, has
// room 3's floor gems before she climbs and the pool's as she swims; the count never falls.
TEST(PickupRun, TheRouteTakesTheGemsOfEveryRoomItCrosses) {
    constexpr int kEnd = int(demo_route::kRoomFourFrame);
    const std::string script = demo_route::ScriptText() + EveryFrame(1, kEnd);
    const std::vector<Probe> probes = ProbesOf(RunScript("pickup-route", script, kEnd));
    ASSERT_FALSE(probes.empty());
    const int one = int(demo_level::RowValue(demo_level::kRoomOneGems));
    const int two = int(demo_level::RowValue(demo_level::kRoomTwoGems));
    const int three = int(demo_level::RowValue(demo_level::kRoomThreeGems));
    EXPECT_EQ(At(probes, 1).gems, 0);
    const RoomGems first = GemsIn(probes, 1), second = GemsIn(probes, 2), third = GemsIn(probes, 3);
    EXPECT_EQ(first.least, 0);
    EXPECT_EQ(first.most, one);
    EXPECT_EQ(second.least, one);
    EXPECT_EQ(second.most, one + two);
    EXPECT_EQ(third.least, one + two);
    const int pool = int(demo_level::GemValue(demo_level::kPoolGem.type));
    EXPECT_EQ(third.most, one + two + three + pool);
    // The floor's gems are all taken before she climbs.
    EXPECT_EQ(At(probes, int(demo_route::kClimbFrame)).gems, one + two + three);
    for (size_t i = 1; i < probes.size(); ++i)
        EXPECT_GE(probes[i].gems, probes[i - 1].gems) << probes[i].frame;
    // The route goes as it always did: climbing at the ladder, standing in room 4 after the Up door.
    EXPECT_EQ(At(probes, int(demo_route::kClimbFrame)).x, 616);
    EXPECT_EQ(At(probes, kEnd).room, 4);
    EXPECT_EQ(At(probes, kEnd).x, 880);
    EXPECT_EQ(At(probes, kEnd).health, 12);
    EXPECT_EQ(At(probes, kEnd).gems, one + two + three + pool) << "the ledge's gem is off the route";
}

// Standing still at door 2 beside room 2's gems: without the attract item she takes only the gem her
// body touches; with it every gem within 48 px flies to her, and nothing farther does.
TEST(PickupRun, WithTheAttractItemGemsWithin48PxHomeInOnHer) {
    constexpr int kEnd = 150;
    const int touching = int(demo_level::GemValue(demo_level::kRoomTwoGems[0].type));
    const int within = int(demo_level::RowValue(demo_level::kRoomTwoGems));
    const struct {
        const char* name;
        std::vector<uint8_t> items;
        int gems;
    } kCases[] = {{"pickup-plain", {}, touching}, {"pickup-attract", {kAttractItem}, within}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Probe> probes = ProbesOf(RunFromSave(c.name, EveryFrame(1, kEnd), kEnd, {c.items}));
        const Probe& start = At(probes, 1);
        EXPECT_EQ(start.room, 2);
        EXPECT_EQ(start.gems, 0);
        const Probe& end = At(probes, kEnd);
        EXPECT_EQ(end.x, start.x) << "she never moved";
        EXPECT_EQ(end.gems, c.gems);
        for (const demo_level::Object& gem : demo_level::kRoomTwoGems) EXPECT_LE(gem.x - start.x, 48);
    }
}

// Hurt to 6 health at door 2, she runs right, jumps the spikes and the pit and runs on over the small
// heart beyond it: 4 more health, 10.
TEST(PickupRun, TheHeartPastThePitGivesFourHealth) {
    constexpr int kRun = 60, kJump = kRun + 21, kLand = kJump + 60, kEnd = kJump + 120;
    const std::string script = Hold(kRun, kEnd, "Right") + Hold(kJump, kJump + 25, "Z") + EveryFrame(1, kEnd);
    const std::vector<Probe> probes = ProbesOf(RunFromSave("pickup-heart", script, kEnd, {{}, 0, 6}));
    EXPECT_EQ(At(probes, 1).health, 6);
    EXPECT_EQ(At(probes, kJump).health, 6);
    int healed = 0;
    for (const Probe& p : probes)
        if (!healed && p.health == 10) healed = p.frame;
    ASSERT_GT(healed, kJump);
    const Probe& taken = At(probes, healed);
    EXPECT_EQ(taken.room, 2);
    EXPECT_GT(taken.x, (demo_level::kPitColumn + 2) * 16) << "past the pit";
    EXPECT_EQ(taken.y, demo_level::kFloorRow * 16 - 1);
    EXPECT_GE(healed, kLand - 50);
    for (const Probe& p : probes) {
        if (p.frame >= healed) {
            EXPECT_EQ(p.health, 10) << p.frame;
        }
    }
}

// The town's back room, from its door with 50 magic: her lash breaks the small jug and she walks onto
// its bottle, 20 more magic; her lash opens the first chest and she walks onto the jam flying from it,
// the second's half key likewise, then back west to the stair's chest for its beans. Each starts its
// own item talk, with her control locked until Return has closed it.
TEST(PickupRun, TheBackRoomsJugGivesMagicAndItsChestsAJamAHalfKeyAndBeans) {
    constexpr int kWhipJug = 50, kToBottle = 100, kOnBottle = 112, kWhipJam = 250, kToJam = 330;
    constexpr int kToKey = 830, kToBeans = 1170, kEnd = 1450;
    SavedRun save = InOwnLevel(demo_town::kSceneName, demo_town::kArea, demo_town::kBackArrival);
    save.magic = 50;
    std::string script = Press(kWhipJug, "X") + Hold(kToBottle, kOnBottle, "Right") +
                         Hold(200, 212, "Right") + Press(kWhipJam, "X") + Hold(kToJam, kToJam + 10, "Right") +
                         Hold(700, 710, "Right") + Press(750, "X") + Hold(kToKey, kToKey + 12, "Right") +
                         Hold(1000, 1070, "Left") + Press(1090, "X") + Hold(kToBeans, kToBeans + 10, "Left") +
                         EveryFrame(1, kEnd);
    for (int frame = 420; frame <= 1400; frame += 40) script += Press(frame, "Return");
    const std::string log = RunFromSave("pickup-back-room", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    EXPECT_EQ(At(probes, 1).room, demo_town::kBackRoom);

    // The bottle: 20 points, taken on the jug's spot, and never again.
    EXPECT_EQ(At(probes, kToBottle).magic, 50);
    const int filled = FirstFrame(probes, 1, [](const Probe& p) { return p.magic != 50; });
    ASSERT_GT(filled, kToBottle) << log;
    EXPECT_LE(filled, kOnBottle + 2);
    EXPECT_LE(std::abs(At(probes, filled).x - demo_town::kMagicJugX), 12);
    for (const Probe& p : probes) {
        if (p.frame >= filled) {
            EXPECT_EQ(p.magic, 70) << p.frame;
        }
    }

    // The jam, the half key, then the beans: each item talk starts as she reaches it and locks her
    // control until Return has closed it; the next starts only after.
    const struct {
        const char* name;
        uint16_t conversation;
        int from;
        int16_t chestX;
    } kItems[] = {{"jam", demo_town::kJamConversation, kToJam, demo_town::kJamChestX},
                  {"half key", demo_town::kHalfKeyConversation, kToKey, demo_town::kHalfKeyChestX},
                  {"beans", demo_town::kBeansConversation, kToBeans, demo_town::kBeansChestX}};
    for (const auto& item : kItems) {
        SCOPED_TRACE(item.name);
        EXPECT_NE(At(probes, item.from).conversation, int(item.conversation));
        const int talk = FirstFrame(probes, item.from,
                                    [&](const Probe& p) { return p.conversation == item.conversation; });
        ASSERT_GT(talk, item.from) << log;
        EXPECT_LE(talk, item.from + 20);
        EXPECT_LE(std::abs(At(probes, talk).x - item.chestX), 24) << "beside the chest";
        EXPECT_NE(At(probes, talk).dialogue, 0);
        const int back = FirstFrame(probes, talk + 1, [](const Probe& p) { return p.control == 1; });
        ASSERT_GT(back, talk) << log;
        EXPECT_GE(back - talk, 140) << "the presentation's length at least";
        EXPECT_EQ(At(probes, back).dialogue, 0);
        EXPECT_EQ(At(probes, (talk + back) / 2).control, 0);
    }
    EXPECT_EQ(At(probes, kEnd).conversation, int(demo_town::kBeansConversation));
    EXPECT_EQ(At(probes, kEnd).control, 1);
}
