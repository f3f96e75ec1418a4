#include <gtest/gtest.h>

#include <vector>

#include "game/core/GameRandom.h"
#include "game/core/Wobble2D.h"
#include "tests/game/core/CoreTestSupport.h"

namespace {

using core_test::Px;

// The offsets of the next n updates on one axis.
std::vector<Fixed> Offsets(Wobble2D& w, int n, bool yAxis = false) {
    std::vector<Fixed> out;
    for (int i = 0; i < n; ++i) {
        w.Update();
        out.push_back(yAxis ? w.GetOffset().y : w.GetOffset().x);
    }
    return out;
}

// One cycle of the started shake: three frames each way, then six at rest.
Fixed StartedShakeAt(int frame) {
    const int phase = frame % 12;
    return phase < 3 ? Px(5) : phase < 6 ? Px(-5) : 0;
}

TEST(Wobble2D, StartedShakeSwingsThenRestsWithYSixFramesBehind) {
    Wobble2D w;
    w.Start();
    for (int frame = 0; frame < 460; ++frame) {
        w.Update();
        SCOPED_TRACE(frame);
        const FixedVec2 o = w.GetOffset();
        if (frame >= 450) {
            ASSERT_EQ(o, FixedVec2::kZero);
            continue;
        }
        ASSERT_EQ(o.x, StartedShakeAt(frame));
        ASSERT_EQ(o.y, frame < 6 ? 0 : StartedShakeAt(frame - 6));
    }
    EXPECT_EQ(w.frameCount, 450u); // no longer advances once the duration is reached
}

TEST(Wobble2D, AmplitudeDecaysFromTheThirdCycle) {
    Wobble2D w;
    w.amplitude = {Px(8), 0};
    w.decay = {2048, 4096}; // halves the x swing each cycle
    EXPECT_EQ(Offsets(w, 14), (std::vector<Fixed>{Px(8), Px(-8), Px(8), Px(-8), Px(4), Px(-4), Px(2), Px(-2),
                                                  Px(1), Px(-1), 0, 0, 0, 0}));
    EXPECT_EQ(w.amplitude, FixedVec2::kZero); // below one pixel it becomes 0
}

TEST(Wobble2D, DecaySubtractsAfterTheFactor) {
    Wobble2D w;
    w.amplitude = {0, Px(3)};
    w.decaySub = {0, Px(1)};
    EXPECT_EQ(Offsets(w, 10, true),
              (std::vector<Fixed>{Px(3), Px(-3), Px(3), Px(-3), Px(2), Px(-2), Px(1), Px(-1), 0, 0}));
}

TEST(Wobble2D, RandomizedCyclesDrawFromTheGameGenerator) {
    GameSrand(1); // 41, 18467, 6334, ...
    Wobble2D w;
    w.randomize = 1;
    w.amplitude = {Px(5), Px(-5)};
    std::vector<FixedVec2> offsets;
    for (int i = 0; i < 4; ++i) {
        w.Update();
        offsets.push_back(w.GetOffset());
    }
    // Each new cycle draws x then y: rand() % 20480, with the amplitude's sign.
    EXPECT_EQ(offsets, (std::vector<FixedVec2>{
                           {41, -18467}, {-41, 18467}, {6334, -(26500 % 20480)}, {-6334, 26500 % 20480}}));
}

TEST(Wobble2D, DurationEndsTheShake) {
    Wobble2D w;
    w.duration = 3;
    w.amplitude = {Px(2), 0};
    w.step[0] = 2;
    EXPECT_EQ(Offsets(w, 6), (std::vector<Fixed>{Px(2), Px(2), Px(-2), 0, 0, 0}));
    EXPECT_EQ(w.frameCount, 3u);
}

TEST(Wobble2D, ResetStopsEverything) {
    Wobble2D w;
    w.Start();
    Offsets(w, 5);
    w.Reset();
    EXPECT_EQ(Offsets(w, 3), (std::vector<Fixed>{0, 0, 0}));
    EXPECT_EQ(w.duration, Wobble2D::kEndless);
    EXPECT_EQ(w.decay, (FixedVec2{4096, 4096}));
}

} // namespace
