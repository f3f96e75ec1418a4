// A tile layer drawn in the handheld style: a window of at most 1024 tiles of the layer file's map,
// kept around the view and rebuilt through a program-wide queue (one budgeted rebuild per game tick,
// at once when the view leaves the built window), turned into an opaque and a transparent mesh and
// queued into the sprite batch as at most two items.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/core/Fixed.h"
#include "game/core/LayerFile.h"

class qzIndexBuffer;
class qzVertexBuffer;
struct qzResourceHandle;
struct TileSetNode;

// A wave that displaces the corners of a layer's mesh; attached and animated by the layer's owner.
struct TileLayerWave {
    uint8_t enabled = 0;
    uint32_t shift = 0;
    uint16_t phaseX = 0;
    uint16_t phaseY = 0;
    Fixed start = 0; // layer-space y range [start, end) whose corners move
    Fixed end = 0;
};

// A window of tiles of layer space, right and bottom exclusive.
struct TileWindow {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t flags = 0;
    bool operator==(const TileWindow&) const = default;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct TileVertex {
    float x, y, z, u, v;
    uint32_t color;
};
static_assert(sizeof(TileVertex) == 24);

class TileLayer {
public:
    static constexpr uint32_t kCapacity = 1024;
    static constexpr uint32_t kMaxVertices = 4 * kCapacity;
    static constexpr uint32_t kIndexCount = 6 * kCapacity;
    static constexpr int32_t kMargin = 1;
    static constexpr uint32_t kWrapX = 0x4;
    static constexpr uint32_t kWrapY = 0x8;

    TileLayer() = default;
    ~TileLayer() { Release(); }
    TileLayer(const TileLayer&) = delete;
    TileLayer& operator=(const TileLayer&) = delete;

    // Releases what was loaded, binds the layer resource and takes the tile set its header names
    // through the resource manager. A layer file whose sections do not fit loads empty (logged); a
    // missing tile set draws nothing. False in either case.
    bool Load(qzResourceHandle* layer);
    void Release();

    // Decides the wanted window for the view: matrix and origin (the screen position of the layer's
    // top-left) and draw flags (kWrapX, kWrapY).
    void SetView(const FixedMat22& matrix, const FixedVec2& origin, uint32_t drawFlags);
    // The window of tiles a view wants (origin already whole pixels and offset-corrected), cut to the
    // capacity.
    static TileWindow WantedWindow(const FixedMat22& matrix, const FixedVec2& origin, uint32_t drawFlags);
    // More than kCapacity tiles: rows are cut, half from the top, the rest from the bottom.
    static void CutToCapacity(TileWindow& window);
    // Queues the meshes under key at alpha 0..31.
    void Draw(int32_t key, uint32_t alpha);
    // Turns the built window into the two meshes.
    void BuildMesh();

    // The program-wide rebuild queue.
    static void ProcessRebuildQueue();
    // The frame counter the queue's one budgeted rebuild per frame reads (the game tick's); without
    // one every call is the same frame.
    static void SetFrameCounter(const uint32_t* counter);
    static uint32_t QueuedCount();
    bool IsQueued() const;

    const LayerFile& File() const { return m_file; }
    TileSetNode* TileSet() const { return m_tileSet; }
    const TileWindow& Wanted() const { return m_wanted; }
    const TileWindow& Built() const { return m_built; }
    // The built window's tile word at a layer-space tile; 0 outside the window.
    uint16_t WindowTile(int32_t x, int32_t y) const;
    uint32_t OpaqueQuads() const { return m_opaqueQuads; }
    uint32_t TransparentQuads() const { return m_transparentQuads; }
    // The vertices the last BuildMesh wrote (4 per quad): the vertex buffers' write copies, or the
    // layer's own arrays while there are no buffers.
    const TileVertex* OpaqueVertices() const { return m_opaqueOut; }
    const TileVertex* TransparentVertices() const { return m_transparentOut; }
    bool MeshStale() const { return m_meshStale != 0; }
    uint32_t WindowRebuilds() const { return m_windowRebuilds; }

    TileLayerWave* wave = nullptr;
    // Two values each load sets to 112 and 32; a bounded level camera clears them. Nothing in the
    // draw reads them.
    float loadValues[2] = {112.0f, 32.0f};
    // Blend settings (all 0: the standard blend); a blended layer queues even its opaque tiles as
    // translucent.
    uint8_t blend[4] = {};
    // The four draw modes the level's playfield layout gives each layer.
    uint8_t drawModes[4] = {};
    Fixed scale = kFixedOne;
    FixedVec2 offset;
    uint8_t alwaysRebuild = 0;
    uint8_t refreshRequest = 0;

private:
    void Enqueue();
    void Dequeue();
    void RebuildWindow();
    bool VisibleInsideBuilt() const;

    qzResourceHandleSlot m_resource;
    LayerFile m_file;
    uint16_t m_mask = 0x7FF;
    TileSetNode* m_tileSet = nullptr;
    uint16_t m_tileSetAsset = 0;
    TileWindow m_built;
    TileWindow m_wanted;
    std::vector<uint16_t> m_window[2];
    uint8_t m_front = 0;
    uint8_t m_meshStale = 0;
    FixedMat22 m_matrix;
    FixedVec2 m_origin;
    uint32_t m_opaqueQuads = 0;
    uint32_t m_transparentQuads = 0;
    uint32_t m_windowRebuilds = 0;
    std::vector<TileVertex> m_opaqueVertices; // only while there is no vertex buffer
    std::vector<TileVertex> m_transparentVertices;
    TileVertex* m_opaqueOut = nullptr;
    TileVertex* m_transparentOut = nullptr;
    qzVertexBuffer* m_opaqueBuffer = nullptr;
    qzVertexBuffer* m_transparentBuffer = nullptr;
    qzIndexBuffer* m_indexBuffer = nullptr;
};

// Start-up of the 2D renderer's statistics: clears the upload counters.
void Reset2DRenderState();
