// One texture page of an animation bank: its image (LZ-compressed pixels), its quad list and, while
// some sprite shows a frame of it, its textures and quad vertex buffer.
//
// A page passes: idle (no textures) -> requested (loading: decode job in flight) -> resident (textures
// created, use count above 0) -> released (use count 0, on the release queue, textures kept) -> either
// requested again (taken off the queue) or evicted (textures handed to the GPU release list, idle
// again). Pages, their counters and the release queue are changed on the engine thread only; the
// textures are created and released under TextureLock, which the render thread's command stream and
// the GPU worker also take.
//
// File layout of a page record (offsets from the bank file's start; slots hold pointers once the bank
// is relocated): 4 x f32 bounds in pixels (left, right, top, bottom), slot of the image at 0x10, 8 bytes
// not read, slot of the quad list at 0x20, named set at 0x28. Image: u32 format, u32 width, u32 height,
// 20 bytes not read, then one "QZLZ" block at +32. Quad list: u32 count, then count records of 8 f32
// {x0, y0, s0, t0, x1, y1, s1, t1} (pixels and texture coordinates; y0 is the upper edge).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/qzMessageQueue.h"
#include "sys/os/os.h"

class qzAnimBank;
class qzGpuBuffer;
class qzIndexBuffer;
class qzTexture;
struct qzLzRequest;

// Page image formats and what they decode to.
enum qzAnimImageFormat : uint32_t {
    kAnimImage_Argb = 0,     // 32-bit pixels
    kAnimImage_Palette = 1,  // 1,024-byte palette of 256 colours, then one 8-bit index per pixel
    kAnimImage_Dxt1 = 2,     // DXT1 blocks
    kAnimImage_Dxt5 = 3,     // DXT5 blocks
    kAnimImage_Dxt1Pair = 4, // DXT1 blocks, then a second set of DXT1 blocks
    kAnimImage_Dxt1Pair5 = 5,
    kAnimImage_Dxt1Dxt5 = 6, // DXT1 blocks, then DXT5 blocks
    kAnimImageFormatCount = 7,
};

// Vertex of a page's quad buffer (vertex format 5).
struct qzAnimQuadVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(qzAnimQuadVertex) == 20);

// One record of a page's quad list, as stored.
struct qzAnimQuad {
    float x0, y0, s0, t0, x1, y1, s1, t1;
};
static_assert(sizeof(qzAnimQuad) == 32);

class qzAnimPage {
public:
    // ---- file layout ----
    static constexpr uint32_t kBoundsAt = 0x00;
    static constexpr uint32_t kImageAt = 0x10;
    static constexpr uint32_t kQuadListAt = 0x20;
    static constexpr uint32_t kNamedSetAt = 0x28;
    static constexpr uint32_t kRecordSize = 0x30; // up to the named set's entries
    static constexpr uint32_t kImageHeaderSize = 32;
    static constexpr uint32_t kQuadRecordSize = 32;

    static constexpr uint32_t kVertexFormat = 5;
    static constexpr uint32_t kVerticesPerQuad = 4;
    static constexpr uint32_t kIndicesPerQuad = 6;
    // 16-bit indices reach 65,536 vertices: a page holds at most this many quads (tiles included).
    static constexpr uint32_t kMaxQuads = 16384;
    // Side of a tile when the bank's tessellate flag is set, in pixels.
    static constexpr uint32_t kTileSize = 8;
    // Pixels per world unit.
    static constexpr float kPixelsPerUnit = 64.0f;

    // Image bytes the texture budget counts, across all four bank categories.
    static constexpr uint64_t kDefaultMemoryBudget = 0x3C00000;

    // A finished decode on its way from a decompression worker to the engine thread. Holds a reference
    // on the bank until the engine thread has created the page's textures.
    struct LoadMessage : qzMessage {
        static constexpr int32_t kKind = 14;
        static constexpr int32_t kPriority = 75;
        LoadMessage(qzAnimBank* bank, qzAnimPage* page);
        // Frees the decoded data when the message owns it.
        ~LoadMessage() override;

        qzAnimBank* bank;
        qzAnimPage* page;
        uint8_t* data = nullptr; // decoded image, none when the decode failed
        uint32_t size = 0;       // its bytes
        uint8_t ownsData = 1;
    };

    qzAnimPage() = default;
    // Releases the textures (under TextureLock) and the quad buffer; leaves the release queue.
    ~qzAnimPage();
    qzAnimPage(const qzAnimPage&) = delete;
    qzAnimPage& operator=(const qzAnimPage&) = delete;

    // Guards every page's textures and its textures-created byte.
    static sys::CriticalSection& TextureLock();

    // Binds the record to its bank's relocated page data (page record and image; the bank checked both).
    void Init(qzAnimBank* owner, const uint8_t* pageData, const uint8_t* pageImage);

