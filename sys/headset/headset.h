// The head-mounted display kit: its device manager, the sensors and displays it enumerates, and the
// orientation its sensor fusion reports. No headset is attached to this system: the device manager
// starts and finds no device.
#pragma once

#include <cstdint>

namespace sys::headset {

struct Orientation {
    float x, y, z, w; // a unit quaternion
};

// Limits a sensor is asked to measure within.
struct SensorRange {
    float maxAcceleration;  // m/s^2
    float maxRotationRate;  // rad/s
    float maxMagneticField; // gauss
};

// Starts the device manager and enumerates the devices; false when the kit cannot run at all.
bool StartDeviceManager();
void StopDeviceManager();

uint32_t HeadsetCount();
uint32_t SensorCount();
// The product name of sensor i, or null past the last sensor.
const char* SensorProductName(uint32_t index);
// Opens sensor i with the given range and attaches the sensor fusion to it; false when it cannot.
bool OpenSensor(uint32_t index, const SensorRange& range);
// True while the sensor fusion is attached to an open sensor.
bool FusionAttached();
// The fused orientation; false (orientation untouched) while no sensor is attached.
bool ReadOrientation(Orientation* orientation);

} // namespace sys::headset
