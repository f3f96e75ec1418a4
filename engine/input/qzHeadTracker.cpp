/*
 * Turns the headset kit's fused sensor reading into the orientation quaternion. The constructor
 * starts the kit and opens at most one display and one sensor; each UpdateOrientation then reads
 * the fusion, splits it into yaw, pitch and roll, and rebuilds it with the roll reversed. When
 * nothing can be read, the last orientation stays.
 */
#include "engine/input/qzHeadTracker.h"

#include <cmath>
#include <cstring>

#include "engine/core/qzLog.h"
#include "sys/headset/headset.h"

namespace {

constexpr float kHalfPi = 1.57079632679490f;
// Beyond this the pitch is taken as straight up or down.
constexpr float kGimbalLimit = 0.9999999f;

// The axis must have unit length, or the result is not a unit quaternion.
Quat AxisAngle(float ax, float ay, float az, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

} // namespace

qzHeadTracker::qzHeadTracker() {
    m_started = sys::headset::StartDeviceManager();
    if (!m_started) {
        qzPrintf("qzHeadTracker: the headset kit cannot start\n");
        return;
    }
    if (sys::headset::HeadsetCount() > 0) m_hasHeadset = sys::headset::OpenHeadset(0);
    const uint32_t sensors = sys::headset::SensorCount();
    for (uint32_t i = 0; i < sensors; ++i) {
        const char* name = sys::headset::SensorProductName(i);
        if (!name || !std::strstr(name, kSensorName)) continue;
        const sys::headset::SensorRange range{kMaxAcceleration, kMaxRotationRate, kMaxMagneticField};
        m_hasSensor = sys::headset::OpenSensor(i, range);
        if (!m_hasSensor) qzPrintf("qzHeadTracker: sensor \"%s\" cannot be opened\n", name);
        // The search ends at the first match even if opening it failed; no later sensor is tried.
        break;
    }
}

qzHeadTracker::~qzHeadTracker() {
    if (m_started) sys::headset::StopDeviceManager();
}

void qzHeadTracker::UpdateOrientation() {
    if (!sys::headset::FusionAttached()) return;
    sys::headset::Orientation fused{};
    if (!sys::headset::ReadOrientation(&fused)) return;
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    GetYawPitchRoll(fused.x, fused.y, fused.z, fused.w, &yaw, &pitch, &roll);
    // The view turns the other way about its own axis.
    const Quat yawPitch =
        Quat::Multiply(AxisAngle(0.0f, 1.0f, 0.0f, yaw), AxisAngle(1.0f, 0.0f, 0.0f, pitch));
    m_orientation = Quat::Multiply(yawPitch, AxisAngle(0.0f, 0.0f, 1.0f, -roll)).Normalised();
}

void qzHeadTracker::GetYawPitchRoll(float x, float y, float z, float w, float* yaw, float* pitch,
                                    float* roll) {
    const float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    // The sine of the pitch. Near 1 or -1 both atan2 arguments of the yaw fade to zero, and
    // rounding can push s past 1, where asin gives NaN; the branch covers both. With x = w =
    // sqrt(0.5) and y = z = 0, s is 1: pitch pi/2, yaw 0.
    const float s = 2.0f * (w * x - y * z);
    if (s > kGimbalLimit || s < -kGimbalLimit) {
        *pitch = s > 0.0f ? kHalfPi : -kHalfPi;
        *yaw = 0.0f;
        *roll = std::atan2(2.0f * (w * z - x * y), ww + xx - yy - zz);
        return;
    }
    *yaw = std::atan2(2.0f * (w * y + x * z), ww + zz - xx - yy);
    *pitch = std::asin(s);
    *roll = std::atan2(2.0f * (w * z + x * y), ww + yy - xx - zz);
}
