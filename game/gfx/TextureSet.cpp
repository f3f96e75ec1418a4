/*
 * Turns one frame set of a sheet into quads and palette-coloured textures and queues them for
 * drawing. Lookup makes or shares a set and builds its quads; Draw picks the variant for a
 * palette, has UploadVariant decode it on first use, fills batch records and passes the set to
 * TextureSetKeepAlive. A set holds a reference on its sheet because frameSet points into the
 * sheet's data. Uploads share one palette buffer and one staging buffer, so they must run one at a
 * time.
 */
#include "game/gfx/TextureSet.h"

#include <cstring>
#include <string>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/core/Fixed.h"
#include "game/core/HashNodeCache.h"
#include "game/core/PanicLog.h"
#include "game/core/TileDecoderTable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSetKeepAlive.h"

using namespace sprite_sheet;

namespace {

HashNodeCache<TextureSet, TextureSet::kBucketCount>& TextureSetCache() {
    static HashNodeCache<TextureSet, TextureSet::kBucketCount> cache;
    return cache;
}

// Shared by every upload: the converted palette and one 64 x 64 texel staging buffer.
uint16_t g_convertedPalette[256];
uint16_t g_staging[TextureSet::kStagingSide * TextureSet::kStagingSide];

uint32_t TextureCountOf(const uint8_t* frameSet) {
    return frameSet ? frameSet[kTextureCountOffset] : 0;
}
int16_t TextureX(const uint8_t* frameSet, uint32_t j) {
    return LoadS16(frameSet + kTextureXOffset + 2 * j);
}
// The y values follow all n x values: with three textures, y of texture 1 is at 58 + 2 * (3 + 1) =
// 66.
int16_t TextureY(const uint8_t* frameSet, uint32_t j) {
    return LoadS16(frameSet + kTextureXOffset + 2 * (TextureCountOf(frameSet) + j));
}
// The attributes follow both coordinate arrays: with three textures, attribute 1 is at 58 + 2 * (6
// + 1) = 72.
uint16_t TextureAttribute(const uint8_t* frameSet, uint32_t j) {
    return LoadU16(frameSet + kTextureXOffset + 2 * (2 * TextureCountOf(frameSet) + j));
}

bool HaveDevice() {
    qzRenderDevice* device = qzRenderDevice::Instance();
    return device && device->Device();
}

// The quad of texture j: (left, bottom), (right, bottom), (left, top), (right, top) in pixels, its
// texture coordinates inset so that filtering never reaches past the texture's edge.
qzVertexBuffer* MakeQuad(const uint8_t* frameSet, uint32_t j) {
    SpriteShape shape;
    // A null quad is allowed: Draw skips textures that have none.
    if (!SpriteShapeOf(TextureAttribute(frameSet, j), &shape)) return nullptr;
    struct Vertex {
        float x, y, z, u, v;
        uint32_t color;
    };
    // The array is handed over as raw vertex data, so the struct must match the buffer's stride
    // exactly.
    static_assert(sizeof(Vertex) == qzVertexBuffer::kQuadStride);
    const float left = TextureX(frameSet, j), top = TextureY(frameSet, j);
    const float right = left + shape.width, bottom = top + shape.height;
    // This corner order goes with the shared indices {0, 1, 2, 1, 3, 2}: two triangles meeting on
    // the edge from vertex 1 to vertex 2.
    const Vertex quad[4] = {
        {left, bottom, 0.0f, 0.001f, 0.999f, 0xFFFFFFFFu},
        {right, bottom, 0.0f, 0.999f, 0.999f, 0xFFFFFFFFu},
        {left, top, 0.0f, 0.001f, 0.001f, 0xFFFFFFFFu},
        {right, top, 0.0f, 0.999f, 0.001f, 0xFFFFFFFFu},
    };
    return qzVertexBuffer::CreateWithData(qzVertexBuffer::kQuadFormat, 4, quad);
}

// The file name part of a resource name ("pak:folder/file.an4" gives "file.an4").
const char* BaseName(const char* name) {
    const char* base = name;
    for (const char* at = name; *at; ++at)
        if (*at == ':' || *at == '/') base = at + 1;
    return base;
}

// Rearranges tiles stored one after another into a picture whose rows are shape.width texels
// apart. It writes width * height texels, at most 64 x 64, which is the size of the staging
// buffer.
template <bool EightBit>
bool DecodeSpriteTiles(const uint8_t* tiles, uint16_t attribute, const uint16_t* converted,
                       uint16_t* staging) {
    SpriteShape shape;
    if (!SpriteShapeOf(attribute, &shape)) return false;
    const uint32_t tilesPerRow = shape.width / kTileSide;
    const uint32_t tileCount = tilesPerRow * (shape.height / kTileSide);
    const uint32_t tileBytes = EightBit ? kTileBytes8bpp : kTileBytes4bpp;
    const TileDecoder decode = SelectTileDecoder(EightBit, 0);
    bool transparent = false;
    bool allZero = true;
    for (uint32_t i = 0; i < tileCount; ++i) {
        const uint8_t* tile = tiles + i * tileBytes;
        // In a 16 x 16 texture tile 3 is in tile row 1, column 1, so it starts at texel 1 * 8 * 16
        // + 8 = 136.
        uint16_t* at = staging + (i / tilesPerRow) * kTileSide * shape.width + (i % tilesPerRow) * kTileSide;
        // The decoder must run for every tile; |= evaluates its right side even when transparent
        // is already true, which || would not.
        transparent |= decode(at, shape.width, tile, converted);
        // The scan stops for good at the first non-zero byte, so it costs little on ordinary
        // tiles.
        for (uint32_t b = 0; b < tileBytes && allZero; ++b) allZero = tile[b] == 0;
    }
    return transparent || allZero;
}

// The sheet of the last release logged; a set made since clears it. Tearing a level down releases
// dozens of sets of one sheet in a row, each with up to eight palettes: one line says it.
std::string& LastReleaseLogged() {
    static std::string name;
    return name;
}

// Drops one reference; the last one frees the set.
void Drop(TextureSet* set) {
    if (set->refCount > 1) {
        --set->refCount;
        return;
    }
    set->refCount = 0;
    TextureSetCache().Unlink(set);
    for (qzVertexBuffer* buffer : set->vertexBuffers)
        if (buffer) buffer->ReleaseLater();
    // The name belongs to the sheet's resource, so it is used before the sheet reference is
    // dropped below.
    const char* name = set->sheet ? set->sheet->Name() : "";
    if (set->variantCount > 0 && LastReleaseLogged() != name) {
        qzPrintf("Adding to releaseCommands %s\n", name);
        LastReleaseLogged() = name;
    }
    for (uint32_t v = 0; v < set->variantCount; ++v)
        qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, set->variants[v].textures, 1);
    ReleaseSpriteSheetNode(set->sheet);
    delete set;
}

} // namespace

