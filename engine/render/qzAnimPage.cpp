/*
 * Turns the image and quad list of a relocated page record into textures and vertex buffers, and
 * keeps count of who needs them. The first RequestLoad counts the image against the budget, builds
 * the quads and starts a decode; the decoded bytes come back in a LoadMessage, which
 * CreateTextures turns into textures. When the last use is dropped, the page joins a process-wide
 * release queue with its textures still in place, until a new request takes it off or Evict gives
 * them up. The queue, the counters and one quad index buffer shared between pages live in g_pages,
 * which has no lock of its own; the texture fields are guarded by TextureLock.
 */
#include "engine/render/qzAnimPage.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderGlobals.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexFormats.h"
#include "engine/resource/qzLz.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/resource/qzRelocation.h"

namespace {

struct PageState {
    // The release queue: head = released last.
    qzAnimPage* head = nullptr;
    // Released longest ago. The queue is linked through the pages' own m_queuePrev and
    // m_queueNext, so queuing a page allocates nothing.
    qzAnimPage* tail = nullptr;
    uint32_t count = 0;
    qzIndexBuffer* indexBuffer = nullptr;
    uint32_t indexCapacity = 0; // quads
    uint32_t loading = 0;
    uint64_t budget = qzAnimPage::kDefaultMemoryBudget;
};
PageState g_pages;

// Tiles along one side of a quad: ceil(floor(extent + 0.5) / 8); 0 for an empty or broken extent,
// and more than any page may hold for an absurd one.
uint32_t TileCount(float extent) {
    // An extent of 20 gives ceil(20 / 8) = 3 tiles, 8.4 rounds to 8 and gives 1, and 0.4 rounds to
    // 0 and gives none.
    const double whole = std::floor(double(extent) + 0.5);
    // Written as a negated test so that NaN, which fails every comparison, ends here too.
    if (!(whole > 0)) return 0;
    const double tiles = std::ceil(whole / qzAnimPage::kTileSize);
    // Capped before the conversion, because a double too large for uint32_t has no defined result.
    // One tile more than kMaxQuads is enough to make QuadVertices refuse the page.
    return tiles > qzAnimPage::kMaxQuads ? qzAnimPage::kMaxQuads + 1 : uint32_t(tiles);
}

// Pixel position to world units with the half-pixel shift: pixel (64, 128) becomes (63.5 / 64,
// 128.5 / 64), about (0.992, 2.008). Texture coordinates pass through unchanged.
qzAnimQuadVertex Corner(float x, float y, float u, float v) {
    const float half = 0.5f, scale = 1.0f / qzAnimPage::kPixelsPerUnit;
    return {(x - half) * scale, (y + half) * scale, 0.0f, u, v};
}

// The four corners A, B, C, D of a quad (upper left, upper right, lower right, lower left).
void PushQuad(std::vector<qzAnimQuadVertex>* out, float x0, float y0, float s0, float t0, float x1, float y1,
              float s1, float t1) {
    // The order matters: the index pattern in EnsureIndexCapacity counts on corners 0 to 3 going
    // round the quad, with B and D on the shared diagonal.
    out->push_back(Corner(x0, y0, s0, t0));
    out->push_back(Corner(x1, y0, s1, t0));
    out->push_back(Corner(x1, y1, s1, t1));
    out->push_back(Corner(x0, y1, s0, t1));
}

float Lerp(float a, float b, float f) {
    return a + (b - a) * f;
}

// 8 x 8-pixel tiles of a quad, the last column and row cut at the quad's edge.
void PushTiles(std::vector<qzAnimQuadVertex>* out, const qzAnimQuad& q, uint32_t columns, uint32_t rows) {
    // Both divisors are above 0 where they are used, since TileCount gives a column or row only
    // for an extent of at least half a pixel. Height is y0 - y1 because y0 is the upper edge.
    const float w = q.x1 - q.x0, h = q.y0 - q.y1;
    for (uint32_t r = 0; r < rows; ++r) {
        const float fy0 = std::fmin(float(r * qzAnimPage::kTileSize) / h, 1.0f);
        const float fy1 = std::fmin(float((r + 1) * qzAnimPage::kTileSize) / h, 1.0f);
        for (uint32_t c = 0; c < columns; ++c) {
            // Edges are fractions of the whole quad, so positions and texture coordinates are cut
            // at the same place. A width of 20 gives edges at 0, 0.4, 0.8 and 1, the last one cut
            // down from 24 / 20 = 1.2.
            const float fx0 = std::fmin(float(c * qzAnimPage::kTileSize) / w, 1.0f);
            const float fx1 = std::fmin(float((c + 1) * qzAnimPage::kTileSize) / w, 1.0f);
            PushQuad(out, Lerp(q.x0, q.x1, fx0), Lerp(q.y0, q.y1, fy0), Lerp(q.s0, q.s1, fx0),
                     Lerp(q.t0, q.t1, fy0), Lerp(q.x0, q.x1, fx1), Lerp(q.y0, q.y1, fy1),
                     Lerp(q.s0, q.s1, fx1), Lerp(q.t0, q.t1, fy1));
        }
    }
}

// Grows the shared index buffer to hold quads quads: 0, 1, 3, 3, 1, 2 from each quad's first vertex.
bool EnsureIndexCapacity(uint32_t quads) {
    // The indices depend only on the quad's number, so one buffer serves pages of different sizes,
    // and a larger buffer begins with the same indices as the one it replaces.
    if (quads <= g_pages.indexCapacity && g_pages.indexBuffer) return true;
    const uint32_t capacity = quads < 32 ? 32 : quads;
    std::vector<uint16_t> indices;
    indices.reserve(size_t(capacity) * qzAnimPage::kIndicesPerQuad);
    for (uint32_t q = 0; q < capacity; ++q) {
        // Fits 16 bits as long as quads stays within kMaxQuads: the last quad starts at 16383 * 4
        // = 65532 and its last corner is 65535. QuadVertices enforces that limit before BuildQuads
        // gets here.
        const uint16_t v = static_cast<uint16_t>(q * qzAnimPage::kVerticesPerQuad);
        // Triangles A B D and D B C; quad 1 gets 4, 5, 7, 7, 5, 6.
        for (uint16_t k : {0, 1, 3, 3, 1, 2}) indices.push_back(static_cast<uint16_t>(v + k));
    }
    // Made before the old buffer is given up, so a failure leaves the old buffer and its capacity
    // in use.
    qzIndexBuffer* buffer = qzIndexBuffer::Make(false, uint32_t(indices.size()), 0, indices.data());
    if (!buffer) {
        qzPrintf("qzAnimPage::BuildQuads(ERROR) : no index buffer for %u quads\n", capacity);
        return false;
    }
    if (g_pages.indexBuffer && !g_pages.indexBuffer->ReleaseLater()) {
        // Still referenced by recorded frames: keep the old one rather than free it under the GPU.
        qzPrintf("qzAnimPage::BuildQuads(ERROR) : old index buffer kept\n");
    }
    g_pages.indexBuffer = buffer;
    g_pages.indexCapacity = capacity;
    return true;
}

} // namespace

