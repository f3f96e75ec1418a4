// Arbitrary bytes as a loaded controls file: the map must parse them (at least one action) or fall back
// to its built-in controls, and every query and a few frames of input (driven by the same bytes) must
// stay inside the map's tables.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/resource/qzResourceManager.h"

namespace {

// One frame's buttons, stick and key from the input, cycling through it.
void DriveFrame(qzControllerManager& controllers, const uint8_t* data, size_t size, uint32_t frame) {
    if (size == 0) return;
    auto at = [&](size_t i) { return data[(frame * 7 + i) % size]; };
    for (uint32_t i = 0; i < qzControllerManager::kButtonCount; ++i)
        controllers.buttons[0][i] = (at(i) & 1) ? at(i) / 255.0f : 0.0f;
    controllers.leftStick[0][0] = (at(18) - 128) / 128.0f;
    controllers.leftStick[0][1] = (at(19) - 128) / 128.0f;
    if (at(20) & 1)
        controllers.PressKey(at(21));
    else
        controllers.ClearKeys();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // An exact-size copy, so the address sanitizer sees any read past the end.
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t empty = 0;
    uint8_t* begin = size ? bytes.data() : &empty;

    qzResourceManager resources; // no reader: the registered bytes are the file
    qzResourceHandle* file = resources.Acquire(qzInputMap::kControlsName, begin, static_cast<uint32_t>(size));
    qzControllerManager controllers;
    {
        qzInputMap map(0, &resources, &controllers);
        if (!map.ParseControls() || !map.IsParsed()) std::abort();
        // A file without actions is broken: the built-in controls apply instead.
        if (map.ActionCount() == 0 || map.ActionCount() > qzInputMap::kMaxActions) std::abort();
        for (uint32_t action = 0; action < qzInputMap::kMaxActions; ++action)
            if (map.PadButton(action) > qzInputMap::kUnmappedButton) std::abort();

        if (size && (data[0] & 2)) map.ArmCapture();
        float sum = 0.0f;
        for (uint32_t frame = 0; frame < 4; ++frame) {
            DriveFrame(controllers, data, size, frame);
            map.Update(1.0f / 60.0f);
            for (uint32_t action = 0; action < qzInputMap::kMaxActions + 2; ++action)
                sum += map.GetActionPressed(action) + map.GetActionHeldTime(action);
            for (uint32_t key = 0; key < qzInputMap::kKeyCount + 2; ++key)
                sum += float(map.IsKeyDown(key)) + float(map.IsKeyHeld(key)) + float(map.IsKeyReleased(key));
        }
        if (map.Captured() && (map.CapturedCode() < 0 || map.CapturedCode() > 255)) std::abort();
        (void)sum;
    }
    if (file) resources.Release(file);
    if (resources.HandleCount() != 0) std::abort();
    return 0;
}
