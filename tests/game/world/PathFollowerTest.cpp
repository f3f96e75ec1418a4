#include "game/world/PathFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/PathLevelSupport.h"

namespace path_follower_test {

using namespace path_test;

// A traveller with box 0 of 9 x 17 px above its feet (x -4..4, y -16..0), following every frame.
class Traveller : public PathFollower {
public:
    Traveller(EntityLayer* layer, const LevelObjectRecord& record, Fixed ease = 0)
        : PathFollower(nullptr, layer, record, nullptr) {
        acceleration = FixedVec2{};
        easeDistance = ease;
        BuildPath();
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        if (n == 0) out.left = -4, out.right = 4, out.top = -16, out.bottom = 0;
    }
    // The entity's move, then the path step, as its update runs them.
    void Frame() {
        Move();
        FollowPath();
    }
    // Frames until the next arrival (at most limit); the point reached, -1 for none.
    int32_t RunToArrival(int32_t limit = 1000) {
        for (int32_t i = 0; i < limit; ++i) {
            Frame();
            if (arrived) return currentPoint;
        }
        return -1;
    }
};

// Standing with its box's bottom-left probe in cell (2, 2).
LevelObjectRecord OnLineStart(uint16_t speed = 0) {
    return Record(172, 44, 40, speed);
}

TEST(PathFollowerTest, RectangleGivesFourPointsAndLoopsTheFirstWayFound) {
    PathLayer layer(2, 2, kRectangle);
    // The top-left probe (x - 4, y - 16) falls in the top-left corner cell.
    Traveller t(&layer, Record(172, 44, 56));
    ASSERT_EQ(t.pointCount, 4);
    EXPECT_EQ(t.mode, PathFollower::kMode_Loop);
    // Snapped: box left on the cell's pixel 0, box top on its row's pixel 0.
    EXPECT_EQ(t.position, (FixedVec2{Px(36), Px(48)}));
    // Down is tried before right: the bottom left corner comes first.
    const std::vector<FixedVec2> expected = {
        {Px(36), Px(48)}, {Px(36), Px(79)}, {Px(107), Px(79)}, {Px(107), Px(48)}};
    EXPECT_EQ(t.points, expected);
    EXPECT_EQ(t.velocity, (FixedVec2{0, kFixedOne}));
    // Two laps in order, landing exactly on each point.
    for (int lap = 0; lap < 2; ++lap) {
        for (int32_t point : {1, 2, 3, 0}) {
            ASSERT_EQ(t.RunToArrival(), point);
            EXPECT_EQ(t.position, expected[size_t(point)]);
            EXPECT_EQ(t.forward, 1);
        }
    }
}

TEST(PathFollowerTest, CornerEndedLinePingPongsAndModeOneStopsAtTheFarEnd) {
    PathLayer layer(2, 2, kLine);
    Traveller t(&layer, OnLineStart());
    ASSERT_EQ(t.pointCount, 2);
    EXPECT_EQ(t.mode, PathFollower::kMode_PingPong);
    EXPECT_EQ(t.points, (std::vector<FixedVec2>{{Px(36), Px(47)}, {Px(123), Px(47)}}));
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_EQ(t.RunToArrival(), 1);
        EXPECT_EQ(t.forward, 0);
        EXPECT_EQ(t.velocity.x, -kFixedOne);
        ASSERT_EQ(t.RunToArrival(), 0);
        EXPECT_EQ(t.forward, 1);
        EXPECT_EQ(t.velocity.x, kFixedOne);
    }

    Traveller once(&layer, OnLineStart());
    once.mode = PathFollower::kMode_StopAtEnd;
    ASSERT_EQ(once.RunToArrival(), 1);
    EXPECT_EQ(once.mode, PathFollower::kMode_Stopped);
    EXPECT_EQ(once.velocity, FixedVec2{});
    for (int i = 0; i < 50; ++i) once.Frame();
    EXPECT_EQ(once.position, (FixedVec2{Px(123), Px(47)}));
}

TEST(PathFollowerTest, LineEndingOnAPlainCellLoopsBackToTheFirstPoint) {
    PathLayer layer(2, 2, {"a---c--"});
    Traveller t(&layer, OnLineStart());
    ASSERT_EQ(t.pointCount, 2);
    EXPECT_EQ(t.mode, PathFollower::kMode_Loop);
    ASSERT_EQ(t.RunToArrival(), 1);
    // Straight back to point 0, still going forward.
    EXPECT_EQ(t.forward, 1);
    EXPECT_EQ(t.velocity.x, -kFixedOne);
    ASSERT_EQ(t.RunToArrival(), 0);
    EXPECT_EQ(t.velocity.x, kFixedOne);
}