// ---- the load message ----------------------------------------------------------------------------

qzAnimPage::LoadMessage::LoadMessage(qzAnimBank* bank, qzAnimPage* page)
    : qzMessage(kKind, kPriority), bank(bank), page(page) {}

qzAnimPage::LoadMessage::~LoadMessage() {
    // CreateTextures clears data once it has freed it, so a message that reached it does not free
    // the same buffer again here.
    if (ownsData) qzLzDecompressor::FreeOutput(data);
}

// ---- the record ------------------------------------------------------------------------------------

qzAnimPage::~qzAnimPage() {
    {
        sys::Lock lock(TextureLock());
        // Both textures are records of one array that starts at mainTexture, so this one call
        // covers secondTexture as well.
        qzTexture::DeleteArray(mainTexture);
        mainTexture = secondTexture = nullptr;
        texturesCreated = 0;
    }
    delete quadBuffer;
    quadBuffer = nullptr;
    Unqueue();
}

// One lock for the textures of every page, kept in the render globals rather than in the page.
sys::CriticalSection& qzAnimPage::TextureLock() {
    return qzRenderGlobals::Get().pageTextureLock;
}

bool qzAnimPage::TexturesCreated() const {
    sys::Lock lock(TextureLock());
    return texturesCreated != 0;
}

