// End to end: the animal forms' moves in the real program, from saves in the forms' room, by the pool of
// room 3 and in the arena, under scripted keys (A dances, C dashes, X attacks, Z jumps, arrows move and
// climb); and the flamethrower's flames and the storm puff's lightning meeting the arena's enemies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/enemies/Crab.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"

using namespace game_run;

namespace {

// The animal forms' items, the wall leap, the stomp and the quick bubbles.
const std::vector<uint8_t> kMovesFormItems = {17, 18, 19, 34, 35, 36};

// The dance held from frame 10: let go in the first, second or third window for the monkey, the
// elephant or the mermaid; the form is hers and the white is gone 70 frames after the let-go.
constexpr int kMovesDance = 10, kMonkeyLetGo = 40, kElephantLetGo = 100, kMermaidLetGo = 160, kFormReady = 70;

constexpr int kFormsFloorY = demo_level::kFloorRow * 16 - 1;

// The first frame at or after from in which she is in the state; 0 when she never is.
int HerFirstInState(const std::vector<Probe>& probes, int from, int state) {
    return FirstFrame(probes, from, [state](const Probe& p) { return p.state == state; });
}

// The last frame of the run of frames from `from` on in which she stays in the state.
int LastInState(const std::vector<Probe>& probes, int from, int state) {
    int last = from;
    while (ProbeAt(probes, last + 1) && ProbeAt(probes, last + 1)->state == state) ++last;
    return last;
}

// The flamethrower's emitter (35 particles) at a frame, or none.
const EmitterLine* FlamesAt(const std::vector<EmitterLine>& emitters, int frame) {
    for (const EmitterLine& e : emitters)
        if (e.frame == frame && e.list == 'X' && e.count == 35 && e.live > 0) return &e;
    return nullptr;
}

} // namespace

