// The GPU side of one frame set of a sprite sheet: a vertex buffer per texture, made once, and up to
// eight palette variants of its textures, uploaded the first time the set is drawn with a palette.
// Sets are cached by (sheet node, frame-set index) and reference counted; a drawn set is kept alive by
// TextureSetKeepAlive until the frame that used it has been rendered.
#pragma once

#include <cstdint>
#include <vector>

struct FixedMat22;
struct FixedVec2;
class qzTexture;
class qzVertexBuffer;
struct SpriteSheetNode;

struct TextureSetVariant {
    const uint16_t* palette = nullptr; // the variant's identity: the palette pointer it was made from
    qzTexture* textures = nullptr;     // qzTexture::NewArray of the set's texture count
};

struct TextureSet {
    static constexpr uint32_t kBucketCount = 64;
    static constexpr uint32_t kMaxVariants = 8;
    static constexpr uint32_t kStagingSide = 64;

    // One more reference on the set of frame set index of sheet, created with count 1 on a miss (the
    // set takes a reference on the sheet node). None, with a panic line, for an index outside the sheet.
    static TextureSet* Lookup(SpriteSheetNode* sheet, uint32_t index);
    static uint32_t CacheCount();

    void AddRef() { ++refCount; }
    uint32_t TextureCount() const;
    bool IsEightBit() const { return eightBit != 0; }
    // The variant made from palette, -1 when there is none.
    int32_t FindVariant(const uint16_t* palette) const;
    bool HasVariant(const uint16_t* palette) const { return FindVariant(palette) >= 0; }

    // Adds the variant of palette (256 colours read for an 8-bit set, 16 for a 4-bit one): decodes every
    // texture into texels and creates its texture. False (nothing done) without a palette or when eight
    // variants exist.
    bool UploadVariant(const uint16_t* palette);

    // Queues the set into the sprite batch under layer key: matrix and position (whole pixels used) as
    // a transform, colour 0xRRGGBB with alpha 0..31, flip bit 0 X and bit 1 Y, blend adds the additive
    // flag. Uploads the palette's variant when it is new and fewer than eight exist; with eight, variant
    // 0 is used. Alpha 0, no palette, or a full batch pool queue nothing. True when a variant was
    // uploaded.
    bool Draw(const FixedMat22& matrix, const FixedVec2& position, const uint16_t* palette,
              uint32_t flipFlags, int32_t layerKey, uint32_t color, uint32_t alpha, bool blend);

    SpriteSheetNode* sheet = nullptr; // one reference
    uint32_t frameSetIndex = 0;
    uint32_t key = 0;
    TextureSet* prev = nullptr;
    TextureSet* next = nullptr;
    uint32_t refCount = 0;
    const uint8_t* frameSet = nullptr; // the frame-set record in the sheet data
    TextureSet* keepPrev = nullptr;
    TextureSet* keepNext = nullptr;
    uint32_t keepAliveRefs = 0;    // references held by the keep-alive list (0..2)
    uint32_t transparencyMask = 0; // bit j: texture j has transparent texels (set by uploads, never cleared)
    TextureSetVariant variants[kMaxVariants];
    std::vector<qzVertexBuffer*> vertexBuffers; // one quad per texture (none while no device made it)
    uint8_t eightBit = 0;
    uint8_t variantCount = 0;
    uint8_t inKeepAlive = 0;
};

// Drops one reference; at zero the set leaves the cache, queues its vertex buffers and textures for
// release after the frame and drops its sheet reference.
void ReleaseTextureSet(TextureSet* set);
// Drops every set of the array (none entries are skipped) and empties it.
void ReleaseTextureSetArray(std::vector<TextureSet*>& sets);

// Decode one texture's tiles (stored one after another, width / 8 per row, row by row) into texels of
// the staging buffer (row pitch width texels) through the converted palette (R5G5B5A1). True when any
// pixel index is 0, and also when every byte of the texture's tile data is 0.
bool DecodeSpriteTiles4bpp(const uint8_t* tiles, uint16_t attribute, const uint16_t* converted,
                           uint16_t* staging);
bool DecodeSpriteTiles8bpp(const uint8_t* tiles, uint16_t attribute, const uint16_t* converted,
                           uint16_t* staging);

// Textures and bytes uploaded by the 2D layer (a debug display reads them).
struct SpriteUploadStats {
    uint32_t textures = 0;
    uint64_t bytes = 0;
};
SpriteUploadStats& SpriteUploadStatistics();
