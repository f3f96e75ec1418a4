// End to end: the warp places in the real program, from saves at their arrivals. Up at the forest's
// altar opens the warp panel; the destination picked with the keys is where she lands. In the desert,
// walking into the ambush's rect loads a script layer whose crabs come in: two at once, the third when
// the camera reaches it. Return at the forest's wardrobe swaps her costume and saves; a run from that
// save starts her there in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/RouteTown.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPanels.h"
#include "tools/qzDemoWarpRooms.h"

using namespace game_run;
using namespace demo_warp_rooms;

namespace {

Rgb DrawnInk(const demo_enemies::Rgb8& c) {
    return Drawn(c.r, c.g, c.b);
}

// A room's own art in a shot: its floor's colour along the floor's top row across the view; its
// backdrop's over the open rows above her; none of the cave's ground in the floor.
void ExpectRoomsOwnArt(const std::string& shot, const Probe& view, const demo_enemies::Rgb8& floor,
                       const demo_enemies::Rgb8& backdrop) {
    const int floorTop = demo_level::kFloorRow * 16, left = view.cameraX, right = view.cameraX + 255;
    ASSERT_LE(floorTop + 15, view.cameraY + 191) << "the floor is out of the view";
    EXPECT_GE(CountColour(shot, view, left, right, floorTop, floorTop + 15, DrawnInk(floor)), 1000);
    EXPECT_GE(CountColour(shot, view, left, right, view.cameraY + 24, view.cameraY + 63, DrawnInk(backdrop)),
              2000);
    for (const Rgb cave : {DrawnEntry(demo_level::LayerColor(2)), DrawnEntry(demo_level::LayerColor(3))})
        EXPECT_EQ(CountColour(shot, view, left, right, floorTop, view.cameraY + 191, cave), 0)
            << "the cave's ground";
}

} // namespace

// Destinations 0, 1 and 5 unlocked; the panel opens from the forest's entry (1), which cannot be
// chosen: the focus starts on entry 0, down skips the forest for the desert, Return takes it. The
// desert's conversation plays, then she lands at its door.
TEST(WarpRoomsRun, TheAltarsPanelWarpsToTheDestinationPickedWithTheKeys) {
    constexpr int kUp = 50, kDown = 80, kTake = 100, kEnd = 400;
    constexpr int kListed = kUp + 25, kMoved = kDown + 12;
    const std::string shots = TempDir("warp-altar-shots");
    const std::string script = EveryFrame(1, kEnd) + Press(kUp, "Up") + Press(kDown, "Down") +
                               Press(kTake, "Return") + TakeShot(shots, kListed) + TakeShot(shots, kMoved);
    SavedRun save = InOwnLevel(kForestScene, kArea, kArrival);
    save.warpBits = {0, kForestEntry, kDesertEntry};
    const std::string log = RunFromSave("warp-altar", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const std::map<int, int> levels = LevelsOf(log);
    const int forest = AssetNameTable::Find(kForestScene), desert = AssetNameTable::Find(kDesertScene);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.begin()->second, forest);
    EXPECT_EQ(At(probes, kUp - 1).room, int(kRoom));
    EXPECT_GE(At(probes, kUp - 1).x, kAltarArea.left) << "she starts in front of the altar";
    EXPECT_LE(At(probes, kUp - 1).x, kAltarArea.right);
    int taken = 0, elsewhere = 0;
    for (const auto& [frame, level] : levels) {
        if (!taken && level == desert) taken = frame;
        if (level != forest && level != desert) elsewhere = frame;
    }
    EXPECT_EQ(elsewhere, 0) << "only the chosen destination is ever asked for";
    ASSERT_GT(taken, kTake) << "the warp never left for the desert";
    // Between the choice and the warp, the chosen destination's conversation and no other.
    const int talk = FirstFrame(probes, kTake, [](const Probe& p) { return p.conversation != 0; });
    ASSERT_GT(talk, kTake) << "no destination conversation";
    EXPECT_LT(talk, taken);
    EXPECT_EQ(At(probes, talk).conversation, int(kDesertConversation));
    EXPECT_EQ(At(probes, taken).conversation, int(kDesertConversation));
    EXPECT_NE(log.find("level to load is: desert0_"), std::string::npos);
    // She walks out of the forest, then stands at the destination's door, in its room, to the end.
    const int landed =
        FirstFrame(probes, taken, [](const Probe& p) { return p.x <= kDesertArrivalArea.right; });
    ASSERT_GT(landed, taken) << "she never arrived";
    for (const Probe& there : probes) {
        if (there.frame < landed) continue;
        EXPECT_GE(there.x, kDesertArrivalArea.left) << "frame " << there.frame;
        EXPECT_LE(there.x, kDesertArrivalArea.right) << "frame " << there.frame;
        EXPECT_EQ(there.room, int(kRoom)) << "frame " << there.frame;
        EXPECT_EQ(there.playfield, 0) << "frame " << there.frame;
    }
    EXPECT_EQ(At(probes, kEnd).frame, kEnd);

    // The list marks its focused entry: its button lit, entry 0 as the panel opens, the desert (5) after
    // Down skipped the forest; every other button unlit.
    const Rgb lit = {int(demo_panels::kWarpLit >> 16 & 0xFF), int(demo_panels::kWarpLit >> 8 & 0xFF),
                     int(demo_panels::kWarpLit & 0xFF)};
    const auto litIn = [&](int frame, int entry) {
        // Entry k's button: (192, 92 + 11k) on the panel, kWarpButtonWidth x kWarpButtonHeight.
        const int top = 92 + 11 * entry;
        return CountColour(ShotFile(shots, frame), Probe{}, 192, 192 + int(demo_panels::kWarpButtonWidth) - 1, top,
                           top + int(demo_panels::kWarpButtonHeight) - 1, lit);
    };
    for (const auto& [frame, focused] : {std::pair{kListed, 0}, std::pair{kMoved, 5}})
        for (int entry = 0; entry < 8; ++entry) {
            if (entry == focused)
                EXPECT_GT(litIn(frame, entry), 200) << "frame " << frame << ": entry " << entry << " focused";
            else
                EXPECT_EQ(litIn(frame, entry), 0) << "frame " << frame << ": entry " << entry;
        }
}

