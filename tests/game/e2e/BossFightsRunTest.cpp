// End to end: the boss rooms' fights fought on in the real program, each from a save at its room's
// arrival with seven heart holders, so that she lives through the run. The double, left alone, goes
// through its mermaid, monkey and elephant patterns: it fires bubbles while it spins, climbs, clings to
// and leaps between its arena's walls, and drops from above as the elephant. The spy takes her lashes
// while it aims and flinches from one during a throw; it blows a kiss at her; its vats split into two
// floor shots while she stands below its aim place and burn beside her when she jumps above it. The
// squid takes her lashes, and a mini squid her lash kills leaves a heart that she picks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/bosses/double/HeroineDouble.h"
#include "game/bosses/spy/BossSpy.h"
#include "game/bosses/spy/BossSpyChemVat.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"

using namespace game_run;

namespace {

// Seven heart holders, full: 28 health.
SavedRun FightFrom(uint8_t door) {
    SavedRun save = InOwnLevel(demo_boss_rooms::kSceneName, demo_boss_rooms::kArea, door);
    save.holders = 7, save.health = 28;
    return save;
}

// The shots (list P) of a type at a frame.
std::vector<EnemyLine> ShotsAt(const std::vector<EnemyLine>& lines, int frame, int type) {
    std::vector<EnemyLine> out;
    for (const EnemyLine& e : lines)
        if (e.frame == frame && e.list == 'P' && e.type == type) out.push_back(e);
    return out;
}

// The effect emitters (list X) at a frame.
std::vector<EmitterLine> EffectsAt(const std::vector<EmitterLine>& lines, int frame) {
    std::vector<EmitterLine> out;
    for (const EmitterLine& e : lines)
        if (e.frame == frame && e.list == 'X') out.push_back(e);
    return out;
}

// Changed pixels of two shots within a box of level pixels.
int ChangedWithin(const std::string& before, const std::string& after, const Probe& view, int left, int right,
                  int top, int bottom) {
    int count = 0;
    for (auto [x, y] : Changed(before, after, view))
        count += x >= left && x <= right && y >= top && y <= bottom;
    return count;
}

// A bubble and a spy's floor shot are type 0 on the shot list.
constexpr int kShotType = 0;

} // namespace

// The probe line names the spy's vats, the hearts and the gems on her layer, after the fields before them.
TEST(BossFightsRun, TheProbeLineCarriesVatsHeartsAndGems) {
    LevelProbe::Fields f;
    f.frame = 7, f.health = 11, f.vats = 2, f.hearts = 1, f.gemsOut = 3;
    const std::string line = LevelProbe::Line(f);
    const std::vector<Probe> probes = ProbesOf(line);
    ASSERT_EQ(probes.size(), 1u) << line;
    EXPECT_EQ(probes[0].health, 11);
    EXPECT_EQ(ProbeFieldOf(line, "vats").at(7), 2);
    EXPECT_EQ(ProbeFieldOf(line, "hearts").at(7), 1);
    EXPECT_EQ(ProbeFieldOf(line, "gemsout").at(7), 3);
}

