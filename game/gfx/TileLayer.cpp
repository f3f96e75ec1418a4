/*
 * Draws a scrolling tile map by keeping a window of tile words around the view and turning it into
 * two vertex meshes, one opaque and one transparent. After Load, SetView works out the wanted
 * window and queues the layer when it differs from the built one; ProcessRebuildQueue calls
 * RebuildWindow, which copies tiles from the map; Draw has BuildMesh make quads from them and
 * queues the meshes. The rebuild queue and its budget per tick are shared by all layers. Each
 * window carries a margin of kMargin tiles on every side.
 */
#include "game/gfx/TileLayer.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/HashNodeCache.h"
#include "game/gfx/BatchItem.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/TileSetNode.h"

namespace {

constexpr Fixed kTileFixed = 16 * kFixedOne;
constexpr Fixed kScreenWidthFixed = 256 * kFixedOne;
constexpr Fixed kScreenHeightFixed = 192 * kFixedOne;
// Tile sets whose animated layers sample inset cells.
constexpr uint16_t kInsetTileSets[] = {653, 688, 645};

std::vector<TileLayer*>& Queue() {
    static std::vector<TileLayer*> queue;
    return queue;
}
uint32_t g_lastBudgetTick = ~0u;
bool g_budgetUsed = false;
const uint32_t* g_frameCounter = nullptr;

// C++ division cuts towards zero, which would put tile -1 into block 0; this rounds down instead,
// so -1 / 16 gives -1. The divisor must not be 0.
int32_t FloorDiv(int64_t value, int64_t by) {
    int64_t q = value / by;
    if ((value % by != 0) && ((value < 0) != (by < 0))) --q;
    return int32_t(q);
}
// Rounds up by flooring the negated value: 17 / 16 gives -FloorDiv(-17, 16) = 2.
int32_t CeilDiv(int64_t value, int64_t by) {
    return -FloorDiv(-value, by);
}

// Brings a value into 0..size - 1, negative ones included: -1 in 16 gives 15. The size must be
// above 0, or the remainder divides by zero.
int32_t Wrap(int32_t value, int32_t size) {
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// Treats the point as a row vector, so m00 and m01 are what x contributes. The float matrices sent
// to the batch use the same layout.
void MapPoint(const FixedMat22& m, Fixed x, Fixed y, Fixed* outX, Fixed* outY) {
    *outX = FixedWrapAdd(FixedMulRound(x, m.m00), FixedMulRound(y, m.m10));
    *outY = FixedWrapAdd(FixedMulRound(x, m.m01), FixedMulRound(y, m.m11));
}

} // namespace

void Reset2DRenderState() {
    SpriteUploadStatistics() = SpriteUploadStats{};
}

// Starts from a released layer, so it can be called again on one in use. A missing tile set makes
// the result false but does not stop the setup: the map, windows and buffers are still made, and
// Draw queues nothing without a tile set.
bool TileLayer::Load(qzResourceHandle* layer) {
    Release();
    loadValues[0] = 112.0f;
    loadValues[1] = 32.0f;
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!layer || !manager) return false;
    if (!HoldResource(m_resource, layer)) return false;
    uint32_t size = 0;
    const uint8_t* data = LoadedData(layer, &size);
    const char* name = layer->name ? layer->name : "";
    if (!m_file.Open(data, size, name)) return false;
    m_mask = m_file.DrawIndexMask();
    m_tileSetAsset = m_file.TileSetAsset();

    bool ok = false;
    const char* setName = AssetNameTable::Name(m_tileSetAsset);
    if (setName && !AssetNameTable::IsNoFile(m_tileSetAsset)) {
        qzResourceHandle* handle = manager->Acquire(setName);
        m_tileSet = TileSetNode::Lookup(handle);
        // The reference from Acquire is given back whether or not Lookup made a node.
        if (handle) manager->Release(handle);
        ok = m_tileSet != nullptr;
    }
    if (!ok) qzPrintf("TileLayer(ERROR) : layer %s: tile set %u is missing\n", name, m_tileSetAsset);

