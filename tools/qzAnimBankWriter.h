// Writes animation banks (".anb"): the header, the page table and pages with their images (pixels as
// one LZ block) and quad lists, the animation table, animations, frame tables and frames, and the
// named entries of every level. Every record starts at a multiple of 8; offsets are 64-bit from the
// file's start. Unread bytes are 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzAnimPage.h"

struct qzAnimNamedEntrySource {
    uint32_t key = 0;
    uint32_t type = 0;
    std::vector<uint8_t> payload; // the bytes after the type word
    bool noData = false;          // the entry's slot stays null
};
using qzAnimNamedSetSource = std::vector<qzAnimNamedEntrySource>;

// Entries by name (the key is the HashString of the name).
qzAnimNamedEntrySource AnimNamedPoint(const char* name, float x, float y);
qzAnimNamedEntrySource AnimNamedBox(const char* name, float x, float y, float width, float height);
qzAnimNamedEntrySource AnimNamedCircle(const char* name, float x, float y, float radius);
qzAnimNamedEntrySource AnimNamedFloat(const char* name, float value);
qzAnimNamedEntrySource AnimNamedInteger(const char* name, uint32_t value);
qzAnimNamedEntrySource AnimNamedText(const char* name, const char* text);

struct qzAnimPageSource {
    float left = 0, right = 0, top = 0, bottom = 0; // pixels
    uint32_t format = kAnimImage_Argb;
    uint32_t width = 0, height = 0; // width 0: a page without pixels
    // The decoded image in the format's layout (qzAnimPage::DecodedSize bytes).
    std::vector<uint8_t> pixels;
    std::vector<qzAnimQuad> quads;
    bool noQuadList = false; // the quad-list slot stays null
    qzAnimNamedSetSource named;
};

struct qzAnimFrameSource {
    uint32_t page = 0;
    float duration = 0.1f;
    qzAnimNamedSetSource named;
};

struct qzAnimAnimationSource {
    uint32_t nameHash = 0;
    std::vector<qzAnimFrameSource> frames;
    qzAnimNamedSetSource named;
};

struct qzAnimBankSource {
    uint8_t frameQuads = 0;
    uint8_t tessellate = 0;
    std::vector<qzAnimPageSource> pages;
    std::vector<qzAnimAnimationSource> animations;
    qzAnimNamedSetSource named;
};

class qzAnimBankWriter {
public:
    // The bank's bytes; empty when a page's pixels do not match its format and size or do not compress.
    static std::vector<uint8_t> Write(const qzAnimBankSource& source);

    // A page of one picture (A8R8G8B8 words, rows top first) in format 0 (32-bit), 1 (palette: at most
    // 256 distinct colours, else the page is left without pixels), 2 (DXT1) or 3 (DXT5), centred on the
    // origin: bounds (-width / 2, width / 2, -height / 2, height / 2) and one quad of the whole picture.
    // Formats 4-6 take a second picture (PageOfPictures).
    static qzAnimPageSource PageOfPicture(uint32_t format, uint32_t width, uint32_t height,
                                          const std::vector<uint32_t>& argb);
    // Formats 4 and 5 (DXT1 twice) and 6 (DXT1, then DXT5) from two pictures of the same size.
    static qzAnimPageSource PageOfPictures(uint32_t format, uint32_t width, uint32_t height,
                                           const std::vector<uint32_t>& first,
                                           const std::vector<uint32_t>& second);

    // The quad record of a picture region (upper-left pixel x, y with y growing downwards in the
    // picture, size w x h) of a page of pageWidth x pageHeight pixels, drawn centred on the origin
    // (positions y upwards: y0 = h / 2 is the upper edge).
    static qzAnimQuad QuadOfRegion(float x, float y, float w, float h, float pageWidth, float pageHeight);

    // One animation named name of frames on the given pages, each lasting duration seconds.
    static qzAnimAnimationSource Animation(const char* name, const std::vector<uint32_t>& pages,
                                           float duration);
};
