// End to end: the rooms past the second arena in the real program, from saves at their arrivals. In the
// spawn room crabs and bats appear 30 px outside the view, never more than two at once, and one whipped
// is replaced at a later attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"

using namespace game_run;

namespace {

constexpr int kBat = 21, kView = 256;

} // namespace

// The ship fight's level bytes come back through the parser after the others.
TEST(ShipRoomsRun, TheProbeLineCarriesTheShipsLevelBytes) {
    const struct { uint32_t result, sunk; } cases[] = {{0, 0}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        LevelProbe::Fields f;
        f.seals = 3, f.shipResult = c.result, f.shipSunk = c.sunk;
        const std::vector<Probe> probes = ProbesOf(LevelProbe::Line(f));
        ASSERT_EQ(probes.size(), 1u) << c.result;
        EXPECT_EQ(probes[0].seals, 3);
        EXPECT_EQ(probes[0].shipResult, int(c.result));
        EXPECT_EQ(probes[0].shipSunk, int(c.sunk));
    }
}

TEST(ShipRoomsRun, TheZoneMakesCrabsAndBatsOutsideTheViewTwoAtATime) {
    // She walks a few steps in and stands lashing to the right. While the view's left edge stays left of
    // the zone, everything it makes comes from the right and a crab, turning first, walks left at her;
    // deeper in, the crabs made behind her walk away and those ahead pass under her lash only late.
    constexpr int kWalkEnd = 70, kEnd = 900;
    std::string script = EveryFrame(1, kEnd) + Hold(10, kWalkEnd, "Right");
    for (int frame = kWalkEnd; frame < kEnd - 10; frame += 14) script += Press(frame, "X");
    SavedRun save;
    save.door = demo_level::kSpawnRoomStart;
    const std::string log = RunFromSave("spawn-room", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kSpawnRoom));
    // Per frame: the zone's kinds alive; where each newcomer first shows against the view.
    std::map<int, int> alive;
    std::map<int, std::vector<EnemyLine>> byFrame;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && (e.type == kCrab || e.type == kBat)) byFrame[e.frame].push_back(e);
    int appeared = 0, outside = 0, drops = 0;
    size_t before = 0;
    for (const auto& [frame, lines] : byFrame) {
        EXPECT_LE(lines.size(), 2u) << "frame " << frame;
        const Probe* view = ProbeAt(probes, frame);
        if (lines.size() > before && view) {
            ++appeared;
            // The newest is the list's last; it stands 30 px off one side of the view (a frame's move).
            const EnemyLine& e = lines.back();
            const int offLeft = view->cameraX - e.x, offRight = e.x - (view->cameraX + kView);
            if ((offLeft >= 24 && offLeft <= 36) || (offRight >= 24 && offRight <= 36)) ++outside;
        }
        if (lines.size() < before) ++drops;
        before = lines.size();
    }
    EXPECT_GE(appeared, 2) << log.substr(0, 4000);
    EXPECT_EQ(outside, appeared) << "every newcomer starts 30 px outside the view";
    EXPECT_GE(drops, 1) << "none whipped";
    EXPECT_GT(appeared, 2) << "one whipped is replaced";
}

