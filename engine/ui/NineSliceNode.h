// One frame of an animation bank stretched to any size without distorting its border: the frame is
// cut into a 3 x 3 grid by its "9slice" box, the corners keep their natural size, the edges stretch
// along their length and the centre both ways. It builds a small static vertex and index buffer once
// its bank's pages have loaded and draws through its own renderable in the UI layer; its sprite is
// never drawn and serves animation, named entries and hit tests.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderable.h"
#include "engine/ui/qzUINode.h"

class qzAnimBank;
class qzGpuBuffer;
class qzIndexBuffer;
class qzTexture;

// Vertex format 5: position and texture coordinates.
struct NineSliceVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(NineSliceVertex) == 20, "vertex format 5");

// One grid cell while building: its box (centre and half extents) and the texture coordinates of its
// corners bottom-left, bottom-right, top-right, top-left.
struct NineSliceRegion {
    Vec3 centre;
    Vec3 half;
    float uv[4][2];
};

class NineSliceNode : public qzUINode {
    QZ_OBJECT_CLASS_SHARED_ID(NineSliceNode)

public:
    static constexpr int32_t kVertexFormat = 5;

    // Its draw in the user-interface layer sampling what it samples, for the warm-up of a screen that
    // shows one.
    static qzDrawCombination DrawCombination(const qzDrawSampling& sampling);
    // Drawn out of view while hidden.
    static constexpr float kHiddenX = 100000.0f;
    static constexpr float kHiddenYZ = 10000.0f;

    NineSliceNode();
    // Leaves the UI layer, queues the buffers for release and lets go of the sprite's pages.
    ~NineSliceNode() override;

    // Size factors, a sprite (no render layer) playing "default" of bank, every page requested.
    void Setup(float xFactor, float yFactor, const char* bank);
    // New size factors; rebuilds the buffers at once.
    void SetScale(float xFactor, float yFactor);
    // Slot 25: the node's collision size times the size factors; always true (0 x 0 without one).
    bool GetCollisionSize(float* width, float* height) override;
    // Slot 11: builds the geometry on the first update after the pages loaded, else the node update;
    // then places the renderable.
    void Update(float step) override;

    // The border fractions from the "9slice" box over the texture's pixel size.
    void ComputeBorders();
    // The cells of the drawn rectangle (the centre always, others when neither side is zero).
    std::vector<NineSliceRegion> BuildRegions() const;
    // The size of the frame in units: the "world_collision" box, else the texture's pixel size.
    void NaturalSize(float* width, float* height) const;
    // The CPU copies of the geometry and the GPU buffers made from them.
    void BuildGeometry();
    // Records the draw into the context.
    void Draw(qzRenderLayer& layer, qzRenderContext& context);
    // Whether every page of the sprite's bank has its textures (no pages: true).
    bool BankLoaded() const;

    bool GeometryReady() const { return geometryReady != 0; }
    const std::vector<NineSliceVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint16_t>& Indices() const { return m_indices; }

    // The renderable the UI layer draws.
    struct Renderable : qzRenderable {
        explicit Renderable(NineSliceNode* node) : owner(node) {}
        void Draw(qzRenderLayer& layer, qzRenderContext& context) override { owner->Draw(layer, context); }
        NineSliceNode* owner;
    };

    // Draws every nine-slice as wireframe (debugging).
    static bool debugWireframe;

    Renderable renderable{this};
    qzGpuBuffer* vertexBuffer = nullptr;
    qzIndexBuffer* indexBuffer = nullptr;
    qzTexture* texture = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t colour = 0xFFFFFFFFu;
    uint8_t geometryReady = 0;
    float borders[4] = {}; // left, top, right, bottom
    float naturalWidth = 0.0f;
    float naturalHeight = 0.0f;
    float sizeFactors[2] = {1.0f, 1.0f};

private:
    void ReleaseBuffers();
    // The pixel size of the texture the borders are cut from.
    uint32_t m_pixelWidth = 0;
    uint32_t m_pixelHeight = 0;
    // The bank whose pages Setup requested (referenced until they are given back).
    qzAnimBank* m_pagesBank = nullptr;

    std::vector<NineSliceVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    bool m_pagesRequested = false;
};
