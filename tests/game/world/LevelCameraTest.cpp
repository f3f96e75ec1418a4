#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/world/LevelCamera.h"
#include "tests/support/PathLevelSupport.h"

namespace {

using path_test::Px;

TEST(LevelCamera, RestingCameraSitsOnItsTarget) {
    FixedVec2 heroine{Px(1000) + 1234, Px(500) + 4000}; // the fractions do not count
    LevelCamera cam;
    cam.heroine = &heroine;
    cam.Update();
    EXPECT_EQ(cam.position, (FixedVec2{872 * 4096, 404 * 4096 - 126912}));
    EXPECT_EQ(cam.stepVector, (FixedVec2{8448, 8448}));
    // A full step also puts the view on whole pixels.
    cam.Step();
    EXPECT_EQ(cam.position, (FixedVec2{Px(872), Px(373)}));
    EXPECT_EQ(cam.arrived, 1);

    heroine.x += Px(3);
    cam.Step();
    EXPECT_EQ(cam.position.x, Px(875));
}

TEST(LevelCamera, WithoutAFollowedPositionNothingMoves) {
    LevelCamera cam;
    cam.position = {Px(7), Px(9)};
    cam.Step();
    EXPECT_EQ(cam.position, (FixedVec2{Px(7), Px(9)}));
}

TEST(LevelCamera, PanAcceleratesAndStopsOnTheTarget) {
    FixedVec2 heroine{Px(600), Px(300)};
    LevelCamera cam;
    cam.heroine = &heroine;
    const FixedVec2 target = LevelCamera::TargetFor(heroine);
    cam.position = {target.x - Px(100), target.y};
    cam.arrived = 0;

    // Steps of 8448 + 4096 k until the remaining distance is shorter than the next step.
    std::vector<Fixed> steps;
    for (int frame = 0; frame < 30 && !cam.arrived; ++frame) {
        const Fixed before = cam.position.x;
        cam.Step();
        steps.push_back(cam.position.x - before);
        if (!cam.arrived) {
            EXPECT_EQ(cam.position.y, target.y);
        }
    }
    std::vector<Fixed> expected; // the target x is on a whole pixel
    Fixed remaining = Px(100);
    for (Fixed speed = 8448 + 4096; remaining > 0; speed += 4096) {
        const Fixed s = std::min(speed, remaining);
        expected.push_back(s);
        remaining -= s;
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(steps.front(), 12544);
    // Arrived, the clamp puts the view on whole pixels.
    EXPECT_EQ(cam.position, (FixedVec2{target.x, FixedFloor(target.y)}));
    EXPECT_EQ(cam.arrived, 1);
}

TEST(LevelCamera, PanSpeedIsCapped) {
    FixedVec2 heroine{Px(5000), Px(300)};
    LevelCamera cam;
    cam.heroine = &heroine;
    const FixedVec2 target = LevelCamera::TargetFor(heroine);
    cam.position = {target.x - Px(2000), target.y};
    cam.arrived = 0;
    for (int i = 0; i < 20; ++i) cam.Step();
    EXPECT_EQ(cam.speed, 61440);
    // The unit direction of a long vector is a little short (the reciprocal keeps few bits).
    EXPECT_NEAR(cam.stepVector.x, 61440, 64);
    EXPECT_EQ(cam.stepVector.y, 0);
    EXPECT_EQ(cam.arrived, 0);
    EXPECT_EQ(cam.lastDistance, target.x - (cam.position.x - cam.stepVector.x));
}

TEST(LevelCamera, DiagonalPanArrivesWithin4Pixels) {
    FixedVec2 heroine{Px(400), Px(400)};
    LevelCamera cam;
    cam.heroine = &heroine;
    const FixedVec2 target = LevelCamera::TargetFor(heroine);
    cam.position = {target.x + Px(60), target.y - Px(80)};
    cam.arrived = 0;
    int frames = 0;
    while (!cam.arrived && frames < 50) {
        cam.Step();
        ++frames;
    }
    ASSERT_EQ(cam.arrived, 1);
    EXPECT_LE(std::abs(cam.position.x - target.x), Px(4));
    EXPECT_LE(std::abs(cam.position.y - target.y), Px(4));
    cam.Step(); // resting: snaps onto the target, on whole pixels
    EXPECT_EQ(cam.position, (FixedVec2{FixedFloor(target.x), FixedFloor(target.y)}));
}

TEST(LevelCamera, HeldByTheRoomEdgeMovesOnlyVertically) {
    FixedVec2 heroine{Px(50), Px(1000)}; // the target x (-78 px) lies left of the room
    LevelCamera cam;
    cam.heroine = &heroine;
    cam.clampEnabled = 1;
    cam.bounds = {0, 0, Px(2000), Px(2000)};
    cam.position = {0, Px(500)};
    cam.arrived = 0;

    cam.Step();
    EXPECT_EQ(cam.xClamped, 1);
    EXPECT_EQ(cam.yClamped, 0);
    EXPECT_EQ(cam.position.x, 0);
    int frames = 1;
    while (!cam.arrived && frames < 100) {
        cam.Step();
        EXPECT_EQ(cam.position.x, 0);
        ++frames;
    }
    EXPECT_EQ(cam.arrived, 1); // resting while the heroine is off centre horizontally
    EXPECT_EQ(cam.position.x, 0);
    const FixedVec2 target = LevelCamera::TargetFor(heroine);
    EXPECT_LE(std::abs(cam.position.y - target.y), Px(4));
}

TEST(LevelCamera, ACameraThatCannotMoveComesToRest) {
    FixedVec2 heroine{Px(3000), Px(3000)};
    LevelCamera cam;
    cam.heroine = &heroine;
    cam.clampEnabled = 1;
    cam.bounds = {0, 0, Px(256), Px(192)}; // the room is exactly one screen
    cam.arrived = 0;
    cam.Step();
    EXPECT_EQ(cam.xClamped, 1);
    EXPECT_EQ(cam.yClamped, 1);
    EXPECT_EQ(cam.position, FixedVec2::kZero);
    cam.Step(); // both axes held: the pan ends
    EXPECT_EQ(cam.arrived, 1);
    EXPECT_EQ(cam.position, FixedVec2::kZero);
}

// The view follows her height one to one, lifted so that she stands below the centre, as far as the
// room allows: a room taller than the screen lets it rise with her jump, a room one screen high holds
// it still.
TEST(LevelCamera, AJumpMovesTheViewOnlyAsFarAsTheRoomIsTallerThanTheScreen) {
    const struct {
        int32_t roomTop, roomBottom; // pixels, bottom one past the last row
        int32_t standingY, apexY;    // the view's top
    } cases[] = {
        {0, 256, 64, 0},   // 64 px taller: the view rises to the room's top
        {32, 224, 32, 32}, // one screen: it holds still
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roomTop);
        FixedVec2 heroine{Px(176), Px(191)};
        LevelCamera cam;
        cam.heroine = &heroine;
        cam.clampEnabled = 1;
        cam.bounds = {0, Px(c.roomTop), Px(256), Px(c.roomBottom)};
        cam.Step();
        EXPECT_EQ(cam.position.y, Px(c.standingY));
        heroine.y -= Px(70); // the top of a jump
        cam.Step();
        EXPECT_EQ(cam.position.y, Px(c.apexY));
    }
}

// A resting camera after its step: on the target's whole pixels.
FixedVec2 Rest(const FixedVec2& followed) {
    const FixedVec2 t = LevelCamera::TargetFor(followed);
    return FixedVec2{FixedFloor(t.x), FixedFloor(t.y)};
}

TEST(LevelCamera, FollowsAnEntityNothingOrTheHeroine) {
    FixedVec2 heroine{Px(100), Px(200)};
    auto actor = std::make_unique<GameEntity>(nullptr, nullptr);
    actor->position = FixedVec2{Px(700), Px(300)};
    LevelCamera cam;
    cam.heroine = &heroine;
    cam.Step();
    EXPECT_EQ(cam.position, Rest(heroine));

    cam.Follow(actor.get());
    cam.Step();
    EXPECT_EQ(cam.position, Rest(actor->position));

    cam.Follow(nullptr);
    const FixedVec2 still = cam.position;
    actor->position.x += Px(50);
    cam.Step();
    EXPECT_EQ(cam.position, still) << "following nothing";
    EXPECT_EQ(cam.FollowedPosition(), nullptr);

    cam.Follow(actor.get());
    actor.reset();
    EXPECT_EQ(cam.followed.Get(), nullptr);
    EXPECT_EQ(cam.FollowedPosition(), &heroine) << "a deleted entity hands the camera back";
    cam.Step();
    EXPECT_EQ(cam.followMode, LevelCamera::kFollow_Heroine);
    EXPECT_EQ(cam.position, Rest(heroine));

    heroine.x += Px(20); // her form changed: the level's position moves
    cam.Step();
    EXPECT_EQ(cam.position, Rest(heroine));
}

} // namespace
