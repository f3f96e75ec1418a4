#include "game/platforms/TrackPlatform.h"

#include <limits>
#include <vector>

#include "tests/game/platforms/FlagObjectTestSupport.h"
#include "tests/support/PathLevelSupport.h"

namespace track_platform_test {

using namespace flag_test;
using path_test::Px;

constexpr uint8_t kWatched = 40, kRaised = 41;

// The path layer with a solid list that notes each member's mode.
class TrackLayer : public path_test::PathLayer {
public:
    using PathLayer::PathLayer;
    void AddSolid(GameEntity* entity, uint8_t mode) override {
        entity->solidMode = mode;
        ++solids;
    }
    int solids = 0;
};

// Its step each frame (x and y), the point reached when it arrives (-1 otherwise).
struct Ride {
    std::vector<FixedVec2> steps;
    std::vector<int32_t> arrivals;
};

class TrackPlatformTest : public ::testing::Test {
protected:
    // The platform has no sheet, so its box is its position: placed on the path's first corner cell.
    TrackPlatform Make(TrackLayer& layer, uint16_t speed, int16_t x = 36, int16_t y = 40) {
        return TrackPlatform(&env, &layer, Record(TrackPlatform::kType, x, y, kWatched, kRaised, speed),
                             nullptr);
    }
    // Frames until the platform is home and stopped again, at most limit.
    Ride RideOnce(TrackPlatform& p, int limit = 1000) {
        Ride ride;
        for (int i = 0; i < limit; ++i) {
            const FixedVec2 before = p.position;
            raised.Frame(p);
            ride.steps.push_back(FixedVec2{p.position.x - before.x, p.position.y - before.y});
            if (p.arrived) ride.arrivals.push_back(p.currentPoint);
            if (p.trackPhase == TrackPlatform::kPhase_Home) break;
        }
        return ride;
    }
    void Call() {
        env.flags.Raise(0, kWatched);
        env.flags.Sweep();
    }

