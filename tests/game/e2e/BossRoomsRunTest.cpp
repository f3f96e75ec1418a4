// End to end: the spy's and the squid's rooms in the real program, each from a save standing at its
// arrival. Her arrival starts the room's script, which sets the boss into the state that ends its wait
// on the first frame: the spy is already in its first band (out of its waiting mode), the squid out of
// its floating wait with its planner fighting, both at full health where their records put them. Then
// each stands on its room's floor through its first plans: the spy aims, teleports between the floor
// places and throws or kisses, then aims again; the squid drops to the floor, idles and starts a pick,
// later surfaces from a dive at a room part and calls mini squids, one of which her lash kills, and at
// its fifth plan stops to eat its meal.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/bosses/spy/BossSpy.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"
#include "tools/qzDemoBosses.h"
#include "tools/qzDemoHeroine.h"

using namespace game_run;

namespace {

SavedRun AtTheBossRooms(uint8_t door) {
    return InOwnLevel(demo_boss_rooms::kSceneName, demo_boss_rooms::kArea, door);
}

// The states a boss goes through, each run of equal states once, with the frame it starts.
struct StateRun {
    int state, frame;
    EnemyLine line;
};
std::vector<StateRun> StateRuns(const std::vector<EnemyLine>& enemies, int type, int last) {
    std::vector<StateRun> runs;
    for (int frame = 1; frame <= last; ++frame) {
        const std::vector<EnemyLine> boss = Of(enemies, frame, type);
        if (boss.size() != 1) continue;
        if (runs.empty() || runs.back().state != boss[0].state)
            runs.push_back({boss[0].state, frame, boss[0]});
    }
    return runs;
}

// The first frames in a room: she is in it, the boss at full health where its record put it and already
// out of its wait.
void ExpectFreedOnArrival(const std::string& log, uint32_t room, int type, int x, int waitingState) {
    constexpr int kFirstFrames = 8;
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    EXPECT_EQ(At(probes, 1).room, int(room));
    for (int frame = 1; frame <= kFirstFrames; ++frame) {
        const std::vector<EnemyLine> boss = Of(enemies, frame, type);
        ASSERT_EQ(boss.size(), 1u) << "frame " << frame;
        EXPECT_EQ(boss[0].x, x) << frame;
        EXPECT_NE(boss[0].state, waitingState) << frame;
    }
}

// Every dive surfaces on the floor where one of the room parts stands: the chosen part answered.
void ExpectDivesSurfaceAtRoomParts(const std::vector<StateRun>& runs) {
    using namespace demo_boss_rooms;
    std::set<int> partsX;
    for (int i = 0; i < kParts; ++i) partsX.insert(kFirstPartX + kPartStep * i);
    size_t surfaced = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].state != SquidBoss::kState_Surface) continue;
        ++surfaced;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(runs[i - 1].state, SquidBoss::kState_Submerge) << runs[i].frame;
        EXPECT_TRUE(partsX.count(runs[i].line.x)) << "frame " << runs[i].frame << " x " << runs[i].line.x;
        EXPECT_EQ(runs[i].line.y, kStandY) << runs[i].frame;
    }
    EXPECT_GE(surfaced, 1u) << "it never dived";
}

// A mini squid is type 124 on the enemy list (its spawner sits on another list).
std::vector<EnemyLine> MiniSquidsAt(const std::vector<EnemyLine>& enemies, int frame) {
    return Of(enemies, frame, MiniSquidSpawner::kType);
}