    m_window[0].assign(kCapacity, 0);
    m_window[1].assign(kCapacity, 0);
    m_opaqueBuffer = qzVertexBuffer::InitDynamic(kMaxVertices);
    m_transparentBuffer = qzVertexBuffer::InitDynamic(kMaxVertices);
    // Without a device the meshes are still built, into arrays of the layer's own.
    if (!m_opaqueBuffer || !m_opaqueBuffer->WriteCopy()) m_opaqueVertices.resize(kMaxVertices);
    if (!m_transparentBuffer || !m_transparentBuffer->WriteCopy()) m_transparentVertices.resize(kMaxVertices);
    std::vector<uint16_t> indices(kIndexCount);
    for (uint32_t q = 0; q < kCapacity; ++q) {
        // Quad q uses vertices 4q to 4q + 3, so quad 2 is 8, 9, 10, 9, 11, 10. Indices are 16 bits
        // wide, which limits kCapacity to 16384 quads.
        const uint16_t base = uint16_t(4 * q);
        const uint16_t quad[6] = {base,
                                  uint16_t(base + 1),
                                  uint16_t(base + 2),
                                  uint16_t(base + 1),
                                  uint16_t(base + 3),
                                  uint16_t(base + 2)};
        std::memcpy(indices.data() + 6 * q, quad, sizeof quad);
    }
    // One index buffer serves both meshes, since each packs its quads from vertex 0.
    m_indexBuffer = qzIndexBuffer::Make(false, kIndexCount, 0, indices.data());
    refreshRequest = 0;
    return ok;
}

void TileLayer::Release() {
    // The queue holds plain pointers, so the layer must leave it before its map and tile set go; a
    // rebuild from the queue would otherwise run on a released layer.
    Dequeue();
    ReleaseTileSetNode(m_tileSet);
    m_tileSet = nullptr;
    m_resource.Release();
    m_file.Close();
    m_window[0].clear();
    m_window[1].clear();
    m_built = TileWindow{};
    m_wanted = TileWindow{};
    m_meshStale = 0;
    m_opaqueQuads = m_transparentQuads = 0;
    m_opaqueVertices.clear();
    m_transparentVertices.clear();
    m_opaqueOut = m_transparentOut = nullptr;
    if (m_opaqueBuffer) m_opaqueBuffer->ReleaseLater();
    if (m_transparentBuffer) m_transparentBuffer->ReleaseLater();
    if (m_indexBuffer) m_indexBuffer->ReleaseLater();
    m_opaqueBuffer = m_transparentBuffer = nullptr;
    m_indexBuffer = nullptr;
}

bool TileLayer::IsQueued() const {
    const auto& queue = Queue();
    return std::find(queue.begin(), queue.end(), this) != queue.end();
}

uint32_t TileLayer::QueuedCount() {
    return uint32_t(Queue().size());
}

// A layer is listed at most once and keeps its place in the queue when asked for again.
void TileLayer::Enqueue() {
    if (!IsQueued()) Queue().push_back(this);
}

void TileLayer::Dequeue() {
    auto& queue = Queue();
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
}

bool TileLayer::VisibleInsideBuilt() const {
    return m_wanted.left + kMargin >= m_built.left - kMargin &&
           m_wanted.top + kMargin >= m_built.top - kMargin &&
           m_wanted.right - kMargin <= m_built.right + kMargin &&
           m_wanted.bottom - kMargin <= m_built.bottom + kMargin;
}

void TileLayer::SetFrameCounter(const uint32_t* counter) {
    g_frameCounter = counter;
}

// Spreads window rebuilds over time: the head of the queue is rebuilt once per tick, however many
// layers call this. Layers further back wait as long as VisibleInsideBuilt holds; those for which
// it fails are rebuilt at once, outside the budget.
void TileLayer::ProcessRebuildQueue() {
    auto& queue = Queue();
    const uint32_t tick = g_frameCounter ? *g_frameCounter : 0;
    // g_budgetUsed lets the very first rebuild through whatever the tick is.
    if (!queue.empty() && (!g_budgetUsed || tick != g_lastBudgetTick)) {
        TileLayer* head = queue.front();
        queue.erase(queue.begin());
        head->RebuildWindow();
        g_lastBudgetTick = tick;
        g_budgetUsed = true;
    }
    for (size_t i = 0; i < queue.size();) {
        TileLayer* layer = queue[i];
        if (layer->VisibleInsideBuilt()) {
            ++i;
            continue;
        }
        // i is not advanced here, because the erase moves the next layer into this slot.
        queue.erase(queue.begin() + ptrdiff_t(i));
        layer->RebuildWindow();
    }
}