TEST(PathFollowerTest, StepPastThePointIsClippedAndTheArrivalTurnsNextFrame) {
    PathLayer layer(2, 2, kLine);
    // 10 px a frame over the 87 px between the points.
    Traveller t(&layer, OnLineStart(1000));
    ASSERT_EQ(t.speed, Px(10));
    int frames = 0;
    while (t.velocity.x == Px(10) && frames < 20) {
        t.Frame();
        ++frames;
        ASSERT_LE(t.position.x, Px(123));
    }
    // Eight full steps to x 116; the ninth is cut to the 7 px left.
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(t.position.x, Px(116));
    EXPECT_EQ(t.velocity.x, Px(7));
    EXPECT_EQ(t.arrived, 0);
    t.Frame();
    EXPECT_EQ(t.position.x, Px(123));
    EXPECT_EQ(t.arrived, 1);
    EXPECT_EQ(t.forward, 0);
    EXPECT_EQ(t.velocity.x, -Px(10));
}

TEST(PathFollowerTest, RecordSpeedIsHundredthsOfAPixel) {
    const struct {
        uint16_t record;
        Fixed speed;
    } cases[] = {{0, 4096}, {150, 6144}, {100, 4096}, {1, 40}, {65535, 2684313}};
    PathLayer layer(2, 2, kLine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(PathFollower::SpeedFromRecord(c.record), c.speed);
        Traveller t(&layer, OnLineStart(c.record));
        EXPECT_EQ(t.speed, c.speed);
        EXPECT_EQ(t.velocity, (FixedVec2{c.speed, 0}));
    }
}

TEST(PathFollowerTest, RecordGivesFlipsAndRoomFlagEntries) {
    PathLayer layer(2, 2, kLine);
    Traveller t(&layer, Record(172, 44, 40, 0, 0x30, 7, 9));
    EXPECT_NE(t.flags & Entity2D::kFlag_FlipX, 0u);
    EXPECT_NE(t.flags & Entity2D::kFlag_FlipY, 0u);
    EXPECT_EQ(t.flagRef.firstId, 7);
    EXPECT_EQ(t.flagRef.secondId, 9);
    EXPECT_EQ(t.flagRef.bank, 0);
    Traveller plain(&layer, Record(172, 44, 40, 0, 0x10));
    EXPECT_NE(plain.flags & Entity2D::kFlag_FlipX, 0u);
    EXPECT_EQ(plain.flags & Entity2D::kFlag_FlipY, 0u);
}

TEST(PathFollowerTest, DistanceIsInPixelsOfTwentyPointTwelve) {
    EXPECT_EQ(PathFollower::Distance({0, 0}, {Px(30), Px(40)}), Px(50));
    EXPECT_EQ(PathFollower::Distance({Px(5), Px(5)}, {Px(5), Px(5)}), 0);
    // Far apart: the squares do not overflow.
    EXPECT_EQ(PathFollower::Distance({0, 0}, {Px(3000), Px(4000)}), Px(5000));
}

TEST(PathFollowerTest, EasingScalesTheSpeedByTheDistanceLeftButNeverBelowATenthOfAPixel) {
    PathLayer layer(2, 2, kLine);
    Traveller t(&layer, OnLineStart(), Px(50));
    t.EaseToward(0, 1, Px(25));
    EXPECT_EQ(t.velocity, (FixedVec2{2048, 0}));
    t.EaseToward(0, 1, Px(1));
    EXPECT_EQ(t.velocity, (FixedVec2{PathFollower::kMinEasedSpeed, 0}));
    t.EaseToward(1, 0, Px(40));
    EXPECT_EQ(t.velocity, (FixedVec2{-3277, 0}));

    // Along the 87 px line the speed falls near both ends and never below 409.
    Traveller eased(&layer, OnLineStart(), Px(50));
    Fixed slowest = kFixedOne;
    for (int i = 0; i < 2000; ++i) {
        eased.Frame();
        if (eased.arrived) break;
        // The step cut short to land on the point is the one exception.
        if (eased.position.x + eased.velocity.x == eased.points[1].x) continue;
        EXPECT_GE(eased.velocity.x, PathFollower::kMinEasedSpeed);
        slowest = std::min(slowest, eased.velocity.x);
    }
    EXPECT_EQ(eased.currentPoint, 1);
    EXPECT_LT(slowest, kFixedOne / 2);
}

