/*
 * Checks the 2D camera's view rectangle, motion, clamping, linking, edge tests and shake against
 * exact fixed-point positions. The tests write the camera's public fields and then call Step,
 * which moves the camera and, with clampEnabled set, keeps its view inside bounds; two checks call
 * Move or Clamp alone to isolate one stage. A linked pair is driven through one camera, which
 * writes the other's position as well. Shake is a temporary offset on the position, so ApplyShake
 * follows Step and RemoveShake comes before the next Step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/Wobble2D.h"
#include "game/gfx/Camera2D.h"

namespace {

constexpr Fixed Px(int32_t pixels) {
    return FixedFromInt(pixels);
}

Rect PxRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {Px(l), Px(t), Px(r), Px(b)};
}

TEST(Camera2D, ViewRectIsTheScreenFromThePosition) {
    Camera2D cam;
    cam.position = {Px(10), Px(-20)};
    Rect view;
    cam.GetViewRect(view);
    // The view measures 256 x 192 px, so its right edge is 10 + 256 = 266 and its bottom edge -20
    // + 192 = 172.
    EXPECT_EQ(view, PxRect(10, -20, 266, 172));
}

TEST(Camera2D, ReachesATargetExactly) {
    Camera2D cam;
    cam.hasTarget = 1;
    cam.target = {Px(-10), 0};
    cam.velocity = {Px(-4), 0};
    std::vector<Fixed> xs;
    for (int i = 0; i < 4; ++i) {
        cam.Step();
        xs.push_back(cam.position.x);
    }
    // The third step has 2 px left to go, less than the speed of 4, so it lands on -10 instead of
    // overshooting to -12. The fourth step stays there.
    EXPECT_EQ(xs, (std::vector<Fixed>{Px(-4), Px(-8), Px(-10), Px(-10)}));
    EXPECT_EQ(cam.position.y, 0);
    // The previous position is the one before the latest step, and the fourth step already started
    // at the target.
    EXPECT_EQ(cam.previousPosition.x, Px(-10));
}

TEST(Camera2D, MovesLikeAnEntityWithinItsVelocityLimits) {
    Camera2D cam;
    cam.acceleration = {Px(1), Px(-1)};
    cam.maxVelocity = {Px(2), Px(2)};
    cam.minVelocity = {Px(-2), Px(-2)};
    std::vector<FixedVec2> positions;
    for (int i = 0; i < 3; ++i) {
        cam.Step();
        positions.push_back(cam.position);
    }
    // The acceleration is added before the move: x velocities of 1, 2 and 2 (held at the limit)
    // sum to 1, 3 and 5 px.
    EXPECT_EQ(positions, (std::vector<FixedVec2>{{Px(1), Px(-1)}, {Px(3), Px(-3)}, {Px(5), Px(-5)}}));

    // A velocity set outside the limits is kept and gets no acceleration.
    cam.velocity = {Px(9), 0};
    cam.Step();
    EXPECT_EQ(cam.velocity.x, Px(9));
    EXPECT_EQ(cam.position.x, Px(14));

    // Default limits: the sum saturates instead of overflowing.
    Camera2D fast;
    fast.velocity = {INT32_MAX - 5, 0};
    fast.acceleration = {100, 0};
    fast.Move();
    EXPECT_EQ(fast.velocity.x, INT32_MAX);
}

TEST(Camera2D, ClampKeepsTheViewInsideTheLevelBounds) {
    struct Case {
        FixedVec2 start, clamped;
    };
    // The position is the view's top left corner, so its largest values are 1000 - 256 = 744 and
    // 600 - 192 = 408. The last row starts one pixel past both.
    const Case cases[] = {
        {{Px(100), Px(100)}, {Px(100), Px(100)}},
        {{Px(-30), Px(-1)}, {0, 0}},
        {{Px(900), Px(500)}, {Px(744), Px(408)}},
        {{Px(745), Px(409)}, {Px(744), Px(408)}},
    };
    for (const Case& c : cases) {
        Camera2D cam;
        cam.clampEnabled = 1;
        cam.bounds = PxRect(0, 0, 1000, 600);
        cam.position = c.start;
        cam.Step();
        EXPECT_EQ(cam.position, c.clamped) << c.start.x << ", " << c.start.y;
    }

    Camera2D free;
    free.bounds = PxRect(0, 0, 1000, 600);
    free.position = {Px(-30), 0};
    free.Step(); // clampEnabled is 0
    EXPECT_EQ(free.position.x, Px(-30));
}

TEST(Camera2D, NarrowBoundsKeepTheLeftEdge) {
    // A 256 px view cannot fit into 100 px, so only one edge can be honoured. The left one wins
    // from every start, while y = 50 is within range and stays.
    for (int x : {-50, 0, 20}) {
        Camera2D cam;
        cam.clampEnabled = 1;
        cam.bounds = PxRect(0, 0, 100, 1000); // 100 px wide
        cam.position = {Px(x), Px(50)};
        cam.Clamp();
        EXPECT_EQ(cam.position, (FixedVec2{0, Px(50)})) << x;
    }
}

TEST(Camera2D, LinkedCamerasMoveAndClampTogether) {
    Camera2D top, bottom;
    top.linkedBelow = &bottom;
    bottom.linkedAbove = &top;
    top.linkOffsetY = Px(192);
    top.position = {Px(10), Px(400)};

    Rect r;
    // The two 192 px views stacked are 384 px tall: 400 + 384 = 784.
    top.GetLinkedViewRect(r);
    EXPECT_EQ(r, PxRect(10, 400, 266, 784));
    bottom.position = {Px(10), Px(592)};
    bottom.GetLinkedViewRect(r); // the camera above's offset extends the top
    EXPECT_EQ(r, PxRect(10, 400, 266, 784));

    top.clampEnabled = 1;
    top.bounds = PxRect(0, 0, 1000, 500);
    // Clamping works on the combined view, so the top camera ends at 500 - 384 = 116. The bottom
    // one is placed from it, at 116 + 192 = 308, whatever its own position was before.
    top.Step();
    EXPECT_EQ(top.position, (FixedVec2{Px(10), Px(116)})); // 384 px together end on the bottom edge
    EXPECT_EQ(bottom.position, (FixedVec2{Px(10), Px(308)}));
}

TEST(Camera2D, LinkAboveKeepsTheUpperScreensPlace) {
    // The linked camera sits 192 px above this one: the combined view starts there.
    Camera2D cam, other;
    cam.linkedBelow = &other;
    cam.linkOffsetY = Px(-192);
    cam.clampEnabled = 1;
    cam.bounds = PxRect(0, 0, 1000, 1000);
    cam.position = {Px(5), Px(100)};
    // The other view would start at 100 - 192 = -92, above the bounds. The pair is pushed down by
    // 92 px, which leaves this camera at 192 and the other at 0.
    cam.Step();
    EXPECT_EQ(cam.position, (FixedVec2{Px(5), Px(192)}));
    EXPECT_EQ(other.position, (FixedVec2{Px(5), 0}));
}

TEST(Camera2D, EdgeAndBeyondTests) {
    Camera2D cam; // view 0..256 x 0..192 px
    struct Case {
        Rect rect;
        int side;
        // In these rows edgeWithin holds once the rectangle's named edge has cleared the view's
        // edge of the same name, even when it is already off screen on the far side. edgeInside
        // also needs it not to pass the opposite edge: a left edge at 257 is within but not
        // inside, and 256 is both.
        bool beyond, edgeWithin, edgeInside;
    };
    const Case cases[] = {
        {PxRect(257, 0, 300, 10), Camera2D::kSide_Left, true, true, false},
        {PxRect(256, 0, 300, 10), Camera2D::kSide_Left, false, true, true}, // touching: not beyond
        {PxRect(-50, 0, -1, 10), Camera2D::kSide_Right, true, true, false},
        {PxRect(200, 0, 300, 10), Camera2D::kSide_Right, false, false, false},
        {PxRect(0, 193, 10, 200), Camera2D::kSide_Top, true, true, false},
        {PxRect(0, -20, 10, -1), Camera2D::kSide_Bottom, true, true, false},
        {PxRect(0, -20, 10, 50), Camera2D::kSide_Top, false, false, false},
        {PxRect(10, 10, 20, 20), 7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " left " << FixedToInt(c.rect.left));
        EXPECT_EQ(cam.IsBeyond(c.rect, c.side), c.beyond);
        EXPECT_EQ(cam.EdgeWithin(c.rect, c.side), c.edgeWithin);
        EXPECT_EQ(cam.EdgeInside(c.rect, c.side), c.edgeInside);
    }
    EXPECT_TRUE(cam.Overlaps(PxRect(256, 192, 300, 300)));
    // One fixed-point unit past the right edge is enough to miss, while the touching corner above
    // still counts as an overlap.
    EXPECT_FALSE(cam.Overlaps({Px(256) + 1, 0, Px(300), Px(10)}));
}

TEST(Camera2D, ShakeIsAppliedAndRemovedEachFrame) {
    Camera2D top, bottom;
    top.linkedBelow = &bottom;
    top.linkOffsetY = Px(192);
    top.position = {Px(100), Px(50)};
    top.shake = new Wobble2D; // owned by the camera
    top.shake->Start();
    std::vector<Fixed> shown;
    for (int frame = 0; frame < 8; ++frame) {
        top.Step();
        top.ApplyShake();
        shown.push_back(top.position.x - Px(100));
        EXPECT_EQ(bottom.position.x, top.position.x);
        // Removal must restore the exact position. Any remainder would build up over the frames
        // and drift the camera.
        top.RemoveShake();
        EXPECT_EQ(top.position, (FixedVec2{Px(100), Px(50)}));
    }
    EXPECT_EQ(shown, (std::vector<Fixed>{Px(5), Px(5), Px(5), Px(-5), Px(-5), Px(-5), 0, 0}));
}

TEST(Camera2D, ShakeIsClampedWhenAsked) {
    Camera2D cam;
    cam.clampEnabled = 1;
    // The bounds are exactly one view in size, so 0 is the only position allowed and any shake
    // offset shows as a violation.
    cam.bounds = PxRect(0, 0, 256, 192);
    cam.shake = new Wobble2D;
    cam.shake->Start();
    cam.ApplyShake();
    EXPECT_EQ(cam.position.x, Px(5)); // not clamped by default
    cam.RemoveShake();
    cam.clampAfterShake = 1;
    cam.ApplyShake();
    EXPECT_EQ(cam.position.x, 0);
}

// A generator that reports its deletion.
class WatchedWobble : public Wobble2D {
public:
    explicit WatchedWobble(int& deletions) : m_deletions(deletions) {}
    ~WatchedWobble() override { ++m_deletions; }

private:
    // The counter is held by reference and is written in the destructor, so it has to outlive the
    // camera that owns the generator.
    int& m_deletions;
};

TEST(Camera2D, InstallingAShakeDeletesTheOneHeld) {
    int deletions = 0;
    {
        Camera2D cam;
        auto* first = new WatchedWobble(deletions);
        cam.InstallShake(first);
        cam.InstallShake(first); // the same one again stays
        EXPECT_EQ(deletions, 0);
        // The first generator is deleted by the next install, so its pointer must not be used
        // after that.
        auto* second = new WatchedWobble(deletions);
        cam.InstallShake(second);
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(cam.shake, second);
        cam.InstallShake(nullptr);
        EXPECT_EQ(deletions, 2);
        EXPECT_EQ(cam.shake, nullptr);
        cam.InstallShake(new WatchedWobble(deletions));
    }
    EXPECT_EQ(deletions, 3) << "the camera deletes the last one with itself";
}

} // namespace