// Keeps pointers into the bank's data without copying, so that data must outlive the page. The
// record must not be null, since its bounds are read at once; a null image is allowed and makes
// HasImage false.
void qzAnimPage::Init(qzAnimBank* owner, const uint8_t* pageData, const uint8_t* pageImage) {
    bank = owner;
    data = pageData;
    image = pageImage;
    // The file stores left, right, top, bottom, while the page keeps an origin and a size: left 64
    // and right 192 become left 1 and width 2.
    const float l = LoadF32(data + kBoundsAt), r = LoadF32(data + kBoundsAt + 4);
    const float t = LoadF32(data + kBoundsAt + 8), b = LoadF32(data + kBoundsAt + 12);
    left = l / kPixelsPerUnit;
    top = t / kPixelsPerUnit;
    width = (r - l) / kPixelsPerUnit;
    height = (b - t) / kPixelsPerUnit;
}

uint32_t qzAnimPage::ImageFormat() const {
    return image ? LoadU32(image) : 0;
}

uint32_t qzAnimPage::ImageWidth() const {
    return image ? LoadU32(image + 4) : 0;
}

uint32_t qzAnimPage::ImageHeight() const {
    return image ? LoadU32(image + 8) : 0;
}

// RequestLoad counts this figure and Evict uncounts it, so it must give the same result both times
// for the balance to hold. It is not the decoded size: partial DXT blocks are not rounded up, and
// a palette image counts 4 bytes per pixel, as its expanded texture needs. At 256 x 128, format 2
// counts 16,384 bytes and format 6 counts 49,152.
uint64_t qzAnimPage::ImageSize(uint32_t format, uint32_t width, uint32_t height) {
    const uint64_t x = uint64_t(width) * height * 4;
    switch (format) {
    case kAnimImage_Dxt1:
        return x >> 3;
    case kAnimImage_Dxt5:
    case kAnimImage_Dxt1Pair:
    case kAnimImage_Dxt1Pair5:
        return x >> 2;
    case kAnimImage_Dxt1Dxt5:
        return (x >> 2) + (x >> 3);
    default:
        return x;
    }
}

// CreateTextures compares the decoder's output with this before it reads a byte, so the sizes here
// must cover everything its switch reads. The 0 for an unknown format makes it refuse the image.
uint64_t qzAnimPage::DecodedSize(uint32_t format, uint32_t width, uint32_t height) {
    const uint64_t dxt1 = qzTexture::ByteSize(QZ_DXT1, width, height);
    const uint64_t dxt5 = qzTexture::ByteSize(QZ_DXT5, width, height);
    switch (format) {
    case kAnimImage_Argb:
        return uint64_t(width) * height * 4;
    case kAnimImage_Palette:
        return 1024 + uint64_t(width) * height;
    case kAnimImage_Dxt1:
        return dxt1;
    case kAnimImage_Dxt5:
        return dxt5;
    case kAnimImage_Dxt1Pair:
    case kAnimImage_Dxt1Pair5:
        return dxt1 * 2;
    case kAnimImage_Dxt1Dxt5:
        return dxt1 + dxt5;
    default:
        return 0;
    }
}

uint32_t qzAnimPage::QuadCount() const {
    const uint8_t* list = data ? qzSlotPointer(data + kQuadListAt) : nullptr;
    return list ? LoadU32(list) : 0;
}

