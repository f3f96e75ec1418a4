// Named entries of an animation bank (bank, page, animation and frame level): points, boxes, values
// and texts keyed by the HashString of their name.
//
// A set, inline in its record: u32 count, u32 pad, then count entries of 16 bytes {u32 key, u32 pad,
// 8-byte slot holding the entry's data (a pointer once the bank is relocated; null for none)}.
// An entry's data starts with its u32 type; the bank's load check guarantees the payload of the types
// below, and 4 bytes for any other type.
#pragma once

#include <cstdint>

enum qzAnimNamedType : uint32_t {
    kAnimNamed_Point = 1,    // f32 x, f32 y (pixels)
    kAnimNamed_Box = 3,      // f32 x, f32 y, f32 width, f32 height (pixels)
    kAnimNamed_Circle = 4,   // f32 x, f32 y, f32 radius
    kAnimNamed_Float = 8,    // f32
    kAnimNamed_Integer = 10, // u32
    kAnimNamed_Text = 11,    // 4 bytes not read, then the NUL-terminated text at +8
};

class qzAnimNamedSet {
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kEntrySize = 16;

    // The data of the first entry of a relocated set whose key matches (its u32 type first), or none:
    // no set, no such key, or the first matching entry has no data.
    static const uint8_t* Find(const uint8_t* set, uint32_t key);
    // HashString of name, then Find.
    static const uint8_t* FindByName(const uint8_t* set, const char* name);

    // Bytes of the payload after the type word that a type guarantees (texts: 4, the text checked apart).
    static uint32_t PayloadSize(uint32_t type);

    // Readers of entry data (unaligned-safe). Type of the entry; float / u32 at byte offset of the data.
    static uint32_t Type(const uint8_t* data);
    static float Float(const uint8_t* data, uint32_t offset);
    static uint32_t U32(const uint8_t* data, uint32_t offset);
    // The text of a kAnimNamed_Text entry, or none for another type.
    static const char* Text(const uint8_t* data);
};
