// End to end: the squid fought to its defeat in the real program, from a save at its room's arrival that
// holds the storm puff with full magic and seven heart holders. Three clouds called where it stands and
// where it calls its mini squids strike it with nothing but lightning until it is beaten: it earns the
// lightning-only achievement, leaps off out of the view blowing the mini squids away, falls back under
// the room's script, quakes, bursts into popcorn and sinks through the floor until it is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoBossRooms.h"

using namespace game_run;

namespace squid_defeat {

constexpr uint8_t kStormPuff = 10;
constexpr int kPuffCost = 10;
// A cloud's strike; the clouds strike on the same frames, so a frame may bring one from each.
constexpr int kStrike = 2, kClouds = 3;
// Her first two clouds go up beside the squid where it lands and dives; the third one where it walks to
// and calls its mini squids. One cloud's picture reaches this far either side of it.
constexpr int kPuffHalfWidth = 34;

// How often the sound probe of a frame names the sound.
int SoundsAt(const std::string& log, int frame, int sound) {
    std::istringstream text(log);
    const std::string head = "SoundProbe: frame " + std::to_string(frame) + " ids";
    int count = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream ids(line.substr(head.size()));
        for (int id; ids >> id;) count += id == sound;
    }
    return count;
}
bool SoundAt(const std::string& log, int frame, int sound) {
    return SoundsAt(log, frame, sound) > 0;
}

size_t Occurrences(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

struct StateRun {
    int state, first, last;
};

} // namespace squid_defeat

