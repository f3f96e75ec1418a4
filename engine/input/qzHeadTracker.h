// The head-mounted display's orientation for the stereo cameras, read from the kit's sensor fusion
// once per frame on the engine thread. Without a headset the orientation stays the identity.
#pragma once

#include "engine/core/qzMath.h"

class qzHeadTracker {
public:
    // The sensor used is the first whose product name contains this.
    static constexpr const char* kSensorName = "Tracker";
    static constexpr float kMaxAcceleration = 39.24f;                   // 4 g, in m/s^2
    static constexpr float kMaxRotationRate = 8.0f * 3.14159265358979f; // rad/s
    static constexpr float kMaxMagneticField = 1.0f;

    // Starts the kit, opens the first display and the first tracker sensor, with the fusion on it.
    qzHeadTracker();
    // Closes the devices and shuts the kit down.
    ~qzHeadTracker();
    qzHeadTracker(const qzHeadTracker&) = delete;
    qzHeadTracker& operator=(const qzHeadTracker&) = delete;

    // Takes the fusion's orientation, when it has a sensor.
    void UpdateOrientation();
    const Quat& Orientation() const { return m_orientation; }
    bool HasSensor() const { return m_hasSensor; }

    // Yaw about Y, pitch about X, roll about Z (in radians) of the rotation yaw x pitch x roll that
    // the unit quaternion (x, y, z, w) describes. Looking straight up or down, the yaw is 0 and the
    // roll takes the whole turn about the vertical.
    static void GetYawPitchRoll(float x, float y, float z, float w, float* yaw, float* pitch, float* roll);

private:
    Quat m_orientation;
    bool m_started = false;
    bool m_hasHeadset = false;
    bool m_hasSensor = false;
};