    // Engine thread. Adds one use; the first use makes the textures resident: taken off the release
    // queue when they are still there, else counted against the budget (evicting released pages) and
    // decoded. Quads are built on the first load (dynamicQuads: a dynamic vertex buffer). A page
    // without pixels is ignored.
    void RequestLoad(bool dynamicQuads);
    // Engine thread. Drops one use; at 0 the page goes onto the head of the release queue and keeps
    // its textures until evicted or its bank is destroyed.
    void Release();

    // Read under TextureLock.
    bool TexturesCreated() const;

    // Under TextureLock: creates the textures from the decoded image when they do not exist yet (a
    // decoded size that does not match the image gives a log line and no textures), frees the data
    // when the message owns it and clears the loading flag.
    void CreateTextures(LoadMessage* message);
    // Fills the quad vertex buffer from the quad list (once per page) and grows the shared index
    // buffer when it holds fewer quads. False, with a log line, when no buffer could be made.
    bool BuildQuads(bool dynamicQuads);
    // The vertices BuildQuads puts into the buffer, four per quad (or per tile with the bank's
    // tessellate flag): corners A (x0, y0), B (x1, y0), C (x1, y1), D (x0, y1) in world units, every x
    // half a pixel lower and every y half a pixel higher. False when the page needs more than
    // kMaxQuads quads.
    bool QuadVertices(std::vector<qzAnimQuadVertex>* out) const;

    // ---- the image ----
    bool HasImage() const { return ImageWidth() != 0; }
    uint32_t ImageFormat() const;
    uint32_t ImageWidth() const;
    uint32_t ImageHeight() const;
    // Bytes the budget counts for the image (see the static form).
    uint64_t ImageSize() const { return ImageSize(ImageFormat(), ImageWidth(), ImageHeight()); }
    // width x height x 4, shifted right by 3 for format 2, by 2 for formats 3-5, (x >> 2) + (x >> 3)
    // for format 6, unshifted otherwise.
    static uint64_t ImageSize(uint32_t format, uint32_t width, uint32_t height);
    // Bytes the decoded image must have (0 for an unknown format); DXT blocks round partial blocks up.
    static uint64_t DecodedSize(uint32_t format, uint32_t width, uint32_t height);

    // ---- quads and named entries ----
    uint32_t QuadCount() const;
    // Quad index of the list (index below QuadCount).
    qzAnimQuad Quad(uint32_t index) const;
    // Quads the page's buffer holds: QuadCount, or the tiles of every quad with the tessellate flag.
    uint32_t BuiltQuadCount() const { return m_builtQuads; }
    const uint8_t* NamedSet() const;

    // ---- process-wide state (engine thread) ----
    // The shared quad index buffer and the quads it holds indices for.
    static qzIndexBuffer* QuadIndexBuffer();
    static uint32_t QuadIndexCapacity();
    // The release queue, most recently released first.
    static uint32_t ReleaseQueueCount();
    static qzAnimPage* ReleaseQueueHead();
    static qzAnimPage* ReleaseQueueTail();
    // Pages with a decode in flight or a finished decode not yet pumped.
    static uint32_t LoadingCount();
    static uint64_t MemoryBudget();
    // Tests lower the budget so that a handful of small pages exceeds it.
    static void SetMemoryBudget(uint64_t bytes);
    // Hands the shared quad index buffer to the GPU release list (shutdown, tests).
    static void ReleaseQuadIndexBuffer();

    // A GPU release record of kind 4 without flag A (the GPU worker): destroys a bank's page array.
    static void RunRelease(qzAnimPage* pages);
    // The page array of a bank, with a count prefix.
    static qzAnimPage* NewArray(uint32_t count);
    static uint32_t ArrayCount(const qzAnimPage* pages);
    static void DeleteArray(qzAnimPage* pages);

    // Takes the page off the release queue when it is on it.
    void Unqueue();
    bool IsQueued() const { return m_queued != 0; }

    qzAnimBank* bank = nullptr;
    // The textures, created together as one array (qzTexture::NewArray) of one or two records.
    qzTexture* mainTexture = nullptr;
    qzTexture* secondTexture = nullptr;
    qzGpuBuffer* quadBuffer = nullptr;
    const uint8_t* image = nullptr; // the image descriptor in the file
    const uint8_t* data = nullptr;  // the page record in the file
    // Bounds in world units (pixels / 64).
    float left = 0, top = 0, width = 0, height = 0;
    int32_t useCount = 0;
    uint8_t texturesCreated = 0;
    uint8_t quadsBuilt = 0;
    uint8_t loading = 0;

private:
    friend class qzAnimBank;
    // Hands the textures to the GPU release list and uncounts the image; false (page kept) when the
    // list is full.
    bool Evict();
    // Clears the loading flag and its counts.
    void FinishLoad();
    void PushQueueHead();

    uint32_t m_builtQuads = 0;
    uint8_t m_queued = 0;
    qzAnimPage* m_queuePrev = nullptr;
    qzAnimPage* m_queueNext = nullptr;
};