TEST(SquidDefeatRun, StormPuffsBeatTheSquidWhichLeapsOffFallsBackBurstsAndSinksAway) {
    using namespace demo_boss_rooms;
    using namespace squid_defeat;
    // Shots: the squid quaking (the shake over), bursting, and gone.
    constexpr int kQuaking = 912, kBursting = 1100, kEnd = 1340;
    const std::string shots = TempDir("squid-defeat-shots");
    std::string script =
        EveryFrame(1, kEnd) + TakeShot(shots, kQuaking) + TakeShot(shots, kBursting) + TakeShot(shots, kEnd);
    // Up to where it lands, two clouds; on beside where it calls its mini squids, the third.
    script +=
        Hold(2, 62, "Right") + Press(64, "S") + Press(100, "S") + Hold(402, 421, "Right") + Press(426, "S");
    SavedRun save = InOwnLevel(kSceneName, kArea, kSquidStart);
    save.holders = 7, save.health = 28;
    save.items = {kStormPuff};
    save.selected = kStormPuff;
    save.magic = 100;
    const std::string log = RunFromSave("squid-defeat", script, kEnd, save);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<EmitterLine> emitters = EmitterLinesOf(log);
    const std::vector<Probe> probes = ProbesOf(log);
    std::map<int, EnemyLine> boss;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == SquidBoss::kType) boss[e.frame] = e;
    ASSERT_FALSE(boss.empty()) << log;

    // The fight: every hit lightning strikes of the clouds, none while it leaps, charges or surfaces;
    // three clouds cast and nothing else; she lives through it.
    int beaten = 0;
    for (int frame = 2; frame <= kEnd && !beaten; ++frame) {
        ASSERT_TRUE(boss.count(frame) && boss.count(frame - 1)) << frame;
        const EnemyLine &before = boss.at(frame - 1), &now = boss.at(frame);
        if (now.health == before.health) continue;
        const int taken = before.health - now.health;
        EXPECT_TRUE(taken > 0 && taken % kStrike == 0 && taken <= kStrike * kClouds)
            << frame << ": " << taken;
        EXPECT_NE(before.state, SquidBoss::kState_Leap) << frame;
        EXPECT_NE(before.state, SquidBoss::kState_Charge) << frame;
        EXPECT_NE(before.state, SquidBoss::kState_Surface) << frame;
        if (now.health == 0) beaten = frame;
    }
    ASSERT_GT(beaten, 0) << "the squid was never beaten";
    EXPECT_EQ(boss.at(1).health, SquidBoss::kHealth);
    EXPECT_EQ(boss.at(beaten).mode, SquidBossAi::kMode_Beaten);
    EXPECT_TRUE(SoundAt(log, beaten, SquidBoss::kSound_Defeated));
    EXPECT_EQ(At(probes, kEnd).magic, 100 - 3 * kPuffCost);
    for (const Probe& p : probes) ASSERT_GT(p.health, 0) << p.frame;
    // Only lightning ever hurt it: the achievement, once.
    EXPECT_EQ(Occurrences(log, "Acquired Achievement ElectricSquid!"), 1u);

    // Its defeat, each state after the one before, never back: leap off, fall back, quake, burst, sink.
    std::vector<StateRun> runs;
    for (auto it = boss.find(beaten); it != boss.end(); ++it) {
        if (!runs.empty() && runs.back().state == it->second.state)
            runs.back().last = it->first;
        else
            runs.push_back({it->second.state, it->first, it->first});
    }
    ASSERT_EQ(runs.size(), 5u) << log;
    const int order[] = {SquidBoss::kState_LeapOff, SquidBoss::kState_FallBack, SquidBoss::kState_Quake,
                         SquidBoss::kState_Burst, SquidBoss::kState_Sink};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].state, order[i]) << i;
        if (i) {
            EXPECT_EQ(runs[i].first, runs[i - 1].last + 1) << i;
        }
    }
    const StateRun &leap = runs[0], &fall = runs[1], &quake = runs[2], &burst = runs[3], &sink = runs[4];
    const int x = boss.at(beaten).x;
    for (int frame = beaten; frame <= sink.last; ++frame) EXPECT_EQ(boss.at(frame).x, x) << frame;

    // It leaps off out of the view; the room's script then lets it fall back, faster every frame, onto
    // the floor where it left it.
    for (int frame = leap.first + 2; frame <= leap.last; ++frame)
        EXPECT_LT(boss.at(frame).y, boss.at(frame - 1).y) << frame;
    EXPECT_LT(boss.at(leap.last).y, At(probes, leap.last).cameraY) << "it never left the view";
    // Its gravity back, its rise dies away within a few frames; from its top it only comes down, faster
    // and faster, to the floor.
    int top = fall.first;
    for (int frame = fall.first; frame <= fall.last; ++frame)
        if (boss.at(frame).y < boss.at(top).y) top = frame;
    EXPECT_LT(top, fall.first + 10);
    for (int frame = top + 1; frame <= fall.last; ++frame)
        EXPECT_GE(boss.at(frame).y, boss.at(frame - 1).y) << frame;
    auto drop = [&](int frame) { return boss.at(frame).y - boss.at(frame - 1).y; };
    for (int frame = top + 2; frame <= top + 5; ++frame) EXPECT_GT(drop(frame), drop(frame - 1)) << frame;
    EXPECT_EQ(boss.at(fall.last).y, kStandY);

    // Its leap off blows every mini squid away at once, waiting, dropping or walking: each cries out, and
    // spins off dead (those out of the view go at once).
    constexpr int kBlownBy = 6;
    const size_t minis = Of(enemies, leap.first, MiniSquidSpawner::kType).size();
    ASSERT_GT(minis, 0u) << "no mini squids to blow away";
    int cries = 0;
    for (int frame = leap.first; frame <= leap.first + kBlownBy; ++frame)
        cries += SoundsAt(log, frame, MiniSquid::kSound_Struck);
    EXPECT_EQ(cries, int(minis));
    for (const EnemyLine& m : Of(enemies, leap.first + kBlownBy, MiniSquidSpawner::kType))
        EXPECT_EQ(m.state, EnemyBase::kState_Dead) << m.x << "," << m.y;
    // Neither the clouds' lightning nor the landing's blow is a record with a zero flags word: of all the
    // mini squids killed, none leaves a heart.
    for (const auto& [frame, hearts] : ProbeFieldOf(log, "hearts")) EXPECT_EQ(hearts, 0) << frame;

    // The quake shakes the view up and down, with its deep boom; it lasts its 60 frames.
    const std::map<int, std::pair<int, int>> shakes = ShakesOf(log);
    int shaken = 0;
    for (int frame = quake.first; frame <= quake.last; ++frame) {
        EXPECT_EQ(shakes.at(frame).first, 0) << frame;
        shaken += shakes.at(frame).second != 0;
    }
    EXPECT_GE(shaken, 10);
    EXPECT_TRUE(SoundAt(log, quake.first + 1, SquidBoss::kSound_DeepBoom) ||
                SoundAt(log, quake.first + 2, SquidBoss::kSound_DeepBoom));
    EXPECT_GE(quake.last - quake.first + 1, 60);

    // The burst: its popcorn pours out 5 px under it for 240 frames, then stops as it sinks, and follows it
    // down as it goes. Standing, it is placed before the floor holds the squid up for the frame.
    constexpr int kFloorPush = 2;
    auto burstAt = [&](int frame) {
        const EmitterLine* found = nullptr;
        for (const EmitterLine& e : emitters)
            if (e.frame == frame && e.list == 'X' && e.x == boss.at(frame).x &&
                std::abs(e.y - (boss.at(frame).y + SquidBoss::kBurstBelow)) <= kFloorPush)
                found = &e;
        return found;
    };
    EXPECT_GE(burst.last - burst.first + 1, 240);
    for (int frame = burst.first; frame <= burst.last; ++frame) {
        const EmitterLine* e = burstAt(frame);
        ASSERT_NE(e, nullptr) << frame;
        EXPECT_EQ(e->rate, SquidBoss::kBurstRate) << frame;
    }
    ASSERT_GT(burstAt(kBursting)->live, 0);
    EXPECT_TRUE(SoundAt(log, sink.first, SquidBoss::kSound_ScreenClear));
    for (int frame = sink.first + 1; frame <= sink.last; ++frame) {
        const EmitterLine* e = burstAt(frame);
        ASSERT_NE(e, nullptr) << frame;
        EXPECT_EQ(e->rate, 0) << frame;
        EXPECT_EQ(e->y, boss.at(frame).y + SquidBoss::kBurstBelow) << frame;
    }
    // It sinks through the floor and is gone 180 frames after it began.
    EXPECT_LT(boss.at(sink.first + 5).y, kStandY) << "it first bobs up";
    EXPECT_GT(boss.at(sink.last).y, kStandY + 64) << "it never sank through the floor";
    EXPECT_EQ(sink.last - sink.first, int(SquidBoss::kSinkFrames));
    EXPECT_LT(sink.last, kEnd);
    EXPECT_EQ(Occurrences(log, "Boss destroyed"), 1u);

    // On screen: the squid stands quaking where it was beaten; the popcorn drawn round it (beside her
    // last cloud, whose picture changes as it strikes); the room empty once it has gone.
    const Rgb body = Drawn(200, 72, 48);
    const Probe &quakeView = At(probes, kQuaking), &endView = At(probes, kEnd);
    EXPECT_GE(CountColour(ShotFile(shots, kQuaking), quakeView, x - 32, x + 32, kStandY - 64, kStandY, body),
              50);
    EXPECT_EQ(CountColour(ShotFile(shots, kEnd), endView, x - 32, x + 32, kStandY - 64, kStandY, body), 0);
    const EmitterLine& popcorn = *burstAt(kBursting);
    const int cloudX = At(probes, 426).x;
    int drawn = 0;
    for (auto [px, py] :
         Changed(ShotFile(shots, kQuaking), ShotFile(shots, kBursting), At(probes, kBursting)))
        drawn += px > cloudX + kPuffHalfWidth && px >= popcorn.box[0] - 4 && px <= popcorn.box[2] + 4 &&
                 py >= popcorn.box[1] - 4 && py <= popcorn.box[3] + 4;
    EXPECT_GE(drawn, 10) << "no popcorn drawn";
}