TEST(PathFollowerTest, StopKeepsModeAndVelocityForTheSubclass) {
    PathLayer layer(2, 2, kLine);
    Traveller t(&layer, OnLineStart(150));
    t.Frame();
    t.Stop();
    EXPECT_EQ(t.savedMode, PathFollower::kMode_PingPong);
    EXPECT_EQ(t.savedVelocity, (FixedVec2{6144, 0}));
    // The velocity already set still moves it once; then it stands.
    t.Frame();
    EXPECT_EQ(t.velocity, FixedVec2{});
    const FixedVec2 at = t.position;
    for (int i = 0; i < 10; ++i) t.Frame();
    EXPECT_EQ(t.position, at);
    t.mode = t.savedMode, t.velocity = t.savedVelocity;
    t.Frame();
    EXPECT_EQ(t.position.x, at.x + 6144);
}

TEST(PathFollowerTest, WithoutASecondPointThereIsNothingToFollow) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        uint8_t points;
        FixedVec2 at; // where it stays
    } cases[] = {{"plain cells only", {"------"}, 0, {Px(44), Px(40)}},
                 {"nothing", {"......"}, 0, {Px(44), Px(40)}},
                 {"a corner out of reach", {"...a-c"}, 0, {Px(44), Px(40)}},
                 {"a lone corner, snapped onto", {"a"}, 1, {Px(36), Px(47)}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PathLayer layer(2, 2, c.rows);
        Traveller t(&layer, OnLineStart());
        EXPECT_EQ(t.pointCount, c.points);
        EXPECT_EQ(t.points.size(), c.points);
        for (int i = 0; i < 30; ++i) t.Frame();
        EXPECT_EQ(t.position, c.at);
    }
}

TEST(PathFollowerTest, LineIntoALoopStopsAtTheStepBoundAsAnOpenPath) {
    // A loop at cells (2..5, 2..4) and a line from its bottom right out to a corner at (9, 4).
    PathLayer layer(2, 2, {"d--f", "-..-", "a------c"});
    LogCapture log;
    // The bottom-right probe (x + 4, y) in cell (9, 4).
    Traveller t(&layer, Record(172, 148, 72));
    EXPECT_TRUE(log.Contains("neither closed nor ended within 256 steps"));
    EXPECT_EQ(t.mode, PathFollower::kMode_PingPong);
    ASSERT_GE(t.pointCount, 2);
    PathTrace trace;
    trace.Run(layer.collision, FixedVec2{Px(152), Px(72)}, TileBody{0, 0, 0, 0, -4, 4, -16, 0}, nullptr, 0);
    EXPECT_EQ(trace.end, PathTrace::kEnd_Bound);
    EXPECT_EQ(trace.steps, PathTrace::StepBound(layer.collision));
    for (int i = 0; i < 600; ++i) t.Frame();
    EXPECT_LT(t.currentPoint, t.pointCount);
}

TEST(PathFollowerTest, PastTwoHundredFiftyFiveCornersTheRestAreDropped) {
    // A serpentine of corner cells (17): rows 1, 3, ... 13 of columns 1 to 42, joined at alternate ends,
    // 7 x 42 + 6 = 300 corners.
    qzTileTypeGrid grid(3, 2);
    for (int k = 0; k < 7; ++k) {
        for (int c = 1; c <= 42; ++c) grid.Set(c, 1 + 2 * k, 17);
        if (k < 6) grid.Set(k % 2 == 0 ? 42 : 1, 2 + 2 * k, 17);
    }
    PathLayer layer(grid);
    LogCapture log;
    Traveller t(&layer, Record(172, 24, 24));
    EXPECT_TRUE(log.Contains("300 corners, the first 255 kept"));
    ASSERT_EQ(t.pointCount, 255);
    ASSERT_EQ(t.points.size(), 255u);
    // 43 points a row with its joint: the 255th is the 40th of row 11, right to left: column 3, with its
    // bottom centre anchor (7, 15).
    EXPECT_EQ(t.points[254], (FixedVec2{Px(48 + 7), Px(176 + 15)}));
    EXPECT_EQ(t.mode, PathFollower::kMode_PingPong);
}

