/*
 * An in-memory backend that registers itself through InstallBackend when built and puts the
 * default back when destroyed. StartDeviceManager gates the rest: until it has succeeded the
 * counts read zero and the open calls fail, and ReadOrientation needs an opened sensor as well.
 * The open calls only record what was asked for in public fields. m_fusionLock guards just the
 * orientation; the other state has no lock.
 */
#include "sys/headset/FakeHeadset.h"

#include <utility>

namespace sys::headset {

FakeHeadset::FakeHeadset(std::vector<std::string> sensorNames, uint32_t headsets)
    : m_sensorNames(std::move(sensorNames)), m_headsets(headsets) {
    InstallBackend(this);
}

FakeHeadset::~FakeHeadset() {
    InstallBackend(nullptr);
}

void FakeHeadset::SetOrientation(const Orientation& orientation) {
    std::lock_guard<std::mutex> lock(m_fusionLock);
    m_orientation = orientation;
}

bool FakeHeadset::StartDeviceManager() {
    if (failStart) return false;
    started = true;
    stopped = false;
    return true;
}

void FakeHeadset::StopDeviceManager() {
    stopped = true;
    started = false;
    // Back to -1, so that after a restart FusionAttached stays false until OpenSensor runs again.
    openedHeadset = -1;
    openedSensor = -1;
}

uint32_t FakeHeadset::HeadsetCount() {
    return started ? m_headsets : 0;
}

bool FakeHeadset::OpenHeadset(uint32_t index) {
    if (!started || index >= m_headsets) return false;
    openedHeadset = static_cast<int>(index);
    return true;
}

uint32_t FakeHeadset::SensorCount() {
    return started ? static_cast<uint32_t>(m_sensorNames.size()) : 0;
}

const char* FakeHeadset::SensorProductName(uint32_t index) {
    return index < SensorCount() ? m_sensorNames[index].c_str() : nullptr;
}

bool FakeHeadset::OpenSensor(uint32_t index, const SensorRange& range) {
    if (index >= SensorCount()) return false;
    openedSensor = static_cast<int>(index);
    openedRange = range;
    return true;
}

bool FakeHeadset::FusionAttached() {
    return started && openedSensor >= 0;
}

bool FakeHeadset::ReadOrientation(Orientation* orientation) {
    if (!FusionAttached()) return false;
    std::lock_guard<std::mutex> lock(m_fusionLock);
    *orientation = m_orientation;
    return true;
}

} // namespace sys::headset
