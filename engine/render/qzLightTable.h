// The 128 point-light slots that the light components fill and the light manager projects each frame:
// parallel arrays indexed by slot, the active list (slots in allocation order, a removal filled by the
// last entry) and the visible list of the current frame. Engine thread only, except that the light
// workers read it while the frame's lights are handed out.
#pragma once

#include <cstdint>

#include "engine/core/Aabb.h"
#include "engine/core/qzMath.h"
#include "engine/render/qzLightReceiver.h"

class qzLightTable {
public:
    static constexpr uint32_t kSlotCount = 128;
    static constexpr uint32_t kFlag_Allocated = 0x1;
    static constexpr uint32_t kFlag_On = 0x2;

    // What an owner keeps of its light: a slot index (-1 none) and a flag asking for a fresh slot.
    struct SlotRef {
        uint32_t reallocate = 0;
        int32_t index = -1;
    };

    // The process's one table.
    static qzLightTable& Get();

    // Every slot free, both lists empty.
    static void Clear();
    // The lowest free slot, allocated and switched off with no name, appended to the active list; -1 when
    // all slots are taken.
    static int32_t Allocate();
    // Gives the slot back. A slot that is not in the active list (or out of range) changes nothing.
    static void Free(int32_t slot);
    // Takes a slot first when the reference has none or asks for a fresh one, then writes position,
    // radius, colour, kind mask 1 and a cube of half extent radius around the position. False, nothing
    // written, when no slot can be had.
    static bool Set(SlotRef* ref, float radius, const Vec3& position, const float color[4]);

    uint32_t flags[kSlotCount] = {};
    Aabb bounds[kSlotCount] = {};
    uint32_t kindMask[kSlotCount] = {};
    Vec3 position[kSlotCount] = {};
    uint32_t nameHash[kSlotCount] = {};
    LightShaderRecord shader[kSlotCount] = {};

    uint32_t active[kSlotCount] = {};
    uint32_t activeCount = 0;
    uint32_t visible[kSlotCount] = {};
    uint32_t visibleCount = 0;
};