// An index past the end, or a page without a list, gives a quad of zeros. The records start right
// after the 4-byte count.
qzAnimQuad qzAnimPage::Quad(uint32_t index) const {
    qzAnimQuad quad{};
    const uint8_t* list = data ? qzSlotPointer(data + kQuadListAt) : nullptr;
    if (list && index < LoadU32(list))
        std::memcpy(&quad, list + 4 + size_t(index) * kQuadRecordSize, sizeof quad);
    return quad;
}

const uint8_t* qzAnimPage::NamedSet() const {
    return data ? data + kNamedSetAt : nullptr;
}

// ---- requests and releases -------------------------------------------------------------------------

void qzAnimPage::RequestLoad(bool dynamicQuads) {
    if (!bank || !HasImage()) return;
    // Only the step from 0 to 1 starts work; later users share the textures or the decode already
    // under way.
    if (++useCount != 1) return;
    if (m_queued) {
        // Released but not evicted: the textures (or the decode under way) are still ours.
        Unqueue();
        return;
    }
    // The message's reference keeps the bank alive through the pumps that making room may run.
    LoadMessage* message = new LoadMessage(bank, this);
    bank->AddRef();
    // Counted before MakeRoom, so that the room made takes this page into account.
    bank->CountBytes(ImageSize());
    qzAnimBank::MakeRoom();

    // Quads outlive eviction: Evict leaves quadBuffer and quadsBuilt alone, so a page loaded again
    // only decodes its image. After a failed build quadsBuilt stays 0 and the next load tries
    // again.
    if (!quadsBuilt) BuildQuads(dynamicQuads);
    loading = 1;
    ++bank->m_loadingPages;
    ++g_pages.loading;

    qzLzRequest request;
    // The message travels in the request's user word, which is how the completion gets from a
    // decode back to its page.
    request.userWord = reinterpret_cast<uintptr_t>(message);
    request.source = image + kImageHeaderSize;
    // Everything from the block to the end of the bank: an upper limit for reading, not the
    // block's own length.
    request.sourceSize = bank->DataSize() - size_t(request.source - bank->Data());
    request.completion = &qzAnimBank::OnPageDecoded;
    qzLzDecompressor* decompressor = qzTexture::Decompressor();
    if (decompressor) {
        // Tracked before submitting: the completion may come before Submit returns.
        qzAnimBank::NoteDecodeSubmitted(message);
        if (decompressor->Submit(request) != kLzSubmitRefused) return;
        qzPrintf("qzAnimPage::RequestLoad(ERROR) : decode of a page of \"%s\" refused\n", bank->Name());
        // The loading counts are already raised, so a refused decode still goes through the
        // completion, as a failed one, instead of just returning.
        request.status = kLzFailed;
        qzAnimBank::OnPageDecoded(&request);
        return;
    }
    // No decompression workers (tools, tests): decode here; the textures still come with the pump.
    uint32_t size = 0;
    // Failed until proven otherwise: a bad block header or a decode error leaves the request
    // without output.
    request.status = kLzFailed;
    if (LzBlockSize(request.source, request.sourceSize, &size)) {
        uint8_t* out = new uint8_t[size];
        if (DecompressBlock(request.source, request.sourceSize, out, size)) {
            request.output = out;
            request.decompressedSize = size;
            request.status = kLzDone;
        } else {
            qzLzDecompressor::FreeOutput(out);
        }
    }
    qzAnimBank::PostPageDecoded(&request);
}

// Each call must match one RequestLoad. The image stays counted against the budget while the page
// waits in the queue, and a decode may still be running when the page gets there.
void qzAnimPage::Release() {
    if (!bank || !HasImage()) return;
    if (useCount <= 0) {
        qzPrintf("qzAnimPage::Release(ERROR) : a page of \"%s\" released more often than requested\n",
                 bank->Name());
        return;
    }
    if (--useCount == 0) PushQueueHead();
}