bool DecodeSpriteTiles4bpp(const uint8_t* tiles, uint16_t attribute, const uint16_t* converted,
                           uint16_t* staging) {
    return DecodeSpriteTiles<false>(tiles, attribute, converted, staging);
}

bool DecodeSpriteTiles8bpp(const uint8_t* tiles, uint16_t attribute, const uint16_t* converted,
                           uint16_t* staging) {
    return DecodeSpriteTiles<true>(tiles, attribute, converted, staging);
}

SpriteUploadStats& SpriteUploadStatistics() {
    static SpriteUploadStats stats;
    return stats;
}

TextureSet* TextureSet::Lookup(SpriteSheetNode* sheet, uint32_t index) {
    if (!sheet) return nullptr;
    // An index outside the sheet ends here, before a set is made or the cache is searched.
    const uint8_t* frameSet = sheet->FrameSetRecord(index);
    if (!frameSet) return nullptr;
    // A plain 32-bit sum of the node's address and the index.
    const uint32_t key = PointerKey(sheet, index);
    // Different pairs can give the same sum (a higher address with a lower index), so both parts
    // are compared.
    if (TextureSet* found = TextureSetCache().Find(key, [sheet, index](const TextureSet* set) {
            return set->sheet == sheet && set->frameSetIndex == index;
        })) {
        found->AddRef();
        return found;
    }
    TextureSet* set = new TextureSet;
    LastReleaseLogged().clear();
    // This reference keeps the sheet data in place for as long as set->frameSet points into it.
    sheet->AddRef();
    set->sheet = sheet;
    set->frameSetIndex = index;
    set->key = key;
    set->refCount = 1;
    set->frameSet = frameSet;
    const uint32_t n = TextureCountOf(frameSet);
    if (n > 0) set->eightBit = (TextureAttribute(frameSet, 0) & kAttr8Bit) ? 1 : 0;
    set->vertexBuffers.assign(n, nullptr);
    // Quads are made here and nowhere else; a set made without a device keeps null entries.
    if (HaveDevice())
        for (uint32_t j = 0; j < n; ++j) set->vertexBuffers[j] = MakeQuad(frameSet, j);
    TextureSetCache().Append(set);
    return set;
}

