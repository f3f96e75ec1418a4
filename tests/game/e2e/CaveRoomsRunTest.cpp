// End to end: the four rooms past room 10, from a save standing on room 10's ledge. Each Up door by a
// room's left wall takes her on, room by room, to room 14; every object of the enemy list in those rooms
// comes to life where its record puts it, and none of it hurts her on the way. Room 14's path solids go
// round their rings of path cells, and the pale girl of room 13 shows her dress's colour where she stands.
// In room 13 the coffee machine and the rock stand at rest until its script sets the machine heating and
// the rock crumbling to rubble, and the spirit over the machine, hidden until then, shows itself. The
// script makes the chef by the wall, who stands idle until it sets him tossing his pan; the spirit
// sparkles in a burst that falls away once it shows itself, and then the egg floating over the folk draws
// sparkles out of her that fly to it.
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
#include "tools/qzDemoEffects.h"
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
    // Shots while the spirit's burst sparkles, to pick one before the egg's sparkles start; and one a clip
    // step before the last, to see the chef's pan move.
    constexpr int kBurstFrom = kEarlyFrom + 85, kBurstEvery = 10, kBurstShots = 3;
    constexpr int kChefShot = kFolkShot - 6;
    const std::string shots = TempDir("cave-rooms-shots");
    std::string script = TakeShot(shots, kFolkShot) + TakeShot(shots, kChefShot) + EveryFrame(1, kEnd);
    for (int i = 0; i < kEarlyShots; ++i) script += TakeShot(shots, kEarlyFrom + i * kEarlyEvery);
    for (int i = 0; i < kBurstShots; ++i) script += TakeShot(shots, kBurstFrom + i * kBurstEvery);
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

    // The chef, made by room 13's script: idle in his white jacket with empty hands, then at work with his
    // pan, tossed up and caught as his clip steps on.
    const demo_townsfolk::SheetInfo& chefSheet = *demo_townsfolk::FindSheet("npc_chef.anm");
    const std::vector<uint16_t> npcColors = demo_townsfolk::PaletteColors(chefSheet.palette);
    const Rgb jacket = DrawnEntry(npcColors[chefSheet.row * 16 + demo_townsfolk::kShirt]);
    const Rgb pan = DrawnEntry(npcColors[chefSheet.row * 16 + demo_townsfolk::kBeak]);
    const demo_level::Object& chef = demo_level::kChef;
    // The top row of the pan in a shot; -1 when it is not drawn.
    auto panTop = [&](int frame) {
        for (int y = chef.y - 32; y <= chef.y; ++y)
            if (CountColour(ShotFile(shots, frame), At(probes, frame), chef.x - 15, chef.x + 15, y, y, pan) >
                0)
                return y;
        return -1;
    };
    const struct {
        const char* what;
        int frame;
        bool panShown;
    } kChef[] = {
        {"idle", before, false}, {"at work", kChefShot, true}, {"at work a step on", kFolkShot, true}};
    for (const auto& c : kChef) {
        SCOPED_TRACE(c.what);
        const std::string picture = ShotFile(shots, c.frame);
        const Probe& at = At(probes, c.frame);
        EXPECT_GT(CountColour(picture, at, chef.x - 8, chef.x + 8, chef.y - 32, chef.y, jacket), 20);
        const int panPixels = CountColour(picture, at, chef.x - 15, chef.x + 15, chef.y - 32, chef.y, pan);
        if (c.panShown)
            EXPECT_GE(panPixels, 6);
        else
            EXPECT_EQ(panPixels, 0);
    }
    const int tossed = panTop(kChefShot), caught = panTop(kFolkShot);
    ASSERT_GT(tossed, 0);
    ASSERT_GT(caught, 0);
    EXPECT_EQ(std::abs(tossed - caught), 2) << "the pan stays put between two steps of his clip";

    // The spirit's burst: made 25 px over it once the script sets it sparkling, half a sparkle a frame
    // until the script shows the spirit; then no more are made, those made fall away under their gravity
    // and end at their 60th frame, and the burst stays in the effect list.
    const std::vector<EmitterLine> emitters = EmitterLinesOf(log);
    auto linesOf = [&](char list, int count, int x, int y) {
        std::vector<EmitterLine> out;
        for (const EmitterLine& e : emitters)
            if (e.list == list && e.count == count && e.x == x && e.y == y) out.push_back(e);
        return out;
    };
    const std::vector<EmitterLine> burst = linesOf('X', 30, spirit.x, spirit.y - 25);
    ASSERT_FALSE(burst.empty()) << "no burst over the spirit";
    const int burstMade = burst.front().frame;
    EXPECT_GE(burstMade, arrived + demo_level::kFolkDelay);
    EXPECT_EQ(burst.front().rate, 2048);
    int released = 0, gone = 0, lowest = 0, lastLive = 0;
    for (const EmitterLine& e : burst) {
        SCOPED_TRACE(e.frame);
        if (!released && e.rate == 0) released = e.frame;
        if (released && !gone && e.live == 0) gone = e.frame;
        if (!released && e.frame - burstMade < 60) {
            // Half a sparkle a frame, none ended yet.
            EXPECT_NEAR(e.live, (e.frame - burstMade) / 2, 1);
        }
        if (released) {
            EXPECT_LE(e.live, lastLive) << "made after its release";
        }
        lastLive = e.live;
        if (e.live == 0) continue;
        // Thrown at most 2 px a frame up, pulled down by 0.05 px a frame: never 40 px over the burst; at
        // most 1.5 px a frame across over their 60 frames.
        EXPECT_GE(e.box[1], e.y - 41);
        EXPECT_GE(e.box[0], e.x - 91);
        EXPECT_LE(e.box[2], e.x + 91);
        lowest = std::max(lowest, e.box[3] - e.y);
    }
    EXPECT_NEAR(released - burstMade, demo_level::kSparkleFrames, 2) << "not released as the spirit shows";
    ASSERT_GT(gone, 0) << "its sparkles never all ended";
    EXPECT_LE(gone - released, 61);
    EXPECT_GT(lowest, 60) << "its sparkles do not fall";
    EXPECT_GT(burst.back().frame, gone + 30) << "it left the effect list";

    // The egg's sparkles: made 5 px over the egg once the spirit shows; half a sparkle a frame, each thrown
    // out from 16 px over her and pulled to the egg, ending where it arrives, long before its 600 frames;
    // none strays far from her or the egg.
    const demo_level::Object& egg = placeOf(demo_level::kEggType);
    const std::vector<EmitterLine> drawn = linesOf('I', 180, egg.x, egg.y - 5);
    ASSERT_FALSE(drawn.empty()) << "no sparkles at the egg";
    const int eggMade = drawn.front().frame;
    EXPECT_GE(eggMade, released);
    EXPECT_EQ(drawn.front().rate, 2048);
    EXPECT_EQ(drawn.front().left, 180);
    bool thrown = false;
    int ended = 0, born = 0;
    for (const EmitterLine& e : drawn) {
        const Probe* her = ProbeAt(probes, e.frame);
        if (!her || her->room != int(demo_level::kFolkRoom) || e.frame > eggMade + 150) break;
        SCOPED_TRACE(e.frame);
        EXPECT_NEAR(e.left, 180 - (e.frame - eggMade + 1) / 2, 1);
        // The first sparkle is born at the egg and thrown from over her head at its next frame.
        if (!born && e.live > 0) {
            born = e.frame;
            EXPECT_EQ(e.box[0], e.x);
            EXPECT_EQ(e.box[1], e.y);
        } else if (born && e.frame == born + 1) {
            thrown = true;
            EXPECT_EQ(e.live, 1);
            EXPECT_NEAR(e.box[0], her->x, 5);
            EXPECT_NEAR(e.box[1], her->y - 16, 5);
        }
        ended = std::max(ended, (180 - e.left) - e.live);
        if (e.live == 0) continue;
        EXPECT_GE(e.box[0], her->x - 40);
        EXPECT_LE(e.box[2], egg.x + 40);
        EXPECT_GE(e.box[1], egg.y - 5 - 40);
        EXPECT_LE(e.box[3], her->y + 5);
    }
    EXPECT_TRUE(thrown);
    EXPECT_GT(ended, 30) << "sparkles do not end on arriving";

    // Drawn: the burst's sparkles round the spirit while it sparkles, the egg's at the egg and over her
    // once it draws them; none of either before.
    const std::vector<uint16_t> master = demo_heroine::MasterColors();
    const demo_placed_art::SheetInfo& eggSheet = *demo_placed_art::FindSheet("egg.an4");
    const Rgb shell = DrawnEntry(master[eggSheet.row * 16 + eggSheet.inks.body]);
    const Rgb magic[] = {DrawnEntry(master[demo_effects::kMagicRow * 16 + demo_effects::kMagicOuterInk]),
                         DrawnEntry(master[demo_effects::kMagicRow * 16 + demo_effects::kMagicMidInk])};
    int burstShot = 0;
    for (int i = 0; i < kBurstShots; ++i) {
        const int frame = kBurstFrom + i * kBurstEvery;
        const auto at =
            std::find_if(burst.begin(), burst.end(), [&](const EmitterLine& e) { return e.frame == frame; });
        if (at != burst.end() && at->rate != 0 && at->live >= 4 && frame < eggMade) burstShot = frame;
    }
    ASSERT_GT(burstShot, 0) << "no shot of the burst alone (made at frame " << burstMade << ")";
    auto sparkles = [&](int frame, int left, int right, int top, int bottom) {
        int n = 0;
        for (const Rgb& colour : magic)
            n += CountColour(ShotFile(shots, frame), At(probes, frame), left, right, top, bottom, colour);
        return n;
    };
    const Probe& last = At(probes, kFolkShot);
    const struct {
        const char* what;
        int frame;
        int burst, egg, overHer; // sparkle pixels round each, at least; -1: none at all
    } kSparkles[] = {
        {"before", before, -1, -1, -1}, {"the burst", burstShot, 4, 0, 0}, {"the egg's", kFolkShot, 0, 4, 4}};
    for (const auto& c : kSparkles) {
        SCOPED_TRACE(c.what);
        auto expect = [](int seen, int wanted) {
            if (wanted < 0)
                EXPECT_EQ(seen, 0);
            else
                EXPECT_GE(seen, wanted);
        };
        expect(sparkles(c.frame, spirit.x - 20, spirit.x + 20, spirit.y - 45, spirit.y - 10), c.burst);
        expect(sparkles(c.frame, egg.x - 35, egg.x + 35, egg.y - 40, egg.y + 15), c.egg);
        expect(sparkles(c.frame, last.x - 24, last.x + 24, last.y - 40, last.y), c.overHer);
        EXPECT_GT(CountColour(ShotFile(shots, c.frame), At(probes, c.frame), egg.x - 8, egg.x + 8, egg.y - 16,
                              egg.y, shell),
                  30)
            << "the egg is not drawn";
    }
}
