// The cache of ".pal" palettes: 256 15-bit colours copied from the start of the resource, shared by
// every user of the same resource data and freed when the last reference goes.
#pragma once

#include <cstdint>

#include "engine/core/qzReportOnce.h"
#include "engine/resource/qzResourceHandleSlot.h"

struct qzResourceHandle;

struct PaletteNode {
    static constexpr uint32_t kBucketCount = 16;
    static constexpr uint32_t kColorCount = 256;
    static constexpr uint32_t kPaletteBytes = kColorCount * 2;
    static constexpr uint32_t kRowCount = 16;
    static constexpr uint32_t kRowColors = 16;

    // One more reference on the node of the palette resource (its data pointer is the identity),
    // created with count 1 on a miss. None, with a log line, for a resource without data or shorter
    // than 512 bytes.
    static PaletteNode* Lookup(qzResourceHandle* palette);
    // Nodes in the cache.
    static uint32_t CacheCount();

    void AddRef() { ++refCount; }
    // The 16 colours of row 0..15 (the whole palette starts at row 0); none, with a panic line the first
    // time, for a row outside the palette. An 8-bit draw may read 256 colours from any row's start: the
    // colours behind the last row read as 0.
    const uint16_t* Row(uint32_t row) const;
    const uint16_t* Colors() const { return colors; }
    const qzResourceHandle* Resource() const { return resource.Handle(); }

    qzResourceHandleSlot resource; // one reference
    uint32_t key = 0;
    PaletteNode* prev = nullptr;
    PaletteNode* next = nullptr;
    uint32_t refCount = 0;
    mutable qzReportOnce rowFault; // a row outside the palette was reported
    uint16_t colors[kColorCount + (kRowCount - 1) * kRowColors] = {};
};

// Drops one reference; at zero the node leaves the cache, releases its resource and is freed. None
// does nothing.
void ReleasePaletteNode(PaletteNode* node);
