// The drawing side of a ".dsfont" font: a 16-bit atlas texture built once from the glyph bitmaps, a
// scratch block for the vertices of a text, and an index buffer of 1,024 quads. One node per font
// resource, cached in 16 buckets by the font data's address and shared by use count.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/ui/DsFont.h"

class qzIndexBuffer;
class qzTexture;
struct qzResourceHandle;

struct FontNode {
    static constexpr uint32_t kBucketCount = 16;
    static constexpr uint32_t kScratchBytes = 65536;
    static constexpr uint32_t kQuadCount = 1024;
    static constexpr uint32_t kIndexCount = 6 * kQuadCount;

    // The node of font with its use count raised by one; made on first use (the atlas built, one
    // reference taken on the resource). None, with a log line, for a resource that is not loaded or
    // a font that does not hold together.
    static FontNode* Acquire(qzResourceHandle* font);
    // Lowers the use count; at zero the node is destroyed and freed.
    static void Release(FontNode* node);
    static uint32_t CacheCount();
    // The atlas of an opened font: width x height texels, every glyph's bitmap at its place.
    static std::vector<uint16_t> BuildAtlasTexels(const DsFont& font);
    // The atlas texel of a 4-bit coverage value: 0 stays transparent, 15 is opaque white.
    static uint16_t CoverageTexel(uint32_t coverage) { return coverage ? uint16_t(coverage * 4228 + 2115) : 0; }

    // Unlinks the node and queues its GPU objects for release after the frame; releases the resource.
    void Destroy();

    DsFont font;                   // the view of the resource's data
    qzResourceHandleSlot resource; // one reference
    uint32_t key = 0;
    FontNode* prev = nullptr;
    FontNode* next = nullptr;
    uint32_t useCount = 0;
    qzTexture* atlas = nullptr;
    uint8_t* scratch = nullptr;
    qzIndexBuffer* indexBuffer = nullptr;
    float invWidth = 0.0f, invHeight = 0.0f;
    uint16_t width = 0, height = 0;
};