void TileLayer::CutToCapacity(TileWindow& window) {
    const int64_t width = window.Width();
    // An empty width also ends here, which keeps the division below from dividing by zero.
    if (width <= 0 || int64_t(window.Height()) * width <= int64_t(kCapacity)) return;
    // Too many tiles: cut rows from the top and the bottom.
    const int32_t w = window.Height() - int32_t(kCapacity / width);
    // Were kCapacity 1000, a window 40 wide and 30 high would have room for 25 rows; of the 5 too
    // many, 2 go from the top and 3 from the bottom.
    window.top += w / 2;
    window.bottom -= w / 2 + (w & 1);
}

TileWindow TileLayer::WantedWindow(const FixedMat22& matrix, const FixedVec2& origin, uint32_t drawFlags) {
    int64_t minX, minY, maxX, maxY;
    const bool identity =
        matrix.m00 == kFixedOne && matrix.m01 == 0 && matrix.m10 == 0 && matrix.m11 == kFixedOne;
    FixedMat22 inverse;
    // A matrix that cannot be inverted is treated like the identity, so the window is still a
    // sensible size.
    if (identity || FixedMat22Invert(matrix, inverse) != 0) {
        // An origin of -40 pixels puts the screen's left edge at map pixel 40 and its right edge
        // at 296; before the margin, that is tiles 2 to 19. Widening to 64 bits first keeps the
        // negation from overflowing.
        minX = -int64_t(origin.x);
        minY = -int64_t(origin.y);
        maxX = minX + kScreenWidthFixed;
        maxY = minY + kScreenHeightFixed;
    } else {
        const Fixed corners[4][2] = {
            {0, 0}, {kScreenWidthFixed, 0}, {0, kScreenHeightFixed}, {kScreenWidthFixed, kScreenHeightFixed}};
        minX = minY = INT64_MAX;
        maxX = maxY = INT64_MIN;
        // A rotated view covers a tilted rectangle of the map. Undoing the origin and the matrix
        // for all four corners and taking the extremes gives the upright box around it.
        for (const auto& corner : corners) {
            Fixed x, y;
            MapPoint(inverse, FixedWrapSub(corner[0], origin.x), FixedWrapSub(corner[1], origin.y), &x, &y);
            minX = std::min<int64_t>(minX, x);
            maxX = std::max<int64_t>(maxX, x);
            minY = std::min<int64_t>(minY, y);
            maxY = std::max<int64_t>(maxY, y);
        }
    }
    TileWindow wanted;
    // Left and top round down, right and bottom round up, so tiles only partly on screen are
    // included. Right and bottom are exclusive.
    wanted.left = FloorDiv(minX, kTileFixed) - kMargin;
    wanted.top = FloorDiv(minY, kTileFixed) - kMargin;
    wanted.right = CeilDiv(maxX, kTileFixed) + kMargin;
    wanted.bottom = CeilDiv(maxY, kTileFixed) + kMargin;
    wanted.flags = drawFlags;
    CutToCapacity(wanted);
    return wanted;
}

void TileLayer::SetView(const FixedMat22& matrix, const FixedVec2& screenOrigin, uint32_t drawFlags) {
    FixedVec2 origin{FixedFloor(screenOrigin.x), FixedFloor(screenOrigin.y)};
    Fixed ox, oy;
    // The layer's offset is in map space, so it goes through the matrix before it is taken off the
    // screen origin.
    MapPoint(matrix, offset.x, offset.y, &ox, &oy);
    origin.x = FixedWrapSub(origin.x, ox);
    origin.y = FixedWrapSub(origin.y, oy);

    m_wanted = WantedWindow(matrix, origin, drawFlags);

    if (!(m_wanted == m_built) || refreshRequest) {
        Enqueue();
        // May rebuild this layer now or leave it waiting; until its turn the old window goes on
        // being drawn.
        ProcessRebuildQueue();
    } else {
        // The view is back on the window already built, so a rebuild still waiting is no longer
        // needed.
        Dequeue();
    }
    if (alwaysRebuild) m_meshStale = 1;
    // Stored even when the rebuild waits: Draw places the built window by its own tile
    // coordinates, so old tiles still land correctly under the new view.
    m_matrix = matrix;
    m_origin = origin;
}