// The monkey walks right under the vine (X held walks: she runs by default), jumps and climbs it with
// Up, hangs when Up is let go, jumps off; then runs left to the pillar, jumps at it and clings, and X
// with Right leaps her off the wall across the room, where she falls and lands.
TEST(FormMovesRun, TheMonkeyWalksClimbsTheVineHangsJumpsClingsAndWallLeaps) {
    constexpr int kWalk = kMonkeyLetGo + kFormReady, kUnderVine = kWalk + 30, kClimbUp = kUnderVine + 2,
                  kHang = kClimbUp + 50, kJumpOff = kHang + 18, kLeft = kJumpOff + 40, kWallJump = kLeft + 40,
                  kLeap = kWallJump + 25, kEnd = kLeap + 70;
    const std::string shots = TempDir("monkey-moves-shots");
    const std::string script = Hold(kMovesDance, kMonkeyLetGo, "A") + Hold(kWalk, kUnderVine, "X") +
                               Hold(kWalk, kUnderVine, "Right") + Hold(kClimbUp, kHang, "Up") +
                               Hold(kClimbUp + 1, kClimbUp + 14, "Z") + Press(kJumpOff, "Z") +
                               Hold(kLeft, kWallJump + 15, "Left") + Press(kWallJump, "Z") +
                               Hold(kLeap, kLeap + 10, "Right") + Press(kLeap + 2, "X") +
                               EveryFrame(1, kEnd) + TakeShot(shots, kHang - 2) + TakeShot(shots, kLeap - 2);
    const std::vector<Probe> probes =
        ProbesOf(RunFromSave("monkey-moves", script, kEnd, {kMovesFormItems, 0, 12, 0, kFormsRoomStart}));
    ASSERT_EQ(At(probes, kWalk).form, 1);
    // The walk: a pixel a frame.
    EXPECT_EQ(At(probes, kWalk + 10).state, 3);
    EXPECT_EQ(At(probes, kWalk + 20).x - At(probes, kWalk + 10).x, 10);
    // Up on the vine's column: climbing (21), rising, then hanging (20) still once Up is let go.
    const int climbing = HerFirstInState(probes, kClimbUp, 21);
    ASSERT_GT(climbing, 0) << "never climbed the vine";
    EXPECT_LE(climbing, kClimbUp + 12);
    const Probe& onVine = At(probes, climbing);
    EXPECT_GE(onVine.x, demo_level::kVineColumn * 16);
    EXPECT_LT(onVine.x, demo_level::kVineColumn * 16 + 16);
    EXPECT_LT(At(probes, kHang - 1).y, onVine.y - 40);
    const int hanging = HerFirstInState(probes, kHang, 20);
    ASSERT_GT(hanging, 0) << "never hung on the vine";
    EXPECT_LE(hanging, kHang + 2);
    EXPECT_EQ(At(probes, kJumpOff - 1).state, 20);
    EXPECT_EQ(At(probes, kJumpOff - 1).y, At(probes, hanging + 3).y);
    EXPECT_GE(At(probes, kJumpOff - 1).y, demo_level::kVineTopRow * 16);
    // Z leaps her up off the vine.
    const int offVine = HerFirstInState(probes, kJumpOff, 5);
    ASSERT_GT(offVine, 0);
    EXPECT_LE(offVine, kJumpOff + 2);
    EXPECT_LT(At(probes, offVine + 3).y, At(probes, offVine - 1).y);
    // The jump at the pillar ends clinging to its face (22), off the floor.
    const int clinging = HerFirstInState(probes, kWallJump, 22);
    ASSERT_GT(clinging, 0) << "never clung to the pillar";
    EXPECT_EQ(At(probes, clinging - 1).state, 5);
    EXPECT_EQ(At(probes, clinging).x, (demo_level::kClimbPillarRight + 1) * 16 + 7);
    EXPECT_LT(At(probes, clinging).y, kFormsFloorY - 16);
    // The wall leap (24): level across the room at up to 6 px a frame, until the charge wall ends it in a
    // fall (6) and a landing (19) on the floor.
    const int leaping = HerFirstInState(probes, kLeap, 24);
    ASSERT_GT(leaping, 0) << "never leapt off the wall";
    EXPECT_LE(leaping, kLeap + 4);
    const int leapEnd = LastInState(probes, leaping, 24);
    EXPECT_EQ(At(probes, leaping + 12).x - At(probes, leaping + 11).x, 6);
    EXPECT_LE(std::abs(At(probes, leapEnd).y - At(probes, leaping).y), 2);
    EXPECT_EQ(At(probes, leapEnd).x, demo_level::kChargeWallColumn * 16 - 7);
    EXPECT_EQ(At(probes, leapEnd + 1).state, 6);
    const int landed = HerFirstInState(probes, leapEnd, 19);
    ASSERT_GT(landed, 0);
    EXPECT_EQ(At(probes, landed).y, kFormsFloorY);
    EXPECT_EQ(At(probes, kEnd).state, 2);
    EXPECT_EQ(At(probes, kEnd).form, 1);
    // In the shots she is drawn where the probes place her: on the vine, then on the pillar's face.
    const Probe& view = At(probes, kHang - 2);
    ASSERT_EQ(At(probes, kLeap - 2).cameraX, view.cameraX);
    size_t atVine = 0, atPillar = 0;
    const Probe &up = At(probes, kHang - 2), &wall = At(probes, kLeap - 2);
    for (auto [x, y] : Changed(ShotFile(shots, kHang - 2), ShotFile(shots, kLeap - 2), view)) {
        atVine += std::abs(x - up.x) <= 10 && y <= up.y && y >= up.y - 24;
        atPillar += std::abs(x - wall.x) <= 10 && y <= wall.y && y >= wall.y - 24;
    }
    EXPECT_GE(atVine, 40u);
    EXPECT_GE(atPillar, 40u);
}