    FlagEnv env;
    FlagFrames raised{env, 0, kRaised};
};

TEST_F(TrackPlatformTest, TravelSpeedIsWholePixelsAndTheReturnTenTimesIt) {
    TrackLayer layer(2, 2, path_test::kLine);
    const struct {
        uint16_t pixels;
        Fixed travel, back;
    } cases[] = {
        {0, kFixedOne, Px(10)},
        {1, kFixedOne, Px(10)},
        {2, Px(2), Px(20)},
        {300, Px(300), Px(3000)},
        // Ten times the largest speed is past the range of a Fixed: held at its top.
        {65535, Fixed(65535 * 4096), std::numeric_limits<Fixed>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackPlatform::TravelSpeedOf(c.pixels), c.travel) << c.pixels;
        TrackPlatform p = Make(layer, c.pixels);
        EXPECT_EQ(p.travelSpeed, c.travel) << c.pixels;
        EXPECT_EQ(p.ReturnSpeed(), c.back) << c.pixels;
    }
}

TEST_F(TrackPlatformTest, ItTracesItsPathAndWaitsAtHomeForItsEntry) {
    TrackLayer layer(2, 2, path_test::kLine);
    TrackPlatform p = Make(layer, 2);
    EXPECT_EQ(layer.solids, 1);
    EXPECT_EQ(p.solidMode, TrackPlatform::kSolidFloor);
    EXPECT_EQ(p.depthBias, TrackPlatform::kDepthBias);
    EXPECT_EQ(p.health, 1);
    ASSERT_EQ(p.pointCount, 2);
    EXPECT_EQ(p.points, (std::vector<FixedVec2>{{Px(32), Px(47)}, {Px(127), Px(47)}}));
    EXPECT_EQ(p.position, (FixedVec2{Px(32), Px(47)}));
    EXPECT_EQ(p.homeX, Px(32));
    EXPECT_EQ(p.homeY, Px(47));
    EXPECT_EQ(p.mode, PathFollower::kMode_Stopped);
    EXPECT_EQ(p.savedMode, PathFollower::kMode_PingPong);
    // The velocity of the trace, at 1 px a frame whatever the travel speed.
    EXPECT_EQ(p.savedVelocity, (FixedVec2{Px(1), 0}));

    // Other entries do not call it.
    env.flags.Raise(0, kRaised);
    env.flags.Raise(1, kWatched);
    env.flags.Sweep();
    raised.seen.clear();
    for (int i = 0; i < 100; ++i) raised.Frame(p);
    EXPECT_EQ(p.position, (FixedVec2{Px(32), Px(47)}));
    EXPECT_EQ(p.trackPhase, TrackPlatform::kPhase_Home);
    EXPECT_TRUE(raised.seen.empty());
}

TEST_F(TrackPlatformTest, ItRidesOutAtTwoBackAtTwentyAndEndsOnHomeWithOneRaise) {
    TrackLayer layer(2, 2, path_test::kLine);
    TrackPlatform p = Make(layer, 2);
    // Back: one step at the outward speed, then 20 px steps and a clipped one onto point 0; then home
    // and still.
    std::vector<FixedVec2> back{FixedVec2{Px(-2), 0}};
    for (int i = 0; i < 4; ++i) back.push_back(FixedVec2{Px(-20), 0});
    back.push_back(FixedVec2{Px(-13), 0});
    back.push_back(FixedVec2{});
    // The first ride leaves with the velocity of the trace: 95 steps of 1 px onto the far point.
    std::vector<FixedVec2> first(95, FixedVec2{Px(1), 0});
    first.insert(first.end(), back.begin(), back.end());
    // Every later ride leaves at the travel speed: 47 steps of 2 px and a clipped one.
    std::vector<FixedVec2> later(47, FixedVec2{Px(2), 0});
    later.push_back(FixedVec2{Px(1), 0});
    later.insert(later.end(), back.begin(), back.end());

    for (int ride = 0; ride < 3; ++ride) {
        Call();
        raised.Frame(p); // sets off: the first step comes with the next frame
        EXPECT_EQ(p.trackPhase, TrackPlatform::kPhase_Out);
        raised.seen.clear();
        const Ride r = RideOnce(p);
        EXPECT_EQ(r.steps, ride == 0 ? first : later) << "ride " << ride;
        EXPECT_EQ(r.arrivals, (std::vector<int32_t>{1, 0})) << "ride " << ride;
        EXPECT_EQ(p.position, (FixedVec2{Px(32), Px(47)}));
        EXPECT_EQ(p.mode, PathFollower::kMode_Stopped);
        EXPECT_EQ(p.savedVelocity, (FixedVec2{Px(2), 0})) << "ride " << ride;
        EXPECT_EQ(raised.seen, std::vector<int>{raised.frame}) << "ride " << ride;
        for (int i = 0; i < 30; ++i) raised.Frame(p);
        EXPECT_EQ(p.position, (FixedVec2{Px(32), Px(47)}));
        EXPECT_EQ(raised.seen.size(), 1u);
    }
}

TEST_F(TrackPlatformTest, ACallDuringARideChangesNothing) {
    TrackLayer layer(2, 2, path_test::kLine);
    TrackPlatform quiet = Make(layer, 3), called = Make(layer, 3);
    Call();
    raised.Frame(quiet, called);
    std::vector<FixedVec2> a, b;
    for (int i = 0; i < 60; ++i) {
        if (i == 20 || i == 34) Call();
        raised.Frame(quiet, called);
        a.push_back(quiet.position);
        b.push_back(called.position);
    }
    EXPECT_EQ(a, b);
}

TEST_F(TrackPlatformTest, OnALoopItGoesRoundToTheLastPointAndComesBackTheSameWay) {
    TrackLayer layer(2, 2, path_test::kRectangle);
    TrackPlatform p = Make(layer, 3, 36, 36);
    ASSERT_EQ(p.pointCount, 4);
    EXPECT_EQ(p.savedMode, PathFollower::kMode_Loop);
    Call();
    raised.Frame(p);
    raised.seen.clear();
    const Ride r = RideOnce(p);
    EXPECT_EQ(r.arrivals, (std::vector<int32_t>{1, 2, 3, 2, 1, 0}));
    EXPECT_EQ(p.position, p.points[0]);
    EXPECT_EQ(raised.seen.size(), 1u);
    // The next ride sets off the same way.
    Call();
    raised.Frame(p);
    EXPECT_EQ(RideOnce(p).arrivals, (std::vector<int32_t>{1, 2, 3, 2, 1, 0}));
}

TEST_F(TrackPlatformTest, WithoutAPathUnderItACallLeavesItWhereItIs) {
    TrackLayer layer(2, 2, path_test::kLine);
    TrackPlatform p = Make(layer, 2, 200, 200);
    EXPECT_EQ(p.pointCount, 0);
    Call();
    for (int i = 0; i < 50; ++i) raised.Frame(p);
    EXPECT_EQ(p.position, (FixedVec2{Px(200), Px(200)}));
    EXPECT_TRUE(raised.seen.empty());
}

} // namespace track_platform_test