// Left alone in its arena for 3000 frames, the double goes through its mermaid pattern (it leaps, spins
// firing bubbles at least every 10 frames from beside its hands, each away from it and never upward),
// its monkey pattern (every climb and cling on one of its two walls, on one of the wall rows; every leap
// from one wall ends at the other, inside the arena, whose walls are climbing rock) and its elephant
// pattern (each drop starts at its drop height above a perch's landing place and lands on the floor).
TEST(BossFightsRun, TheDoubleFiresBubblesTakesItsWallsAndDropsAsTheElephant) {
    using namespace demo_boss_rooms;
    constexpr int kEnd = 3000;
    // Before its spin (it dances on the floor) and 20 frames into it, bubbles in the air.
    constexpr int kBeforeSpin = 300, kSpinning = 381;
    const std::string shots = TempDir("double-fight-shots");
    const std::string script =
        EveryFrame(1, kEnd) + TakeShot(shots, kBeforeSpin) + TakeShot(shots, kSpinning);
    const std::string log = RunFromSave("double-fight", script, kEnd, FightFrom(kDoubleStart));
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, EnemyLine> lines = BossLines(enemies, HeroineDouble::kType);
    ASSERT_EQ(lines.size(), size_t(kEnd)) << log;
    const std::vector<FightRun> runs = FightRuns(lines);
    for (const auto& [frame, d] : lines) {
        EXPECT_GE(d.x, kDoubleRoomRect.left) << frame << ": out of its arena";
        EXPECT_LE(d.x, kDoubleRoomRect.right) << frame << ": out of its arena";
    }

    // The mermaid's spin.
    auto spin = std::find_if(runs.begin(), runs.end(),
                             [](const FightRun& r) { return r.state == HeroineDouble::kState_Spin; });
    ASSERT_NE(spin, runs.end()) << "it never spun";
    ASSERT_GT(spin->last, spin->first + 60);
    const EnemyLine& spinner = lines.at(spin->first);
    const int facing = At(probes, spin->first).x < spinner.x ? -1 : 1;
    const int mouthX = spinner.x + 5 * facing, mouthY = spinner.y - 10;
    std::vector<int> fired;
    for (int frame = spin->first; frame <= spin->last; ++frame)
        for (const EnemyLine& b : ShotsAt(enemies, frame, kShotType))
            if (b.x == mouthX && b.y == mouthY) fired.push_back(frame);
    ASSERT_FALSE(fired.empty()) << "no bubble left it";
    EXPECT_EQ(fired.front(), spin->first);
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_LE(fired[i] - fired[i - 1], 10) << fired[i];
    EXPECT_GE(int(fired.size()), (spin->last - spin->first) / 10);
    for (int frame = spin->first; frame <= spin->last; ++frame)
        for (const EnemyLine& b : ShotsAt(enemies, frame, kShotType)) {
            EXPECT_GE(b.y, mouthY) << frame << ": a bubble rose";
            EXPECT_GE((b.x - mouthX) * facing, 0) << frame << ": a bubble went behind it";
        }
    ASSERT_LE(spin->first, kSpinning);
    ASSERT_GE(spin->last, kSpinning);
    std::vector<EnemyLine> flying;
    for (const EnemyLine& b : ShotsAt(enemies, kSpinning, kShotType))
        if (std::abs(b.x - spinner.x) > 24) flying.push_back(b);
    ASSERT_FALSE(flying.empty());
    for (const EnemyLine& b : flying)
        EXPECT_GE(ChangedWithin(ShotFile(shots, kBeforeSpin), ShotFile(shots, kSpinning),
                                At(probes, kSpinning), b.x - 8, b.x + 8, b.y - 8, b.y + 8),
                  4)
            << "no bubble drawn at " << b.x << "," << b.y;

    // The monkey's walls: climbs and clings on one of its walls (after each state's first frame), clings
    // on a wall row; a leap from one wall ends at the other.
    const std::set<int> walls = {537, 742}, rows = {462, 478, 494};
    int clung = 0, leaps = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const FightRun& r = runs[i];
        if (r.state == HeroineDouble::kState_Climb || r.state == HeroineDouble::kState_Cling)
            for (int frame = r.first + 1; frame <= r.last; ++frame) {
                EXPECT_TRUE(walls.count(lines.at(frame).x)) << frame << " x " << lines.at(frame).x;
                if (r.state == HeroineDouble::kState_Cling) {
                    ++clung;
                    EXPECT_TRUE(rows.count(lines.at(frame).y)) << frame << " y " << lines.at(frame).y;
                }
            }
        if (r.state == HeroineDouble::kState_MonkeyLeap && i + 1 < runs.size()) {
            ++leaps;
            const int from = lines.at(r.first).x, to = lines.at(runs[i + 1].first + 1).x;
            EXPECT_TRUE(walls.count(from)) << r.first;
            EXPECT_TRUE(walls.count(to)) << runs[i + 1].first;
            EXPECT_NE(from, to) << "the leap at " << r.first << " never crossed";
        }
    }
    EXPECT_GE(clung, 60);
    EXPECT_GE(leaps, 3);

    // The elephant's drops: from its drop height over a landing place beside a perch, down to the floor.
    const std::set<int> landings = {536 + 15, 588 + 15, 639, 691 - 15, 743 - 15};
    int drops = 0;
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        if (runs[i].state != HeroineDouble::kState_Drop) continue;
        ++drops;
        const EnemyLine& top = lines.at(runs[i].first + 1);
        EXPECT_EQ(top.y, 299 + 4) << runs[i].first;
        EXPECT_TRUE(landings.count(top.x)) << runs[i].first << " x " << top.x;
        EXPECT_EQ(runs[i + 1].state, HeroineDouble::kState_DropLand) << runs[i].last;
        EXPECT_EQ(lines.at(runs[i + 1].first).y, kStandY) << runs[i + 1].first;
        EXPECT_EQ(lines.at(runs[i + 1].first).x, top.x) << "it dropped straight down";
    }
    EXPECT_GE(drops, 3) << "no elephant drops";
}