uint32_t TextureSet::CacheCount() {
    return TextureSetCache().Count();
}

uint32_t TextureSet::TextureCount() const {
    return TextureCountOf(frameSet);
}

// Compares addresses, not colours: a palette edited in place still finds the textures made from
// its earlier contents.
int32_t TextureSet::FindVariant(const uint16_t* palette) const {
    for (uint32_t v = 0; v < variantCount; ++v)
        if (variants[v].palette == palette) return int32_t(v);
    return -1;
}

// Fills the first unused slot and raises variantCount only at the end, so FindVariant does not see
// a variant still being built. The caller checks for an existing variant first; calling this twice
// with one palette would use up two slots.
bool TextureSet::UploadVariant(const uint16_t* palette) {
    if (!palette || variantCount >= kMaxVariants || !sheet) return false;
    const uint32_t n = TextureCount();
    TextureSetVariant& variant = variants[variantCount];
    variant.palette = palette;
    variant.textures = qzTexture::NewArray(n);

    ConvertPaletteToR5G5B5A1(palette, eightBit ? 256 : 16, g_convertedPalette);
    const uint8_t* tiles = sheet->FrameSetTiles(frameSetIndex);
    for (uint32_t j = 0; j < n; ++j) {
        const uint16_t attribute = TextureAttribute(frameSet, j);
        SpriteShape shape{};
        SpriteShapeOf(attribute, &shape); // the sheet was checked: no shape 3 here
        const uint8_t* first = tiles + uint32_t(attribute & kAttrTileMask) * kTileBytes4bpp;
        bool transparent;
        if (eightBit) {
            qzPrintf("256 to texels\n");
            transparent = DecodeSpriteTiles8bpp(first, attribute, g_convertedPalette, g_staging);
        } else {
            qzPrintf("16 to texels\n");
            transparent = DecodeSpriteTiles4bpp(first, attribute, g_convertedPalette, g_staging);
        }
        // The mask has 32 bits, so textures from 32 on are not recorded; Draw treats those as
        // translucent. The mask is shared by all variants of the set.
        if (transparent && j < 32) transparencyMask |= 1u << j;
        // Must come between decoding and Create: it works in place on the whole staging buffer,
        // and the next decode writes fresh texels before they are rotated again.
        RotateTexelsRight(g_staging, kStagingSide * kStagingSide);
        qzPrintf("Finished uploading texture %s\n", sheet->Name());
        variant.textures[j].Create(g_staging, shape.width, shape.height, QZ_U16, 1);
        SpriteUploadStats& stats = SpriteUploadStatistics();
        ++stats.textures;
        // Two bytes per texel: a 32 x 16 texture counts as 1024.
        stats.bytes += uint64_t(shape.width) * shape.height * 2;
    }
    ++variantCount;
    return true;
}

