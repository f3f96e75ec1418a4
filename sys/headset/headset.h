// The head-mounted display kit: its device manager, the sensors and displays it enumerates, and the
// orientation its sensor fusion reports. No headset is attached to this system: the device manager
// starts and finds no device. Tests install a backend of their own (FakeHeadset.h).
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
// Closes every open device and the device manager.
void StopDeviceManager();

uint32_t HeadsetCount();
// Opens display i; false when it cannot.
bool OpenHeadset(uint32_t index);
uint32_t SensorCount();
// The product name of sensor i, or null past the last sensor.
const char* SensorProductName(uint32_t index);
// Opens sensor i with the given range and attaches the sensor fusion to it; false when it cannot.
bool OpenSensor(uint32_t index, const SensorRange& range);
// True while the sensor fusion is attached to an open sensor.
bool FusionAttached();
// The fused orientation, read under the fusion's lock; false (orientation untouched) while no sensor
// is attached.
bool ReadOrientation(Orientation* orientation);

// What stands behind the functions above. The default finds no device.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool StartDeviceManager() = 0;
    virtual void StopDeviceManager() = 0;
    virtual uint32_t HeadsetCount() = 0;
    virtual bool OpenHeadset(uint32_t index) = 0;
    virtual uint32_t SensorCount() = 0;
    virtual const char* SensorProductName(uint32_t index) = 0;
    virtual bool OpenSensor(uint32_t index, const SensorRange& range) = 0;
    virtual bool FusionAttached() = 0;
    virtual bool ReadOrientation(Orientation* orientation) = 0;
};
// Installs a backend (null: the default again). The caller keeps it alive while it is installed.
void InstallBackend(Backend* backend);

} // namespace sys::headset