// Each call of the squid makes one mini squid under a spawner, 25 px a value lower, nine a wave; her
// lash, in front of her and within its reach, kills one (it spins away in the dead state, then goes).
void ExpectCallsReleaseMiniSquidsAndHerLashKillsOne(const std::string& log, const std::vector<StateRun>& runs,
                                                    int firstLash) {
    using namespace demo_boss_rooms;
    constexpr int kLashReach = 41, kMiniHalfWidth = 8;
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    auto call = std::find_if(runs.begin(), runs.end(),
                             [](const StateRun& r) { return r.state == SquidBoss::kState_CallMiniSquids; });
    ASSERT_NE(call, runs.end()) << "it never called its mini squids";
    ASSERT_NE(call + 1, runs.end()) << "the call never ended";
    EXPECT_TRUE(MiniSquidsAt(enemies, call->frame - 1).empty());
    // The wave: one more each 15 frames until the call ends with nine.
    size_t before = 0;
    for (int frame = call->frame; frame <= (call + 1)->frame; ++frame) {
        const std::vector<EnemyLine> minis = MiniSquidsAt(enemies, frame);
        EXPECT_LE(minis.size(), before + 1) << frame;
        if (minis.size() > before) {
            const EnemyLine& made = minis.back();
            EXPECT_EQ(made.state, MiniSquid::kState_Wait) << frame;
            EXPECT_EQ((made.x - kFirstSpawnerX) % kSpawnerStep, 0) << frame << " x " << made.x;
            EXPECT_GE(made.x, kFirstSpawnerX);
            EXPECT_LT(made.x, kFirstSpawnerX + kSpawnerStep * kSpawners);
            EXPECT_EQ((made.y - kSpawnerY) % MiniSquidSpawner::kRowStep, 0) << frame << " y " << made.y;
            EXPECT_LT(made.y - kSpawnerY, MiniSquidSpawner::kRowStep * SquidBoss::kValuesPerSpawner);
        }
        before = minis.size();
    }
    EXPECT_EQ(before, size_t(SquidBoss::kCallsPerWave));
    // Her lash: the first mini squid to die does so in front of her, within her lash, while she lashes.
    int killed = 0;
    EnemyLine dead;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == MiniSquidSpawner::kType && e.state == EnemyBase::kState_Dead) {
            killed = e.frame, dead = e;
            break;
        }
    ASSERT_GT(killed, firstLash) << "no mini squid died under her lash";
    const Probe& her = At(probes, killed);
    EXPECT_GE(dead.x + kMiniHalfWidth, her.x) << "in front of her";
    EXPECT_LE(dead.x - kMiniHalfWidth, her.x + kLashReach) << "within her lash";
    // Killed, it leaves the count within the dead state's few frames or the view.
    const size_t alive = MiniSquidsAt(enemies, killed).size();
    int gone = 0;
    for (int frame = killed + 1; frame <= killed + 60 && !gone; ++frame)
        if (MiniSquidsAt(enemies, frame).size() < alive) gone = frame;
    EXPECT_GT(gone, 0) << "the killed mini squid never went";
}

// Its eating stop: a meal appears on the layer's effects where it eats, a plate drawn at its feet, and
// goes by itself 240 frames later while nothing else joins or leaves the effects.
void ExpectItEatsAMealThatGoesByItself(const std::string& log, const std::vector<StateRun>& runs,
                                       const std::string& shots, int shownAt, int goneAt) {
    auto eat = std::find_if(runs.begin(), runs.end(),
                            [](const StateRun& r) { return r.state == SquidBoss::kState_Eat; });
    ASSERT_NE(eat, runs.end()) << "it never stopped to eat";
    const std::vector<Probe> probes = ProbesOf(log);
    const int served = FirstFrame(probes, eat->frame, [&](const Probe& p) {
        return int(p.effects) > int(At(probes, eat->frame - 1).effects);
    });
    ASSERT_GT(served, 0) << "no meal joined the effects";
    EXPECT_LE(served - eat->frame, 2);
    const unsigned withMeal = At(probes, served).effects;
    for (int frame = served; frame < served + int(TastyMeal::kLifetime); ++frame)
        EXPECT_EQ(At(probes, frame).effects, withMeal) << frame;
    EXPECT_EQ(At(probes, served + int(TastyMeal::kLifetime)).effects, withMeal - 1);
    // The plate under the squid while the meal lasts, none once it has gone.
    ASSERT_GT(shownAt, served);
    ASSERT_LT(shownAt, served + int(TastyMeal::kLifetime));
    ASSERT_GT(goneAt, served + int(TastyMeal::kLifetime));
    const uint16_t plate =
        demo_heroine::MasterColors()[demo_bosses::kMealRow * 16 + demo_bosses::kMealPlateInk];
    const int x = eat->line.x, y = eat->line.y;
    auto plates = [&](int frame) {
        return CountColour(ShotFile(shots, frame), At(probes, frame), x - 16, x + 16, y - 16, y,
                           DrawnEntry(plate));
    };
    EXPECT_GE(plates(shownAt), 20) << "at " << x << "," << y;
    EXPECT_LE(plates(goneAt), 2);
}

} // namespace

