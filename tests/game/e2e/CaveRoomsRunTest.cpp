// End to end: the four rooms past room 10, from a save standing on room 10's ledge. Each Up door by a
// room's left wall takes her on, room by room, to room 14; every object of the enemy list in those rooms
// comes to life where its record puts it, and none of it hurts her on the way. Room 14's path solids go
// round their rings of path cells, and the pale girl of room 13 shows her dress's colour where she stands.
// In room 13 the coffee machine and the rock stand at rest until its script sets the machine heating and
// the rock crumbling to rubble, and the spirit over the machine, hidden until then, shows itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/platforms/Flipper.h"
#include "game/platforms/PathPlatform.h"
#include "game/platforms/TopSpike.h"
#include "game/world/EntityFactory.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzDemoTownsfolk.h"

using namespace game_run;

namespace {

// A path solid of room 14: its record type, the type its probe lines show, and its ring.
struct RingRider {
    uint16_t recordType;
    int probeType;
    demo_level::PathRing ring;
};
constexpr RingRider kRiders[] = {
    {TopSpike::kType, TopSpike::kType, demo_level::kCaveRoomRings[0]},
    {Flipper::kType, int(Flipper::kObjectType), demo_level::kCaveRoomRings[1]},
    {HaltingPathPlatform::kType, int(HaltingPathPlatform::kObjectType), demo_level::kCaveRoomRings[2]},
};

bool RidesARing(const demo_level::Object& object) {
    return std::any_of(std::begin(kRiders), std::end(kRiders),
                       [&](const RingRider& r) { return r.recordType == object.type; });
}

} // namespace

