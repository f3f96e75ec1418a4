/*
 * Checks the follow camera: its defaults, the matrices that Update builds from the target eye and
 * zoom, visibility tests against the resulting view, and the queue of timed commands that supplies
 * an offset. Commands are allocated by the tests and owned by the camera once accepted, so a
 * deletion counter shows when they die. The queue's nodes come from one pool shared by the
 * cameras, which is why a test has to leave it full.
 */
#include "engine/render/qzFollowCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/engine/render/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using camera_test::ExpectMatrixNear;
using camera_test::ExpectVecNear;
using camera_test::Rows;

int g_deleted = 0;

// The destructor counts deletions, which lets a test see that the camera deleted a command without
// touching the freed object.
struct Command : qzFollowCameraCommand {
    Command(int32_t p, float seconds, Vec3 o, bool h = false) {
        priority = p;
        remaining = seconds;
        offset = o;
        held = h;
    }
    ~Command() override { ++g_deleted; }
};

// Cameras local to a test body are destroyed before TearDown runs, so a node still missing there
// was not given back by a camera. The counter restarts at zero for each test.
class qzFollowCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_deleted = 0;
        ASSERT_EQ(qzFollowCamera::FreeCommandNodes(), qzFollowCamera::kCommandPoolSize);
    }
    void TearDown() override {
        EXPECT_EQ(qzFollowCamera::FreeCommandNodes(), qzFollowCamera::kCommandPoolSize);
    }
};

