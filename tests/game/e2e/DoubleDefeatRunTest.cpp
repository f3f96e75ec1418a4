// End to end: the double fought to its defeat in the real program, from a save at its arena's arrival
// holding what the demo lets her have by then: seven heart holders, the storm puff (the shop's), the
// summer costume (the wardrobe's), in which her spells cost half, and potions and magic vials (the
// shop's). The double's 400 health is the most of any boss, and a lash takes one, so the clouds do most
// of the work: she stands by the arena's left end, where the double keeps coming back to its perch, its
// wall and its dances, with three clouds at a time over her throwing lightning at it while she lashes it;
// she jumps over its runs and charges and crouches under its leaps. When her meter is low she opens the
// subscreen, picks the vial, drinks it, then a potion, and picks the storm puff again; later a second
// potion. At half health the double sparkles into its harder patterns; the killing strike turns it
// straight into its death: it glides to the middle of the view under its popcorn burst with the camera
// shaking, bursts and is gone for the rest of the visit. She drank, so the achievement for a fight
// without a drink is not hers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/bosses/double/HeroineDouble.h"
#include "game/bosses/double/HeroineDoubleAi.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"

using namespace game_run;

namespace {

constexpr uint8_t kPotion = 1, kVial = 2, kStormPuff = 10;
constexpr uint8_t kPotionsHeld = 3, kVialsHeld = 3;

// The save at the arena's arrival: seven full heart holders, a full meter, the storm puff selected, the
// summer costume on, and three potions and three vials, as the shop's packs of three sell them.
SavedRun BeforeTheDouble() {
    SavedRun save =
        InOwnLevel(demo_boss_rooms::kSceneName, demo_boss_rooms::kArea, demo_boss_rooms::kDoubleStart);
    save.holders = 7, save.health = 28;
    save.items = {kPotion, kVial, kStormPuff}, save.selected = kStormPuff;
    save.potions = kPotionsHeld, save.vials = kVialsHeld;
    save.costume = 1;
    return save;
}

// Her keys: a few steps left, three clouds called one after another and again as each set of three ends
// (a cloud lives about 560 frames), a jump over the double where it would run into her or a crouch under
// its leap, and a lash every 14 frames between all that. The moves are timed on the fight's own clock;
// each trip to the subscreen and each drink holds the world, so the moves after one come that much later.
constexpr int kCallEvery = 580, kCallSpacing = 25, kFirstCall = 50, kCallSets = 13;
constexpr int kDefeatLashEvery = 14;
struct KeyHold {
    int from, until;
    const char* key;
};
// The steps left, then the jumps (Z) and crouches (Down) in frame order.
constexpr KeyHold kMoves[] = {
    {10, 34, "Left"},     {187, 205, "Z"},      {690, 708, "Z"},      {1017, 1035, "Z"},
    {1201, 1233, "Down"}, {1315, 1347, "Down"}, {1407, 1425, "Z"},    {1475, 1493, "Z"},
    {1552, 1570, "Z"},    {1862, 1880, "Z"},    {1953, 1971, "Z"},    {2439, 2457, "Z"},
    {2558, 2576, "Z"},    {2922, 2940, "Z"},    {3028, 3046, "Z"},    {3095, 3113, "Z"},
    {3243, 3261, "Z"},    {3348, 3366, "Z"},    {3410, 3428, "Z"},    {3419, 3437, "Z"},
    {3522, 3540, "Z"},    {3573, 3591, "Z"},    {3587, 3605, "Z"},    {3642, 3660, "Z"},
    {3724, 3756, "Down"}, {3756, 3774, "Z"},    {3776, 3794, "Z"},    {3808, 3840, "Down"},
    {3825, 3843, "Z"},    {3892, 3924, "Down"}, {3934, 3952, "Z"},    {4000, 4032, "Down"},
    {4044, 4076, "Down"}, {4125, 4143, "Z"},    {4205, 4237, "Down"}, {4223, 4255, "Down"},
    {4296, 4328, "Down"}, {4319, 4337, "Z"},    {4386, 4418, "Down"}, {4409, 4427, "Z"},
    {4483, 4501, "Z"},    {4553, 4571, "Z"},    {4582, 4614, "Down"}, {4637, 4669, "Down"},
    {4655, 4687, "Down"}, {4745, 4777, "Down"}, {4907, 4925, "Z"},    {5137, 5169, "Down"}};

// A key pressed and the frames until the next one.
struct Step {
    const char* key;
    int next;
};
// The subscreen opens on the storm puff's slot (the first of the second row); the potion's slot is three
// to its right, the vial's four. S drinks, and the drink takes 85 frames.
constexpr Step kToVialAndPotion[] = {
    {"Tab", 12},  {"Right", 10}, {"Right", 10}, {"Right", 10}, {"Right", 10}, {"Space", 10}, {"Tab", 10},
    {"S", 95},    {"Tab", 12},   {"Left", 10},  {"Space", 10}, {"Tab", 10},   {"S", 95},     {"Tab", 12},
    {"Left", 10}, {"Left", 10},  {"Left", 10},  {"Space", 10}, {"Tab", 10}};
constexpr Step kToPotion[] = {{"Tab", 12},  {"Right", 10}, {"Right", 10}, {"Right", 10}, {"Space", 10},
                              {"Tab", 10},  {"S", 95},     {"Tab", 12},   {"Left", 10},  {"Left", 10},
                              {"Left", 10}, {"Space", 10}, {"Tab", 10}};
struct Trip {
    int at; // on the fight's clock
    const Step* steps;
    size_t count;
};
// The vial and a potion when her meter is nearly spent, a second potion when her health is low.
const Trip kTrips[] = {{3006, kToVialAndPotion, std::size(kToVialAndPotion)},
                       {4088, kToPotion, std::size(kToPotion)}};

int Length(const Trip& trip) {
    int frames = 0;
    for (size_t i = 0; i < trip.count; ++i) frames += trip.steps[i].next;
    return frames;
}

// The program's frame of a frame on the fight's clock: later by every trip begun by then.
int Later(int frame) {
    int later = frame;
    for (const Trip& trip : kTrips)
        if (frame >= trip.at) later += Length(trip);
    return later;
}

std::string FightKeys(int end) {
    std::set<int> busy;
    std::string keys;
    for (const Trip& trip : kTrips) {
        int frame = Later(trip.at) - Length(trip);
        for (int f = frame - 4; f < frame + Length(trip) + 4; ++f) busy.insert(f);
        for (size_t i = 0; i < trip.count; frame += trip.steps[i++].next)
            keys += Press(frame, trip.steps[i].key);
    }
    for (int set = 0; set < kCallSets; ++set)
        for (int k = 0; k < 3; ++k) {
            const int call = Later(kFirstCall + set * kCallEvery + k * kCallSpacing);
            if (call >= end - 5) continue;
            keys += Press(call, "S");
            for (int f = call - 16; f < call + 24; ++f) busy.insert(f);
        }
    for (const KeyHold& move : kMoves) {
        const int from = Later(move.from), until = Later(move.until);
        if (from >= end) continue;
        keys += Hold(from, until, move.key);
        for (int f = from; f < until + 4; ++f) busy.insert(f);
    }
    for (int lash = 20; lash < end - 5; lash += kDefeatLashEvery)
        if (!busy.count(lash)) keys += Press(lash, "X");
    return keys;
}

// The double's line at each frame it has one.
std::map<int, EnemyLine> DoubleLines(const std::vector<EnemyLine>& enemies) {
    std::map<int, EnemyLine> lines;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == HeroineDouble::kType) lines[e.frame] = e;
    return lines;
}