TEST(CaveRoomsRun, TheLedgeDoorLeadsThroughRoomsElevenToFourteen) {
    // Each step: a few frames left into the door beside the arrival, then Up.
    // She stays longer in room 13, for its script to set the machine and the rock going.
    constexpr int kFirstStep = 45, kStepEvery = 180, kSteps = 4, kFolkStay = 120, kEnd = 920 + kFolkStay;
    constexpr int kFolkShot = kFirstStep + 3 * kStepEvery + kFolkStay - 10; // in room 13, before its door
    // Shots of room 13's first frames, to pick one between the fade in and the script's changes.
    constexpr int kEarlyFrom = kFirstStep + 2 * kStepEvery + 110, kEarlyEvery = 5, kEarlyShots = 16;
    const std::string shots = TempDir("cave-rooms-shots");
    std::string script = TakeShot(shots, kFolkShot) + EveryFrame(1, kEnd);
    for (int i = 0; i < kEarlyShots; ++i) script += TakeShot(shots, kEarlyFrom + i * kEarlyEvery);
    for (int step = 0; step < kSteps; ++step) {
        const int at = kFirstStep + step * kStepEvery + (step >= 3 ? kFolkStay : 0);
        script += Hold(at, at + 12, "Left") + Hold(at + 16, at + 22, "Up");
    }
    SavedRun save;
    save.door = demo_level::kCaveRoomsReturn;
    const std::string log = RunFromSave("cave-rooms", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    std::vector<int> rooms;
    for (const Probe& p : probes)
        if (rooms.empty() || rooms.back() != p.room) rooms.push_back(p.room);
    EXPECT_EQ(rooms, (std::vector<int>{10, 11, 12, 13, 14}));
    // Each object of the enemy list in the rooms she passed came to life where its record puts it.
    for (const demo_level::Object& object : demo_level::kCaveRoomObjects) {
        if (EntityFactory::Row(object.type).list != kEntityList_Enemies || RidesARing(object)) continue;
        const bool seen = std::any_of(enemies.begin(), enemies.end(), [&](const EnemyLine& e) {
            return e.list == 'E' && e.x == object.x && e.y == object.y;
        });
        EXPECT_TRUE(seen) << "type " << object.type << " at " << object.x << " " << object.y;
    }
    // Each path solid starts on its ring's bottom left corner (where its record puts it) and goes round:
    // 32 px right and up to the ring's top row, and back.
    for (const RingRider& rider : kRiders) {
        SCOPED_TRACE("type " + std::to_string(rider.recordType));
        const int startX = rider.ring.left * 16 + 16, startY = (rider.ring.top + demo_level::kRingRows) * 16;
        const bool placed =
            std::any_of(std::begin(demo_level::kCaveRoomObjects), std::end(demo_level::kCaveRoomObjects),
                        [&](const demo_level::Object& o) {
                            return o.type == rider.recordType && o.x == startX && o.y == startY;
                        });
        EXPECT_TRUE(placed) << "its record is not on its ring's corner";
        std::vector<EnemyLine> seen;
        for (const EnemyLine& e : enemies)
            if (e.list == 'E' && e.type == rider.probeType && std::abs(e.x - startX) <= 64 &&
                std::abs(e.y - startY) <= 64)
                seen.push_back(e);
        ASSERT_GT(seen.size(), 100u);
        const auto [left, right] =
            std::minmax_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.x < b.x; });
        const auto [top, bottom] =
            std::minmax_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.y < b.y; });
        EXPECT_EQ(left->x, startX);
        EXPECT_EQ(right->x, startX + 32);
        EXPECT_EQ(bottom->y, startY);
        EXPECT_LT(top->y, startY - 16);
        EXPECT_GT(top->y, startY - 48);
        // Between two probes a second apart it has moved, and it comes back to where it was: a loop.
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const EnemyLine& e) {
            return std::any_of(seen.begin(), seen.end(), [&](const EnemyLine& f) {
                return f.frame == e.frame + 60 && (f.x != e.x || f.y != e.y);
            });
        }));
        const int backAt = FirstFrame(probes, seen.front().frame + 40, [&](const Probe& p) {
            return std::any_of(seen.begin(), seen.end(), [&](const EnemyLine& e) {
                return e.frame == p.frame && e.x == seen.front().x && e.y == seen.front().y;
            });
        });
        EXPECT_GT(backAt, 0) << "never back where it was first seen";
    }
    // The pale girl in room 13 is drawn in her row's dress colour at her place.
    const demo_level::Object& girl = *std::find_if(
        std::begin(demo_level::kCaveRoomObjects), std::end(demo_level::kCaveRoomObjects),
        [](const demo_level::Object& o) {
            return std::string(EntityFactory::Row(o.type).className ? EntityFactory::Row(o.type).className
                                                                    : "") == "NpcMarrowin";
        });
    const Probe& view = At(probes, kFolkShot);
    EXPECT_EQ(view.room, int(demo_level::kFolkRoom));
    const Rgb dress =
        DrawnEntry(demo_townsfolk::ShirtColor(demo_townsfolk::kNpcPalette2, demo_townsfolk::kMarrowinRow));
    const std::string shot = ShotFile(shots, kFolkShot);
    EXPECT_GT(CountColour(shot, view, girl.x - 8, girl.x + 8, girl.y - 32, girl.y, dress), 30);
    EXPECT_EQ(CountColour(shot, view, girl.x - 80, girl.x - 24, girl.y - 32, girl.y, dress), 0)
        << "only where she stands";
    // The coffee machine and the rock: at rest once the room has faded in, the rock whole and the machine
    // without steam; once room 13's script has set them going, the rock is rubble sunk to the floor and the
    // machine steams and pours, and the spirit has come out.
    auto placeOf = [](uint16_t type) {
        return *std::find_if(std::begin(demo_level::kCaveRoomObjects), std::end(demo_level::kCaveRoomObjects),
                             [&](const demo_level::Object& o) { return o.type == type; });
    };
    auto ink = [](uint32_t row, uint8_t which) {
        return DrawnEntry(demo_placed_art::RowColor(demo_placed_art::kUncommonPalette, row, which));
    };
    constexpr uint32_t kMachineRow = 12, kRockRow = 11;
    const demo_level::Object& machine = placeOf(demo_level::kMachineType);
    const demo_level::Object& rock = placeOf(demo_level::kRockType);
    const Rgb machineBody = ink(kMachineRow, demo_placed_art::kOwnInks.body);
    const Rgb steam = ink(kMachineRow, demo_placed_art::kOwnInks.accent);
    const Rgb rockBody = ink(kRockRow, demo_placed_art::kOwnInks.body);
    // The spirit over the machine draws its body in her costume's hair colour, and shows only once the
    // script has shown it.
    const demo_level::Object& spirit = placeOf(demo_level::kSpiritType);
    const Rgb spiritBody = DrawnEntry(demo_heroine::CostumeColors(0)[demo_heroine::kHair]);
    const int arrived =
        FirstFrame(probes, 1, [](const Probe& p) { return p.room == int(demo_level::kFolkRoom); });
    ASSERT_GT(arrived, 0);
    int before = 0;
    for (int i = 0; i < kEarlyShots; ++i) {
        const int frame = kEarlyFrom + i * kEarlyEvery;
        const Probe* p = ProbeAt(probes, frame);
        if (p && p->room == int(demo_level::kFolkRoom) && p->fade == 0 &&
            frame < arrived + demo_level::kFolkDelay) {
            before = frame;
            break;
        }
    }
    ASSERT_GT(before, 0) << "no shot of room 13 at rest (arrived at frame " << arrived << ")";
    const struct {
        const char* what;
        int frame;
        int rockHigh, rockLow, machine, steam, spirit; // pixel counts; -1: none at all
    } kStates[] = {{"at rest", before, 40, 1, 30, -1, -1}, {"at work", kFolkShot, -1, 15, 30, 2, 40}};
    for (const auto& c : kStates) {
        SCOPED_TRACE(c.what);
        const std::string picture = ShotFile(shots, c.frame);
        const Probe& at = At(probes, c.frame);
        auto count = [&](const demo_level::Object& o, int top, int bottom, Rgb colour) {
            return CountColour(picture, at, o.x - 15, o.x + 15, o.y + top, o.y + bottom, colour);
        };
        auto expect = [](int seen, int wanted) {
            if (wanted < 0)
                EXPECT_EQ(seen, 0);
            else
                EXPECT_GE(seen, wanted);
        };
        expect(count(rock, -22, -12, rockBody), c.rockHigh);
        expect(count(rock, -7, 0, rockBody), c.rockLow);
        expect(count(machine, -24, -4, machineBody), c.machine);
        expect(count(machine, -32, 0, steam), c.steam);
        expect(count(spirit, -30, 4, spiritBody), c.spirit);
        // Each only where it stands.
        EXPECT_EQ(count(machine, -32, 0, rockBody), 0);
        EXPECT_EQ(count(rock, -32, 0, machineBody), 0);
    }
    const int hurt = FirstFrame(probes, 1, [&](const Probe& p) { return p.health < probes.front().health; });
    EXPECT_EQ(hurt, 0) << "hurt at frame " << hurt;
}
