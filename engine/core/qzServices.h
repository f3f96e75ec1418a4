// The table of engine singletons, by slot. Owners fill their slot when they are created and clear it
// when they go.
#pragma once

#include <cstdint>

class qzResourceManager;

class qzServices {
public:
    static constexpr uint32_t kSlotCount = 32;
    enum Slot : uint32_t {
        kSlot_RenderDevice = 7,
        kSlot_SpriteRenderer = 8,
        kSlot_ResourceManager = 9,
    };

    // None for an empty or out-of-range slot.
    static void* Get(uint32_t slot);
    // Ignored (with a log line) for an out-of-range slot.
    static void Set(uint32_t slot, void* service);
    // Clears the slot only while it still holds service; true when it did.
    static bool ClearIf(uint32_t slot, void* service);

    static qzResourceManager* ResourceManager() {
        return static_cast<qzResourceManager*>(Get(kSlot_ResourceManager));
    }
};