TEST(PathFollowerTest, TracerCandidatesAndExclusions) {
    EXPECT_EQ(PathTrace::Reverse(0), 1);
    EXPECT_EQ(PathTrace::Reverse(4), 7);
    EXPECT_EQ(PathTrace::Reverse(5), 6);
    EXPECT_EQ(PathTrace::Reverse(8), 8);
    // Up then right: the cell two moves back lies down-left.
    EXPECT_EQ(PathTrace::Excluded(3, 0), 6);
    EXPECT_EQ(PathTrace::Excluded(3, 3), 8);
    EXPECT_EQ(PathTrace::Excluded(3, 8), 8);
    // Up, then right: the start cell lies down-left and is not taken for the way on, which is the
    // corner down-right.
    PathLayer layer(2, 3, {"--.", "a.c"});
    Traveller t(&layer, Record(172, 44, 72));
    ASSERT_EQ(t.pointCount, 2);
    EXPECT_EQ(t.mode, PathFollower::kMode_PingPong);
    EXPECT_EQ(t.points[0], (FixedVec2{Px(36), Px(79)}));
    EXPECT_EQ(t.points[1], (FixedVec2{Px(75), Px(79)}));
}

// The trace as a plain loop over FindNext, one neighbour search a step, the way back included: the walk in
// Run looks candidates up by table and takes the straight-on cell first, and must find what this finds.
struct ReferenceTrace {
    uint32_t count = 0, steps = 0;
    uint8_t end = 0, endType = 0;
    std::vector<FixedVec2> points;
};

