// End to end: the ship's second fight, a level of its own, from a save at her arrival. Walking left into
// the start rect sends the ship into its second wait, where it takes its five places from the markers and
// their relays; from then on its programme draws attack patterns: anchor drops with volleys, a walk to
// the first place and a walk back with lobs, a barrel grab. A blow at the held barrel brings its
// counter-attack, whose fast firing run lobs a grimlet ball that lets out two grimlets and its shell's
// halves. A longer run lands all four blows and sees the ship sink and burst into debris.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/bosses/ship/BossShipCannonball.h"
#include "game/bosses/ship/DebrisChunk.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tests/game/e2e/ShipShots.h"
#include "tools/qzDemoSecondShipArena.h"

using namespace game_run;

namespace {

struct Stay {
    int state, frame, health;
};

// The frames an effect thrown up at speed px a frame, falling at gravity px a frame² and never faster
// than the game's fall limit, takes to pass below the line from y.
int FramesToPass(double speed, double gravity, double y, double line) {
    const double limit = double(GameEntity::kTerminalFall) / kFixedOne;
    double v = -speed;
    int frames = 0;
    for (; y <= line; ++frames) {
        v = std::min(v + gravity, limit);
        y += v;
    }
    return frames;
}

// The first and last frames, counted from a throw, at which one of a set of effects thrown up from y at
// speeds between slowest and fastest goes for falling far below the view; a frame either side for
// where in the frame the update checks.
struct Fall {
    int first, last;
};
Fall FallWindow(double slowest, double fastest, double gravity, double y, int cameraY, Fixed margin) {
    const double line = cameraY + 192.0 + double(margin) / kFixedOne;
    return {FramesToPass(slowest, gravity, y, line) - 1, FramesToPass(fastest, gravity, y, line) + 1};
}

// What a shot shows above the arena's floor between its walls, the HUD and the heroine (a box about her
// feet, her lash's reach to her left included) left out: how many pixels are lit and the level row of
// the highest.
struct Lit {
    int pixels = 0, top = 1 << 30;
};
Lit LitAboveFloor(const std::string& shot, const Probe& view) {
    using namespace demo_second_ship_arena;
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    Lit lit;
    if (picture.picture.width == 0) return lit;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const int levelX = x + view.cameraX, levelY = y + view.cameraY;
            const bool her = levelX >= view.x - 40 && levelX <= view.x + 24 && levelY >= view.y - 56;
            // The walls and the door by the right one are no part of the fight.
            if (InTopHud(x, y) || her || levelY > kFloorY || levelX < (kLeftWall + 1) * 16 ||
                levelX >= kExitColumn * 16 || ScreenPicture::Dark(picture.Handheld(x, y)))
                continue;
            ++lit.pixels;
            lit.top = std::min(lit.top, levelY);
        }
    return lit;
}

// A grimlet ball's shell halves, thrown up from the floor at 1 to 3.9 px a frame under 0.2 px a frame².
Fall ShellFall(int cameraY) {
    return FallWindow(1.0, 3.9, 0.2, demo_second_ship_arena::kFloorY, cameraY, CannonballShell::kFarBelow);
}

} // namespace

