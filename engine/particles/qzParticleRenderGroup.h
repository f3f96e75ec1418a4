// The renderers of particle groups. A render group holds one group's material (two textures,
// blending, sprite-sheet animation, shader options) and one instance buffer that every effect
// instance using the group fills once a frame (AppendParticles, 84 bytes per visible particle);
// each emitter's render node then draws its own contiguous range of that buffer. How a particle
// changes over its life is read by the vertex shader from the curve texture, one 12-row block per
// template slot. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/qzIntrusiveList.h"
#include "engine/particles/qzCurveBaking.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderable.h"

class qzEmitterRenderNode;
class qzGpuBuffer;
class qzIndexBuffer;
class qzParticleEffect;
class qzParticleManager;
class qzRenderLayer;
class qzTexture;
struct qzBlendBlock;
struct qzParticleSet;
struct qzTemplateTracks;

// How one of a group's two textures is cut into sprite-sheet cells and animated (8 bytes).
#pragma pack(push, 1)
struct ParticleSheetFrames {
    uint8_t frameRandom = 1;
    uint8_t frameRate = 24;
    uint8_t cells1 = 1;
    uint8_t cells2 = 1;
    uint16_t firstFrame = 0;
    uint16_t frameCount = 0;
};

// One texture's scroll and repeat (the shader constants) and its tile size (24 bytes).
struct ParticleSheetMapping {
    float scroll[2] = {0.0f, 0.0f};
    float repeat[2] = {1.0f, 1.0f};
    float tileWidth = 0.0f;
    float tileHeight = 0.0f;
};

// The stored description of a group (236 bytes, little-endian), at offset 32 of a bank's group entry.
struct ParticleGroupDesc {
    uint32_t type = 1;
    uint32_t renderList = 0;
    uint32_t perParticleScale = 0;
    char textureAName[64] = {};
    float scaleFactorX = 1.0f;
    uint32_t lit = 0;
    uint32_t reserved84 = 0;
    float reserved88 = 0.0f;
    uint8_t motionMode = 2;
    uint8_t orientMode = 1;
    uint8_t stretchMode = 1;
    uint8_t frameMode = 0;
    ParticleSheetFrames framesA;
    uint32_t blendMode = 0;
    ParticleSheetMapping mappingA;
    uint32_t textureBMode = 0;
    char textureBName[64] = {};
    uint32_t reserved200 = 0;
    ParticleSheetFrames framesB;
    ParticleSheetMapping mappingB;
};
#pragma pack(pop)
static_assert(sizeof(ParticleSheetFrames) == 8);
static_assert(sizeof(ParticleSheetMapping) == 24);
static_assert(sizeof(ParticleGroupDesc) == 236);
static_assert(offsetof(ParticleGroupDesc, motionMode) == 92);
static_assert(offsetof(ParticleGroupDesc, blendMode) == 104);
static_assert(offsetof(ParticleGroupDesc, textureBName) == 136);
static_assert(offsetof(ParticleGroupDesc, framesA) == 96);
static_assert(offsetof(ParticleGroupDesc, mappingA) == 108);
static_assert(offsetof(ParticleGroupDesc, framesB) == 204);
static_assert(offsetof(ParticleGroupDesc, mappingB) == 212);

// One particle in the instance buffer (vertex format 18).
struct ParticleInstanceVertex {
    float position[2];
    float previous[2];
    float scaleX;
    float scaleY;
    float positionZ;
    float age;
    uint32_t colour;
    float lifetime;
    float curveRow;
    float curveRowStep;
    float elapsed;
    float rotationZ;
    float spinZ;
    float frameA;
    float frameB;
    float rotationX;
    float rotationY;
    float spinX;
    float spinY;
};
static_assert(sizeof(ParticleInstanceVertex) == 84);

inline constexpr int32_t kParticleInstanceFormat = 18;
inline constexpr uint32_t kMaxTemplateSlots = 8;

// The renderer of one group: what every kind of group renderer shares.
class qzParticleRenderer : public qzRenderable {
public:
    qzParticleRenderer();
    ~qzParticleRenderer() override;

    // Groups are drawn through their emitters' render nodes.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // The particle streams an instance drawn by this renderer must keep.
    virtual uint32_t GetAttributeMask() const = 0;
    // The instance's visible particles of this frame into the instance buffer.
    virtual void AppendParticles(float dt, const qzParticleSet& set) = 0;
    // A node's draw, forwarded from qzEmitterRenderNode::Draw.
    virtual void DrawNode(qzEmitterRenderNode& node, qzRenderLayer& layer, qzRenderContext& context);
    virtual uint32_t GetDescriptionSize() const = 0;
    virtual void GetDescription(uint8_t* out) const = 0;
    virtual void SetDescription(const uint8_t* in) = 0;
    virtual void ResetTemplateSlots();
    virtual void SetCapacity(uint32_t count);

    // Out of the old layer into the new one (none: out of every layer it was put in).
    void SetRenderLayer(qzRenderLayer* layer);
    // The per-frame reset: nothing written, no nodes listed.
    void BeginFrame();