// The elephant jumps (5) and falls back (6) to a landing (20); a second jump with Down in the air
// stomps (21): straight down at 6 px a frame, until she stands on the floor again.
TEST(FormMovesRun, TheElephantJumpsFallsAndStomps) {
    constexpr int kJump = kElephantLetGo + kFormReady, kStompJump = kJump + 60, kStomp = kStompJump + 14,
                  kEnd = kStomp + 60;
    const std::string script = Hold(kMovesDance, kElephantLetGo, "A") + Hold(kJump, kJump + 20, "Z") +
                               Hold(kStompJump, kStompJump + 20, "Z") + Press(kStomp, "Down") +
                               EveryFrame(1, kEnd);
    const std::string log =
        RunFromSave("elephant-moves", script, kEnd, {kMovesFormItems, 0, 12, 0, kFormsRoomStart});
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, std::pair<int, int>> shakes = ShakesOf(log);
    ASSERT_EQ(At(probes, kJump - 1).form, 2);
    ASSERT_EQ(At(probes, kJump - 1).state, 2);
    const int jumped = HerFirstInState(probes, kJump, 5);
    ASSERT_GT(jumped, 0);
    EXPECT_LE(jumped, kJump + 2);
    const int falling = HerFirstInState(probes, jumped, 6);
    ASSERT_GT(falling, 0);
    EXPECT_LT(At(probes, falling).y, kFormsFloorY - 40) << "the jump's height";
    const int landed = HerFirstInState(probes, falling, 20);
    ASSERT_GT(landed, 0);
    EXPECT_LT(landed, kStompJump);
    EXPECT_EQ(At(probes, landed).y, kFormsFloorY);
    for (int frame = falling + 1; frame < landed; ++frame)
        EXPECT_GT(At(probes, frame).y, At(probes, frame - 1).y - 1) << frame;
    // The stomp: from the second jump's rise straight down, faster than any fall.
    const int stomping = HerFirstInState(probes, kStomp, 21);
    ASSERT_GT(stomping, 0) << "never stomped";
    EXPECT_LE(stomping, kStomp + 2);
    EXPECT_LT(At(probes, stomping).y, kFormsFloorY - 30);
    EXPECT_EQ(At(probes, stomping + 2).y - At(probes, stomping + 1).y, 6);
    EXPECT_EQ(At(probes, stomping + 2).x, At(probes, stomping).x);
    const int stood = FirstFrame(probes, stomping, [](const Probe& p) { return p.y == kFormsFloorY; });
    ASSERT_GT(stood, 0);
    EXPECT_LE(stood, stomping + 10);
    EXPECT_EQ(At(probes, stood).state, 21) << "the stomp's impact";
    // The slam shakes the view up and down by 5 px at first, from the landing on, and then stops.
    for (int frame = kJump; frame < stood; ++frame)
        EXPECT_EQ(shakes.at(frame), std::make_pair(0, 0)) << frame;
    int lowest = 0, highest = 0;
    for (int frame = stood; frame <= stood + 20; ++frame) {
        EXPECT_EQ(shakes.at(frame).first, 0) << frame;
        lowest = std::min(lowest, shakes.at(frame).second),
        highest = std::max(highest, shakes.at(frame).second);
    }
    EXPECT_EQ(std::max(-lowest, highest), 5);
    EXPECT_LT(lowest, 0);
    EXPECT_GT(highest, 0);
    EXPECT_EQ(shakes.at(kEnd), std::make_pair(0, 0));
    EXPECT_EQ(At(probes, kEnd).state, 2);
    EXPECT_EQ(At(probes, kEnd).y, kFormsFloorY);
}