void TileLayer::RebuildWindow() {
    ++m_windowRebuilds;
    refreshRequest = 0;
    // Takes the window wanted now, not the one that was wanted when the layer was queued.
    const TileWindow window = m_wanted;
    const int32_t width = std::max(window.Width(), 0), height = std::max(window.Height(), 0);
    // Writes into the buffer not in use; the front index is switched only after the copy is
    // complete.
    std::vector<uint16_t>& spare = m_window[m_front ^ 1];
    if (spare.size() < kCapacity) spare.assign(kCapacity, 0);
    const int32_t mapW = m_file.Width(), mapH = m_file.Height();
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            const size_t at = size_t(row) * width + column;
            if (at >= kCapacity) break;
            const int32_t tx = window.left + column, ty = window.top + row;
            // Blocks are 16 x 16 tiles. Tile -1 falls in block -1 at column 15; with kWrapX and a
            // map 10 blocks wide, that becomes block 9.
            int32_t bx = FloorDiv(tx, 16), by = FloorDiv(ty, 16);
            if ((window.flags & kWrapX) && mapW > 0) bx = Wrap(bx, mapW);
            if ((window.flags & kWrapY) && mapH > 0) by = Wrap(by, mapH);
            const uint32_t block = m_file.BlockAt(bx, by);
            spare[at] = m_file.TileWord(block, uint32_t(Wrap(ty, 16)), uint32_t(Wrap(tx, 16)));
        }
    }
    m_front ^= 1;
    // Must change together with m_front: WindowTile and BuildMesh use m_built to find their way in
    // the front buffer.
    m_built = window;
    m_meshStale = 1;
}

// Takes map tile coordinates and gives 0 outside the built window. For a window at (10, 5) that is
// 20 wide, tile (12, 7) is word 2 * 20 + 2 = 42.
uint16_t TileLayer::WindowTile(int32_t x, int32_t y) const {
    if (x < m_built.left || x >= m_built.right || y < m_built.top || y >= m_built.bottom) return 0;
    const size_t at = size_t(y - m_built.top) * size_t(m_built.Width()) + size_t(x - m_built.left);
    const std::vector<uint16_t>& window = m_window[m_front];
    return at < window.size() ? window[at] : 0;
}

namespace {

// Copies a cell's four vertices and sets their corners; the template's x and y are +0, so or-ing the
// positions in gives them exactly.
inline void PlaceQuad(TileVertex* v, const float* quad, float left, float top) {
    const float right = left + 16.0f, bottom = top + 16.0f;
#if defined(__SSE2__)
    // Treats the quad as 24 floats in six groups of four. A vertex is six floats long, so vertex
    // 1's x and y are floats 6 and 7, the upper half of the second group. Groups three and six
    // hold no x or y and are copied as they are. Or-ing with zero keeps the colour bits intact.
    float* out = &v[0].x;
    _mm_storeu_ps(out + 0, _mm_or_ps(_mm_loadu_ps(quad + 0), _mm_setr_ps(left, bottom, 0.0f, 0.0f)));
    _mm_storeu_ps(out + 4, _mm_or_ps(_mm_loadu_ps(quad + 4), _mm_setr_ps(0.0f, 0.0f, right, bottom)));
    _mm_storeu_ps(out + 8, _mm_loadu_ps(quad + 8));
    _mm_storeu_ps(out + 12, _mm_or_ps(_mm_loadu_ps(quad + 12), _mm_setr_ps(left, top, 0.0f, 0.0f)));
    _mm_storeu_ps(out + 16, _mm_or_ps(_mm_loadu_ps(quad + 16), _mm_setr_ps(0.0f, 0.0f, right, top)));
    _mm_storeu_ps(out + 20, _mm_loadu_ps(quad + 20));
#else
    std::memcpy(v, quad, 4 * sizeof(TileVertex));
    v[0].x = left, v[0].y = bottom;
    v[1].x = right, v[1].y = bottom;
    v[2].x = left, v[2].y = top;
    v[3].x = right, v[3].y = top;
#endif
}

} // namespace

