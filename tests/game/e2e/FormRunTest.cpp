// End to end: the heroine's animal forms in the real program, from saves in the forms' room (room 5)
// or by the pool of room 3, under scripted keys as a player presses them (A dances, C dashes, X
// attacks, Z jumps).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/e2e/SavedRun.h"

using namespace game_run;

namespace {

// The animal forms' items, the leap, the stomp and the quick bubbles.
const std::vector<uint8_t> kFormItems = {17, 18, 19, 34, 35, 36};

// From the heroine into a form the level fades to white over 32 frames, she changes at full white and it
// fades back over as many; her keys wait for both.
constexpr int kIntoForm = 32, kIntoFormAndBack = 70;
// From a form back into the heroine, 8 frames each way.
constexpr int kOutOfForm = 8;

// Her form changes at full white, after the fade that began as the dance was let go (or C pressed);
// the white then fades off.
void ExpectWhiteFadeAround(const std::vector<Probe>& probes, int letGo, int changed, int fadeFrames) {
    EXPECT_GE(changed, letGo + fadeFrames);
    EXPECT_LE(changed, letGo + fadeFrames + 3);
    const Probe& half = At(probes, letGo + fadeFrames / 2);
    EXPECT_GE(half.overlay, 12) << "half white halfway";
    EXPECT_LE(half.overlay, 18) << "half white halfway";
    EXPECT_EQ(At(probes, changed).overlay, 31) << "full white at the change";
    EXPECT_EQ(At(probes, changed + fadeFrames + 2).overlay, 0) << "clear again";
}

} // namespace

// A held into the dance's first window and let go: the monkey. Left walks her to the pillar of
// climbing wall, where she clings and climbs with Up and pulls herself onto its top; C turns her back
// into the heroine there.
TEST(FormRun, TheMonkeyClimbsThePillarAndCTurnsHerBack) {
    constexpr int kDance = 10, kLetGo = 40, kWalk = 80 + kIntoFormAndBack, kClimb = 100 + kIntoFormAndBack,
                  kBack = 220 + kIntoFormAndBack, kEnd = 260 + kIntoFormAndBack;
    const std::string script = Hold(kDance, kLetGo, "A") + Hold(kWalk, kClimb + 40, "Left") +
                               Hold(kClimb, kClimb + 80, "Up") + Press(kBack, "C") + EveryFrame(1, kEnd) +
                               std::to_string(kClimb + 20) + " shot " + TempDir("monkey-shots") +
                               "/climb.bmp\n";
    const std::vector<Probe> probes =
        ProbesOf(RunFromSave("monkey", script, kEnd, {kFormItems, 0, 12, 0, kFormsRoomStart}));
    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.room, 5);
    EXPECT_EQ(start.form, 0);
    EXPECT_EQ(start.y, demo_level::kFloorRow * 16 - 1);
    EXPECT_EQ(At(probes, kDance + 5).form, 0);
    const int monkey = FirstFrame(probes, kDance, [](const Probe& p) { return p.form == 1; });
    ASSERT_GT(monkey, 0);
    ExpectWhiteFadeAround(probes, kLetGo, monkey, kIntoForm);
    // Climbing: beside the pillar's right face, rising.
    const int pillarRight = (demo_level::kClimbPillarRight + 1) * 16;
    const int climbing = FirstFrame(probes, kWalk, [](const Probe& p) { return p.state == 23; });
    ASSERT_GT(climbing, 0);
    EXPECT_NEAR(At(probes, climbing).x, pillarRight + 8, 8);
    EXPECT_LT(At(probes, climbing + 30).y, At(probes, climbing).y - 20);
    // On top of the pillar, still the monkey, until C.
    const Probe& top = At(probes, kBack - 1);
    EXPECT_EQ(top.form, 1);
    EXPECT_EQ(top.y, demo_level::kClimbPillarTopRow * 16 - 1);
    EXPECT_LT(top.x, pillarRight);
    EXPECT_EQ(top.state, 2);
    const int back = FirstFrame(probes, kBack, [](const Probe& p) { return p.form == 0; });
    ASSERT_GT(back, 0);
    ExpectWhiteFadeAround(probes, kBack, back, kOutOfForm);
    EXPECT_EQ(At(probes, kEnd).form, 0);
    EXPECT_EQ(At(probes, kEnd).y, top.y);
}

