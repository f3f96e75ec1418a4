// The walking ship's arena places through the room flags, frame by frame as the level runs them: the
// ship asks for its first place as it is built and gives thanks once it holds it. A marker answering the
// thanks at once is seen while the ship still takes only a first place, whichever updates first; the
// arena's track platform passes the thanks on three frames later, inside the second place's frames.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/platforms/PositionMarker.h"
#include "game/platforms/TrackPlatform.h"
#include "tests/game/bosses/ship/ShipTestSupport.h"
#include "tests/support/PathLevelSupport.h"
#include "tools/qzDemoShipArena.h"

namespace {

using namespace ship_test;
namespace arena = demo_ship_arena;

constexpr int16_t kFirstX = 40, kSecondX = 120, kRelayFloor = 100;

class BossShipRelayTest : public ShipWorld {
protected:
    std::unique_ptr<PositionMarkerTwin> Marker(int16_t x, uint8_t watched) {
        return std::make_unique<PositionMarkerTwin>(
            &env, &layer, path_test::Record(PositionMarkerTwin::kType, x, kRelayFloor, 0, 0, watched),
            nullptr);
    }
};

TEST_F(BossShipRelayTest, TheSecondPlaceReachesTheShipOnlyThroughTheRelay) {
    struct Case {
        bool relayed, markersFirst;
        int32_t secondX; // what the ship holds as its second place
    } const cases[] = {{false, false, 0}, {false, true, 0}, {true, false, kSecondX}, {true, true, kSecondX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "relayed " << c.relayed << ", markers first " << c.markersFirst);
        env.roomFlags.Sweep(), env.roomFlags.Sweep(); // nothing left from the last case
        // The arena's relay: two path cells whose corners face each other, the platform on the first,
        // at the arena's speed; this is its first ride.
        path_test::PathLayer track(2, 2, {"ca"});
        TrackPlatform relay(&env, &track,
                            path_test::Record(TrackPlatform::kType, 36, 40, arena::kRelaySpeed, 0,
                                              arena::kThanksEntry, arena::kRelayedEntry),
                            nullptr);
        ASSERT_EQ(relay.pointCount, 2);
        BossShip& ship = MakeShip(0);
        ASSERT_EQ(ship.state, BossShip::kState_Wait);
        std::vector<std::unique_ptr<PositionMarkerTwin>> markers;
        markers.push_back(Marker(kFirstX, arena::kArrivalEntry));
        markers.push_back(Marker(kSecondX, c.relayed ? arena::kRelayedEntry : arena::kThanksEntry));
        int firstAt = -1, secondAt = -1;
        for (int frame = 0; frame < 30; ++frame) {
            env.roomFlags.Sweep();
            const uint32_t f = ship.framesInState;
            auto markersRun = [&] {
                for (auto& m : markers) m->Update();
            };
            if (c.markersFirst) markersRun();
            ship.Update();
            if (!c.markersFirst) markersRun();
            if (c.relayed) relay.Update();
            if (firstAt < 0 && ship.pointA.x != 0) firstAt = int(f);
            if (secondAt < 0 && ship.pointB.x != 0) secondAt = int(f);
        }
        EXPECT_EQ(ship.pointA, (FixedVec2{FixedFromInt(kFirstX), FixedFromInt(kRelayFloor)}));
        EXPECT_LE(firstAt, 4);
        EXPECT_EQ(ship.pointB.x, FixedFromInt(c.secondX));
        if (c.relayed) {
            EXPECT_GE(secondAt, 5) << "first place read in frame " << firstAt;
            EXPECT_LE(secondAt, 9);
            EXPECT_EQ(relay.trackPhase, TrackPlatform::kPhase_Home) << "one ride";
        }
        ship.Destroy();
        env.ProcessDeleteQueue();
    }
}

} // namespace