// The page becomes its own list node, so it can be in the queue once at most; the check on
// m_queued keeps a second push from breaking the links.
void qzAnimPage::PushQueueHead() {
    if (m_queued) return;
    m_queuePrev = nullptr;
    m_queueNext = g_pages.head;
    if (g_pages.head)
        g_pages.head->m_queuePrev = this;
    else
        g_pages.tail = this;
    g_pages.head = this;
    ++g_pages.count;
    m_queued = 1;
}

// Unlinks from any position. A missing neighbour means the page was at that end, so head or tail
// moves instead; for the only page in the queue both become null. Does nothing for a page that is
// not queued, so callers need not check.
void qzAnimPage::Unqueue() {
    if (!m_queued) return;
    if (m_queuePrev)
        m_queuePrev->m_queueNext = m_queueNext;
    else
        g_pages.head = m_queueNext;
    if (m_queueNext)
        m_queueNext->m_queuePrev = m_queuePrev;
    else
        g_pages.tail = m_queuePrev;
    m_queuePrev = m_queueNext = nullptr;
    --g_pages.count;
    m_queued = 0;
}

// The release list is asked first, and fields, byte count and queue change only after it accepts.
// When it is full the page stays as it was and can be tried again.
bool qzAnimPage::Evict() {
    {
        sys::Lock lock(TextureLock());
        // The textures leave the page at once, so a request that comes before the GPU worker has
        // freed them decodes and creates new ones instead of finding the doomed ones.
        if (mainTexture) {
            if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, mainTexture, 1)) {
                qzPrintf("qzAnimPage::Evict(ERROR) : release list full; page of \"%s\" kept\n", bank->Name());
                return false;
            }
        }
        mainTexture = secondTexture = nullptr;
        texturesCreated = 0;
    }
    bank->UncountBytes(ImageSize());
    Unqueue();
    return true;
}

// The flag makes this count once per load, however often it is called, and the tests on both
// counters keep them from wrapping below 0.
void qzAnimPage::FinishLoad() {
    if (!loading) return;
    loading = 0;
    if (bank && bank->m_loadingPages) --bank->m_loadingPages;
    if (g_pages.loading) --g_pages.loading;
}

// ---- textures and quads ------------------------------------------------------------------------------

void qzAnimPage::CreateTextures(LoadMessage* message) {
    sys::Lock lock(TextureLock());
    const uint32_t format = ImageFormat(), w = ImageWidth(), h = ImageHeight();
    const uint8_t* decoded = message ? message->data : nullptr;
    // A page that already has its textures keeps them; the message's data is then only freed
    // below.
    if (!texturesCreated) {
        const uint64_t expected = DecodedSize(format, w, h);
        if (!decoded) {
            qzPrintf("qzAnimPage::CreateTextures(ERROR) : a page of \"%s\" did not decode\n",
                     bank ? bank->Name() : "");
        } else if (expected == 0 || message->size != expected) {
            qzPrintf("qzAnimPage::CreateTextures(ERROR) : a page of \"%s\" decoded to %u bytes, not %llu\n",
                     bank ? bank->Name() : "", message->size, static_cast<unsigned long long>(expected));
        } else {
            // Relies on the enum order: formats 4 to 6 are the ones with two sets of blocks.
            // Unknown higher values were refused above, as their expected size is 0.
            const bool two = format >= kAnimImage_Dxt1Pair;
            qzTexture* textures = qzTexture::NewArray(two ? 2 : 1);
            switch (format) {
            case kAnimImage_Argb:
                textures[0].Create(decoded, w, h, QZ_ARGB, 1);
                break;
            case kAnimImage_Palette: {
                std::vector<uint32_t> pixels(size_t(w) * h);
                const uint8_t* palette = decoded;
                const uint8_t* indices = decoded + 1024;
                // Expands to 32-bit pixels: index 3 picks palette bytes 12 to 15.
                for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = LoadU32(palette + 4 * indices[i]);
                textures[0].Create(pixels.data(), w, h, QZ_ARGB, 1);
                break;
            }
            case kAnimImage_Dxt1:
                textures[0].Create(decoded, w, h, QZ_DXT1, 1);
                break;
            case kAnimImage_Dxt5:
                textures[0].Create(decoded, w, h, QZ_DXT5, 1);
                break;
            default: {
                // Size of the first set of blocks, and so the offset of the second. Formats 4 and
                // 5 take the same path here; only format 6 has DXT5 in its second set.
                const uint64_t first = qzTexture::ByteSize(QZ_DXT1, w, h);
                textures[0].Create(decoded, w, h, QZ_DXT1, 1);
                textures[1].Create(decoded + first, w, h, format == kAnimImage_Dxt1Dxt5 ? QZ_DXT5 : QZ_DXT1,
                                   1);
                break;
            }
            }
            mainTexture = &textures[0];
            secondTexture = two ? &textures[1] : nullptr;
            texturesCreated = 1;
        }
    }
    if (message && message->ownsData) {
        qzLzDecompressor::FreeOutput(message->data);
        message->data = nullptr;
    }
    // Runs after a failed decode too, so the page does not stay marked as loading; it is then left
    // with texturesCreated at 0.
    FinishLoad();
}