TEST(SecondShipArenaRun, TheSecondShipTakesItsFivePlacesAndRunsItsPatternsAndCounterAttack) {
    using namespace demo_second_ship_arena;
    // Into the start rect and no further; later, under its bow while it holds its first barrel out,
    // lashing. A shot while it stands idle, back from its walks, before its anchor drops.
    constexpr int kUnderFrom = 1300, kUnderTo = 1360, kLashFrom = 1370, kLashTo = 1500, kEnd = 2300;
    constexpr int kStands = 870;
    const std::string shots = TempDir("second-ship-arena-shots");
    std::string script = EveryFrame(1, kEnd) + Hold(10, 24, "Left") + Hold(kUnderFrom, kUnderTo, "Left") +
                         TakeShot(shots, kStands);
    for (int frame = kLashFrom; frame < kLashTo; frame += 12) script += Press(frame, "X");
    const SavedRun save = InOwnLevel(kSceneName, kArea, kArrival);
    const std::string log = RunFromSave("second-ship-arena", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(kArenaRoom));
    std::vector<EnemyLine> ship, others;
    for (const EnemyLine& e : enemies) (e.type == kShipType && e.list == 'E' ? ship : others).push_back(e);
    ASSERT_FALSE(ship.empty());
    EXPECT_EQ(ship.front().frame, 1) << "built as the level loads";
    EXPECT_EQ(ship.front().state, 27) << "idle until the fight starts";
    EXPECT_EQ(ship.front().x, kShip.x);
    EXPECT_EQ(ship.front().health, 4);
    std::vector<Stay> chain;
    for (const EnemyLine& e : ship)
        if (chain.empty() || chain.back().state != e.state) chain.push_back({e.state, e.frame, e.health});
    std::string seen;
    for (const Stay& s : chain) seen += std::to_string(s.state) + "@" + std::to_string(s.frame) + " ";
    auto stayOf = [&](int state, int from = 0) {
        return std::find_if(chain.begin(), chain.end(),
                            [&](const Stay& s) { return s.state == state && s.frame >= from; });
    };

    // Standing on its legs, its hull's top shows below the HUD, its cannon on its bow.
    const std::vector<EnemyLine> standing = Of(enemies, kStands, kShipType);
    ASSERT_EQ(standing.size(), 1u);
    EXPECT_EQ(standing[0].state, 27) << "idle: " << seen;
    EXPECT_EQ(standing[0].y, kFloorY);
    ExpectStandingShipWhole(ShotFile(shots, kStands), At(probes, kStands), standing[0].x, kFloorY);

    // The wait starts once she is in the start rect and lasts its 25 frames.
    int inside = 0;
    for (const Probe& p : probes)
        if (!inside && p.x <= kStartArea.right) inside = p.frame;
    ASSERT_GT(inside, 0) << "she never reached the start rect";
    const auto wait = stayOf(kShipWaitState);
    ASSERT_NE(wait, chain.end()) << "the start never fired: " << seen;
    EXPECT_GE(wait->frame, inside);
    EXPECT_LE(wait->frame, inside + 3);
    ASSERT_NE(std::next(wait), chain.end()) << seen;
    EXPECT_EQ(std::next(wait)->frame - wait->frame, 25) << seen;

    // Its patterns, until the blow: only the states the second programme's patterns use, among them
    // each of its attacks.
    const auto hurt = stayOf(39);
    ASSERT_NE(hurt, chain.end()) << "never hurt: " << seen;
    const std::set<int> patternStates = {27, 28, 32, 33, 34, 46, 47, 49, 53, 54, 55, 56};
    std::set<int> used;
    for (auto s = std::next(wait); s != hurt; ++s) {
        EXPECT_EQ(patternStates.count(s->state), 1u) << s->state << " at " << s->frame << ": " << seen;
        used.insert(s->state);
    }
    for (int attack : {49, 28, 46, 32, 33}) EXPECT_EQ(used.count(attack), 1u) << attack << ": " << seen;
    // The walks end on the places A and B; the anchor fires volleys.
    int leftmost = kShip.x + 1000, rightmost = 0;
    for (const EnemyLine& e : ship) {
        if (e.frame >= hurt->frame) break;
        if (e.state == 28) leftmost = std::min(leftmost, e.x);
        if (e.state == 46) rightmost = std::max(rightmost, e.x);
    }
    EXPECT_EQ(leftmost, kPlaces[0].x) << "walks left to place A";
    EXPECT_EQ(rightmost, kPlaces[1].x) << "walks back to place B";
    const auto anchor = stayOf(49);
    const int anchorEnd = std::next(anchor) != chain.end() ? std::next(anchor)->frame : kEnd;
    EXPECT_TRUE(std::any_of(others.begin(), others.end(), [&](const EnemyLine& e) {
        return e.list == 'P' && e.frame > anchor->frame && e.frame <= anchorEnd;
    })) << "no volley from the anchor";

    // The blow lands on the held barrel, and the counter-attack runs: leap back, drop, splash, glide
    // left, wait, firing run to place C, glide, wait, fast firing run, glide left to B, jump, fall,
    // stomp.
    ASSERT_NE(hurt, chain.begin());
    EXPECT_EQ(std::prev(hurt)->state, 33) << seen;
    EXPECT_EQ(std::prev(hurt)->health, 4);
    EXPECT_EQ(hurt->health, 3);
    EXPECT_GE(hurt->frame, kLashFrom);
    const std::vector<int> counter = {39, 36, 37, 38, 22, 21, 23, 22, 21, 43, 57, 24, 25, 26};
    std::vector<int> after;
    for (auto s = hurt; s != chain.end() && after.size() < counter.size(); ++s) after.push_back(s->state);
    EXPECT_EQ(after, counter) << seen;
    const auto firing = stayOf(23, hurt->frame);
    ASSERT_NE(firing, chain.end());
    ASSERT_NE(std::next(firing), chain.end());
    for (const EnemyLine& e : ship) {
        if (e.frame == std::next(firing)->frame) {
            EXPECT_EQ(e.x, kPlaces[3].x) << "the firing run ends on C";
        }
    }

    // The fast run's first ball carries grimlets: two come out where it lands, then walk apart.
    const auto fast = stayOf(43, hurt->frame);
    ASSERT_NE(fast, chain.end()) << seen;
    std::map<int, std::vector<EnemyLine>> grimlets;
    for (const EnemyLine& e : others)
        if (e.list == 'E') grimlets[e.frame].push_back(e);
    ASSERT_FALSE(grimlets.empty()) << "no grimlets";
    const auto& [born, pair] = *grimlets.begin();
    EXPECT_GT(born, fast->frame);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].x, pair[1].x) << "both from the ball";
    const std::vector<EnemyLine>& last = grimlets.rbegin()->second;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_GT(std::abs(last[0].x - last[1].x), 40) << "they walk apart";

    // The ball lands where they come out, and its shell's two halves join the effects as it lands,
    // nothing else with them; thrown up and falling through the floor, they go once far below the view,
    // no sooner and no later than their throws allow, while nothing else joins or leaves.
    EXPECT_TRUE(std::any_of(others.begin(), others.end(),
                            [&](const EnemyLine& e) {
                                return e.list == 'P' && e.frame == born && e.x == pair[0].x && e.y == kFloorY;
                            }))
        << "no ball landed at " << pair[0].x;
    const unsigned before = At(probes, born - 1).effects;
    EXPECT_EQ(At(probes, born).effects, before + 2) << "the shell's halves";
    const Fall shell = ShellFall(At(probes, born).cameraY);
    for (int frame = born; frame < born + shell.first; ++frame)
        EXPECT_EQ(At(probes, frame).effects, before + 2) << frame;
    for (int frame = born + shell.last; frame < born + shell.last + 20; ++frame)
        EXPECT_EQ(At(probes, frame).effects, before) << frame;
}

