/*
 * Checks the turning of quaternions into yaw, pitch and roll, and the way a head tracker picks a
 * sensor and follows its fused orientation. The quaternion helpers build the inputs, so that the
 * expected angles are known beforehand. A fake headset is constructed before the tracker, which
 * looks for its sensor while it is being constructed; the fake then records what was opened and
 * supplies the orientation that UpdateOrientation reads.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/qzHeadTracker.h"
#include "sys/headset/FakeHeadset.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The axis must have unit length, or the result is not a unit quaternion. Only half the angle goes
// in: 0.5 about Y gives y = sin(0.25) and w = cos(0.25).
Quat AxisAngle(float x, float y, float z, float angle) {
    return {x * std::sin(angle / 2), y * std::sin(angle / 2), z * std::sin(angle / 2), std::cos(angle / 2)};
}
// Hamilton product: the result turns by b first and then by a, so swapping the arguments gives
// another rotation.
Quat Mul(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Yaw about Y, then pitch about X, then roll about Z, in the rotation's own frame.
Quat YawPitchRoll(float yaw, float pitch, float roll) {
    return Mul(Mul(AxisAngle(0, 1, 0, yaw), AxisAngle(1, 0, 0, pitch)), AxisAngle(0, 0, 1, roll));
}
// q and -q are the same rotation.
float SameRotation(const Quat& a, const Quat& b) {
    // For unit quaternions this is |cos| of half the angle between them: 1 when equal, about 0.955
    // when they are 0.6 apart.
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
}

TEST(qzHeadTracker, YawPitchRollOfKnownRotations) {
    const struct {
        float yaw, pitch, roll;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},  {0.5f, 0.0f, 0.0f},   {0.0f, 0.3f, 0.0f},   {0.0f, 0.0f, 0.2f},
        {0.7f, -0.4f, 1.1f}, {-2.5f, 1.2f, -3.0f}, {3.0f, -1.5f, 0.25f},
    };
    for (const auto& c : cases) {
        const Quat q = YawPitchRoll(c.yaw, c.pitch, c.roll);
        // No correct angle reaches 9, so an output that is left unwritten fails.
        float yaw = 9.0f, pitch = 9.0f, roll = 9.0f;
        qzHeadTracker::GetYawPitchRoll(q.x, q.y, q.z, q.w, &yaw, &pitch, &roll);
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        EXPECT_NEAR(yaw, c.yaw, 1e-4f);
        EXPECT_NEAR(pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(roll, c.roll, 1e-4f);
    }
}

TEST(qzHeadTracker, LookingStraightUpOrDownPutsTheTurnInTheRoll) {
    for (float pitch : {kPi / 2, -kPi / 2}) {
        // At this pitch yaw and roll turn about the same line and only their combination counts.
        // With yaw fixed at 0, a pitch of +pi/2 leaves a roll of 0.3 - 0.6 = -0.3, and -pi/2 one
        // of 0.3 + 0.6 = 0.9.
        const Quat q = YawPitchRoll(0.6f, pitch, 0.3f);
        float yaw = 9.0f, outPitch = 9.0f, roll = 9.0f;
        qzHeadTracker::GetYawPitchRoll(q.x, q.y, q.z, q.w, &yaw, &outPitch, &roll);
        SCOPED_TRACE(pitch);
        EXPECT_EQ(outPitch, pitch > 0 ? kPi / 2 : -kPi / 2);
        EXPECT_EQ(yaw, 0.0f);
        // The angles still describe the same rotation.
        EXPECT_NEAR(SameRotation(YawPitchRoll(yaw, outPitch, roll), q), 1.0f, 1e-5f);
    }
}

TEST(qzHeadTracker, OpensTheFirstTrackerSensorWithItsRange) {
    sys::headset::FakeHeadset kit({"Latency Tester", "Tracker DK", "Tracker DK2"});
    {
        // The inner scope destroys the tracker while the kit is still there to record the stop.
        qzHeadTracker tracker;
        EXPECT_TRUE(tracker.HasSensor());
        EXPECT_EQ(kit.openedHeadset, 0);
        EXPECT_EQ(kit.openedSensor, 1);
        EXPECT_FLOAT_EQ(kit.openedRange.maxAcceleration, 39.24f);
        EXPECT_FLOAT_EQ(kit.openedRange.maxRotationRate, 8.0f * kPi);
        EXPECT_FLOAT_EQ(kit.openedRange.maxMagneticField, 1.0f);
    }
    EXPECT_TRUE(kit.stopped);
}

TEST(qzHeadTracker, FollowsTheFusedOrientationWithTheRollTurnedAround) {
    sys::headset::FakeHeadset kit;
    qzHeadTracker tracker;
    EXPECT_FALSE(Quat::NotEqual(tracker.Orientation(), Quat{}));

    kit.SetOrientation({0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)}); // yaw 0.5
    tracker.UpdateOrientation();
    EXPECT_NEAR(SameRotation(tracker.Orientation(), YawPitchRoll(0.5f, 0.0f, 0.0f)), 1.0f, 1e-6f);

    const Quat fused = YawPitchRoll(0.5f, 0.2f, 0.3f);
    kit.SetOrientation({fused.x, fused.y, fused.z, fused.w});
    tracker.UpdateOrientation();
    const Quat& q = tracker.Orientation();
    // Yaw and pitch come through unchanged; a roll that kept its sign would be 0.6 off and score
    // only 0.955.
    EXPECT_NEAR(SameRotation(q, YawPitchRoll(0.5f, 0.2f, -0.3f)), 1.0f, 1e-6f);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

TEST(qzHeadTracker, WithoutATrackerTheOrientationStaysIdentity) {
    {
        sys::headset::FakeHeadset kit({"Latency Tester"});
        // A unit quaternion (0.36 + 0.64 = 1) far from identity, so that following it would show.
        kit.SetOrientation({0.0f, 0.6f, 0.0f, 0.8f});
        qzHeadTracker tracker;
        EXPECT_FALSE(tracker.HasSensor());
        EXPECT_EQ(kit.openedSensor, -1);
        tracker.UpdateOrientation();
        EXPECT_FALSE(Quat::NotEqual(tracker.Orientation(), Quat{}));
    }
    {
        LogCapture log;
        sys::headset::FakeHeadset kit;
        // Must be set before the tracker is made, since its constructor does the starting.
        kit.failStart = true;
        qzHeadTracker tracker;
        EXPECT_FALSE(tracker.HasSensor());
        EXPECT_TRUE(log.Contains("cannot start"));
    }
    // No kit installed: the system's own, with no device.
    qzHeadTracker tracker;
    EXPECT_FALSE(tracker.HasSensor());
    tracker.UpdateOrientation();
    EXPECT_FALSE(Quat::NotEqual(tracker.Orientation(), Quat{}));
}

} // namespace