TEST_F(qzFollowCameraTest, InitDefaults) {
    qzFollowCamera camera;
    // Spoils the zoom so that reading 1 afterwards shows that Init wrote it, not just that the
    // constructor did.
    camera.zoom = 3.0f;
    camera.freeCamera = true;
    camera.Init();
    EXPECT_EQ(camera.nearDistance, 100.0f);
    EXPECT_EQ(camera.farDistance, 2000.0f);
    ExpectVecNear(camera.eye, {0.0f, 0.0f, -100.0f});
    ExpectVecNear(camera.targetEye, {0.0f, 0.0f, -100.0f});
    ExpectVecNear(camera.look, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(camera.zoom, 1.0f);
    EXPECT_EQ(camera.targetZoom, 1.0f);
    EXPECT_EQ(camera.minZoom, 0.5f);
    EXPECT_EQ(camera.maxZoom, 5.0f);
    EXPECT_EQ(camera.maxZoomAllowed, 5.0f);
    EXPECT_TRUE(camera.orthographic);
    EXPECT_EQ(camera.screenWidthUnits, 30.0f);
    EXPECT_EQ(camera.screenHeightUnits, 16.875f);
}

TEST_F(qzFollowCameraTest, UpdateJumpsToTheTargetAndBuildsTheMatrices) {
    qzFollowCamera camera;
    camera.targetEye = {3.0f, 4.0f, -50.0f};
    camera.targetZoom = 2.0f;
    camera.Update(1.0f / 60.0f);
    ExpectVecNear(camera.eye, {3.0f, 4.0f, -50.0f});
    EXPECT_EQ(camera.zoom, 2.0f);
    // The translation is the negated eye, so z -50 becomes +50.
    ExpectMatrixNear(camera.view, Rows({{1, 0, 0, -3}, {0, 1, 0, -4}, {0, 0, 1, 50}, {0, 0, 0, 1}}));
    // Zoom 2 doubles the 30 by 16.875 view to 60 by 33.75, hence 2/60 and 2/33.75. The depth row
    // maps the near distance 100 to 0 and the far distance 2000 to 1.
    ExpectMatrixNear(camera.projection,
                     Rows({{2.0f / 60.0f, 0, 0, 0},
                           {0, 2.0f / 33.75f, 0, 0},
                           {0, 0, 1.0f / 1900.0f, -100.0f / 1900.0f},
                           {0, 0, 0, 1}}),
                     1e-7f);

    camera.orthographic = false;
    camera.Update(1.0f / 60.0f);
    // 45 degrees vertically over the screen's aspect; the zoom does not narrow a perspective view.
    const float vertical = 2.4142136f;
    // The vertical factor is 1 / tan(22.5 degrees), and the horizontal one is that divided by the
    // aspect 30 / 16.875. At z 2000 the depth row gives 2000, which the divide by w = z turns into
    // 1; at z 100 it gives 0.
    ExpectMatrixNear(camera.projection,
                     Rows({{vertical / (30.0f / 16.875f), 0, 0, 0},
                           {0, vertical, 0, 0},
                           {0, 0, 2000.0f / 1900.0f, -200000.0f / 1900.0f},
                           {0, 0, 1, 0}}),
                     1e-4f);
    EXPECT_FALSE(camera.IsOrthographic());
}

TEST_F(qzFollowCameraTest, PointVisibilityStraightAhead) {
    qzFollowCamera camera;
    camera.Update(0.0f); // eye (0, 0, -100): the view spans x -15..15 and y -8.4375..8.4375
    struct Case {
        float x, y, margin, scaleX, scaleY;
        bool visible;
    };
    // A point exactly on the edge counts as visible. The scale widens the half size: x -20 fits
    // once 15 is doubled to 30, and y -8.5 fits once 8.4375 becomes about 9.28.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, true},   {15.0f, 8.4375f, 0.0f, 1.0f, 1.0f, true},
        {15.1f, 0.0f, 0.0f, 1.0f, 1.0f, false}, {15.1f, 0.0f, 0.2f, 1.0f, 1.0f, true},
        {-20.0f, 0.0f, 0.0f, 2.0f, 1.0f, true}, {0.0f, -8.5f, 0.0f, 1.0f, 1.0f, false},
        {0.0f, -8.5f, 0.0f, 1.0f, 1.1f, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(camera.IsPointVisible(k.x, k.y, 0.0f, k.margin, k.scaleX, k.scaleY), k.visible)
            << k.x << ", " << k.y << " margin " << k.margin;
    EXPECT_TRUE(camera.IsAboveView(8.5f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(camera.IsAboveView(8.4f, 0.0f, 0.0f, 1.0f));
    // The point at 8.5 is only 0.0625 over the top edge, so a margin of 0.1 stops it from counting
    // as above.
    EXPECT_FALSE(camera.IsAboveView(8.5f, 0.0f, 0.1f, 1.0f));
}

TEST_F(qzFollowCameraTest, PointVisibilityOfAPitchedView) {
    qzFollowCamera camera;
    // A unit vector tipped 0.3 radians downwards, so the view centre falls below the eye as depth
    // grows.
    camera.look = {0.0f, -std::sin(0.3f), std::cos(0.3f)};
    camera.targetEye = {0.0f, 10.0f, -100.0f};
    camera.Update(0.0f);
    // At depth 0 the view is centred at 10 - 100 tan 0.3 = -20.9336 with half height 8.4375 / cos 0.3.
    const float centre = -20.933625f, half = 8.831967f;
    // Probes 0.01 to either side of both edges, so that rounding in the sines and cosines can't
    // decide the result.
    EXPECT_TRUE(camera.IsPointVisible(0.0f, centre + half - 0.01f, 0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(camera.IsPointVisible(0.0f, centre + half + 0.01f, 0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(camera.IsAboveView(centre + half + 0.01f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(camera.IsPointVisible(0.0f, centre - half + 0.01f, 0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(camera.IsPointVisible(0.0f, centre - half - 0.01f, 0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(qzFollowCameraTest, HighestPriorityLiveCommandIsCurrent) {
    qzFollowCamera camera;
    auto* low = new Command(1, 1.0f, {1.0f, 0.0f, 0.0f});
    auto* first = new Command(3, 1.0f, {3.0f, 0.0f, 0.0f});
    auto* tie = new Command(3, 2.0f, {4.0f, 0.0f, 0.0f});
    ASSERT_TRUE(camera.AddCommand(low));
    ASSERT_TRUE(camera.AddCommand(first));
    ASSERT_TRUE(camera.AddCommand(tie));
    // This step takes low and first to exactly 0 and tie to 1. A command that runs out during a
    // step still counts for that step and is dropped by the next update, which is why first is
    // still current and low can still be read below.
    camera.UpdateCommands(1.0f);
    EXPECT_EQ(camera.CurrentCommand(), first) << "the first of equal priorities wins";
    ExpectVecNear(camera.commandOffset, {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(low->remaining, 0.0f);

    // The first two ran out: they are dropped and deleted, the tie is left.
    camera.UpdateCommands(0.5f);
    EXPECT_EQ(g_deleted, 2);
    EXPECT_EQ(camera.CommandCount(), 1u);
    EXPECT_EQ(camera.CurrentCommand(), tie);
    ExpectVecNear(camera.commandOffset, {4.0f, 0.0f, 0.0f});

    // The tie has 0.5 left: the first of these calls brings it to 0 and the second drops it,
    // leaving no current command and a zero offset.
    camera.UpdateCommands(0.5f);
    camera.UpdateCommands(0.5f);
    EXPECT_EQ(g_deleted, 3);
    EXPECT_EQ(camera.CommandCount(), 0u);
    EXPECT_EQ(camera.CurrentCommand(), nullptr);
    ExpectVecNear(camera.commandOffset, {});
}

TEST_F(qzFollowCameraTest, HeldCommandOutlivesItsTime) {
    qzFollowCamera camera;
    auto* held = new Command(5, 0.0f, {0.0f, 2.0f, 0.0f}, true);
    ASSERT_TRUE(camera.AddCommand(held));
    // This one is neither held nor has time left, so the first update deletes it while the held
    // one stays.
    ASSERT_TRUE(camera.AddCommand(new Command(1, 0.0f, {9.0f, 9.0f, 9.0f})));
    camera.UpdateCommands(0.25f);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(camera.CommandCount(), 1u);
    EXPECT_EQ(camera.CurrentCommand(), held);
    EXPECT_EQ(held->remaining, -0.25f) << "a held command is still stepped";
    ExpectVecNear(camera.commandOffset, {0.0f, 2.0f, 0.0f});

    // Its time is already below zero, so once it is no longer held the next update drops it.
    held->held = false;
    camera.UpdateCommands(0.25f);
    EXPECT_EQ(g_deleted, 2);
    EXPECT_EQ(camera.CurrentCommand(), nullptr);
}

TEST_F(qzFollowCameraTest, AllCamerasShareFifteenNodes) {
    LogCapture log;
    {
        qzFollowCamera a, b;
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(a.AddCommand(new Command(i, 1.0f, {})));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(b.AddCommand(new Command(i, 1.0f, {})));
        EXPECT_EQ(qzFollowCamera::FreeCommandNodes(), 0u);

        // A refused command is not taken over by the camera, so the unique_ptr keeps it until
        // release() hands it to a successful AddCommand.
        auto refused = std::make_unique<Command>(0, 1.0f, Vec3{});
        EXPECT_FALSE(b.AddCommand(refused.get())) << "the command stays the caller's";
        EXPECT_TRUE(log.Contains("command nodes are in use"));
        EXPECT_EQ(b.CommandCount(), 5u);

        b.ClearCommands();
        EXPECT_EQ(g_deleted, 5);
        EXPECT_EQ(qzFollowCamera::FreeCommandNodes(), 5u);
        EXPECT_TRUE(b.AddCommand(refused.release()));
        // Deletes a's ten commands on top of the five that b cleared, which makes 15. The
        // sixteenth is the formerly refused command, still in b's queue until b is destroyed at
        // the end of the block.
        a.Init(); // empties the queue too
        EXPECT_EQ(g_deleted, 15);
    }
    // Destroying a camera deletes what it still holds.
    EXPECT_EQ(g_deleted, 16);
}

TEST_F(qzFollowCameraTest, CopySettingsAndRegions) {
    qzFollowCamera a, b;
    a.targetEye = {1.0f, 2.0f, 3.0f};
    a.targetZoom = 2.5f;
    a.orthographic = false;
    a.nearDistance = 2.0f;
    // Even a zero time step moves the eye and zoom to their targets, so a has current values to
    // copy as well as target ones.
    a.Update(0.0f);
    b.CopySettings(a);
    ExpectVecNear(b.eye, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(b.zoom, 2.5f);
    EXPECT_FALSE(b.orthographic);
    EXPECT_EQ(b.nearDistance, 2.0f);

    // Starts with non-zero values to show that GetRegionBox clears the half size even when it
    // returns false.
    Aabb box = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    EXPECT_FALSE(b.GetRegionBox({0.0f, 0.0f, 0.0f}, &box));
    ExpectVecNear(box.half, {});
    // With no region around the camera, the target eye and zoom must stay as they were copied.
    b.UpdateTargetBox();
    ExpectVecNear(b.targetEye, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(b.targetZoom, 2.5f);
}

} // namespace