// Into the rect the crabs of the script layer come: the two whose byte 1 is 0 at once at their places,
// none before; the one waiting past the view's right edge only once she has walked on toward it.
TEST(WarpRoomsRun, TheAmbushBringsItsCrabsInAtOnceAndTheWaitingOneWhenTheCameraReachesIt) {
    constexpr int kWalkFrom = 45, kWalkTo = 400, kEnd = 420;
    // Shots on the way to the rect and just past it; one once the slime has come out of its shadow.
    constexpr int kShotBefore = 100, kShotAfter = 150, kShotOut = 235;
    const std::string shots = TempDir("ambush-shots");
    const std::string script = EveryFrame(1, kEnd) + Hold(kWalkFrom, kWalkTo, "Right") +
                               TakeShot(shots, kShotBefore) + TakeShot(shots, kShotAfter) +
                               TakeShot(shots, kShotOut);
    const SavedRun save = InOwnLevel(kDesertScene, kArea, kArrival);
    const std::string log = RunFromSave("ambush", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const int inside = FirstFrame(probes, 1, [](const Probe& p) { return p.x >= kAmbushArea.left; });
    ASSERT_GT(inside, kShotBefore) << "she never reached the ambush's rect, or too soon for the shots";
    ASSERT_LT(inside + 3, kShotAfter);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    std::map<int, std::vector<EnemyLine>> crabsAt;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == kCrabType) crabsAt[e.frame].push_back(e);
    ASSERT_FALSE(crabsAt.empty()) << "no crab ever came in";
    const auto& [first, arrived] = *crabsAt.begin();
    EXPECT_GE(first, inside) << "in before she reached the rect";
    EXPECT_LE(first, inside + 3);
    ASSERT_EQ(arrived.size(), 2u) << "the two that come at once";
    std::vector<int> xs;
    for (const EnemyLine& e : arrived) xs.push_back(e.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<int>{kAmbushCrabs[0].crab.x, kAmbushCrabs[1].crab.x}));
    // The third: not with the others; once in, at its own place (it has had no time to walk).
    int third = 0;
    for (const auto& [frame, crabs] : crabsAt)
        if (!third && crabs.size() == 3) third = frame;
    ASSERT_GT(third, first) << "the waiting crab never came in";
    const Probe& view = At(probes, third);
    EXPECT_GT(kAmbushCrabs[2].crab.x, At(probes, first).cameraX + 256) << "it waited outside the first view";
    int newest = 0;
    for (const EnemyLine& e : crabsAt[third]) newest = std::max(newest, e.x);
    EXPECT_NEAR(newest, kAmbushCrabs[2].crab.x, 2);
    EXPECT_GT(view.cameraX, At(probes, first).cameraX) << "the camera moved on to bring it";

    // On screen: no crab shell anywhere in the view before, each crab of the probe lines drawn after.
    const Rgb shell =
        Drawn(demo_enemies::kCrabShell.r, demo_enemies::kCrabShell.g, demo_enemies::kCrabShell.b);
    const Probe& before = At(probes, kShotBefore);
    {
        SCOPED_TRACE("the desert's own sand and sky");
        ExpectRoomsOwnArt(ShotFile(shots, kShotBefore), before, kDesertSand, kDesertSky);
    }
    EXPECT_EQ(CountColour(ShotFile(shots, kShotBefore), before, before.cameraX, before.cameraX + 255,
                          before.cameraY + 24, before.cameraY + 191, shell),
              0);
    const Probe& after = At(probes, kShotAfter);
    int shown = 0;
    for (const EnemyLine& crab : crabsAt[kShotAfter]) {
        if (crab.x < after.cameraX + 12 || crab.x > after.cameraX + 243) continue;
        ++shown;
        EXPECT_GE(CountColour(ShotFile(shots, kShotAfter), after, crab.x - 12, crab.x + 12, crab.y - 14,
                              crab.y, shell),
                  40)
            << "crab at " << crab.x;
    }
    EXPECT_GE(shown, 1) << "no crab in the view after the ambush";

    // The scripted slime comes in with the first crabs, at its place, and rises out of its red shadow:
    // held still in its first state for 72 frames, hidden behind the growing red silhouettes, then out
    // and drawn in its own colours.
    std::map<int, EnemyLine> slimeAt;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == kSlimeType) slimeAt[e.frame] = e;
    ASSERT_FALSE(slimeAt.empty()) << "the slime never came in";
    const EnemyLine came = slimeAt.begin()->second;
    EXPECT_EQ(came.frame, first);
    EXPECT_EQ(came.x, kAmbushSlime.x);
    EXPECT_EQ(came.y, kAmbushSlime.y);
    constexpr int kHeld = 72;
    int out = 0;
    for (int frame = first; frame <= kEnd && !out; ++frame) {
        const auto at = slimeAt.find(frame);
        ASSERT_NE(at, slimeAt.end()) << frame;
        if (at->second.state != came.state || at->second.x != came.x) out = frame;
    }
    EXPECT_EQ(out, first + kHeld) << "held back while the shadow grows and turns red";
    ASSERT_LT(kShotAfter, first + kHeld);
    ASSERT_GT(kShotOut, first + kHeld + 32) << "the shot comes after the shadow has faded";
    const Rgb red = Drawn(255, 0, 0), slime = Drawn(demo_enemies::kSlimeBody.r, demo_enemies::kSlimeBody.g,
                                                    demo_enemies::kSlimeBody.b);
    const struct {
        int frame;
        bool shadow, shown;
    } looks[] = {{kShotBefore, false, false}, {kShotAfter, true, false}, {kShotOut, false, true}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.frame);
        const Probe& view = At(probes, look.frame);
        const std::string shot = ShotFile(shots, look.frame);
        const int x = kAmbushSlime.x, y = kAmbushSlime.y;
        ASSERT_GE(x - 16, view.cameraX) << "the slime's place is in the view";
        const int reds = CountColour(shot, view, x - 40, x + 40, y - 48, y + 8, red);
        const int body = CountColour(shot, view, x - 16, x + 16, y - 32, y, slime);
        if (look.shadow)
            EXPECT_GE(reds, 10);
        else
            EXPECT_EQ(reds, 0);
        if (look.shown)
            EXPECT_GE(body, 40);
        else
            EXPECT_EQ(body, 0);
    }
}