    qzParticleManager* manager = nullptr;
    // The three layers chosen by the description's layer index (lit scene, scene, particles); set by
    // the manager that creates the renderer.
    qzRenderLayer* const* layerTable = nullptr;
    int32_t serial = -1;
    int32_t recordIndex = -1;
    qzListLink<qzParticleRenderer> managerLink;
    uint32_t type = 1;
    uint32_t renderList = 0;
    qzRenderLayer* renderLayer = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    int32_t reservedCapacity = 0;
    qzIntrusiveList<qzEmitterRenderNode> frameNodes;
    int32_t userCount = 0;
};

class qzParticleRenderGroup : public qzParticleRenderer {
public:
    qzParticleRenderGroup();
    ~qzParticleRenderGroup() override;

    // 0x15F, or 0x17F with the per-particle scale stream.
    uint32_t GetAttributeMask() const override;
    void AppendParticles(float dt, const qzParticleSet& set) override;
    // One instanced draw of the node's range of this frame's instance buffer.
    void DrawNode(qzEmitterRenderNode& node, qzRenderLayer& layer, qzRenderContext& context) override;
    uint32_t GetDescriptionSize() const override;
    void GetDescription(uint8_t* out) const override;
    void SetDescription(const uint8_t* in) override;
    void ResetTemplateSlots() override;
    void SetCapacity(uint32_t count) override;

    // The group record's textures (owned by the record and the curve texture cache) and its template
    // slots (-1 entries skipped). With the slots' tracks, their curve blocks are kept too, so that a
    // template added later rebuilds the texture with every block. The group's unlit first-pass draw is
    // asked of the draw warm-up: a group is attached as its bank loads, before its first particle shows.
    void AttachGroupRecord(qzTexture* textureA, qzTexture* textureB, qzTexture* curveTexture,
                           const int32_t* templateSlots, const qzTemplateTracks* const* tracks = nullptr);
    // The unlit first-pass draw of the group's particles in its layer (the user-interface layer's blocks
    // when it has none), sampling its first texture.
    qzDrawCombination DrawCombination() const;
    // Called when an instance binds, before the budget grows.
    void PrepareFrame() {}
    // The moves between layers the emitters ask for.
    void MoveToLayer(qzRenderLayer* layer) { SetRenderLayer(layer); }

    ParticleGroupDesc desc;
    uint8_t lit = 0;
    qzGpuBuffer* instanceBuffer = nullptr;
    // Six 16-bit indices over the instancing quad, made with the instance buffer.
    qzIndexBuffer* indexBuffer = nullptr;
    qzTexture* textureA = nullptr;
    qzTexture* textureB = nullptr;
    qzTexture* curveTexture = nullptr;
    uint8_t templateSlotCount = 0;
    int32_t templateSlots[kMaxTemplateSlots];
    uint8_t frameTableA[256] = {};
    uint8_t frameTableB[256] = {};

private:
    // The curve rows of the template key: its slot, added (and baked) when missing. -1 when all
    // slots are taken.
    int32_t TemplateSlot(const qzParticleSet& set);
    bool EnsureInstanceBuffer();
    void ReleaseInstanceBuffer();
    void ReleaseIndexBuffer();
    void ReleaseOwnCurveTexture();

    // Curve blocks baked on this group's own path, kept per group so that a rebuild never reads
    // blocks another group left in a shared scratch.
    float* m_curveBlocks = nullptr;
    bool m_ownsCurveTexture = false;
    bool m_loggedFullSlots = false;
    // The nodes the current append gathered, in first-occurrence order.
    std::vector<qzEmitterRenderNode*> m_nodes;
    // The current append's runs of one node's particles in live order, found once by the gathering.
    struct NodeRun {
        qzEmitterRenderNode* node;
        uint32_t count;
    };
    std::vector<NodeRun> m_runs;
};

// A renderer for the description's type (only 1 makes one), with that capacity, set from desc.
qzParticleRenderer* qzCreateParticleRenderer(qzParticleManager* manager, const ParticleGroupDesc& desc,
                                             uint32_t capacity, qzRenderLayer* const* layerTable = nullptr);
// The blend block of a group's blend mode 0..6; none for any other mode (the layer's stays).
const qzBlendBlock* ParticleBlendBlock(uint32_t mode);
// The unlit first-pass draw of a group's particles in a layer (the user-interface layer's blocks when
// none), sampling its first texture, its vertices reading its curve texture.
qzDrawCombination ParticleDrawCombination(const ParticleGroupDesc& desc, const qzTexture* textureA,
                                          const qzTexture* textureB, const qzTexture* curveTexture,
                                          const qzRenderLayer* layer);
// The frame of a sprite sheet for the frame mode (0..3; -1 for other modes): r the random start
// frame, cells and count the sheet's cells and frames used (0: all cells).
int32_t SpriteSheetFrame(uint32_t frameMode, uint32_t r, uint32_t firstFrame, uint32_t cells,
                         uint32_t frameCount, uint32_t frameRate, float lifetime, float remaining);
