// End to end: the ship's second fight, a level of its own, from a save at her arrival. Walking left into
// the start rect sends the ship into its second wait, where it takes its five places from the markers and
// their relays; from then on its programme draws attack patterns: anchor drops with volleys, a walk to
// the first place and a walk back with lobs, a barrel grab. A blow at the held barrel brings its
// counter-attack, whose fast firing run lobs a grimlet ball that lets out two grimlets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoSecondShipArena.h"

using namespace game_run;

namespace {

struct Stay {
    int state, frame, health;
};

} // namespace

TEST(SecondShipArenaRun, TheSecondShipTakesItsFivePlacesAndRunsItsPatternsAndCounterAttack) {
    using namespace demo_second_ship_arena;
    // Into the start rect and no further; later, under its bow while it holds its first barrel out,
    // lashing.
    constexpr int kUnderFrom = 1300, kUnderTo = 1360, kLashFrom = 1370, kLashTo = 1500, kEnd = 2300;
    std::string script = EveryFrame(1, kEnd) + Hold(10, 24, "Left") + Hold(kUnderFrom, kUnderTo, "Left");
    for (int frame = kLashFrom; frame < kLashTo; frame += 12) script += Press(frame, "X");
    const SavedRun save = InOwnLevel(kSceneName, kArea, kArrival);
    const std::string log = RunFromSave("second-ship-arena", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(kArenaRoom));
    std::vector<EnemyLine> ship, others;
    for (const EnemyLine& e : enemies)
        (e.type == kShipType && e.list == 'E' ? ship : others).push_back(e);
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
}
