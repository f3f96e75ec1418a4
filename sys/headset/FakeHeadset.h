// A headset for tests: installs itself as the kit's backend while it lives, offers the sensors it is
// given, records what was opened and with which range, and reports an orientation the test sets.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "sys/headset/headset.h"

namespace sys::headset {

class FakeHeadset final : public Backend {
public:
    // One display and the given sensors (by product name).
    explicit FakeHeadset(std::vector<std::string> sensorNames = {"Tracker DK"}, uint32_t headsets = 1);
    ~FakeHeadset() override;
    FakeHeadset(const FakeHeadset&) = delete;
    FakeHeadset& operator=(const FakeHeadset&) = delete;

    // ---- for tests ----
    // The fused orientation from now on (identity at start); any thread.
    void SetOrientation(const Orientation& orientation);
    // StartDeviceManager fails while set.
    bool failStart = false;
    bool started = false;
    bool stopped = false;
    int openedHeadset = -1;
    int openedSensor = -1;
    SensorRange openedRange{};

    // ---- the backend ----
    bool StartDeviceManager() override;
    void StopDeviceManager() override;
    uint32_t HeadsetCount() override;
    bool OpenHeadset(uint32_t index) override;
    uint32_t SensorCount() override;
    const char* SensorProductName(uint32_t index) override;
    bool OpenSensor(uint32_t index, const SensorRange& range) override;
    bool FusionAttached() override;
    bool ReadOrientation(Orientation* orientation) override;

private:
    std::vector<std::string> m_sensorNames;
    uint32_t m_headsets;
    // Stands for the fusion's lock: the kit's sensor thread writes under it, readers read under it.
    std::mutex m_fusionLock;
    Orientation m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace sys::headset
