/*
 * Checks a sprite sheet's bytes once, then hands out pointers into them through one shared node
 * per loaded resource. Lookup goes from the resource's data to the cache and, on a miss, through
 * CheckSheet, a hold on the resource and a new cache entry. FrameSetRecord and FrameSetTiles
 * follow offsets in the data on the strength of that check, so anything new they read must be
 * checked there too. Each node Lookup returns needs one matching ReleaseSpriteSheetNode. The quad
 * index buffer belongs to no node and outlives them.
 */
#include "game/gfx/SpriteSheetNode.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/core/HashNodeCache.h"
#include "game/core/PanicLog.h"
#include "game/core/TileDecoderTable.h"

using namespace sprite_sheet;

const SpriteShape SpriteShapeTable[12] = {
    {8, 8},  {16, 16}, {32, 32}, {64, 64}, // square
    {16, 8}, {32, 8},  {32, 16}, {64, 32}, // wide
    {8, 16}, {8, 32},  {16, 32}, {32, 64}, // tall
};

bool SpriteShapeOf(uint16_t attribute, SpriteShape* shape) {
    // Attribute 0x5403 gives kind 1 and size 1, so table entry 5: 32 x 8 pixels.
    const uint32_t kind = attribute >> 10 & 3;
    // Kind 3 would index entries 12 to 15, past the end of the table; shape stays unwritten in
    // that case.
    if (kind == 3) return false;
    *shape = SpriteShapeTable[kind * 4 + (attribute >> 12 & 3)];
    return true;
}