// The spy: two of her lashes while it aims take one health each; one during its throw makes it flinch; it
// blows a kiss at her, whose burst starts on the line between them; the vat thrown while she stands
// below its aim place lands and splits into two shots that run apart along the floor; the vat thrown
// while she is in a jump above it lands beside her, is hidden under its flame plume and burns her 15
// frames later.
TEST(BossFightsRun, TheSpyTakesHerLashesKissesAndItsVatsSplitOrBurn) {
    using namespace demo_boss_rooms;
    constexpr int kEnd = 1250;
    // The plume beside her and, before it, the same view.
    constexpr int kBeforePlume = 1140, kPlume = 1165;
    const std::string shots = TempDir("spy-fight-shots");
    std::string script = EveryFrame(1, kEnd) + TakeShot(shots, kBeforePlume) + TakeShot(shots, kPlume);
    // To the spy aiming at its start, one lash; on, beside its next place; lashes while it throws; a jump;
    // lashes while it aims again; to its next throw, lashes; a jump as it throws again.
    script += Hold(2, 74, "Right") + Press(90, "X") + Hold(195, 207, "Right");
    for (int frame = 209; frame < 250; frame += 14) script += Press(frame, "X");
    script += Press(528, "Z");
    for (int frame = 610; frame < 725; frame += 14) script += Press(frame, "X");
    script += Hold(796, 816, "Left");
    for (int frame = 818; frame < 850; frame += 14) script += Press(frame, "X");
    script += Press(1129, "Z");
    const std::string log = RunFromSave("spy-fight", script, kEnd, FightFrom(kSpyStart));
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<EmitterLine> emitters = EmitterLinesOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, EnemyLine> lines = BossLines(enemies, BossSpy::kType);
    ASSERT_EQ(lines.size(), size_t(kEnd)) << log;
    const std::map<int, int> vats = ProbeFieldOf(log, "vats");

    // Its health falls by one a landed lash, only while it aims, throws, kisses or flinches, and only
    // with her in front of it within her lash.
    constexpr int kLashReach = 41, kHalfWidth = 8;
    const std::set<int> open = {BossSpy::kState_Aim, BossSpy::kState_Throw, BossSpy::kState_Kiss,
                                BossSpy::kState_Flinch};
    std::vector<int> hits;
    for (int frame = 2; frame <= kEnd; ++frame) {
        const EnemyLine &before = lines.at(frame - 1), &now = lines.at(frame);
        if (now.health == before.health) continue;
        EXPECT_EQ(now.health, before.health - 1) << frame;
        EXPECT_TRUE(open.count(before.state)) << frame << " in state " << before.state;
        const Probe& her = At(probes, frame);
        EXPECT_LE(std::abs(her.x - now.x), kLashReach + kHalfWidth) << frame;
        hits.push_back(frame);
    }
    ASSERT_GE(hits.size(), 3u) << log;
    EXPECT_EQ(lines.at(hits.front() - 1).state, BossSpy::kState_Aim);
    EXPECT_EQ(lines.at(kEnd).mode, BossSpyAi::kMode_Band1);
    // The hit during a throw turns it into the flinch, after which it aims again where it stands.
    int flinched = 0;
    for (int frame : hits)
        if (lines.at(frame - 1).state == BossSpy::kState_Throw) flinched = frame;
    ASSERT_GT(flinched, 0) << "no lash during a throw";
    EXPECT_EQ(lines.at(flinched).state, BossSpy::kState_Flinch);
    const std::vector<FightRun> runs = FightRuns(lines);
    auto flinch =
        std::find_if(runs.begin(), runs.end(), [&](const FightRun& r) { return r.first == flinched; });
    ASSERT_NE(flinch, runs.end());
    ASSERT_NE(flinch + 1, runs.end());
    EXPECT_EQ((flinch + 1)->state, BossSpy::kState_Aim);
    EXPECT_EQ(lines.at((flinch + 1)->first).x, lines.at(flinched).x);

    // The kiss: its burst fires from where the line from its face toward her stopped, between the two.
    auto kiss = std::find_if(runs.begin(), runs.end(),
                             [](const FightRun& r) { return r.state == BossSpy::kState_Kiss; });
    ASSERT_NE(kiss, runs.end()) << "it never blew a kiss";
    const EnemyLine& kisser = lines.at(kiss->first);
    const Probe& kissed = At(probes, kiss->first);
    int blown = 0;
    for (int frame = kiss->first; frame <= kiss->last && !blown; ++frame)
        for (const EmitterLine& e : EffectsAt(emitters, frame))
            if (e.rate == 1638 && e.left > 50 && e.y == kisser.y - 20) {
                blown = frame;
                EXPECT_GE(e.x, std::min(kisser.x, kissed.x)) << frame;
                EXPECT_LE(e.x, std::max(kisser.x, kissed.x)) << frame;
            }
    EXPECT_GT(blown, kiss->first) << "the kiss never fired its burst";

    // Each throw's vat lands within 20 frames of the throw's step; she is below the aim place (on the
    // floor) or above it (in her jump) at that moment.
    std::vector<int> thrown;
    for (const auto& [frame, count] : vats)
        if (count == 1 && vats.count(frame - 1) && vats.at(frame - 1) == 0) thrown.push_back(frame);
    ASSERT_GE(thrown.size(), 2u) << log;
    int splits = 0, burns = 0;
    for (int frame : thrown) {
        const Probe& her = At(probes, frame);
        if (her.y > kAimY) {
            // Split: the vat goes and two floor shots run apart from where it landed, 2 px a frame.
            ++splits;
            int landed = 0;
            for (int f = frame; f < frame + 20 && !landed; ++f)
                if (ShotsAt(enemies, f, kShotType).size() == 2) landed = f;
            ASSERT_GT(landed, 0) << "the vat thrown at " << frame << " never split";
            EXPECT_EQ(vats.at(landed), 0);
            const std::vector<EnemyLine> later = ShotsAt(enemies, landed + 10, kShotType);
            ASSERT_EQ(later.size(), 2u) << landed;
            const int left = std::min(later[0].x, later[1].x), right = std::max(later[0].x, later[1].x);
            const std::vector<EnemyLine> first = ShotsAt(enemies, landed + 1, kShotType);
            ASSERT_EQ(first.size(), 2u);
            EXPECT_EQ(right - left, std::abs(first[0].x - first[1].x) + 2 * 2 * 9) << landed;
            EXPECT_EQ(later[0].y, later[1].y);
            EXPECT_EQ(later[0].y, first[0].y) << "the shots keep to the floor";
        } else {
            // Burst: no shots; its plume fires 60 frames beside her, and 15 frames on she is burnt.
            ++burns;
            int plumed = 0;
            EmitterLine plume;
            for (int f = frame; f < frame + 20 && !plumed; ++f)
                for (const EmitterLine& e : EffectsAt(emitters, f))
                    if (e.rate == 1638 && e.left == 60 && std::abs(e.x - her.x) < 20) plumed = f, plume = e;
            ASSERT_GT(plumed, 0) << "no plume for the vat thrown at " << frame;
            for (int f = frame; f <= plumed + 20; ++f)
                EXPECT_TRUE(ShotsAt(enemies, f, kShotType).empty()) << f;
            const int health = At(probes, plumed).health;
            EXPECT_EQ(At(probes, plumed + BossSpyChemVat::kFuseFrames).health, health);
            EXPECT_EQ(At(probes, plumed + BossSpyChemVat::kFuseFrames + 1).health, health - 2) << "not burnt";
            EXPECT_EQ(vats.at(plumed + BossSpyChemVat::kFuseFrames + 1), 0);
            ASSERT_LT(plumed, kPlume);
            ASSERT_GT(plumed + 60, kPlume);
            // Its flames drawn round its live particles, her own body left out.
            const Probe& view = At(probes, kPlume);
            const std::vector<EmitterLine> atShot = EffectsAt(emitters, kPlume);
            auto flames = std::find_if(atShot.begin(), atShot.end(), [&](const EmitterLine& e) {
                return e.x == plume.x && e.y == plume.y && e.rate == 1638;
            });
            ASSERT_NE(flames, atShot.end());
            ASSERT_GT(flames->live, 0);
            int drawn = 0;
            for (auto [x, y] : Changed(ShotFile(shots, kBeforePlume), ShotFile(shots, kPlume), view)) {
                const bool herBody = std::abs(x - view.x) <= 12 && y >= view.y - 44;
                drawn += !herBody && x >= flames->box[0] - 6 && x <= flames->box[2] + 6 &&
                         y >= flames->box[1] - 6 && y <= flames->box[3] + 6;
            }
            EXPECT_GE(drawn, 10) << "no plume drawn";
        }
    }
    EXPECT_GE(splits, 1);
    EXPECT_EQ(burns, 1);
}

