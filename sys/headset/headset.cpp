/*
 * Routes the free functions to one backend held in an atomic pointer. The pointer starts at a
 * built-in backend that finds no device and is never null, so the forwarding functions call
 * through it unchecked. Each call loads the pointer afresh, so a swap takes effect from the next
 * call on.
 */
#include "sys/headset/headset.h"

#include <atomic>

namespace sys::headset {

namespace {

// The device manager runs and finds nothing: no headset, no sensor.
class NoDevice final : public Backend {
public:
    bool StartDeviceManager() override { return true; }
    void StopDeviceManager() override {}
    uint32_t HeadsetCount() override { return 0; }
    bool OpenHeadset(uint32_t) override { return false; }
    uint32_t SensorCount() override { return 0; }
    const char* SensorProductName(uint32_t) override { return nullptr; }
    bool OpenSensor(uint32_t, const SensorRange&) override { return false; }
    bool FusionAttached() override { return false; }
    bool ReadOrientation(Orientation*) override { return false; }
};

NoDevice g_noDevice;
std::atomic<Backend*> g_backend{&g_noDevice};

Backend& Current() {
    return *g_backend.load(std::memory_order_acquire);
}

} // namespace

void InstallBackend(Backend* backend) {
    // Null selects g_noDevice. The release store pairs with the acquire load in Current(), so a
    // thread that sees the new pointer also sees what was written to the backend before it was
    // installed.
    g_backend.store(backend ? backend : &g_noDevice, std::memory_order_release);
}

bool StartDeviceManager() {
    return Current().StartDeviceManager();
}

void StopDeviceManager() {
    Current().StopDeviceManager();
}

uint32_t HeadsetCount() {
    return Current().HeadsetCount();
}

bool OpenHeadset(uint32_t index) {
    return Current().OpenHeadset(index);
}

uint32_t SensorCount() {
    return Current().SensorCount();
}

const char* SensorProductName(uint32_t index) {
    return Current().SensorProductName(index);
}

bool OpenSensor(uint32_t index, const SensorRange& range) {
    return Current().OpenSensor(index, range);
}

bool FusionAttached() {
    return Current().FusionAttached();
}

bool ReadOrientation(Orientation* orientation) {
    return Current().ReadOrientation(orientation);
}

} // namespace sys::headset