// The dance's second window gives the elephant; X charges her into the wall of id 37, which stops
// the charge (state 23) at its face.
TEST(FormRun, TheElephantChargesIntoTheCrackedWall) {
    constexpr int kDance = 10, kLetGo = 100, kCharge = 150 + kIntoFormAndBack, kEnd = 200 + kIntoFormAndBack;
    const std::string script = Hold(kDance, kLetGo, "A") + Press(kCharge, "X") + EveryFrame(1, kEnd);
    const std::vector<Probe> probes =
        ProbesOf(RunFromSave("elephant", script, kEnd, {kFormItems, 0, 12, 0, kFormsRoomStart}));
    const int elephant = FirstFrame(probes, kDance, [](const Probe& p) { return p.form == 2; });
    ASSERT_GT(elephant, 0);
    ExpectWhiteFadeAround(probes, kLetGo, elephant, kIntoForm);
    const int charging = FirstFrame(probes, kCharge, [](const Probe& p) { return p.state == 22; });
    ASSERT_GT(charging, 0);
    EXPECT_LE(charging, kCharge + 2);
    const int blocked = FirstFrame(probes, charging, [](const Probe& p) { return p.state == 23; });
    ASSERT_GT(blocked, 0);
    // Her box's right side at the wall's face.
    EXPECT_NEAR(At(probes, blocked).x, demo_level::kChargeWallColumn * 16 - 15, 2);
    EXPECT_EQ(At(probes, kEnd).x, At(probes, blocked).x);
    EXPECT_EQ(At(probes, kEnd).form, 2);
}

// The third window by the pool of room 3 gives the mermaid; she flops right and hops in, X shoots a
// bubble (the layer's one projectile), and a jump at the surface leaps her out and back in.
TEST(FormRun, TheMermaidHopsInShootsABubbleAndLeapsOut) {
    constexpr int kDance = 10, kLetGo = 160, kFlop = 200 + kIntoFormAndBack, kShoot = 420 + kIntoFormAndBack,
                  kLeap = 470 + kIntoFormAndBack, kEnd = 540 + kIntoFormAndBack;
    const std::string script = Hold(kDance, kLetGo, "A") + Hold(kFlop, kFlop + 170, "Right") +
                               Press(kShoot, "X") + Hold(kLeap, kLeap + 10, "Z") + EveryFrame(1, kEnd);
    constexpr uint8_t kPoolArrival = 4;
    const std::vector<Probe> probes =
        ProbesOf(RunFromSave("mermaid", script, kEnd, {kFormItems, 0, 12, 0, kPoolArrival}));
    EXPECT_EQ(At(probes, 1).room, 3);
    const int mermaid = FirstFrame(probes, kDance, [](const Probe& p) { return p.form == 3; });
    ASSERT_GT(mermaid, 0);
    ExpectWhiteFadeAround(probes, kLetGo, mermaid, kIntoForm);
    // In the water past the pool's left bank, below the floor's top.
    const int swimming = FirstFrame(
        probes, kFlop, [](const Probe& p) { return p.x >= demo_level::kPoolLeft * 16 && p.y > 192; });
    ASSERT_GT(swimming, 0);
    EXPECT_LT(swimming, kShoot);
    EXPECT_EQ(At(probes, kShoot - 1).projectiles, 0);
    const int shot = FirstFrame(probes, kShoot, [](const Probe& p) { return p.projectiles == 1; });
    ASSERT_GT(shot, 0);
    EXPECT_LE(shot, kShoot + 3);
    // The leap: up above the floor's top, then back into the water.
    const Probe& surface = At(probes, kLeap - 1);
    const int highest = [&] {
        int y = surface.y;
        for (const Probe& p : probes)
            if (p.frame >= kLeap) y = std::min(y, p.y);
        return y;
    }();
    EXPECT_LT(highest, surface.y - 60);
    EXPECT_GT(At(probes, kEnd).y, 192);
    EXPECT_EQ(At(probes, kEnd).form, 3);
}