// The fight to its end: she lashes from under its bow through every hold at place B, and walks under
// it for its last hold at place A. The fourth blow beats it; it sinks for its death's 450 frames, then
// bursts into thirteen chunks of its pictures, thrown up and sideways, that fall through the floor and
// go once far below the view.
TEST(SecondShipArenaRun, TheFourthBlowBeatsTheSecondShipWhichSinksAndBurstsIntoDebris) {
    using namespace demo_second_ship_arena;
    // Timed on this run: the holds at B come at 1407, 3735 and 6231, the last at A at 7622 (its fourth
    // blow lands at 7629); the death then runs to 8229.
    constexpr int kUnderFrom = 1300, kUnderTo = 1360, kLashFrom = 1370, kToA = 7500, kAtA = 7600;
    constexpr int kDeathEnd = 8229, kEnd = kDeathEnd + 200;
    constexpr int kRisen = kDeathEnd + 16, kCleared = kDeathEnd + 190;
    const std::string shots = TempDir("second-ship-debris-shots");
    std::string script = EveryFrame(1, kEnd) + Hold(10, 24, "Left") + Hold(kUnderFrom, kUnderTo, "Left") +
                         Hold(kToA, kAtA, "Left");
    for (int frame = kLashFrom; frame < kEnd; frame += 12)
        if (frame + 12 < kToA || frame > kAtA) script += Press(frame, "X");
    for (int frame : {kDeathEnd - 1, kRisen, kCleared}) script += TakeShot(shots, frame);
    // Seven hearts, full, to last the fight's length under its volleys.
    SavedRun save = InOwnLevel(kSceneName, kArea, kArrival);
    save.holders = 7, save.health = 28;
    const std::string log = RunFromSave("second-ship-debris", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    std::vector<EnemyLine> ship;
    for (const EnemyLine& e : EnemyLinesOf(log))
        if (e.type == kShipType && e.list == 'E') ship.push_back(e);
    ASSERT_FALSE(ship.empty());
    std::vector<Stay> chain;
    for (const EnemyLine& e : ship)
        if (chain.empty() || chain.back().state != e.state || chain.back().health != e.health)
            chain.push_back({e.state, e.frame, e.health});
    std::string seen;
    for (const Stay& s : chain)
        seen +=
            std::to_string(s.state) + "/" + std::to_string(s.health) + "@" + std::to_string(s.frame) + " ";

    // Each blow lands on a held barrel and takes one from its four; the fourth ends its programme: after
    // the hurt, the death and nothing else.
    std::vector<size_t> blows;
    for (size_t i = 1; i < chain.size(); ++i)
        if (chain[i].health < chain[i - 1].health) blows.push_back(i);
    ASSERT_EQ(blows.size(), 4u) << seen;
    for (size_t n = 0; n < blows.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "blow " << n + 1);
        EXPECT_EQ(chain[blows[n] - 1].state, 33) << seen;
        EXPECT_EQ(chain[blows[n]].state, 39) << seen;
        EXPECT_EQ(chain[blows[n]].health, 3 - int(n));
    }
    const size_t last = blows.back();
    ASSERT_EQ(chain.size(), last + 2) << seen;
    const Stay death = chain.back();
    EXPECT_EQ(death.state, 58) << seen;
    EXPECT_EQ(death.health, 0);
    // Beaten near place A: result 1, from the blow on; sunk only as the death ends.
    const int fourth = chain[last].frame;
    EXPECT_EQ(At(probes, fourth - 1).shipResult, 0);
    EXPECT_EQ(At(probes, fourth).shipResult, 1);

    // 450 frames of death, then it is gone, the sunk byte set and thirteen chunks on the effects in the
    // same frame.
    EXPECT_EQ(ship.back().frame, death.frame + 449);
    const int burst = ship.back().frame + 1;
    ASSERT_EQ(burst, kDeathEnd) << "the script's shots are timed on its burst";
    EXPECT_EQ(At(probes, burst - 1).shipSunk, 0);
    EXPECT_EQ(At(probes, burst).shipSunk, 1);
    const int before = At(probes, burst - 1).effects;
    EXPECT_EQ(At(probes, burst).effects, before + 13) << "a chunk for each of parts 1, 2 and 4 to 14";
    // Thrown up at 3 px a frame or more under 0.1 px a frame², none is back at its start within 60
    // frames: meanwhile only the death's own burst, its sparks spent, may leave. The last goes no later
    // than one thrown up at 5.9 px a frame from the view's top would.
    const int cameraY = At(probes, burst).cameraY;
    const Fall chunks = FallWindow(3.0, 5.9, double(DebrisChunk::kGravity) / kFixedOne, cameraY, cameraY,
                                   CannonballShell::kFarBelow);
    int left = 0;
    for (int frame = burst + 1; frame < burst + 60; ++frame)
        left += std::max(0, At(probes, frame - 1).effects - At(probes, frame).effects);
    EXPECT_LE(left, 1) << "chunks went while still rising";
    for (int frame = burst; frame < burst + 60; ++frame)
        EXPECT_GE(At(probes, frame).effects, before + 13 - left) << frame;
    for (int frame = burst + chunks.last; frame <= kEnd; ++frame)
        EXPECT_EQ(At(probes, frame).effects, before - 1) << frame << ": the chunks gone, and the burst";

    // In the shots: the ship before it bursts; its pieces higher than any of it was, 16 frames on; the
    // view above the floor clear of them once they have gone.
    const Probe& her = At(probes, kRisen);
    const Lit sunk = LitAboveFloor(ShotFile(shots, kDeathEnd - 1), At(probes, kDeathEnd - 1));
    const Lit risen = LitAboveFloor(ShotFile(shots, kRisen), her);
    const Lit cleared = LitAboveFloor(ShotFile(shots, kCleared), At(probes, kCleared));
    EXPECT_GT(sunk.pixels, 1000) << "the ship";
    EXPECT_GT(risen.pixels, 500) << "its pieces";
    EXPECT_LT(risen.top, sunk.top) << "thrown up";
    EXPECT_EQ(cleared.pixels, 0);
}
