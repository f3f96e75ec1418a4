// Multi-part animations: key timing by speed, holding and looping keys, blends, pose interpolation
// (angles along the shorter arc), render-layer membership and the one-update wait of released parts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/object/qzMultiAnim.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"

namespace {

// The pose angle word for a turn of degrees.
uint16_t AngleWord(float degrees) {
    // The word falls as the angle grows: 0 degrees gives 65535, 90 gives 49151 and 360 gives 0.
    // Degrees outside 0 to 360 would not fit uint16_t.
    return uint16_t(std::lround(65535.0 - 65535.0 * degrees / 360.0));
}

// The checks below fix the units: 64 position units make 1.0 in the world, scale 4096 is a factor
// of 1 and alpha 31 becomes 255.
qzMultiAnimPose PoseAt(int16_t x, int16_t y, float degrees = 0.0f, uint8_t alpha = 31, uint8_t visible = 1) {
    qzMultiAnimPose pose{};
    pose.x = x;
    pose.y = y;
    pose.angle = AngleWord(degrees);
    pose.scale = 4096;
    pose.alpha = alpha;
    pose.visible = visible;
    return pose;
}

class MultiAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzTransformStack::Reset();
        anim.SetParts(1);
    }
    // The arrays move into the fixture because anim gets bare pointers and reads through them in
    // later updates. A second Play starts again at key 0.
    void Play(std::vector<qzMultiAnimKey> k, std::vector<qzMultiAnimPose> p) {
        keys = std::move(k);
        poses = std::move(p);
        anim.SetKeys(keys.data(), uint32_t(keys.size()));
        anim.SetPoses(poses.data(), uint32_t(poses.size()));
    }
    // The key index after each of n updates of step.
    std::vector<uint32_t> Run(int n, float step) {
        std::vector<uint32_t> seen;
        for (int i = 0; i < n; ++i) {
            anim.Update(step);
            seen.push_back(anim.GetKeyIndex());
        }
        return seen;
    }
    const Matrix4& World() { return anim.Part(0)->sprite.world; }

    qzMultiAnim anim;
    std::vector<qzMultiAnimKey> keys;
    std::vector<qzMultiAnimPose> poses;
};

// Four updates of 0.125 s fill a key at speed 1, so the index moves on the fourth and the eighth.
// At speed 2 two are enough; the third key ends after six, but the index stays 2 and does not go
// on to the marker's 3.
TEST_F(MultiAnimTest, KeysOf30TicksLastHalfASecondAtSpeedOne) {
    const struct {
        float speed;
        std::vector<uint32_t> keys; // after each 0.125 s update
    } cases[] = {
        {1.0f, {0, 0, 0, 1, 1, 1, 1, 2}},
        {2.0f, {0, 1, 1, 2, 2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        SetUp();
        Play({{30, 0}, {30, 1}, {30, 0}, {qzMultiAnimKey::kHold, 0}}, {PoseAt(0, 0), PoseAt(64, 0)});
        anim.SetSpeed(c.speed);
        EXPECT_EQ(Run(8, 0.125f), c.keys);
    }
}

// Both runs reach key 1 at 0.5 s and end it at 1.0 s, in the fourth update. The hold marker then
// keeps index 1, while the loop marker sends it back to 0, and key 1 comes again at 1.5 s.
TEST_F(MultiAnimTest, HoldAndLoopMarkers) {
    Play({{30, 0}, {30, 1}, {qzMultiAnimKey::kHold, 0}}, {PoseAt(0, 0), PoseAt(64, 0)});
    EXPECT_EQ(Run(6, 0.25f), (std::vector<uint32_t>{0, 1, 1, 1, 1, 1}));
    EXPECT_NEAR(World().m[0][3], 1.0f, 1e-6f) << "the held key's pose";
    Play({{30, 0}, {30, 1}, {qzMultiAnimKey::kLoop, 0}}, {PoseAt(0, 0), PoseAt(64, 0)});
    EXPECT_EQ(Run(6, 0.25f), (std::vector<uint32_t>{0, 1, 1, 0, 0, 1}));
}

// A key of 60 ticks lasts 1 s, so 0.5 s is half way: x from 0 to 128 gives 64, or 1.0 in the
// world, and alpha from 31 to 0 gives about 127.5. The angle check adds 180 before the fmod so
// that 359.99 and 0.01 both land near 180 instead of at opposite ends.
TEST_F(MultiAnimTest, PosesInterpolateTowardsTheNextKey) {
    Play({{60, 0}, {60, 1}, {qzMultiAnimKey::kHold, 0}},
         {PoseAt(0, 64, 350.0f, 31), PoseAt(128, -64, 10.0f, 0)});
    anim.Update(0.5f);
    EXPECT_FLOAT_EQ(anim.GetBlendFactor(), 0.5f);
    EXPECT_NEAR(World().m[0][3], 1.0f, 1e-5f);
    EXPECT_NEAR(World().m[1][3], 0.0f, 1e-5f) << "y points down in the poses";
    // 350 to 10 degrees goes through 0, not back through 180.
    EXPECT_NEAR(std::fmod(anim.Part(0)->angle + 180.0f, 360.0f), 180.0f, 1e-2f);
    EXPECT_NEAR(World().m[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(float(anim.Part(0)->sprite.color >> 24), 127.5f, 1.0f);
    EXPECT_EQ(qzMultiAnim::PoseAngle(65535), 0.0f);
    EXPECT_EQ(qzMultiAnim::PoseAngle(0), 0.0f) << "a full turn counts as 0";
    EXPECT_NEAR(qzMultiAnim::PoseAngle(AngleWord(90.0f)), 90.0f, 1e-2f);
}

// The first key lasts 10 s, so only the blend can move the part. Blend takes a pose index and a
// duration: 0.25 s of 0.5 s covers half the way from x 0 to 1.0.
TEST_F(MultiAnimTest, BlendEasesToThePoseAndRaisesTheEvent) {
    Play({{600, 0}, {qzMultiAnimKey::kHold, 0}}, {PoseAt(0, 0), PoseAt(64, 0)});
    anim.Update(0.1f);
    EXPECT_FALSE(anim.GetEvent());
    anim.Blend(1, 0.5f);
    anim.Update(0.25f);
    EXPECT_NEAR(World().m[0][3], 0.5f, 1e-5f);
    EXPECT_FALSE(anim.GetEvent());
    anim.Update(0.25f);
    EXPECT_NEAR(World().m[0][3], 1.0f, 1e-5f);
    EXPECT_TRUE(anim.GetEvent());
    anim.Update(0.1f);
    EXPECT_FALSE(anim.GetEvent()) << "only for the update that finished";
}

TEST_F(MultiAnimTest, TriggersPlayBetweenTheirKeysOrUntilTheirTimeLimit) {
    Play({{30, 0}, {30, 0}, {30, 0}, {qzMultiAnimKey::kHold, 0}}, {PoseAt(0, 0)});
    qzMultiAnimTrigger between;
    between.firstKey = 1;
    between.endKey = 2;
    anim.AddTrigger(between);
    qzMultiAnimTrigger limited;
    limited.timeLimit = 0.3f;
    anim.AddTrigger(limited);
    // The tens digit is the first trigger and the ones digit the second, so 11 means that both
    // play. Two advances of 0.25 s make 0.5 s, which is past the limit of 0.3 s.
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        anim.Update(0.25f);
        seen.push_back(anim.GetTrigger(0).active * 10 + anim.GetTrigger(1).active);
    }
    // Key 1 from the second update, key 2 from the fourth. The limited one starts at once, ends when
    // two advances reach its limit and, free to play at any key, starts again at the next update.
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 10, 1, 1, 0, 1}));
}