// The mermaid flops right (29) off the bank into the pool of room 3 and swims (19); Down dives her
// (21), Up brings her back up (20), Left swims her back across.
TEST(FormMovesRun, TheMermaidSwimsDownUpAndAcross) {
    constexpr int kFlop = kMermaidLetGo + kFormReady + 40, kDown = kFlop + 200, kUp = kDown + 40,
                  kAcross = kUp + 40, kEnd = kAcross + 30;
    const std::string script = Hold(kMovesDance, kMermaidLetGo, "A") + Hold(kFlop, kFlop + 170, "Right") +
                               Hold(kDown, kDown + 30, "Down") + Hold(kUp, kUp + 30, "Up") +
                               Hold(kAcross, kAcross + 20, "Left") + EveryFrame(1, kEnd);
    constexpr uint8_t kPoolArrival = 4;
    const std::vector<Probe> probes =
        ProbesOf(RunFromSave("mermaid-moves", script, kEnd, {kMovesFormItems, 0, 12, 0, kPoolArrival}));
    ASSERT_EQ(At(probes, kFlop).form, 3);
    EXPECT_EQ(At(probes, kFlop + 10).state, 29);
    EXPECT_EQ(At(probes, kFlop + 10).y, kFormsFloorY);
    const int swimming = HerFirstInState(probes, kFlop, 19);
    ASSERT_GT(swimming, 0);
    EXPECT_LT(swimming, kDown);
    EXPECT_GE(At(probes, swimming).x, demo_level::kPoolLeft * 16);
    // Down: swimming down, deeper by 2.5 px a frame once up to speed, no further across.
    const int down = HerFirstInState(probes, kDown, 21);
    ASSERT_GT(down, 0) << "never swam down";
    EXPECT_LE(down, kDown + 2);
    const Probe &top = At(probes, kDown), &deep = At(probes, kDown + 30);
    EXPECT_GT(deep.y, top.y + 25);
    EXPECT_LE(deep.y, (demo_level::kPoolBottomRow + 1) * 16);
    EXPECT_LE(std::abs(deep.x - top.x), 2);
    // Up: back up towards the surface.
    const int up = HerFirstInState(probes, kUp, 20);
    ASSERT_GT(up, 0) << "never swam up";
    EXPECT_LE(up, kUp + 2);
    EXPECT_LT(At(probes, kUp + 30).y, At(probes, kUp).y - 25);
    // Left: across, to the left.
    const int across = HerFirstInState(probes, kAcross, 19);
    ASSERT_GT(across, 0);
    EXPECT_LE(across, kAcross + 2);
    EXPECT_LT(At(probes, kAcross + 20).x, At(probes, kAcross).x - 15);
    for (int frame = swimming; frame <= kEnd; ++frame) EXPECT_EQ(At(probes, frame).form, 3) << frame;
}

