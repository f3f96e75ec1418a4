/*
 * Searches a named set by key and reads the typed data its entries point to. Find walks the
 * entries in order and returns the target of the matching entry's slot, which Type, Float, U32 and
 * Text then read. Slots must already be relocated to pointers.
 */
#include "engine/render/qzAnimNamedSet.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/resource/qzRelocation.h"

const uint8_t* qzAnimNamedSet::Find(const uint8_t* set, uint32_t key) {
    if (!set) return nullptr;
    const uint32_t count = U32(set, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = set + kHeaderSize + size_t(i) * kEntrySize;
        if (U32(entry, 0) == key) return qzSlotPointer(entry + 8);
    }
    return nullptr;
}

const uint8_t* qzAnimNamedSet::FindByName(const uint8_t* set, const char* name) {
    return name ? Find(set, HashString(name, std::strlen(name))) : nullptr;
}

// A type not listed gives 0. Text counts 4 bytes, whatever the string's length.
uint32_t qzAnimNamedSet::PayloadSize(uint32_t type) {
    switch (type) {
    case kAnimNamed_Point:
        return 8;
    case kAnimNamed_Box:
        return 16;
    case kAnimNamed_Circle:
        return 12;
    case kAnimNamed_Float:
    case kAnimNamed_Integer:
    case kAnimNamed_Text:
        return 4;
    default:
        return 0;
    }
}

uint32_t qzAnimNamedSet::Type(const uint8_t* data) {
    return data ? U32(data, 0) : 0;
}

float qzAnimNamedSet::Float(const uint8_t* data, uint32_t offset) {
    float value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// memcpy allows any alignment; data must not be null here or in Float, while Type accepts null.
uint32_t qzAnimNamedSet::U32(const uint8_t* data, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

const char* qzAnimNamedSet::Text(const uint8_t* data) {
    return Type(data) == kAnimNamed_Text ? reinterpret_cast<const char*>(data + 8) : nullptr;
}