TEST_F(MultiAnimTest, DepthModeTurnsHeightIntoDepth) {
    Play({{60, 0}, {qzMultiAnimKey::kHold, 0}}, {PoseAt(0, -64)});
    // Written after Play, and still counted, because the animation reads the fixture's own array.
    // Pose y -64 would be a height of 1.0; in depth mode world y stays 0 and z takes the height
    // up, here about 1.414.
    poses[0].depth = 2;
    anim.SetDepthMode(true, 0.5f);
    anim.Update(0.0f);
    EXPECT_NEAR(World().m[1][3], 0.0f, 1e-6f);
    EXPECT_NEAR(World().m[2][3], -1.0f + 1.0f / 0.414214f, 1e-4f);
}

TEST_F(MultiAnimTest, VisiblePartsJoinTheLayerAndReleasedPartsWaitOneUpdate) {
    qzRenderList::FreeLayerPools();
    qzRenderList::Init();
    qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    ASSERT_NE(layer, nullptr);
    {
        qzMultiAnim parts;
        parts.SetLayer(layer);
        parts.SetParts(2);
        std::vector<qzMultiAnimPose> p = {PoseAt(0, 0, 0, 31, 1), PoseAt(0, 0, 0, 31, 0)};
        std::vector<qzMultiAnimKey> k = {{60, 0}, {qzMultiAnimKey::kHold, 0}};
        parts.SetKeys(k.data(), 2);
        // One pose for two parts takes two entries of the array, so the count here is 1 and not 2.
        parts.SetPoses(p.data(), 1);
        parts.Update(0.1f);
        EXPECT_TRUE(layer->Contains(&parts.Part(0)->sprite));
        EXPECT_FALSE(layer->Contains(&parts.Part(1)->sprite));
        const qzRenderable* old = &parts.Part(0)->sprite;
        parts.SetParts(2);
        EXPECT_FALSE(layer->Contains(old));
        // The old parts leave the layer at once, yet the pair still waits as one release, which
        // the second update from here clears.
        EXPECT_EQ(parts.GetPendingReleases(), 1u);
        parts.Update(0.1f);
        EXPECT_EQ(parts.GetPendingReleases(), 1u) << "kept through the update after it was queued";
        parts.Update(0.1f);
        EXPECT_EQ(parts.GetPendingReleases(), 0u);
        EXPECT_TRUE(layer->Contains(&parts.Part(0)->sprite));
    }
    EXPECT_EQ(layer->RenderableCount(), 0u) << "the destructor takes every part out";
    qzRenderList::FreeLayerPools();
}

} // namespace