// In the arena each form stands in the way of its first enemies: a touch takes a heart quarter and puts
// her in her hurt state (9), which holds her where she stands (no knock-back moves a form), then lets her
// go; she blinks, untouchable, before the next hit can land. C turns each back into the heroine.
TEST(FormMovesRun, EachFormIsHurtByTheArenasEnemiesAndCTurnsHerBack) {
    const struct { int letGo, form; } cases[] = {{kMonkeyLetGo, 1}, {kElephantLetGo, 2}, {kMermaidLetGo, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        constexpr int kBack = 410, kEnd = 470, kBlinkFrames = 80;
        const std::string script = Hold(kMovesDance, c.letGo, "A") + Press(kBack, "C") +
                                   Press(kBack + 30, "C") + EveryFrame(1, kEnd);
        SavedRun save;
        save.items = kMovesFormItems, save.door = demo_level::kArenaStart;
        const std::vector<Probe> probes = ProbesOf(RunFromSave("form-hurt", script, kEnd, save));
        const int ready = c.letGo + kFormReady;
        ASSERT_EQ(At(probes, ready).form, c.form);
        EXPECT_EQ(At(probes, ready).health, 12);
        const int hit = FirstFrame(probes, ready, [](const Probe& p) { return p.health < 12; });
        ASSERT_GT(hit, 0) << "never hurt";
        EXPECT_EQ(At(probes, hit).health, 11);
        EXPECT_EQ(At(probes, hit).state, 9);
        EXPECT_EQ(At(probes, hit).form, c.form);
        const int hurtEnd = LastInState(probes, hit, 9);
        EXPECT_GE(hurtEnd - hit, 10);
        EXPECT_LE(hurtEnd - hit, 40);
        for (int frame = hit; frame <= hurtEnd; ++frame)
            EXPECT_EQ(At(probes, frame).x, At(probes, hit - 1).x) << frame;
        EXPECT_EQ(At(probes, hurtEnd + 1).health, 11);
        const int next = FirstFrame(probes, hit, [](const Probe& p) { return p.health < 11; });
        if (next) {
            EXPECT_GE(next - hit, kBlinkFrames);
        }
        const int back = FirstFrame(probes, kBack, [](const Probe& p) { return p.form == 0; });
        ASSERT_GT(back, 0) << "C never turned her back";
        EXPECT_LE(back, kBack + 30 + 20);
    }
}

// The flamethrower held at the arena's arrival: its flames reach the crab and burn it (it spins off);
// turned to the arena's left wall, they pile up against it and curl up its face, never past it.
TEST(FormMovesRun, TheFlamesBurnTheCrabAndStopAtTheWall) {
    constexpr int kSpray = kAfterFadeIn + 2, kTurn = kSpray + 150, kEnd = kTurn + 60;
    SavedRun save;
    save.items = {6}, save.selected = 6, save.door = demo_level::kArenaStart;
    const std::string script = Hold(kSpray, kEnd, "S") + Hold(kTurn, kTurn + 4, "Left") + EveryFrame(1, kEnd);
    const std::string log = RunFromSave("flames", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    const std::vector<EmitterLine> emitters = EmitterLinesOf(log);
    EXPECT_EQ(At(probes, 1).item, 6);
    const Probe& her = At(probes, kSpray);
    const int burned = FirstInState(enemies, kCrab, Crab::kState_SpinOff);
    ASSERT_GT(burned, kSpray) << "the flames never burned the crab";
    const std::vector<EnemyLine> crab = Of(enemies, burned - 1, kCrab);
    ASSERT_EQ(crab.size(), 1u);
    EXPECT_GT(crab[0].x, her.x);
    const EmitterLine* reaching = FlamesAt(emitters, burned - 1);
    ASSERT_NE(reaching, nullptr);
    EXPECT_GE(reaching->box[2], crab[0].x - 12) << "the flames reach the crab";
    EXPECT_LT(At(probes, burned).magic, 100);
    // Towards the wall (once the flames sprayed the other way have burned out): they reach its face and
    // stay on this side of it, rising along it.
    const int wallFace = (demo_level::kArenaLeft + 1) * 16;
    int nearest = 1 << 20, highest = 1 << 20;
    for (int frame = kTurn + 40; frame <= kEnd; ++frame) {
        const EmitterLine* flames = FlamesAt(emitters, frame);
        ASSERT_NE(flames, nullptr) << frame;
        EXPECT_GE(flames->box[0], wallFace - 4) << frame;
        EXPECT_LT(flames->box[2], her.x) << "all on the wall's side" << frame;
        nearest = std::min(nearest, flames->box[0]);
        highest = std::min(highest, flames->box[1]);
    }
    EXPECT_LE(nearest, wallFace + 2);
    EXPECT_LT(highest, her.y - 60) << "up the wall's face";
}

// A storm puff cast at the arena's arrival rises, waits, then strikes: its lightning spins off the crab
// that walks in under it.
TEST(FormMovesRun, AStormPuffsLightningStrikesTheCrabUnderIt) {
    constexpr int kCast = kAfterFadeIn + 2, kWait = 180, kEnd = kCast + kWait + 40;
    SavedRun save;
    save.items = {10}, save.selected = 10, save.door = demo_level::kArenaStart;
    const std::string log = RunFromSave("storm-strike", Press(kCast, "S") + EveryFrame(1, kEnd), kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    EXPECT_EQ(At(probes, kEnd).magic, 90);
    constexpr int kPuffType = 0;
    const int made =
        FirstFrame(probes, kCast, [&](const Probe& p) { return !Of(enemies, p.frame, kPuffType).empty(); });
    ASSERT_GT(made, 0) << "no cloud";
    const int struck = FirstInState(enemies, kCrab, Crab::kState_SpinOff);
    ASSERT_GT(struck, 0) << "the crab was never struck";
    EXPECT_GT(struck, made + kWait);
    const std::vector<EnemyLine> puff = Of(enemies, struck - 1, kPuffType),
                                 crab = Of(enemies, struck - 1, kCrab);
    ASSERT_EQ(puff.size(), 1u);
    ASSERT_EQ(crab.size(), 1u);
    EXPECT_LE(std::abs(crab[0].x - puff[0].x), 28 + 8) << "under the cloud";
    EXPECT_EQ(puff[0].y, At(probes, made).y + 10) << "risen 50 px from 60 px under her feet";
}

// Room 14 ends in a pool whose underwater run starts as its zone comes into view, turning whoever she is
// into the mermaid; the zone comes into view with the pool's own room, which she enters 50 px short of
// the pool. The elephant walks right from 200 px short of the pool and jumps over that edge: the zone
// takes her in the air, on her way down, and the mermaid comes out of the change in the elephant's dive slam (23), falling faster
// and faster until she strikes the floor and settles (18, then 33 and 30 on the dry floor).
TEST(FormMovesRun, TheElephantTakenMidJumpByTheUnderwaterZoneDiveSlamsAsTheMermaid) {
    constexpr uint8_t kHazardRoomArrival = 39;
    constexpr int kWalk = kElephantLetGo + 80, kJump = kWalk + 110, kEnd = kJump + 100;
    SavedRun save;
    save.items = kMovesFormItems, save.door = kHazardRoomArrival;
    save.at = {{(demo_level::kHazardPoolLeft * 16 - 200) << 12, (demo_level::kFloorRow * 16 << 12) - 1}};
    const std::string script = Hold(kMovesDance, kElephantLetGo, "A") + Hold(kWalk, kEnd, "Right") +
                               Hold(kJump, kJump + 20, "Z") + EveryFrame(1, kEnd);
    const std::string log = RunFromSave("dive-slam", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::map<int, std::pair<int, int>> shakes = ShakesOf(log);
    ASSERT_EQ(At(probes, kWalk).form, 2);
    ASSERT_EQ(At(probes, kJump).state, 5);
    const int mermaid = FirstFrame(probes, kJump, [](const Probe& p) { return p.form == 3; });
    ASSERT_GT(mermaid, 0) << "the zone never turned her";
    EXPECT_LT(At(probes, mermaid).y, kFormsFloorY - 10) << "in the air";
    const int slam = HerFirstInState(probes, mermaid, 23);
    ASSERT_GT(slam, 0) << "no dive slam";
    const int slamEnd = LastInState(probes, slam, 23);
    EXPECT_GE(slamEnd - slam, 5);
    for (int frame = slam + 1; frame <= slamEnd; ++frame) {
        const int fell = At(probes, frame).y - At(probes, frame - 1).y;
        EXPECT_GE(fell, 0) << frame;
        EXPECT_LE(fell, 4) << frame;
    }
    EXPECT_GT(At(probes, slamEnd).y - At(probes, slamEnd - 1).y, At(probes, slam + 1).y - At(probes, slam).y)
        << "faster and faster";
    EXPECT_EQ(At(probes, slamEnd).y, kFormsFloorY);
    EXPECT_EQ(At(probes, slamEnd + 1).state, 18);
    // The slam shakes the view sideways by 2 px.
    for (int frame = slam; frame < slamEnd; ++frame)
        EXPECT_EQ(shakes.at(frame), std::make_pair(0, 0)) << frame;
    int widest = 0;
    for (int frame = slamEnd; frame <= slamEnd + 20; ++frame) {
        EXPECT_EQ(shakes.at(frame).second, 0) << frame;
        widest = std::max(widest, std::abs(shakes.at(frame).first));
    }
    EXPECT_EQ(widest, 2);
    EXPECT_EQ(At(probes, kEnd).form, 3);
    EXPECT_EQ(At(probes, kEnd).y, kFormsFloorY);
}