void TileLayer::BuildMesh() {
    m_opaqueQuads = m_transparentQuads = 0;
    // Prefers the vertex buffer's own write copy and falls back on the layer's array; null when
    // there is neither.
    auto target = [](qzVertexBuffer* buffer, std::vector<TileVertex>& own) -> TileVertex* {
        if (buffer && buffer->WriteCopy()) return reinterpret_cast<TileVertex*>(buffer->WriteCopy());
        return own.empty() ? nullptr : own.data();
    };
    m_opaqueOut = target(m_opaqueBuffer, m_opaqueVertices);
    m_transparentOut = target(m_transparentBuffer, m_transparentVertices);
    if (!m_tileSet || m_tileSet->CellCount() == 0 || !m_opaqueOut || !m_transparentOut) return;
    bool inset = scale != kFixedOne;
    if (alwaysRebuild)
        for (uint16_t asset : kInsetTileSets) inset = inset || asset == m_tileSetAsset;
    // The plain coordinates and the ready-made quads must come from the same variant (A or B), or
    // waving and still layers would sample differently.
    const float* uvs = inset ? m_tileSet->meshUvB.data() : m_tileSet->meshUvA.data();
    const float* quads = inset ? m_tileSet->meshQuadB.data() : m_tileSet->meshQuadA.data();
    const uint32_t cells = m_tileSet->CellCount();
    const uint32_t* transparency = m_tileSet->transparency.data();

    const TileWindow& w = m_built;
    const int32_t width = w.Width(), height = w.Height();
    // Positions are relative to the window's centre tile. Draw adds the centre back with the same
    // halving, so the two formulas must stay alike.
    const int32_t cx = w.left + width / 2, cy = w.top + height / 2;
    const bool waving = wave && wave->enabled;
    // A corner of the tile grid in pixels relative to the window's centre, displaced by the wave.
    auto corner = [&](int32_t tx, int32_t ty, float* outX, float* outY) {
        Fixed x = FixedFromInt(tx * 16), y = FixedFromInt(ty * 16);
        // Only corners from start up to but not including end move. The shift depends on the
        // corner's own position, so neighbouring tiles compute the same point and no gap opens
        // between them.
        if (y >= wave->start && y < wave->end) {
            // Masking to 16 bits and dropping 4 keeps the index within 0..4095. With phase 0, x at
            // 16 pixels (65536) gives 4096, then entry 256.
            const Fixed dx = SinCosTable[((uint32_t(x >> 4) + wave->phaseX) & 0xFFFF) >> 4].sin;
            const Fixed dy = SinCosTable[((uint32_t(y >> 3) + wave->phaseY) & 0xFFFF) >> 4].sin;
            // Shifted as unsigned because the sine may be negative; the sum is then floored to
            // whole pixels.
            x = FixedFloor(FixedWrapAdd(x, Fixed(uint32_t(dx) << wave->shift)));
            y = FixedFloor(FixedWrapAdd(y, Fixed(uint32_t(dy) << wave->shift)));
        }
        *outX = float(FixedToInt(x) - cx * 16);
        *outY = float(FixedToInt(y) - cy * 16);
    };
    const uint16_t* window = m_window[m_front].data();
    TileVertex* opaque = m_opaqueOut;
    TileVertex* blended = m_transparentOut;
    for (int32_t row = 0; row < height; ++row) {
        if (size_t(row) * size_t(width) >= kCapacity) break;
        const uint16_t* words = window + size_t(row) * size_t(width);
        const int32_t ty = w.top + row;
        const float top = float((ty - cy) * 16);
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t index = words[column] & m_mask;
            // Cell 0 and numbers beyond the tile set make no quad, so the meshes hold only the
            // tiles that show.
            if (index == 0 || index >= cells) continue;
            // One bit per cell, 32 to a word: cell 37 is bit 5 of word 1.
            const bool transparent = (transparency[index >> 5] >> (index & 31) & 1) != 0;
            TileVertex* v = transparent ? blended : opaque;
            const int32_t tx = w.left + column;
            if (waving) {
                // The wave moves each corner separately, so the ready-made quad cannot be used and
                // all fields are written here.
                const float* uv = uvs + 4 * index;
                const float ul = uv[0], ur = uv[1], vt = uv[2], vb = uv[3];
                corner(tx, ty + 1, &v[0].x, &v[0].y);
                corner(tx + 1, ty + 1, &v[1].x, &v[1].y);
                corner(tx, ty, &v[2].x, &v[2].y);
                corner(tx + 1, ty, &v[3].x, &v[3].y);
                v[0].z = v[1].z = v[2].z = v[3].z = 0.0f;
                v[0].u = ul, v[0].v = vb;
                v[1].u = ur, v[1].v = vb;
                v[2].u = ul, v[2].v = vt;
                v[3].u = ur, v[3].v = vt;
                v[0].color = v[1].color = v[2].color = v[3].color = 0xFFFFFFFFu;
            } else {
                // Ready-made quads take 24 floats per cell: four vertices of six.
                PlaceQuad(v, quads + 24 * size_t(index), float((tx - cx) * 16), top);
            }
            // Only the cursor of the mesh that took the quad moves on, so both meshes stay packed.
            blended += transparent ? 4 : 0;
            opaque += transparent ? 0 : 4;
        }
    }
    m_opaqueQuads = uint32_t(opaque - m_opaqueOut) / 4;
    m_transparentQuads = uint32_t(blended - m_transparentOut) / 4;
    if (m_opaqueBuffer && m_opaqueBuffer->WriteCopy()) m_opaqueBuffer->MarkWritten(4 * m_opaqueQuads);
    if (m_transparentBuffer && m_transparentBuffer->WriteCopy())
        m_transparentBuffer->MarkWritten(4 * m_transparentQuads);
}