namespace {

HashNodeCache<SpriteSheetNode, SpriteSheetNode::kBucketCount>& SheetCache() {
    static HashNodeCache<SpriteSheetNode, SpriteSheetNode::kBucketCount> cache;
    return cache;
}

qzIndexBuffer* g_indexBuffer = nullptr;

void MakeIndexBuffer() {
    qzRenderDevice* device = qzRenderDevice::Instance();
    // Without a device nothing is made and the pointer stays null, so the next call tries again.
    if (g_indexBuffer || !device || !device->Device()) return;
    static const uint16_t kQuad[6] = {0, 1, 2, 1, 3, 2};
    g_indexBuffer = qzIndexBuffer::Make(false, 6, 0, kQuad);
}

void Say(bool say, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(bool say, const char* format, ...) {
    if (!say) return;
    va_list args;
    va_start(args, format);
    qzVPrintf(format, args);
    va_end(args);
}

// Works inwards from the header to the entry table, each record and each texture's tiles, so that
// a field is read only once the bytes holding it are known to exist. The first fault ends the
// walk.
bool CheckSheet(const uint8_t* data, uint32_t size, const char* name, bool say) {
    if (!name) name = "";
    // Each entity that draws a refused sheet asks for it again, and a sheet's node is made again after
    // its last user lets it go: the file is said once.
    const auto firstFault = [&] { return say && qzReportOnce::FirstForFile(name, data, size); };
    if (!data || size < kEntriesOffset) {
        Say(firstFault(), "SpriteSheetNode(ERROR) : sheet %s has %u bytes, shorter than its header\n", name,
            size);
        return false;
    }
    const uint32_t count = LoadU16(data + kFrameSetCountOffset);
    // Offsets are widened to 64 bits so that the sums below cannot wrap round and slip under the
    // size.
    const uint64_t tileData = LoadU32(data + kTileDataOffset);
    // A zeroed sheet reads so: it holds together, but every frame asked of it would be missing.
    if (count == 0)
        Say(firstFault(), "SpriteSheetNode(ERROR) : sheet %s holds no frame sets: nothing of it is drawn\n",
            name);
    // Ten frame sets need 16 + 10 * 12 = 136 bytes.
    if (kEntriesOffset + uint64_t(count) * kEntrySize > size || tileData > size) {
        Say(firstFault(),
            "SpriteSheetNode(ERROR) : sheet %s: %u frame sets or tile data at %llu do not fit in %u bytes\n",
            name, count, static_cast<unsigned long long>(tileData), size);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kEntriesOffset + i * kEntrySize;
        const uint64_t record = LoadU32(entry);
        const uint64_t tiles = tileData + LoadU32(entry + 4);
        // The texture count is at byte 56 of the record, so the 58 fixed bytes must fit before it
        // is read.
        if (record + kRecordFixedSize > size) {
            Say(firstFault(), "SpriteSheetNode(ERROR) : sheet %s: frame set %u at %llu outside the data\n",
                name, i, static_cast<unsigned long long>(record));
            return false;
        }
        const uint32_t n = data[record + kTextureCountOffset];
        // Each texture adds 6 bytes (x, y and attribute): a record with three takes 58 + 18 = 76.
        if (record + kRecordFixedSize + 6ull * n > size) {
            Say(firstFault(),
                "SpriteSheetNode(ERROR) : sheet %s: frame set %u's %u textures outside the data\n", name, i,
                n);
            return false;
        }
        const uint8_t* attributes = data + record + kTextureXOffset + 4 * n;
        // The first attribute alone decides the depth for the whole frame set; with n at 0 there
        // is no attribute to read.
        const bool eightBit = n > 0 && (LoadU16(attributes) & kAttr8Bit) != 0;
        for (uint32_t j = 0; j < n; ++j) {
            const uint16_t attribute = LoadU16(attributes + 2 * j);
            SpriteShape shape;
            if (!SpriteShapeOf(attribute, &shape)) {
                Say(firstFault(), "SpriteSheetNode(ERROR) : sheet %s: frame set %u texture %u has shape 3\n",
                    name, i, j);
                return false;
            }
            // A 32 x 16 texture is 512 / 64 = 8 tiles: 256 bytes at 4 bits per pixel, 512 at 8.
            const uint64_t bytes =
                uint64_t(shape.width) * shape.height / 64 * (eightBit ? kTileBytes8bpp : kTileBytes4bpp);
            // The tile number counts in 4-bit tile sizes even in an 8-bit set.
            // TextureSet::UploadVariant computes the same address, so the two must change
            // together.
            const uint64_t first = tiles + uint64_t(attribute & kAttrTileMask) * kTileBytes4bpp;
            if (first + bytes > size) {
                Say(firstFault(),
                    "SpriteSheetNode(ERROR) : sheet %s: frame set %u texture %u's tiles outside the data\n",
                    name, i, j);
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool SpriteSheetNode::Validate(const uint8_t* data, uint32_t size, const char* name) {
    return CheckSheet(data, size, name, true);
}

SpriteSheetNode* SpriteSheetNode::Lookup(qzResourceHandle* sheet) {
    uint32_t size = 0;
    const uint8_t* data = LoadedData(sheet, &size);
    const char* name = sheet && sheet->name ? sheet->name : "(none)";
    if (!data) {
        Say(qzReportOnce::FirstForFile(name, nullptr, 0), "SpriteSheetNode(ERROR) : sheet %s has no data\n",
            name);
        return nullptr;
    }
    const uint32_t key = PointerKey(data);
    // The key is only 32 bits wide, so different sheets may share one; comparing handles settles
    // which node is meant.
    if (SpriteSheetNode* found = SheetCache().Find(
            key, [sheet](const SpriteSheetNode* node) { return node->resource.Handle() == sheet; })) {
        found->AddRef();
        return found;
    }
    if (!CheckSheet(data, size, name, true)) return nullptr;
    SpriteSheetNode* node = new SpriteSheetNode;
    // The node is not in the cache yet, so a failed hold needs no more than deleting it.
    if (!HoldResource(node->resource, sheet)) {
        delete node;
        return nullptr;
    }
    MakeIndexBuffer();
    // Append is given only the node, so its key and count are filled in first.
    node->key = key;
    node->refCount = 1;
    SheetCache().Append(node);
    return node;
}

uint32_t SpriteSheetNode::CacheCount() {
    return SheetCache().Count();
}

qzIndexBuffer* SpriteSheetNode::SpriteIndexBuffer() {
    MakeIndexBuffer();
    return g_indexBuffer;
}

void SpriteSheetNode::ReleaseSpriteIndexBuffer() {
    // When ReleaseLater refuses, the pointer is kept and a later call can try again.
    if (g_indexBuffer && !g_indexBuffer->ReleaseLater()) return;
    g_indexBuffer = nullptr;
}

const uint8_t* SpriteSheetNode::Data() const {
    const qzResourceHandle* handle = resource.Handle();
    return handle ? handle->data : nullptr;
}

uint32_t SpriteSheetNode::Size() const {
    const qzResourceHandle* handle = resource.Handle();
    return handle ? handle->size : 0;
}

const char* SpriteSheetNode::Name() const {
    const qzResourceHandle* handle = resource.Handle();
    return handle && handle->name ? handle->name : "";
}

uint32_t SpriteSheetNode::FrameSetCount() const {
    const uint8_t* data = Data();
    return data ? LoadU16(data + kFrameSetCountOffset) : 0;
}

const uint8_t* SpriteSheetNode::FrameSetRecord(uint32_t index) const {
    const uint8_t* data = Data();
    if (!data) return nullptr;
    if (index >= FrameSetCount()) {
        if (frameSetFault.First(Name(), data, Size()))
            Panicf("frame set %u outside sheet %s (%u frame sets)", index, Name(), FrameSetCount());
        return nullptr;
    }
    // The entry holds an offset from the start of the sheet; the entry for index 2 is at 16 + 24 =
    // 40.
    return data + LoadU32(data + kEntriesOffset + index * kEntrySize);
}

const uint8_t* SpriteSheetNode::FrameSetTiles(uint32_t index) const {
    const uint8_t* data = Data();
    if (!data || index >= FrameSetCount()) return nullptr;
    // Summed in 64 bits for the test below, which also lets through an offset equal to the size: a
    // frame set without textures may point just past the end.
    const uint64_t at =
        uint64_t(LoadU32(data + kTileDataOffset)) + LoadU32(data + kEntriesOffset + index * kEntrySize + 4);
    // A frame set without textures is not checked for its tile offset.
    return at <= Size() ? data + at : nullptr;
}

void ReleaseSpriteSheetNode(SpriteSheetNode* node) {
    if (!node) return;
    if (node->refCount > 1) {
        --node->refCount;
        return;
    }
    node->refCount = 0;
    // Unlinked before the resource goes, since Lookup's comparison reads the resource of cached
    // nodes.
    SheetCache().Unlink(node);
    node->resource.Release();
    delete node;
}