bool qzAnimPage::QuadVertices(std::vector<qzAnimQuadVertex>* out) const {
    out->clear();
    const uint32_t count = QuadCount();
    const bool tessellate = bank && bank->Tessellate();
    uint64_t quads = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const qzAnimQuad q = Quad(i);
        if (!tessellate) {
            PushQuad(out, q.x0, q.y0, q.s0, q.t0, q.x1, q.y1, q.s1, q.t1);
            ++quads;
            continue;
        }
        // With tiles, a 20 x 12 quad becomes 3 x 2 = 6 tiles and 24 vertices, and a quad with an
        // empty side adds nothing. Without tiles, each quad gives four vertices whatever its size.
        const uint32_t columns = TileCount(q.x1 - q.x0), rows = TileCount(q.y0 - q.y1);
        quads += uint64_t(columns) * rows;
        // Tested before the tiles are made, so an absurd extent costs no memory.
        if (quads > kMaxQuads) break;
        PushTiles(out, q, columns, rows);
    }
    if (quads <= kMaxQuads) return true;
    out->clear();
    return false;
}

bool qzAnimPage::BuildQuads(bool dynamicQuads) {
    if (quadsBuilt) return true;
    std::vector<qzAnimQuadVertex> vertices;
    if (!QuadVertices(&vertices)) {
        qzPrintf("qzAnimPage::BuildQuads(ERROR) : a page of \"%s\" needs more than %u quads\n",
                 bank ? bank->Name() : "", kMaxQuads);
        return false;
    }
    const uint32_t quads = uint32_t(vertices.size() / kVerticesPerQuad);
    // An empty page counts as built but has no quadBuffer, so users of the buffer must allow for
    // null.
    if (quads == 0) {
        quadsBuilt = 1;
        m_builtQuads = 0;
        return true;
    }
    if (!EnsureIndexCapacity(quads)) return false;

    qzGpuBuffer* buffer = new qzGpuBuffer();
    const uint32_t vertexCount = uint32_t(vertices.size());
    const uint32_t bytes = vertexCount * uint32_t(sizeof(qzAnimQuadVertex));
    buffer->vertexFormat = int32_t(kVertexFormat);
    buffer->stride = sizeof(qzAnimQuadVertex);
    buffer->capacity = vertexCount;
    buffer->vertexCount = vertexCount;
    // A static buffer gets its vertices at creation. A dynamic one is created empty and filled
    // below through WriteCopy and MarkWritten.
    const bool made = dynamicQuads ? buffer->Create(bytes, qzGpuBuffer::kFlag_Dynamic, nullptr)
                                   : buffer->Create(bytes, qzGpuBuffer::kFlag_InitialData, vertices.data());
    if (!made) {
        delete buffer;
        return false;
    }
    if (dynamicQuads) {
        buffer->vertexFormat = int32_t(kVertexFormat);
        buffer->stride = sizeof(qzAnimQuadVertex);
        buffer->capacity = vertexCount;
        buffer->vertexCount = vertexCount;
        std::memcpy(buffer->WriteCopy(), vertices.data(), bytes);
        buffer->MarkWritten(vertexCount);
    }
    // The page changes only once the buffer is complete, so each failure above leaves it unbuilt.
    quadBuffer = buffer;
    m_builtQuads = quads;
    quadsBuilt = 1;
    return true;
}