// The spy's first plans: the aim pause where it stands, teleports to the floor places, then the throw or
// the kiss, and the next plan's aim pause; it stands on the floor throughout.
TEST(BossRoomsRun, ArrivingFreesTheSpyWhichStandsOnItsFloorThroughItsFirstPlan) {
    using namespace demo_boss_rooms;
    constexpr int kEnd = 360;
    const std::string log = RunFromSave("spy-plans", EveryFrame(1, kEnd), kEnd, AtTheBossRooms(kSpyStart));
    ExpectFreedOnArrival(log, kSpyRoom, BossSpy::kType, kSpyX, BossSpy::kState_Wait);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    std::set<int> floorPlaces = {kSpyX};
    for (const Place& place : kSpyPlaces)
        if (place.y == kStandY) floorPlaces.insert(place.x);
    for (int frame = 1; frame <= kEnd; ++frame) {
        const std::vector<EnemyLine> spy = Of(enemies, frame, BossSpy::kType);
        ASSERT_EQ(spy.size(), 1u) << "frame " << frame << "\n" << log;
        EXPECT_EQ(spy[0].mode, BossSpyAi::kMode_Band1) << frame;
        EXPECT_EQ(spy[0].health, BossSpy::kHealth) << frame;
        if (floorPlaces.count(spy[0].x)) {
            EXPECT_EQ(spy[0].y, kStandY) << "frame " << frame << " off the floor at x " << spy[0].x;
        }
    }
    const std::vector<StateRun> runs = StateRuns(enemies, BossSpy::kType, kEnd);
    ASSERT_GE(runs.size(), 4u) << log;
    EXPECT_EQ(runs[0].state, BossSpy::kState_Aim);
    EXPECT_EQ(runs[0].line.x, kSpyX);
    EXPECT_EQ(runs[0].line.y, kStandY);
    // Teleports, each followed by a reappearance at one of the floor places, until the attack; every
    // place is marked in her first view and two teleports in a row never ask for the same one, so each
    // moves it. Its first teleport takes it to the far floor place, 103.
    size_t i = 1, teleports = 0;
    std::set<int> visited = {kSpyX};
    int from = kSpyX;
    for (; i + 1 < runs.size() &&
           (runs[i].state == BossSpy::kState_Teleport || runs[i].state == BossSpy::kState_TeleportHigh);
         ++i) {
        if (runs[i + 1].state != BossSpy::kState_Reappear) continue;
        ++i, ++teleports;
        EXPECT_TRUE(floorPlaces.count(runs[i].line.x))
            << "frame " << runs[i].frame << " x " << runs[i].line.x;
        EXPECT_NE(runs[i].line.x, from) << "frame " << runs[i].frame << ": no place answered";
        from = runs[i].line.x;
        visited.insert(runs[i].line.x);
    }
    EXPECT_GE(teleports, 2u);
    const Place& farthest = kSpyPlaces[BossSpy::kPlaceCount - 1];
    ASSERT_EQ(farthest.entry, BossSpy::kPlaceFirst + BossSpy::kPlaceCount - 1);
    EXPECT_TRUE(visited.count(farthest.x)) << "never at place " << int(farthest.entry);
    ASSERT_LT(i, runs.size());
    EXPECT_TRUE(runs[i].state == BossSpy::kState_Throw || runs[i].state == BossSpy::kState_Kiss)
        << "state " << runs[i].state << " at frame " << runs[i].frame;
    ASSERT_LT(i + 1, runs.size()) << "the attack never ended";
    EXPECT_EQ(runs[i + 1].state, BossSpy::kState_Aim) << "the next plan starts with its aim pause";
}