namespace {

// Slot 0's costume word in a progress block.
uint32_t CostumeOf(const std::vector<uint8_t>& block) {
    uint32_t word = 0;
    if (block.size() >= GameData::kCostumeOffset + 4)
        std::memcpy(&word, block.data() + GameData::kCostumeOffset, 4);
    return word;
}

// Her pixels in a costume's dress colour, over her 32 x 48 drawing at a probe's place.
int DressPixels(const std::string& shot, const Probe& her, uint8_t costume) {
    const Rgb dress = DrawnEntry(demo_heroine::CostumeColors(costume)[demo_heroine::kDress]);
    return CountColour(shot, her, her.x - 16, her.x + 15, her.y - 47, her.y, dress);
}

} // namespace

// She walks left to the wardrobe; Return there fades to black and back with her in the summer costume,
// the slot's costume word 1, and then saves her place and the word. A run of the game started from that
// file finds the word in the slot and draws her in the summer costume where she stood.
TEST(WarpRoomsRun, TheWardrobesCostumeSwapIsSavedAndWornAfterALoad) {
    constexpr int kWalkFrom = 45, kWalkTo = 122, kPress = 140, kShotBefore = 130, kEnd = kPress + 200;
    const std::string shots = TempDir("wardrobe-shots");
    const std::string script = EveryFrame(1, kEnd) + Hold(kWalkFrom, kWalkTo, "Left") +
                               Press(kPress, "Return") + TakeShot(shots, kShotBefore) + TakeShot(shots, kEnd);
    std::string home;
    const std::string log = RunScript("wardrobe", script, kEnd, [&](const std::string& h) {
        WriteSavedRun(h, InOwnLevel(kForestScene, kArea, kArrival));
        home = h;
    });
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const Probe& stood = At(probes, kPress);
    EXPECT_GE(stood.x, kWardrobeArea.left) << "she is not at the wardrobe";
    EXPECT_LE(stood.x, kWardrobeArea.right);
    EXPECT_EQ(At(probes, kEnd).x, stood.x);

    // The slot's word: 0 until the swap, 1 from its middle on.
    const std::vector<route_town::Block> blocks = route_town::BlocksOf(log);
    const route_town::Block* start = route_town::BlockAt(blocks, kPress);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(CostumeOf(start->bytes), 0u);
    int swapped = 0;
    for (const route_town::Block& b : blocks)
        if (!swapped && CostumeOf(b.bytes) == 1) swapped = b.frame;
    ASSERT_GT(swapped, kPress) << "the slot's costume word never changed";
    EXPECT_LE(swapped, kPress + 40);
    EXPECT_EQ(CostumeOf(route_town::BlockAt(blocks, kEnd)->bytes), 1u);

    // Drawn in her own dress before, in the summer one after.
    const Probe& before = At(probes, kShotBefore);
    const Probe& after = At(probes, kEnd);
    EXPECT_GE(DressPixels(ShotFile(shots, kShotBefore), before, 0), 40);
    EXPECT_EQ(DressPixels(ShotFile(shots, kShotBefore), before, 1), 0);
    // The forest's own floor and woods, and the wardrobe drawn where she stands, round her; its wood
    // nowhere else.
    {
        SCOPED_TRACE("the forest's own moss and woods");
        ExpectRoomsOwnArt(ShotFile(shots, kShotBefore), before, kForestMoss, kForestWoods);
    }
    const int wardrobeLeft = kWardrobeColumn * 16, wardrobeTop = kWardrobeRow * 16;
    EXPECT_GE(CountColour(ShotFile(shots, kShotBefore), before, wardrobeLeft, wardrobeLeft + 31, wardrobeTop,
                          wardrobeTop + 47, DrawnInk(kWardrobeWood)),
              400)
        << "no wardrobe drawn";
    EXPECT_EQ(CountColour(ShotFile(shots, kShotBefore), before, before.cameraX, wardrobeLeft - 1,
                          before.cameraY, before.cameraY + 191, DrawnInk(kWardrobeWood)),
              0)
        << "wardrobe wood outside the wardrobe";
    EXPECT_EQ(DressPixels(ShotFile(shots, kEnd), after, 0), 0);
    EXPECT_GE(DressPixels(ShotFile(shots, kEnd), after, 1), 40);

    // The file holds the word and her place at the wardrobe.
    const std::vector<uint8_t> saved = route_town::SavedBlock(route_town::SavePath(home));
    ASSERT_FALSE(saved.empty()) << "nothing saved";
    EXPECT_EQ(CostumeOf(saved), 1u);
    EXPECT_EQ(FixedToInt(route_town::LocationOf(saved).x), stood.x);

    // A new run from that file: in the forest at the wardrobe, the word 1, drawn in the summer dress.
    constexpr int kAgain = kAfterFadeIn + 20;
    const std::string againShots = TempDir("wardrobe-again-shots");
    const std::string again =
        RunScript("wardrobe-again", EveryFrame(1, kAgain) + TakeShot(againShots, kAgain), kAgain,
                  [&](const std::string& h) {
                      std::filesystem::create_directories(h + "/Corvane/gorvosgambit");
                      std::filesystem::copy_file(route_town::SavePath(home), route_town::SavePath(h));
                  });
    const std::vector<Probe> second = ProbesOf(again);
    ASSERT_FALSE(second.empty()) << again.substr(0, 4000);
    const Probe& there = At(second, kAgain);
    EXPECT_EQ(LevelsOf(again).rbegin()->second, AssetNameTable::Find(kForestScene));
    EXPECT_EQ(there.x, stood.x);
    const std::vector<route_town::Block> loaded = route_town::BlocksOf(again);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(CostumeOf(route_town::BlockAt(loaded, kAgain)->bytes), 1u);
    EXPECT_EQ(DressPixels(ShotFile(againShots, kAgain), there, 0), 0) << "back in her own dress";
    EXPECT_GE(DressPixels(ShotFile(againShots, kAgain), there, 1), 40);
}