// The result tells whether a variant was uploaded, not whether anything was queued: an upload
// followed by a full batch still gives true.
bool TextureSet::Draw(const FixedMat22& matrix, const FixedVec2& position, const uint16_t* palette,
                      uint32_t flipFlags, int32_t layerKey, uint32_t color, uint32_t alpha, bool blend) {
    if (alpha == 0 || !palette) return false;
    if (alpha > 31) alpha = 31;
    bool uploaded = false;
    int32_t variant = FindVariant(palette);
    if (variant < 0) {
        if (variantCount < kMaxVariants) {
            uploaded = UploadVariant(palette);
            // UploadVariant has just raised the count, so the new variant is the last one.
            variant = uploaded ? int32_t(variantCount) - 1 : -1;
        } else {
            variant = 0;
        }
    }
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    const uint32_t n = TextureCount();
    // Room is asked for the whole set, one transform, one colour and n items, so a set is never
    // queued in part.
    if (variant < 0 || !batch || !batch->HasRoom(1, 1, n)) return uploaded;

    const uint16_t transformIndex = batch->TakeTransform();
    BatchTransform& transform = batch->TransformRecord(transformIndex);
    const float flipX = (flipFlags & 1) ? -1.0f : 1.0f;
    const float flipY = (flipFlags & 2) ? -1.0f : 1.0f;
    // Fixed-point values have 4096 as 1.0, so m00 = 6144 becomes 1.5. A flip negates a whole
    // matrix row, which mirrors the set about its own origin before rotation and scale apply. The
    // position is floored first: 10.75 pixels become 10.
    const float e[16] = {
        flipX * float(matrix.m00) / 4096.0f,
        flipX * float(matrix.m01) / 4096.0f,
        0.0f,
        0.0f,
        flipY * float(matrix.m10) / 4096.0f,
        flipY * float(matrix.m11) / 4096.0f,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        1.0f,
        0.0f,
        float(FixedFloor(position.x)) / 4096.0f,
        float(FixedFloor(position.y)) / 4096.0f,
        1.0f,
        1.0f,
    };
    std::memcpy(transform.e, e, sizeof e);

    const uint16_t colorIndex = batch->TakeColor();
    BatchColor& record = batch->ColorRecord(colorIndex);
    record.r = float(color >> 16 & 0xFF);
    record.g = float(color >> 8 & 0xFF);
    record.b = float(color & 0xFF);
    // Maps 0..31 onto 0..255: 31 gives 255, 16 gives about 131.6.
    record.a = float(alpha) * 255.0f / 31.0f;

    const char* name = sheet->Name();
    // Compares the file name only, so the folder or package in front of it does not matter; case
    // does.
    const bool noMirroring = std::strcmp(BaseName(name), "magicfurnace.an4") == 0;
    qzIndexBuffer* indices = SpriteSheetNode::SpriteIndexBuffer();
    for (uint32_t j = 0; j < n; ++j) {
        if (!vertexBuffers[j]) continue;
        const uint16_t itemIndex = batch->TakeItem();
        BatchItem& item = batch->ItemRecord(itemIndex);
        // Resets the pooled record so that fields not set below hold their defaults rather than an
        // earlier item's values.
        item = BatchItem{};
        item.vertexBuffer = vertexBuffers[j];
        item.indexBuffer = indices;
        // The item points into the set's own texture array, which is why the set must outlive the
        // batch; see the Hold call at the end.
        item.texture = &variants[variant].textures[j];
        item.transform = transformIndex;
        item.parentTransform = BatchItem::kNone;
        item.color = colorIndex;
        item.triangleCount = 2;
        // Opaque needs full alpha and a texture known to have no transparent texels; anything less
        // certain goes the translucent way.
        const bool opaque = alpha == 31 && j < 32 && (transparencyMask & (1u << j)) == 0;
        item.flags =
            opaque ? BatchItem::kFlag_Textured : BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent;
        if (blend) item.flags |= BatchItem::kFlag_Additive;
        item.stride = qzVertexBuffer::kQuadStride;
        item.name = name;
        item.noMirroring = noMirroring ? 1 : 0;
        batch->AddItem(layerKey, itemIndex);
    }
    // From here on the caller may release its own reference in the same tick without freeing what
    // the queued items point to.
    TextureSetKeepAlive::Hold(this);
    return uploaded;
}

void ReleaseTextureSet(TextureSet* set) {
    if (set) Drop(set);
}

// Emptying the array leaves no pointers behind to sets that may just have been freed.
void ReleaseTextureSetArray(std::vector<TextureSet*>& sets) {
    for (TextureSet* set : sets) ReleaseTextureSet(set);
    sets.clear();
}