void TileLayer::Draw(int32_t key, uint32_t alpha) {
    // Draws also work through the queue, so a waiting layer may get its turn here; the tick's
    // budget still applies.
    ProcessRebuildQueue();
    if (m_meshStale) BuildMesh();
    if (m_opaqueQuads + m_transparentQuads == 0 || !m_tileSet || !m_tileSet->atlas) return;
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    // Asks for everything at once, two transforms, one colour and two items, so the layer is
    // queued whole or not at all.
    if (!batch || !batch->HasRoom(2, 1, 2)) return;
    if (alpha > 31) alpha = 31;

    const TileWindow& w = m_built;
    Fixed tx, ty;
    // The centre tile in map pixels, sent through the matrix; adding the origin gives the
    // translation for centre-relative vertices. A window from tile 0 that is 20 wide has its
    // centre at pixel 160.
    MapPoint(m_matrix, FixedFromInt((w.left + w.Width() / 2) * 16),
             FixedFromInt((w.top + w.Height() / 2) * 16), &tx, &ty);
    const uint16_t own = batch->TakeTransform();
    const float e[16] = {
        float(m_matrix.m00) / 4096.0f,
        float(m_matrix.m01) / 4096.0f,
        0,
        0,
        float(m_matrix.m10) / 4096.0f,
        float(m_matrix.m11) / 4096.0f,
        0,
        0,
        0,
        0,
        1,
        0,
        float(FixedWrapAdd(tx, m_origin.x)) / 4096.0f,
        float(FixedWrapAdd(ty, m_origin.y)) / 4096.0f,
        1,
        1,
    };
    std::memcpy(batch->TransformRecord(own).e, e, sizeof e);
    const uint16_t parent = batch->TakeTransform();
    const float p[16] = {
        m_tileSet->texelScaleX, 0, 0, 0, 0, m_tileSet->texelScaleY, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(batch->TransformRecord(parent).e, p, sizeof p);
    const uint16_t color = batch->TakeColor();
    batch->ColorRecord(color) = BatchColor{255.0f, 255.0f, 255.0f, float(alpha) * 255.0f / 31.0f};

    const char* name = m_resource.Handle() && m_resource.Handle()->name ? m_resource.Handle()->name : "";
    auto queueItem = [&](qzVertexBuffer* buffer, uint32_t quads, uint16_t flags) {
        // A mesh built into the layer's own array has no buffer and is not queued.
        if (!buffer || quads == 0) return;
        const uint16_t index = batch->TakeItem();
        BatchItem& item = batch->ItemRecord(index);
        item.vertexBuffer = buffer;
        item.indexBuffer = m_indexBuffer;
        item.texture = m_tileSet->atlas;
        item.transform = own;
        item.parentTransform = parent;
        item.color = color;
        // Two triangles per quad; the cast to 16 bits holds for up to 32767 quads.
        item.triangleCount = uint16_t(2 * quads);
        item.flags = flags;
        item.stride = qzVertexBuffer::kQuadStride;
        item.name = name;
        batch->AddItem(key, index);
    };
    const uint16_t translucent = BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent;
    // With reduced alpha or a non-zero blend[0], even the opaque mesh has to be drawn as
    // translucent.
    const bool opaque = alpha == 31 && blend[0] == 0;
    // Both go under the same key, the opaque mesh first.
    queueItem(m_opaqueBuffer, m_opaqueQuads, opaque ? BatchItem::kFlag_Textured : translucent);
    queueItem(m_transparentBuffer, m_transparentQuads, translucent);
}