// The double's line at a frame; a failure and an empty line where it has none.
const EnemyLine& DoubleAt(const std::map<int, EnemyLine>& lines, int frame) {
    static const EnemyLine kNone;
    const auto it = lines.find(frame);
    EXPECT_NE(it, lines.end()) << "no double at " << frame;
    return it == lines.end() ? kNone : it->second;
}

int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

} // namespace

TEST(DoubleDefeatRun, HerCloudsAndLashesWithAVialAndTwoPotionsBeatTheDoubleWhichGlidesOffInItsDeath) {
    using namespace demo_boss_rooms;
    // The end of the run, a shot during the death's glide and one after the double is gone.
    constexpr int kEnd = 6870, kGlideShot = 6460, kGoneShot = 6850;
    const std::string shots = TempDir("double-defeat-shots");
    const std::string script =
        EveryFrame(1, kEnd) + FightKeys(kEnd) + TakeShot(shots, kGlideShot) + TakeShot(shots, kGoneShot);
    const std::string log = RunFromSave("double-defeat", script, kEnd, BeforeTheDouble());
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::map<int, EnemyLine> lines = DoubleLines(enemies);
    ASSERT_FALSE(lines.empty()) << log.substr(0, 4000);
    EXPECT_EQ(lines.begin()->second.health, HeroineDouble::kHealth);

    // She lives through the fight.
    for (int frame = 1; frame <= kEnd; ++frame) ASSERT_GT(At(probes, frame).health, 0) << frame;

    // Her drinks, as the trips planned them: the vial fills her meter and each potion her health, and
    // the world holds still while she drinks, the double too.
    std::vector<std::pair<int, int>> drinks; // (first frame, state)
    for (int frame = 2; frame <= kEnd; ++frame) {
        const int state = At(probes, frame).state;
        if ((state == 42 || state == 77) && At(probes, frame - 1).state != state)
            drinks.push_back({frame, state});
    }
    ASSERT_EQ(drinks.size(), 3u) << "one vial and two potions";
    EXPECT_EQ(drinks[0].second, 77);
    EXPECT_EQ(drinks[1].second, 42);
    EXPECT_EQ(drinks[2].second, 42);
    for (const auto& [first, state] : drinks) {
        SCOPED_TRACE(first);
        const Probe& before = At(probes, first);
        const Probe& after = At(probes, first + 60);
        EXPECT_EQ(before.item, state == 77 ? kVial : kPotion);
        EXPECT_LT(state == 77 ? before.magic : before.health, state == 77 ? 100 : 28);
        EXPECT_EQ(state == 77 ? after.magic : after.health, state == 77 ? 100 : 28);
        const EnemyLine& held = DoubleAt(lines, first);
        for (int frame = first + 1; frame < first + 80; ++frame) {
            EXPECT_EQ(DoubleAt(lines, frame).x, held.x) << frame;
            EXPECT_EQ(DoubleAt(lines, frame).y, held.y) << frame;
            EXPECT_EQ(DoubleAt(lines, frame).health, held.health) << frame;
        }
    }
    EXPECT_EQ(At(probes, kEnd).item, kStormPuff) << "the storm puff picked again";

    // Its health only falls, down to the killing strike.
    int killed = 0;
    for (auto it = std::next(lines.begin()); it != lines.end() && !killed; ++it) {
        const EnemyLine& before = std::prev(it)->second;
        EXPECT_LE(it->second.health, before.health) << it->first;
        if (it->second.health == 0) killed = it->first;
    }
    ASSERT_GT(killed, 0) << "the double outlived the run at health " << lines.rbegin()->second.health;

    // Half health: the hit that first leaves 200 or less turns it to its second phase at once, with its
    // sparkle, its fall and its run queued first; it happens once.
    int halved = 0;
    for (const auto& [frame, line] : lines)
        if (!halved && line.health <= HeroineDouble::kPhaseTwoHealth) halved = frame;
    ASSERT_GT(halved, 0);
    EXPECT_EQ(DoubleAt(lines, halved).mode, HeroineDoubleAi::kMode_PhaseTwo);
    std::vector<int> sparkles;
    for (const auto& [frame, line] : lines)
        if (line.state == HeroineDouble::kState_Sparkle &&
            (!lines.count(frame - 1) || DoubleAt(lines, frame - 1).state != HeroineDouble::kState_Sparkle))
            sparkles.push_back(frame);
    ASSERT_EQ(sparkles.size(), 1u) << "the second phase began more than once";
    EXPECT_GE(sparkles[0], halved);
    EXPECT_LE(sparkles[0], halved + 2);
    int afterSparkle = sparkles[0];
    while (lines.count(afterSparkle + 1) &&
           DoubleAt(lines, afterSparkle + 1).state == HeroineDouble::kState_Sparkle)
        ++afterSparkle;
    ASSERT_TRUE(lines.count(afterSparkle + 1));
    EXPECT_EQ(DoubleAt(lines, afterSparkle + 1).state, HeroineDouble::kState_Fall);
    for (int frame = halved; frame < killed; ++frame)
        EXPECT_EQ(DoubleAt(lines, frame).mode, HeroineDoubleAi::kMode_PhaseTwo) << frame;

    // The killing strike: no hurt or dead state; the dying mode at once and its death from the next
    // frame, the glide to the middle of the view within 60 frames, then the burst that ends it.
    EXPECT_EQ(DoubleAt(lines, killed).mode, HeroineDoubleAi::kMode_Dying);
    int death = 0;
    for (int frame = killed; frame <= killed + 2 && !death; ++frame)
        if (lines.count(frame) && DoubleAt(lines, frame).state == HeroineDouble::kState_Death) death = frame;
    ASSERT_GT(death, 0) << "no death after the killing strike at " << killed;
    for (int frame = killed; frame < death; ++frame) {
        EXPECT_NE(DoubleAt(lines, frame).state, EnemyBase::kState_Dead) << frame;
        EXPECT_NE(DoubleAt(lines, frame).state, EnemyBase::kState_Hurt) << frame;
    }
    const Probe& view = At(probes, death);
    const EnemyLine& glided = DoubleAt(lines, death + 60);
    const int fromX = DoubleAt(lines, death).x, fromY = DoubleAt(lines, death).y;
    const int toX = view.cameraX + 128, toY = view.cameraY + 96 + 25;
    EXPECT_NEAR(glided.x, toX, std::abs(toX - fromX) / 20 + 2) << "from " << fromX;
    EXPECT_NEAR(glided.y, toY, std::abs(toY - fromY) / 20 + 2) << "from " << fromY;
    EXPECT_EQ(DoubleAt(lines, death + 60).state, HeroineDouble::kState_Death);
    int gone = 0;
    for (int frame = death; frame <= kEnd && !gone; ++frame)
        if (!lines.count(frame)) gone = frame;
    ASSERT_GT(gone, death) << "it never went";
    EXPECT_LE(gone, death + 360 + 130);
    EXPECT_EQ(DoubleAt(lines, gone - 1).state, HeroineDouble::kState_DeathEnd);
    for (int frame = death; frame < gone; ++frame) {
        const int state = DoubleAt(lines, frame).state;
        EXPECT_TRUE(state == HeroineDouble::kState_Death || state == HeroineDouble::kState_DeathEnd) << frame;
        EXPECT_EQ(DoubleAt(lines, frame).health, 0) << frame;
    }
    // It bursts where the glide left it: held there, not dropped to the floor, through its death's end.
    for (int frame = death + 60; frame < gone; ++frame) {
        EXPECT_EQ(DoubleAt(lines, frame).x, glided.x) << frame;
        EXPECT_EQ(DoubleAt(lines, frame).y, glided.y) << frame;
    }
    // Gone for the rest of the visit.
    for (int frame = gone; frame <= kEnd; ++frame) EXPECT_FALSE(lines.count(frame)) << frame;

    // Its popcorn bursts around it all through its death, at its slow rate; the camera shakes from the
    // death's first frame until the burst, and is still after it; the burst's sound comes with its end.
    const std::vector<EmitterLine> emitters = EmitterLinesOf(log);
    for (int frame : {death + 10, death + 60, gone - 2}) {
        const EnemyLine& d = DoubleAt(lines, frame);
        bool popcorn = false;
        for (const EmitterLine& e : emitters)
            popcorn |= e.frame == frame && e.list == 'X' && e.rate == 819 && std::abs(e.x - d.x) <= 4 &&
                       std::abs(e.y - d.y) <= 4;
        EXPECT_TRUE(popcorn) << "no popcorn round it at " << frame;
    }
    const std::map<int, std::pair<int, int>> shakes = ShakesOf(log);
    int shaken = 0;
    for (int frame = death + 1; frame < gone; ++frame)
        shaken += shakes.count(frame) && shakes.at(frame) != std::pair{0, 0};
    EXPECT_GE(shaken, (gone - death) / 2);
    for (int frame = gone + 1; frame <= std::min(kEnd, gone + 30); ++frame) {
        ASSERT_TRUE(shakes.count(frame)) << frame;
        EXPECT_EQ(shakes.at(frame), (std::pair{0, 0})) << frame;
    }
    const std::map<int, std::vector<int>> sounds = SoundsOf(log);
    int burst = 0;
    for (const auto& [frame, ids] : sounds)
        if (std::count(ids.begin(), ids.end(), HeroineDouble::kSoundBurst)) burst = frame;
    EXPECT_GE(burst, gone - 1);
    EXPECT_LE(burst, gone);

    // She drank in the fight, so the killing strike does not award the achievement for a fight without
    // a drink.
    EXPECT_EQ(Occurrences(log, "Potions Smotions"), 0);

    // Drawn: during its glide the double shows where its line puts it; after it is gone that place shows
    // the arena again.
    const EnemyLine& gliding = DoubleAt(lines, kGlideShot);
    int changed = 0;
    for (auto [x, y] :
         Changed(ShotFile(shots, kGlideShot), ShotFile(shots, kGoneShot), At(probes, kGoneShot)))
        changed += std::abs(x - gliding.x) <= 12 && y <= gliding.y && y >= gliding.y - 40;
    EXPECT_GE(changed, 60) << "the double was not drawn during its glide, or still is";
}
