// Sprite sheets (".anm", ".an4", ".an8"): frame sets of palettised 8 x 8 tiles, cached by resource and
// shared by reference count. A sheet is checked whole when its node is made: every frame-set record
// and every texture's tiles lie inside the data, so the readers below never check again.
//
// Sheet data (little-endian, offsets from the start):
//   +6 u16 number of frame sets; +8 u32 offset of the tile data;
//   +16 + 12 i: frame-set entry i {u32 record offset, u32 offset of its tiles in the tile data, u32 -}.
// Frame-set record: s16 left[6], right[6], top[6], bottom[6] (six boxes); +48 s16 bounds left, right,
//   top, bottom; +56 u8 texture count n; +58 s16 x[n], then s16 y[n], then u16 attribute[n].
// A texture's attribute: bits 0-9 its first tile in 32-byte units, bits 10-11 shape, 12-13 size; bit
// 15 of the first attribute marks the frame set as 8 bits per pixel.
#pragma once

#include <cstdint>

#include "engine/core/qzReportOnce.h"
#include "engine/resource/qzResourceHandleSlot.h"

class qzIndexBuffer;
struct qzResourceHandle;

// Width and height in pixels of a sprite texture, by shape * 4 + size; shape 3 does not exist.
struct SpriteShape {
    uint8_t width;
    uint8_t height;
};
extern const SpriteShape SpriteShapeTable[12];

// The shape of an attribute; false for shape 3.
bool SpriteShapeOf(uint16_t attribute, SpriteShape* shape);

namespace sprite_sheet {
constexpr uint32_t kFrameSetCountOffset = 6;
constexpr uint32_t kTileDataOffset = 8;
constexpr uint32_t kEntriesOffset = 16;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kBoundsOffset = 48; // in a frame-set record
constexpr uint32_t kTextureCountOffset = 56;
constexpr uint32_t kTextureXOffset = 58;
constexpr uint32_t kRecordFixedSize = 58; // before the per-texture arrays
constexpr uint16_t kAttrTileMask = 0x3FF;
constexpr uint16_t kAttr8Bit = 0x8000;
} // namespace sprite_sheet

struct SpriteSheetNode {
    static constexpr uint32_t kBucketCount = 64;

    // One more reference on the node of the sheet resource (the handle is the identity, the data
    // pointer the key), created with count 1 on a miss; the first node made creates SpriteIndexBuffer.
    // None, with a log line, for a resource without data or a sheet that does not hold together; a
    // sheet without frame sets is taken with a line. Each file is said once, however often it is asked.
    static SpriteSheetNode* Lookup(qzResourceHandle* sheet);
    static uint32_t CacheCount();
    // Checks sheet data as Lookup does; false, with a log line naming name (once for the file), when it
    // is broken.
    static bool Validate(const uint8_t* data, uint32_t size, const char* name);

    // The index buffer of every sprite quad: {0, 1, 2, 1, 3, 2}, 16-bit, kept for the program's life
    // (none while no device could make it).
    static qzIndexBuffer* SpriteIndexBuffer();
    // Program end (and tests): queues the index buffer's release.
    static void ReleaseSpriteIndexBuffer();

    void AddRef() { ++refCount; }

    const uint8_t* Data() const;
    uint32_t Size() const;
    const char* Name() const; // the resource name ("" without a resource)
    uint32_t FrameSetCount() const;
    // The record of frame set index; none, with a panic line the first time, for an index outside the
    // sheet (an animation asks for it again every frame); none silently when the file has been said
    // already (a sheet without frame sets is said as it is looked up).
    const uint8_t* FrameSetRecord(uint32_t index) const;
    // The first byte of frame set index's tiles (tile data + its tile offset); none for a bad index.
    const uint8_t* FrameSetTiles(uint32_t index) const;

    qzResourceHandleSlot resource; // one reference
    uint32_t key = 0;
    SpriteSheetNode* prev = nullptr;
    SpriteSheetNode* next = nullptr;
    uint32_t refCount = 0;
    mutable qzReportOnce frameSetFault; // an index outside the sheet was offered
};

// Drops one reference; at zero the node leaves the cache, releases its resource and is freed.
void ReleaseSpriteSheetNode(SpriteSheetNode* node);
