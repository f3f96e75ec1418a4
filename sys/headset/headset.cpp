#include "sys/headset/headset.h"

namespace sys::headset {

// The device manager runs and finds nothing: no headset, no sensor.
bool StartDeviceManager() {
    return true;
}

void StopDeviceManager() {}

uint32_t HeadsetCount() {
    return 0;
}

uint32_t SensorCount() {
    return 0;
}

const char* SensorProductName(uint32_t) {
    return nullptr;
}

bool OpenSensor(uint32_t, const SensorRange&) {
    return false;
}

bool FusionAttached() {
    return false;
}

bool ReadOrientation(Orientation*) {
    return false;
}

} // namespace sys::headset
