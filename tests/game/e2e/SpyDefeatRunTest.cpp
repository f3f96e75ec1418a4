// End to end: the spy fought to its defeat in the real program, from a save at its room's arrival that
// holds what the demo gives by then (the elephant's form and its token from the cave, seven heart holders).
// She dances into the elephant and charges the spy whenever it aims, throws or flinches: each charge that
// lands takes two of its 160, and its bands at 60, 40 and 20 shorten its aims and lengthen its teleport
// chains. Beaten, it teleports to its final place, bursts, sheds its costume and hops about as a small
// creature until her last charge knocks it spinning away: it drops a medium gem, which she takes, and the
// time award is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/AchievementUnlockJob.h"
#include "game/bosses/spy/BossSpy.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"

using namespace game_run;

// Its own namespace: the test programs are built in unity batches.
namespace spy_defeat {

namespace {

// The cave's gifts: the elephant's form and its token (the stomp).
constexpr uint8_t kElephantForm = 18, kElephantToken = 35;

SavedRun BeforeTheSpy() {
    SavedRun save =
        InOwnLevel(demo_boss_rooms::kSceneName, demo_boss_rooms::kArea, demo_boss_rooms::kSpyStart);
    save.holders = 7, save.health = 28;
    save.items = {kElephantForm, kElephantToken};
    return save;
}

// Her keys. A held through the dance's second window makes her the elephant. Each charge turns her toward
// the spy (the arrow a frame before X); a walk steps her back out of its touch first. The keys follow the
// fight as the probes showed it, one open stretch at a time: from the first frame it can be hit, a charge
// toward where it stands every 16 frames (the charge's cooldown and a frame) while it stays open there.
// Its places come from the game's random numbers, which each hit draws on, so a change to what draws on
// them moves the fight. The last charge waits for the creature's hops; the one after takes the gem.
struct Key {
    int frame;
    char key; // 'L', 'R': a charge that way; 'l', 'r': a walk of `frames` that way
    int frames;
};
constexpr Key kKeys[] = {
    {175, 'R', 0},  {191, 'R', 0},  {207, 'R', 0},  {223, 'R', 0},  {239, 'R', 0},  {255, 'R', 0},
    {271, 'R', 0},  {348, 'l', 25}, {374, 'R', 0},  {390, 'R', 0},  {407, 'R', 0},  {423, 'R', 0},
    {439, 'R', 0},  {455, 'R', 0},  {471, 'R', 0},  {487, 'R', 0},  {503, 'R', 0},  {519, 'R', 0},
    {535, 'R', 0},  {610, 'l', 11}, {622, 'R', 0},  {638, 'R', 0},  {654, 'R', 0},  {671, 'l', 5},
    {677, 'R', 0},  {693, 'R', 0},  {709, 'R', 0},  {725, 'R', 0},  {741, 'R', 0},  {757, 'R', 0},
    {773, 'R', 0},  {789, 'R', 0},  {858, 'R', 0},  {874, 'R', 0},  {890, 'R', 0},  {906, 'R', 0},
    {923, 'R', 0},  {939, 'R', 0},  {955, 'R', 0},  {971, 'R', 0},  {987, 'R', 0},  {1003, 'R', 0},
    {1019, 'R', 0}, {1035, 'R', 0}, {1127, 'L', 0}, {1143, 'L', 0}, {1160, 'L', 0}, {1176, 'L', 0},
    {1192, 'L', 0}, {1208, 'L', 0}, {1224, 'L', 0}, {1240, 'L', 0}, {1256, 'L', 0}, {1272, 'L', 0},
    {1288, 'L', 0}, {1304, 'L', 0}, {1376, 'L', 0}, {1392, 'L', 0}, {1408, 'L', 0}, {1424, 'L', 0},
    {1441, 'L', 0}, {1457, 'L', 0}, {1473, 'L', 0}, {1489, 'L', 0}, {1505, 'L', 0}, {1521, 'L', 0},
    {1608, 'R', 0}, {1624, 'R', 0}, {1640, 'R', 0}, {1656, 'R', 0}, {1673, 'R', 0}, {1689, 'R', 0},
    {1705, 'R', 0}, {1721, 'R', 0}, {1737, 'R', 0}, {1845, 'L', 0}, {1861, 'L', 0}, {1877, 'L', 0},
    {1893, 'L', 0}, {1910, 'L', 0}, {1926, 'L', 0}, {1942, 'L', 0}, {2094, 'R', 0}, {2110, 'R', 0},
    {2126, 'R', 0}, {2142, 'R', 0}, {2159, 'R', 0}, {2175, 'R', 0}, {2522, 'L', 0}, {2562, 'R', 0},
};

// The run's last frame. While she waits at the room's right, its burst, its shed and its hops, the
// same view.
constexpr int kEnd = 2660, kBurstShot = 2300, kShedShot = 2400, kHoppingShot = 2500;

std::string Line(int frame, const char* edge, const char* key) {
    return std::to_string(frame) + " " + edge + " " + key + "\n";
}

std::string Script(int end) {
    std::string script = EveryFrame(1, end) + Hold(10, 100, "A");
    for (const Key& k : kKeys) {
        const char* arrow = (k.key == 'L' || k.key == 'l') ? "Left" : "Right";
        if (k.key == 'l' || k.key == 'r')
            script += Hold(k.frame, k.frame + k.frames, arrow);
        else
            script += Line(k.frame, "down", arrow) + Line(k.frame + 1, "down", "X") +
                      Line(k.frame + 3, "up", "X") + Line(k.frame + 3, "up", arrow);
    }
    return script;
}

// The mode of its health's band while it stands.
int BandOf(int health) {
    if (health > BossSpy::kBand2) return BossSpyAi::kMode_Band1;
    if (health > BossSpy::kBand3) return BossSpyAi::kMode_Band2;
    if (health > BossSpy::kBand4) return BossSpyAi::kMode_Band3;
    return BossSpyAi::kMode_Band4;
}

bool Played(const std::map<int, std::vector<int>>& sounds, int frame, int id) {
    auto at = sounds.find(frame);
    return at != sounds.end() && std::count(at->second.begin(), at->second.end(), id) > 0;
}

} // namespace

// The elephant's charges take the spy's 160 two at a time, only while it aims, throws or flinches; it
// moves to the next band's mode in the frame its health falls into the band, and each band's plan aims
// for its own time (120, 90, 60, 30 frames) and teleports its own number of times (3, 4, 5, 7). At 0 it
// teleports to the final place, reappears, bursts (its popcorn fired 60 frames in), stands, sheds its
// costume (a second sprite 36 px over it, 6 px ahead) and hops from where the costume stood; her charge
// while it hops knocks it up and away: a medium gem drops where it was, the time award is given, and
// once it has fallen 75 px away from her height it is gone. Her next charge takes the gem: five more.
TEST(SpyDefeatRun, TheElephantChargesTheSpyThroughItsBandsToItsDefeatAndTakesItsGem) {
    using namespace demo_boss_rooms;
    const std::string shots = TempDir("spy-defeat-shots");
    const std::string script = Script(kEnd) + TakeShot(shots, kBurstShot) + TakeShot(shots, kShedShot) +
                               TakeShot(shots, kHoppingShot);
    const std::string log = RunFromSave("spy-defeat", script, kEnd, BeforeTheSpy());
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<EmitterLine> emitters = EmitterLinesOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, EnemyLine> lines = BossLines(enemies, BossSpy::kType);
    const std::map<int, std::vector<int>> sounds = SoundsOf(log);
    const std::vector<FightRun> runs = FightRuns(lines);
    ASSERT_FALSE(lines.empty()) << log;

    // Beaten: the first frame at 0, the last charge's frame (it is knocked out) and the first without it.
    int beaten = 0, knocked = 0, gone = 0;
    for (const auto& [frame, line] : lines) {
        if (!beaten && line.health == 0) beaten = frame;
        if (!knocked && line.state == BossSpy::kState_KnockedOut) knocked = frame;
    }
    ASSERT_GT(beaten, 0) << "never beaten";
    ASSERT_GT(knocked, beaten) << "never knocked out";
    gone = lines.rbegin()->first + 1;
    ASSERT_LT(gone, kEnd) << "never gone";
    for (int frame = 1; frame < gone; ++frame) ASSERT_TRUE(lines.count(frame)) << frame;

    // Its health: two a landed charge while it aims, throws, kisses or flinches, until it is beaten; its
    // mode is its health's band's from the frame it falls in.
    const std::set<int> open = {BossSpy::kState_Aim, BossSpy::kState_Throw, BossSpy::kState_Kiss,
                                BossSpy::kState_Flinch};
    // One that lands during a throw or a kiss (short of the beating one) turns it into the flinch.
    int charges = 0, throwsCut = 0, kissesCut = 0;
    for (int frame = 2; frame <= beaten; ++frame) {
        const EnemyLine &before = lines.at(frame - 1), &now = lines.at(frame);
        if (now.health != before.health) {
            ++charges;
            EXPECT_EQ(now.health, std::max(0, before.health - 2)) << frame;
            EXPECT_TRUE(open.count(before.state)) << frame << " in state " << before.state;
            const bool cut = before.state == BossSpy::kState_Throw || before.state == BossSpy::kState_Kiss;
            if (cut && frame < beaten) {
                EXPECT_EQ(now.state, BossSpy::kState_Flinch) << frame;
                throwsCut += before.state == BossSpy::kState_Throw;
                kissesCut += before.state == BossSpy::kState_Kiss;
            }
        }
        if (frame < beaten) {
            EXPECT_EQ(now.mode, BandOf(now.health)) << frame << " at " << now.health;
        }
    }
    EXPECT_EQ(charges, BossSpy::kHealth / 2);
    EXPECT_GE(throwsCut, 1);
    EXPECT_GE(kissesCut, 1);
    EXPECT_EQ(lines.at(beaten).mode, BossSpyAi::kMode_Beaten);

    // Each whole plan of a band: its aim (its time after the frame it is planned in) and the teleports
    // that follow it to the throw or kiss.
    const std::map<int, std::pair<int, int>> plans = {{BossSpyAi::kMode_Band1, {120, 3}},
                                                      {BossSpyAi::kMode_Band2, {90, 4}},
                                                      {BossSpyAi::kMode_Band3, {60, 5}},
                                                      {BossSpyAi::kMode_Band4, {30, 7}}};
    std::set<int> bandsSeen;
    for (size_t i = 1; i + 1 < runs.size() && runs[i].first < beaten; ++i) {
        if (runs[i].state != BossSpy::kState_Aim) continue;
        const int mode = lines.at(runs[i].first).mode;
        const auto [aim, teleports] = plans.at(mode);
        int teleported = 0;
        size_t j = i + 1;
        for (; j < runs.size() &&
               (runs[j].state == BossSpy::kState_Teleport || runs[j].state == BossSpy::kState_Reappear);
             ++j)
            teleported += runs[j].state == BossSpy::kState_Teleport;
        if (j >= runs.size() || runs[j].first >= beaten) break;
        bandsSeen.insert(mode);
        EXPECT_EQ(runs[i].last - runs[i].first, aim) << "the aim at " << runs[i].first;
        EXPECT_EQ(teleported, teleports) << "the plan at " << runs[i].first;
        EXPECT_TRUE(runs[j].state == BossSpy::kState_Throw || runs[j].state == BossSpy::kState_Kiss ||
                    runs[j].state == BossSpy::kState_TeleportHigh)
            << runs[j].first << " " << runs[j].state;
    }
    EXPECT_EQ(bandsSeen.size(), plans.size());

    // Beaten: the final teleport, its reappearance at the final place, the burst, the stand, the shed and
    // the hops, in that order, each once.
    auto final = std::find_if(runs.begin(), runs.end(),
                              [&](const FightRun& r) { return r.state == BossSpy::kState_FinalTeleport; });
    ASSERT_NE(final, runs.end()) << "no final teleport";
    EXPECT_LE(final->first, beaten + 2);
    const std::vector<int> ending = {BossSpy::kState_FinalTeleport, BossSpy::kState_Reappear,
                                     BossSpy::kState_Burst,         BossSpy::kState_Stand,
                                     BossSpy::kState_ShedCostume,   BossSpy::kState_Hop,
                                     BossSpy::kState_KnockedOut};
    ASSERT_GE(runs.end() - final, long(ending.size()));
    for (size_t k = 0; k < ending.size(); ++k) EXPECT_EQ(final[long(k)].state, ending[k]) << k;
    const FightRun &reappear = final[1], &burst = final[2], &shed = final[4], &hop = final[5];
    const EnemyLine& there = lines.at(reappear.first);
    EXPECT_EQ(there.x, kSpyPlaces[7].x) << "not at the final place";
    EXPECT_EQ(lines.at(shed.first).mode, BossSpyAi::kMode_Beaten);
    EXPECT_EQ(lines.at(hop.first).mode, BossSpyAi::kMode_Hopping);
    // The burst fires its popcorn 60 frames in, where it stands.
    const int fired = burst.first + int(BossSpy::kDefeatBurstDelay);
    ASSERT_LE(fired, burst.last);
    const EnemyLine& burster = lines.at(fired);
    int popcorn = 0;
    for (const EmitterLine& e : emitters)
        if (e.list == 'X' && e.rate == int(BossSpy::kBurstRate) && e.x == burster.x && e.left > 40 &&
            !popcorn)
            popcorn = e.frame;
    // (Its emitter counts the frame it is told on.)
    EXPECT_GE(popcorn, fired);
    EXPECT_LE(popcorn, fired + 1);

    // The costume: a sprite of its own (type 0 on the enemy list) over it from the shed's next frame, gone
    // in the hop's next frame, when the creature takes its place.
    const EnemyLine& shedder = lines.at(shed.first);
    EXPECT_TRUE(Of(enemies, shed.first, 0).empty());
    std::vector<EnemyLine> costume = Of(enemies, shed.first + 1, 0);
    ASSERT_EQ(costume.size(), 1u) << "no costume";
    EXPECT_EQ(std::abs(costume[0].x - shedder.x), BossSpy::kCostumeBeside);
    EXPECT_EQ(costume[0].y, shedder.y - BossSpy::kCostumeAbove);
    const std::vector<EnemyLine> lastCostume = Of(enemies, hop.first, 0);
    ASSERT_EQ(lastCostume.size(), 1u);
    EXPECT_TRUE(Of(enemies, hop.first + 1, 0).empty()) << "the costume stayed";
    EXPECT_EQ(lines.at(hop.first + 1).x, lastCostume[0].x);
    EXPECT_LE(std::abs(lines.at(hop.first + 1).y - lastCostume[0].y), 1);
    // It falls from where the costume stood to the floor, then hops: off the floor and back, at least three
    // times, each big hop with its sound, edging toward her (she waits on its right).
    int landed = 0;
    for (int frame = hop.first + 1; frame <= hop.last && !landed; ++frame)
        if (lines.at(frame).y == kStandY) landed = frame;
    ASSERT_GT(landed, 0) << "it never landed";
    int hops = 0, top = kStandY;
    for (int frame = landed + 1; frame <= hop.last; ++frame) {
        hops += lines.at(frame).y < kStandY && lines.at(frame - 1).y == kStandY;
        top = std::min(top, lines.at(frame).y);
    }
    EXPECT_GE(hops, 3);
    EXPECT_LE(top, kStandY - 3);
    int hopSounds = 0;
    for (int frame = landed; frame <= hop.last; ++frame)
        hopSounds += Played(sounds, frame, BossSpy::kSound_Hop);
    EXPECT_GE(hopSounds, 1);
    EXPECT_LE(hopSounds, hops + 1);
    EXPECT_GT(lines.at(hop.last).x, lines.at(landed).x) << "it never hopped toward her";

    // Her charge while it hops: knocked out, up and away, spinning, with the last hit's sound and a
    // medium gem where it was; the award; gone, with the explosion's sound, once far from her height.
    knocked = hop.last + 1;
    EXPECT_TRUE(Played(sounds, knocked, BossSpy::kSound_LastHit));
    const std::map<int, int> gemsOut = ProbeFieldOf(log, "gemsout");
    EXPECT_EQ(gemsOut.at(knocked - 1), 0);
    EXPECT_EQ(gemsOut.at(knocked), 1);
    EXPECT_LT(lines.at(knocked + 5).y, lines.at(knocked).y) << "not knocked up";
    EXPECT_TRUE(Played(sounds, gone, BossSpy::kSound_KnockedOut));
    EXPECT_LE(std::abs(lines.at(gone - 1).y - At(probes, gone - 1).y), BossSpy::kKnockedOutDrop + 3);
    EXPECT_NE(log.find(std::string("Acquired Achievement ") + GetAchievementName(BossSpy::kAchievement)),
              std::string::npos);
    // She takes the gem: five more.
    const int taken = FirstFrame(probes, knocked, [&](const Probe& p) { return gemsOut.at(p.frame) == 0; });
    ASSERT_GT(taken, 0) << "never took the gem";
    EXPECT_EQ(At(probes, taken).gems, At(probes, knocked).gems + 5);

    // Drawn: the costume over it as it sheds, and the creature where it hops, neither there in the burst.
    ASSERT_GE(kShedShot, shed.first);
    ASSERT_LE(kShedShot, shed.last);
    ASSERT_GE(kHoppingShot, hop.first);
    ASSERT_LE(kHoppingShot, hop.last);
    const Probe& view = At(probes, kBurstShot);
    for (int frame : {kShedShot, kHoppingShot}) ASSERT_EQ(At(probes, frame).cameraX, view.cameraX) << frame;
    const std::vector<EnemyLine> wornAt = Of(enemies, kShedShot, 0);
    ASSERT_EQ(wornAt.size(), 1u);
    const EnemyLine worn = wornAt[0];
    const EnemyLine& hopper = lines.at(kHoppingShot);
    int coat = 0, creature = 0;
    for (auto [x, y] : Changed(ShotFile(shots, kBurstShot), ShotFile(shots, kShedShot), view))
        coat += std::abs(x - worn.x) <= 10 && y <= worn.y && y >= worn.y - 16;
    for (auto [x, y] : Changed(ShotFile(shots, kBurstShot), ShotFile(shots, kHoppingShot), view))
        creature += std::abs(x - hopper.x) <= 12 && y <= hopper.y && y >= hopper.y - 24;
    EXPECT_GE(coat, 20) << "no costume drawn";
    EXPECT_GE(creature, 20) << "no creature drawn";
}

} // namespace spy_defeat