// The squid: her lashes take one health each while it warns of its dive, none while it charges; a mini
// squid dropping in front of her dies under her lash and leaves a heart where it died, which she picks up.
TEST(BossFightsRun, TheSquidTakesHerLashesAndAMiniSquidLeavesAHeart) {
    using namespace demo_boss_rooms;
    constexpr int kEnd = 860;
    // Up to the squid, lashes; back towards the room's middle, facing its left wall; lashes at the mini
    // squids dropping round her.
    std::string script = EveryFrame(1, kEnd) + Hold(2, 62, "Right");
    for (int frame = 64; frame < 140; frame += 14) script += Press(frame, "X");
    script += Hold(200, 225, "Left");
    for (int frame = 690; frame < kEnd; frame += 14) script += Press(frame, "X");
    const std::string log = RunFromSave("squid-fight", script, kEnd, FightFrom(kSquidStart));
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, EnemyLine> lines = BossLines(enemies, SquidBoss::kType);
    ASSERT_EQ(lines.size(), size_t(kEnd)) << log;
    int hits = 0;
    for (int frame = 2; frame <= kEnd; ++frame) {
        const EnemyLine &before = lines.at(frame - 1), &now = lines.at(frame);
        if (now.health == before.health) continue;
        ++hits;
        EXPECT_EQ(now.health, before.health - 1) << frame;
        EXPECT_NE(before.state, SquidBoss::kState_Charge) << frame;
        EXPECT_NE(before.state, SquidBoss::kState_Leap) << frame;
        EXPECT_NE(before.state, SquidBoss::kState_Surface) << frame;
        EXPECT_EQ(At(probes, frame).state, 27) << frame << ": not under her lash";
    }
    EXPECT_GE(hits, 2) << log;
    EXPECT_EQ(lines.at(kEnd).mode, SquidBossAi::kMode_Fight);

    // The heart: it appears in the frame a mini squid starts its dead spin, under her lash.
    const std::map<int, int> hearts = ProbeFieldOf(log, "hearts");
    int dropped = 0;
    for (const auto& [frame, count] : hearts)
        if (count == 1 && !dropped) dropped = frame;
    ASSERT_GT(dropped, 0) << "no heart";
    EXPECT_EQ(hearts.at(dropped - 1), 0);
    bool died = false;
    for (const EnemyLine& e : enemies)
        if (e.frame == dropped && e.type == MiniSquidSpawner::kType && e.state == EnemyBase::kState_Dead) {
            died = true;
            const Probe& her = At(probes, dropped);
            EXPECT_EQ(her.state, 27);
            EXPECT_LE(std::abs(e.x - her.x), 41 + 8);
        }
    EXPECT_TRUE(died) << "no mini squid died as the heart came";
    // She picks it up: it goes, and her health rises.
    int taken = 0;
    for (int frame = dropped; frame <= kEnd && !taken; ++frame)
        if (hearts.at(frame) == 0) taken = frame;
    ASSERT_GT(taken, 0) << "she never took the heart";
    EXPECT_GT(At(probes, taken + 1).health, At(probes, taken - 1).health);
}