// ---- process-wide state --------------------------------------------------------------------------

qzIndexBuffer* qzAnimPage::QuadIndexBuffer() {
    return g_pages.indexBuffer;
}

uint32_t qzAnimPage::QuadIndexCapacity() {
    return g_pages.indexCapacity;
}

uint32_t qzAnimPage::ReleaseQueueCount() {
    return g_pages.count;
}

qzAnimPage* qzAnimPage::ReleaseQueueHead() {
    return g_pages.head;
}

qzAnimPage* qzAnimPage::ReleaseQueueTail() {
    return g_pages.tail;
}

// Raised in RequestLoad and lowered in FinishLoad, so it also covers pages released while their
// decode was running.
uint32_t qzAnimPage::LoadingCount() {
    return g_pages.loading;
}

uint64_t qzAnimPage::MemoryBudget() {
    return g_pages.budget;
}

// Only stores the number; nothing is evicted by this call.
void qzAnimPage::SetMemoryBudget(uint64_t bytes) {
    g_pages.budget = bytes;
}

void qzAnimPage::ReleaseQuadIndexBuffer() {
    if (g_pages.indexBuffer && !g_pages.indexBuffer->ReleaseLater()) delete g_pages.indexBuffer;
    g_pages.indexBuffer = nullptr;
    // Cleared together with the pointer, so that the next EnsureIndexCapacity makes a new buffer.
    g_pages.indexCapacity = 0;
}

// ---- page arrays ------------------------------------------------------------------------------------

namespace {
// The size of the count rounded up to the alignment of a page, so the first page after it is
// aligned: with an alignment of 8, (4 + 7) / 8 * 8 = 8 bytes.
constexpr size_t kArrayPrefix =
    (sizeof(uint32_t) + alignof(qzAnimPage) - 1) / alignof(qzAnimPage) * alignof(qzAnimPage);
} // namespace

// The count sits at the start of the block and the returned pointer lies kArrayPrefix bytes
// further on, so the array must go back through DeleteArray, not delete[].
qzAnimPage* qzAnimPage::NewArray(uint32_t count) {
    uint8_t* block = static_cast<uint8_t*>(::operator new(kArrayPrefix + sizeof(qzAnimPage) * size_t(count)));
    std::memcpy(block, &count, sizeof count);
    qzAnimPage* pages = reinterpret_cast<qzAnimPage*>(block + kArrayPrefix);
    for (uint32_t i = 0; i < count; ++i) new (&pages[i]) qzAnimPage;
    return pages;
}

// Valid only for a pointer from NewArray, since it reads the count stored in front of it; null
// gives 0.
uint32_t qzAnimPage::ArrayCount(const qzAnimPage* pages) {
    uint32_t count = 0;
    if (pages) std::memcpy(&count, reinterpret_cast<const uint8_t*>(pages) - kArrayPrefix, sizeof count);
    return count;
}

void qzAnimPage::DeleteArray(qzAnimPage* pages) {
    if (!pages) return;
    // Last page first, and no step at all for a count of 0.
    for (uint32_t i = ArrayCount(pages); i-- > 0;) pages[i].~qzAnimPage();
    ::operator delete(reinterpret_cast<uint8_t*>(pages) - kArrayPrefix);
}

void qzAnimPage::RunRelease(qzAnimPage* pages) {
    DeleteArray(pages);
}