// The ship's arena, a level of its own: the ship waits from the first frame, left of her view, and
// takes both places its markers give; walking on left into the start rect sends it into its walk-in,
// rightwards, until it stands on the second place. She walks on under it to its bow and lashes at the
// barrel it holds out: the first blow hurts it, and it runs its counter-attack (leap back, drop, splash,
// glide left, wait, firing run, wait, jump, fall, stomp) with the fight's level bytes still clear. She
// stops lashing and walks back left, so its next barrel is thrown and seen bouncing away.
TEST(ShipRoomsRun, WalkingIntoTheArenaSendsTheShipInAndTheFirstBlowBringsItsCounterAttack) {
    using namespace demo_ship_arena;
    // Into the start rect and no further, so its footfalls miss her; once it stands, under it to its
    // bow, lashing left.
    constexpr int kUnderFrom = 215, kUnderTo = 279, kLashFrom = 290, kLashTo = 480, kEnd = 1820;
    // Back left under it while it holds the next barrel, so the view takes in its bow; shots of the
    // thrown barrel in flight and once it has left the view.
    constexpr int kBackFrom = 1560, kBackTo = 1642, kShotA = 1712, kShotB = 1740;
    std::string script = EveryFrame(1, kEnd) + Hold(10, 24, "Left") + Hold(kUnderFrom, kUnderTo, "Left");
    for (int frame = kLashFrom; frame < kLashTo; frame += 12) script += Press(frame, "X");
    const std::string shots = TempDir("ship-arena-shots");
    script += Hold(kBackFrom, kBackTo, "Left") + TakeShot(shots, kShotA) + TakeShot(shots, kShotB);
    const SavedRun save = InOwnLevel(kSceneName, kArea, kArrival);
    const std::string log = RunFromSave("ship-arena", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(kArenaRoom));
    std::vector<EnemyLine> ship;
    for (const EnemyLine& e : enemies)
        if (e.type == kShipType && e.list == 'E') ship.push_back(e);
    ASSERT_FALSE(ship.empty());
    EXPECT_EQ(ship.front().frame, 1) << "built as the level loads";
    EXPECT_EQ(ship.front().state, 21) << "waiting";
    EXPECT_EQ(ship.front().x, kShip.x);
    int inside = 0;
    for (const Probe& p : probes)
        if (!inside && p.x <= kStartArea.right) inside = p.frame;
    ASSERT_GT(inside, 0) << "she never reached the start rect";

    // The walk-in starts once she is in, only ever steps right, toward her, and ends on the second
    // marker's place.
    std::vector<EnemyLine> walk;
    for (const EnemyLine& e : ship)
        if (e.state == 20) walk.push_back(e);
    ASSERT_FALSE(walk.empty()) << "the start never fired";
    EXPECT_GE(walk.front().frame, inside) << "sent in before she arrived";
    EXPECT_LE(walk.front().frame, inside + 3) << "the start never fired";
    for (size_t i = 1; i < walk.size(); ++i) EXPECT_GE(walk[i].x, walk[i - 1].x) << "frame " << walk[i].frame;
    const int placeB = kShipMarkers[1].first.x;
    EXPECT_EQ(walk.back().x, placeB) << "the walk-in ends on the second place";
    EXPECT_LT(walk.size(), 216u) << "it stopped there, not at the walk-in's time limit";
    EXPECT_LT(walk.back().x, At(probes, walk.back().frame).x) << "it comes from her left";

    // The states it goes through, each once per stay, with the frame it began and the health it had.
    struct Stay {
        int state, frame, health;
    };
    std::vector<Stay> chain;
    for (const EnemyLine& e : ship)
        if (chain.empty() || chain.back().state != e.state) chain.push_back({e.state, e.frame, e.health});
    std::string seen;
    for (const Stay& s : chain) seen += std::to_string(s.state) + "@" + std::to_string(s.frame) + " ";
    auto from = std::find_if(chain.begin(), chain.end(), [](const Stay& s) { return s.state == 39; });
    ASSERT_NE(from, chain.end()) << "never hurt: " << seen;
    ASSERT_NE(from, chain.begin());
    EXPECT_EQ(std::prev(from)->state, 33) << "struck while holding the barrel: " << seen;
    EXPECT_EQ(std::prev(from)->health, 3);
    EXPECT_EQ(from->health, 2) << "one blow, one health";
    EXPECT_GE(from->frame, kLashFrom);
    EXPECT_EQ(std::count_if(chain.begin(), chain.end(), [](const Stay& s) { return s.state == 39; }), 1);
    // Leap back, drop behind, splash, glide left to the first place, wait, firing run, wait, jump
    // forward, fall and stomp.
    const std::vector<int> counter = {39, 36, 37, 38, 22, 21, 23, 21, 24, 25, 26};
    std::vector<int> after;
    for (auto s = from; s != chain.end() && after.size() < counter.size(); ++s) after.push_back(s->state);
    EXPECT_EQ(after, counter) << seen;
    for (const EnemyLine& e : ship)
        if (e.state == 21 && e.frame > from->frame) {
            EXPECT_EQ(e.x, kShipMarkers[0].first.x) << "it waits on the first place";
            break;
        }
    // The fight is not over: its level bytes stay clear.
    for (const Probe& p : probes) {
        EXPECT_EQ(p.shipResult, 0) << "frame " << p.frame;
        EXPECT_EQ(p.shipSunk, 0) << "frame " << p.frame;
    }
    EXPECT_EQ(probes.back().frame, kEnd);

    // Left alone in its next round, it walks back to the first place, grabs a barrel, holds it out and
    // throws it. Only the barrel flies then: it leaves the bow as the throw ends, moves left 2 px a
    // frame and bounces on the floor the grab's marker gave, every bounce as high as the last.
    auto stomp = std::find_if(from, chain.end(), [](const Stay& s) { return s.state == 26; });
    auto grab = std::find_if(stomp, chain.end(), [](const Stay& s) { return s.state == 32; });
    ASSERT_TRUE(grab != chain.end() && std::next(grab) != chain.end() && std::next(grab, 2) != chain.end())
        << seen;
    EXPECT_EQ(std::next(grab)->state, 33) << seen;
    const Stay& thrown = *std::next(grab, 2);
    ASSERT_EQ(thrown.state, 34) << seen;
    ASSERT_NE(std::next(grab, 3), chain.end()) << seen;
    const int throwEnd = std::next(grab, 3)->frame;
    std::map<int, EnemyLine> barrel;
    for (const EnemyLine& e : enemies)
        if (e.list == 'P' && e.frame >= thrown.frame) {
            EXPECT_EQ(barrel.count(e.frame), 0u) << "two shots at frame " << e.frame;
            barrel[e.frame] = e;
        }
    ASSERT_FALSE(barrel.empty()) << "no barrel thrown";
    EXPECT_EQ(barrel.begin()->first, throwEnd - 1) << "made as the throw ends";
    EXPECT_LT(barrel.begin()->second.x, ship.back().x) << "from the bow, left of the hull";
    std::vector<int> landings, peaks;
    int top = kFloorY;
    for (auto it = std::next(barrel.begin()); it != barrel.end(); ++it) {
        const EnemyLine &was = std::prev(it)->second, &is = it->second;
        EXPECT_EQ(it->first, std::prev(it)->first + 1) << "gone at frame " << it->first;
        EXPECT_EQ(is.x, was.x - 2) << "frame " << it->first;
        EXPECT_LE(is.y, kFloorY) << "through the floor at frame " << it->first;
        if (is.y == kFloorY && was.y != kFloorY) {
            if (!landings.empty()) peaks.push_back(top);
            landings.push_back(it->first);
            top = kFloorY;
        }
        top = std::min(top, is.y);
    }
    ASSERT_GE(landings.size(), 3u) << "it never bounced twice";
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_NEAR(peaks[i], peaks[0], 1) << "bounce " << i;
    EXPECT_LT(peaks[0], kFloorY - 48) << "bounces up off the floor";

    // On screen it shows where its line puts it, and is gone from there once it has moved on.
    ASSERT_TRUE(barrel.count(kShotA) && barrel.count(kShotB));
    const EnemyLine& shown = barrel[kShotA];
    const Probe& view = At(probes, kShotA);
    EXPECT_EQ(At(probes, kShotB).cameraX, view.cameraX) << "the view moved between the shots";
    int near = 0;
    for (const auto& [x, y] : Changed(ShotFile(shots, kShotA), ShotFile(shots, kShotB), view))
        if (std::abs(x - shown.x) <= 10 && std::abs(y - shown.y) <= 10) ++near;
    EXPECT_GE(near, 60) << "no barrel drawn at " << shown.x << "," << shown.y;
    EXPECT_LT(barrel[kShotB].x, view.cameraX - 8) << "still in view at the second shot";
}
