// The palette pair at the start of every scene (".scn") resource: bytes 0-511 the layer palette,
// bytes 512-1023 the sprite palette, 256 15-bit colours each. Nodes are cached by the scene resource
// and never freed: dropping a reference never takes the count below 1, so a scene palette and its
// resource stay for the program's life once looked up.
#pragma once

#include <cstdint>

#include "engine/core/qzReportOnce.h"
#include "engine/resource/qzResourceHandleSlot.h"

class SpriteGraphic;
struct qzResourceHandle;

struct ScenePaletteNode {
    static constexpr uint32_t kBucketCount = 16;
    static constexpr uint32_t kColorCount = 256;
    static constexpr uint32_t kSceneHeaderBytes = 1024; // both palettes
    static constexpr uint32_t kRowCount = 16;
    static constexpr uint32_t kRowColors = 16;

    // One more reference on the node of the scene resource, created with count 1 on a miss. None, with
    // a log line, for a resource without data or shorter than 1024 bytes.
    static ScenePaletteNode* Lookup(qzResourceHandle* scene);
    static uint32_t CacheCount();
    // Program end (and tests): frees every node and releases their resources whatever their counts.
    static void ClearCache();

    void AddRef() { ++refCount; }
    // One reference less, never below 1.
    void Drop() {
        if (refCount > 1) --refCount;
    }

    const uint16_t* SpritePalette() const { return colors; }
    const uint16_t* LayerPalette() const { return colors + kColorCount; }
    // The 16 colours of sprite-palette row 0..15 (sprite palette + 32 * row bytes); none, with a panic
    // line the first time, for a row outside the palette. An 8-bit draw may read 256 colours from any
    // row's start.
    const uint16_t* SpriteRow(uint32_t row) const;
    const qzResourceHandle* Resource() const { return resource.Handle(); }

    qzResourceHandleSlot resource; // one reference
    uint32_t key = 0;
    ScenePaletteNode* prev = nullptr;
    ScenePaletteNode* next = nullptr;
    mutable qzReportOnce rowFault; // a row outside the palette was reported
    uint32_t refCount = 0;
    // The sprite palette (from bytes 512-1023), then the layer palette (from bytes 0-511).
    uint16_t colors[2 * kColorCount] = {};
};

// Acquires the scene resource by name (through the engine's resource manager), stores its node in out
// with one reference for the caller and releases the handle (the node keeps its own). False, with out
// none, when the scene cannot be had.
bool AcquirePaletteByName(ScenePaletteNode*& out, const char* name);
// dst takes a reference on src's node and the node it held loses one (never below 1); then dst = src.
void AssignScenePaletteRef(ScenePaletteNode*& dst, ScenePaletteNode* src);
// The sprite's scene palette becomes node (counted as above) and its private palette node is released
// and cleared.
void SetSpritePalette(SpriteGraphic& sprite, ScenePaletteNode* node);