// The squid's first plan: it drops from where it floated onto the floor, idles there for its idle
// pattern's 60 frames, then starts one of its picks (charging, eating, warning of a leap, calling the
// mini squids) still standing on the floor. Later in the same run its dive surfaces at a room part and
// its call releases mini squids from the spawners, one of which her lash kills; its fifth plan is the
// meal.
TEST(BossRoomsRun, ArrivingFreesTheSquidWhichDropsToItsFloorIdlesAndStartsAPick) {
    using namespace demo_boss_rooms;
    constexpr int kEnd = 2010, kIdleFrames = 60, kFirstLash = 600, kLastLash = 790, kLashEvery = 14;
    // Its meal lasts from frame 1750 to 1990 of this run.
    constexpr int kMealShown = 1800, kMealGone = 2000;
    const std::string shots = TempDir("squid-shots");
    std::string script = EveryFrame(1, kEnd) + TakeShot(shots, kMealShown) + TakeShot(shots, kMealGone);
    for (int frame = kFirstLash; frame < kLastLash; frame += kLashEvery) script += Press(frame, "X");
    const std::string log = RunFromSave("squid-plans", script, kEnd, AtTheBossRooms(kSquidStart));
    ExpectFreedOnArrival(log, kSquidRoom, SquidBoss::kType, kSquidX, SquidBoss::kState_Float);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    int landed = 0;
    for (int frame = 1; frame <= kEnd; ++frame) {
        const std::vector<EnemyLine> squid = Of(enemies, frame, SquidBoss::kType);
        ASSERT_EQ(squid.size(), 1u) << "frame " << frame << "\n" << log;
        EXPECT_EQ(squid[0].mode, SquidBossAi::kMode_Fight) << frame;
        EXPECT_GE(squid[0].y, kSquidY) << frame;
        EXPECT_LE(squid[0].y, kStandY) << frame << " below the floor";
        if (!landed && squid[0].y == kStandY) landed = frame;
    }
    ASSERT_GT(landed, 1) << "it never reached the floor\n" << log;
    EXPECT_LT(landed, 30);
    const std::set<int> kPicks = {SquidBoss::kState_WindUp, SquidBoss::kState_Eat, SquidBoss::kState_Warn,
                                  SquidBoss::kState_CallMiniSquids};
    const std::vector<StateRun> runs = StateRuns(enemies, SquidBoss::kType, kEnd);
    ASSERT_GE(runs.size(), 3u) << log;
    EXPECT_EQ(runs[0].state, SquidBoss::kState_Release);
    EXPECT_EQ(runs[1].state, EnemyBase::kState_Idle);
    EXPECT_TRUE(kPicks.count(runs[2].state)) << "state " << runs[2].state << " at frame " << runs[2].frame;
    EXPECT_NEAR(runs[2].frame - runs[1].frame, kIdleFrames, 2);
    // Standing on the floor from its landing through the pick's start.
    for (int frame = landed; frame <= std::min(kEnd, runs[2].frame + kIdleFrames); ++frame) {
        const std::vector<EnemyLine> squid = Of(enemies, frame, SquidBoss::kType);
        EXPECT_EQ(squid[0].y, kStandY) << frame;
    }
    ExpectDivesSurfaceAtRoomParts(runs);
    ExpectCallsReleaseMiniSquidsAndHerLashKillsOne(log, runs, kFirstLash);
    ExpectItEatsAMealThatGoesByItself(log, runs, shots, kMealShown, kMealGone);
}