ReferenceTrace TraceByFindNext(const Zd::CollisionLayer& layer, const FixedVec2& start, const TileBody& box,
                               bool listed, uint32_t capacity) {
    const auto typeAt = [&](int32_t px, int32_t py) -> uint8_t {
        if (px <= 0 || py <= 0 || px >= layer.PixelWidth() || py >= layer.PixelHeight()) return 0;
        return layer.GetTileType(uint16_t(px), uint16_t(py));
    };
    constexpr int32_t kStepX[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    constexpr int32_t kStepY[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    constexpr uint8_t kNone = PathTrace::kNoDirection;
    ReferenceTrace r;
    const uint32_t bound = PathTrace::StepBound(layer);
    const int32_t startX = FixedToInt(start.x), startY = FixedToInt(start.y);
    int32_t x = startX, y = startY;
    uint8_t current = kNone, previous = kNone;
    r.count = 1;
    r.end = PathTrace::kEnd_Bound;
    for (;;) {
        if (current != kNone && previous != kNone && current == PathTrace::Reverse(previous)) {
            r.end = PathTrace::kEnd_DeadEnd;
            break;
        }
        if (current != kNone) {
            x += kStepX[current] * 16;
            y += kStepY[current] * 16;
            if (x == startX && y == startY) {
                r.end = PathTrace::kEnd_Closed;
                --r.count;
                break;
            }
        }
        if (r.steps >= bound) break;
        ++r.steps;
        const PathTrace::Step next =
            PathTrace::FindNext(layer, x, y, current, PathTrace::Excluded(current, previous));
        if (next.direction == kNone) {
            r.end = PathTrace::kEnd_DeadEnd;
            break;
        }
        if (PathTrace::IsCorner(next.type) && next.direction != PathTrace::Reverse(current)) {
            ++r.count;
            if (listed && r.points.size() + 1 < capacity)
                r.points.push_back(PathTrace::PositionOnAnchor(next.type, next.anchorX, next.anchorY, box));
        }
        previous = current;
        current = next.direction;
    }
    r.endType = typeAt(x, y);
    return r;
}

// Runs the trace from (x, y) and compares everything it reports with the reference.
void ExpectTraceAsReference(const Zd::CollisionLayer& layer, int32_t x, int32_t y, const TileBody& box,
                            uint32_t capacity) {
    SCOPED_TRACE(testing::Message() << "from (" << x << ", " << y << "), capacity " << capacity);
    const FixedVec2 start{Px(x) + 1234, Px(y) + 99};
    for (const bool listed : {false, true}) {
        const ReferenceTrace expected = TraceByFindNext(layer, start, box, listed, capacity);
        // Slot 0 is the caller's; a sentinel past the listed points shows nothing more is written.
        const FixedVec2 sentinel{-7, -9};
        std::vector<FixedVec2> out(capacity + 2, sentinel);
        PathTrace trace;
        const uint32_t count = trace.Run(layer, start, box, listed ? out.data() : nullptr, capacity);
        EXPECT_EQ(count, expected.count);
        EXPECT_EQ(trace.steps, expected.steps);
        EXPECT_EQ(trace.end, expected.end);
        EXPECT_EQ(trace.endType, expected.endType);
        if (!listed) {
            EXPECT_TRUE(
                std::all_of(out.begin(), out.end(), [&](const FixedVec2& p) { return p == sentinel; }));
            continue;
        }
        EXPECT_EQ(out[0], sentinel);
        const std::vector<FixedVec2> written(out.begin() + 1, out.begin() + 1 + long(expected.points.size()));
        EXPECT_EQ(written, expected.points);
        EXPECT_TRUE(std::all_of(out.begin() + 1 + long(expected.points.size()), out.end(),
                                [&](const FixedVec2& p) { return p == sentinel; }));
    }
}

TEST(PathFollowerTest, TraceFindsWhatAStepByStepSearchFinds) {
    const TileBody boxes[] = {{0, 0, 0, 0, -4, 4, -16, 0}, {0, 0, 0, 0, -11, 6, -3, 20}};
    const struct {
        const char* what;
        std::vector<std::string> rows;
        int32_t column, row; // where the rows are drawn
    } cases[] = {
        {"rectangle", kRectangle, 2, 2},
        {"line", kLine, 2, 2},
        {"line ending on a plain cell", {"a---c--"}, 2, 2},
        {"line into a loop", {"d--f", "-..-", "a------c"}, 2, 2},
        {"lone corner", {"a"}, 2, 2},
        {"diagonals", {"a.....", ".b...e", "..c.d.", "...f.."}, 1, 1},
        {"branches", {"..b..", "a-e-c", "..-..", "..f.."}, 2, 2},
        {"against the layer's top-left edge", {"d-f.", "-.-.", "a-c-"}, 0, 0},
        {"against the layer's bottom-right edge", {"a-b-c", "-...-", "d-e-f"}, 11, 13},
        {"all six corners in a ring", {"abcdef", "f....a", "edcbaf"}, 3, 4},
        {"two cells", {"ac"}, 5, 5},
        {"plain cells round a corner", {"---", "-.a", "-.."}, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PathLayer layer(c.column, c.row, c.rows);
        for (int32_t r = 0; r < int32_t(c.rows.size()); ++r) {
            for (int32_t col = 0; col < int32_t(c.rows[size_t(r)].size()); ++col) {
                if (c.rows[size_t(r)][size_t(col)] == '.') continue;
                // Pixel 0 of a cell in column or row 0 is off the layer.
                for (const int32_t inCell : {0, 8}) {
                    const int32_t x = (c.column + col) * 16 + inCell, y = (c.row + r) * 16 + inCell / 2;
                    for (const TileBody& box : boxes)
                        for (const uint32_t capacity : {0u, 1u, 3u, 256u})
                            ExpectTraceAsReference(layer.collision, x, y, box, capacity);
                }
            }
        }
    }
}

TEST(PathFollowerTest, TraceOverScatteredPathCellsFindsWhatAStepByStepSearchFinds) {
    // Dense random path cells on a 2 x 2 block layer give branches, dead ends, back steps and loops of
    // every shape; every path cell is a start.
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    const TileBody box{0, 0, 0, 0, -4, 4, -16, 0};
    for (int map = 0; map < 6; ++map) {
        SCOPED_TRACE(map);
        qzTileTypeGrid grid(2, 2);
        for (int32_t r = 0; r < 12; ++r)
            for (int32_t c = 0; c < 12; ++c)
                if (next() % 100 < uint32_t(35 + map * 8)) grid.Set(c + map, r, uint8_t(15 + next() % 7));
        PathLayer layer(grid);
        for (int32_t r = 0; r < 12; ++r)
            for (int32_t c = 0; c < 12; ++c)
                if (PathTrace::IsPathType(grid.At(c + map, r)))
                    ExpectTraceAsReference(layer.collision, (c + map) * 16 + 3, r * 16 + 15, box, 8);
    }
}

} // namespace path_follower_test
