/*
 * Packs the particles of effect instances into one dynamic instance buffer per group and draws
 * them as instanced quads, one draw per emitter node. In a frame, BeginFrame empties the group,
 * AppendParticles runs for each effect instance and gives every visible node one contiguous range,
 * and DrawNode draws that range. The two sides share the range through the node itself:
 * frameCounter2 is its first instance and frameParticleCount its length. Each template's baked
 * curves take a block of rows in the group's curve texture, and each vertex carries the row of its
 * block. SetDescription has to come before the first append, because it chooses the layer and
 * fills the random start-frame tables.
 */
#include "engine/particles/qzParticleRenderGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/core/qzRandom.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzSheetFrameRule.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "sys/gpu/gpu.h"

namespace gpu = sys::gpu;

namespace {

constexpr uint32_t kGroupCurveFormat = 9;
constexpr uint32_t kNodeLocalSpace = 1u << 0;
constexpr uint32_t kNodeFacing = 1u << 1;
constexpr uint32_t kNodeSecondPass = 1u << 2;
constexpr uint32_t kNodeAxisBasis = 1u << 4;
constexpr uint32_t kNodeNoDepthTest = 1u << 6;
constexpr uint32_t kNodeRotated = 1u << 8;
constexpr int32_t kSceneImageTarget = 1;

const qzBlendBlock kParticleBlends[7] = {
    {1, gpu::blend::kSrcAlpha, gpu::blend::kInvSrcAlpha, gpu::blend::kSrcAlpha, gpu::blend::kInvSrcAlpha,
     0xF},
    {0, gpu::blend::kOne, gpu::blend::kZero, gpu::blend::kOne, gpu::blend::kZero, 0xF},
    {1, gpu::blend::kOne, gpu::blend::kOne, gpu::blend::kOne, gpu::blend::kZero, 0xF},
    {1, gpu::blend::kSrcAlpha, gpu::blend::kOne, gpu::blend::kOne, gpu::blend::kZero, 0xF},
    {1, gpu::blend::kZero, gpu::blend::kInvSrcColor, gpu::blend::kOne, gpu::blend::kZero, 0xF},
    {1, gpu::blend::kZero, gpu::blend::kSrcColor, gpu::blend::kOne, gpu::blend::kZero, 0xF},
    {1, gpu::blend::kDestColor, gpu::blend::kSrcColor, gpu::blend::kOne, gpu::blend::kZero, 0xF},
};

// The rotation that turns the quad's plane to face the camera: the view's rotation transposed.
Matrix4 FacingRotation(const qzCamera& camera) {
    Matrix4 m;
    m.SetIdentity();
    const Matrix4& view = camera.ViewMatrix();
    // Transposing a pure rotation inverts it. Only the 3x3 part is taken, so the view's
    // translation stays out of the result.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = view.m[c][r];
    return m;
}

// A texture repeat of 0 in the description counts as 1; other values, negative ones included, pass
// unchanged.
float OneForZero(float v) {
    return v == 0.0f ? 1.0f : v;
}

bool Visible(const qzEmitterRenderNode* node) {
    return (node->nodeFlags & qzEmitterRenderNode::kNode_Visible) != 0;
}

// Node-relative positions: particles of nodes drawn with a node matrix but kept in world space.
bool Relative(const qzEmitterRenderNode* node) {
    // DrawNode gives these nodes a matrix that adds the node's position, so it has to be taken off
    // the particles first or it would count twice. A particle at x 12 under a node at x 10 is
    // written as 2.
    return !(node->nodeFlags & kNodeLocalSpace) && (node->nodeFlags & (kNodeFacing | kNodeRotated));
}

// Copies 63 bytes whatever the length of the name, so the source must be a fixed buffer of at
// least that size and the target one of 64 bytes.
void CopyGroupName(char* out, const char* in) {
    std::memcpy(out, in, 63);
    out[63] = '\0';
}

// A cell count of 0 is taken as 1, so the product is at least 1 and can serve as a modulus: 4 by 0
// gives 4.
uint32_t Cells(const ParticleSheetFrames& f) {
    return uint32_t(std::max<uint8_t>(f.cells1, 1)) * uint32_t(std::max<uint8_t>(f.cells2, 1));
}

// A sheet's random start frames below modulus; all 0 unless it starts at random and has several cells.
void BuildFrameTable(uint8_t* table, const ParticleSheetFrames& f, uint32_t modulus) {
    if (!f.frameRandom || (f.cells1 <= 1 && f.cells2 <= 1)) {
        std::memset(table, 0, 256);
        return;
    }
    // The table has 256 entries because lookups mask their key with 0xFF. The modulus must not be
    // 0; SetDescription passes either a non-zero frame count or Cells, which is at least 1.
    for (uint32_t i = 0; i < 256; ++i) table[i] = uint8_t((NextThreadRandom() >> 1) % modulus);
}

// The frame rule of one of a group's sheets.
qzSheetFrameRule SheetRule(uint32_t frameMode, const ParticleSheetFrames& f) {
    return qzSheetFrameRule(frameMode, f.firstFrame, Cells(f), f.frameCount, f.frameRate);
}

// The previous position by the motion mode: 0 the spawn position, 1 one step back along the velocity,
// 2 the last frame's position; offset is the node's position for node-relative particles.
void WritePreviousFor(uint8_t mode, ParticleInstanceVertex& v, const qzParticleSet& set, uint32_t i,
                      uint32_t p, const Vec3& offset, float dt) {
    Vec3 previous;
    switch (mode) {
    // If the stream a mode reads is missing, the vertex's previous position is left unwritten.
    // PreviousSource makes the same choices for the fast path, so the two switches must change
    // together.
    case 0:
        if (!set.records) return;
        previous = set.records[p].spawnPosition - offset;
        break;
    case 1:
        if (!set.positions || !set.velocities) return;
        previous = set.positions[i] - set.velocities[i] * dt;
        break;
    case 2:
        if (!set.positionsBySlot) return;
        previous = set.positionsBySlot[p] - offset;
        break;
    default:
        return;
    }
    // Only x and y are kept in the vertex; the previous z is dropped.
    v.previous[0] = previous.x;
    v.previous[1] = previous.y;
}

// Where the previous positions come from, chosen once per append by the motion mode and the
// streams present.
enum class PreviousFrom : uint8_t { None, Spawn, Velocity, Slot };

// Settles the mode and stream checks of WritePreviousFor up front, so that WriteFullRun need not
// repeat them for each particle. None selects the writer that leaves previous positions out.
PreviousFrom PreviousSource(bool motion, uint8_t mode, const qzParticleSet& set) {
    if (!motion) return PreviousFrom::None;
    switch (mode) {
    case 0:
        return set.records ? PreviousFrom::Spawn : PreviousFrom::None;
    case 1:
        return set.positions && set.velocities ? PreviousFrom::Velocity : PreviousFrom::None;
    case 2:
        return set.positionsBySlot ? PreviousFrom::Slot : PreviousFrom::None;
    default:
        return PreviousFrom::None;
    }
}

// One run of a node's particles for the common case: positions, records, ages and remaining
// lifetimes all present, no per-particle scale.
struct FullRun {
    // Borrowed, like the tables and rules below: they point into the AppendParticles call that
    // fills the run.
    const qzParticleSet* streams;
    ParticleInstanceVertex* out; // the run's first vertex
    uint32_t begin;              // live indices [begin, end)
    uint32_t end;
    const uint8_t* tableA;
    const uint8_t* tableB;
    const qzSheetFrameRule* ruleA;
    const qzSheetFrameRule* ruleB;
    float scaleFactorX;
    float rowCoordinate;
    float rowStep;
    float dt;
    Vec3 offset;
    // Key into the start-frame tables for sheets whose phase flag is set; all particles of the
    // node then start on the same frame.
    uint32_t phase;
    bool relative;
    bool phaseA;
    bool phaseB;
    // Must not be None for a writer with kPrevious, whose last case reads positionsBySlot without
    // a check.
    PreviousFrom previous;
};

// The general walk's writes without its per-particle stream checks; kFrameMode is the frame mode
// (0..3), -1 when no sheet frames are written; kPrevious: previous positions are written too.
template <int kFrameMode, bool kPrevious> void WriteFullRun(const FullRun& run) {
    // Locals throughout: a store into the buffer may alias anything the run points at.
    const uint32_t* liveSlots = run.streams->liveSlots;
    // Two index spaces meet here: positions, velocities and remaining go by live index i, while
    // records, ages, positionsBySlot and scales go by the particle slot p that liveSlots[i] names.
    const Vec3* positions = run.streams->positions;
    const Vec3* velocities = run.streams->velocities;
    const Vec3* positionsBySlot = run.streams->positionsBySlot;
    const qzParticleRecord* records = run.streams->records;
    const float* ages = run.streams->ages;
    const float* remainingOf = run.streams->remaining;
    const uint8_t* tableA = run.tableA;
    const uint8_t* tableB = run.tableB;
    const qzSheetFrameRule ruleA = *run.ruleA;
    const qzSheetFrameRule ruleB = *run.ruleB;
    // Asked once per run; a still sheet then writes frame 0 without evaluating its rule for each
    // particle.
    const bool stillA = ruleA.Still();
    const bool stillB = ruleB.Still();
    const float scaleFactorX = run.scaleFactorX;
    const float rowCoordinate = run.rowCoordinate;
    const float rowStep = run.rowStep;
    const float dt = run.dt;
    const Vec3 offset = run.offset;
    const uint32_t phase = run.phase;
    const bool relative = run.relative;
    const bool phaseA = run.phaseA;
    const bool phaseB = run.phaseB;
    const PreviousFrom previousFrom = run.previous;
    const uint32_t end = run.end;
    ParticleInstanceVertex* out = run.out;
    for (uint32_t i = run.begin; i < end; ++i, ++out) {
        const uint32_t p = liveSlots[i];
        // Copied, not referenced, so that stores into the vertex buffer cannot force its fields to
        // be read again.
        const qzParticleRecord rec = records[p];
        Vec3 position = positions[i];
        if (relative) position = position - offset;
        const float remaining = remainingOf[i];
        ParticleInstanceVertex& v = *out;
        v.position[0] = position.x;
        v.position[1] = position.y;
        // Without the per-particle scale the factor is 1: x * 1 is x.
        v.scaleX = rec.scaleX * scaleFactorX;
        v.scaleY = rec.scaleY;
        v.positionZ = position.z;
        v.age = ages[p];
        std::memcpy(&v.colour, rec.colour, sizeof v.colour);
        v.lifetime = rec.lifetime;
        v.curveRow = rowCoordinate;
        v.curveRowStep = rowStep;
        // Time lived, held 0.01 short of the lifetime: lifetime 2 with 0.5 remaining gives 1.5,
        // and with 0 remaining 1.99 instead of 2. The inner max keeps the upper bound from falling
        // below 0 for lifetimes under 0.01, since std::clamp requires ordered bounds.
        v.elapsed = std::clamp(rec.lifetime - remaining, 0.0f, std::max(rec.lifetime - 0.01f, 0.0f));
        v.rotationZ = rec.rotation[2];
        v.spinZ = rec.spin[2];
        v.rotationX = rec.rotation[0];
        v.rotationY = rec.rotation[1];
        v.spinX = rec.spin[0];
        v.spinY = rec.spin[1];
        if constexpr (kFrameMode >= 0) {
            constexpr uint32_t kMode = uint32_t(kFrameMode);
            // Gives particles differing table entries, and gives one particle the same entry each
            // frame as long as its serial and slot stay. Serial 300 in slot 5 makes 305, which the
            // mask turns into entry 49. The general walk in AppendParticles must use the same key,
            // or starts would jump when the path changes.
            const uint32_t spawnKey = rec.spawnSerial + p;
            v.frameA = stillA ? 0.0f
                              : float(ruleA.AnimatedFrame<kMode>(tableA[(phaseA ? phase : spawnKey) & 0xFF],
                                                                 rec.lifetime, remaining));
            v.frameB = stillB ? 0.0f
                              : float(ruleB.AnimatedFrame<kMode>(tableB[(phaseB ? phase : spawnKey) & 0xFF],
                                                                 rec.lifetime, remaining));
        }
        if constexpr (kPrevious) {
            Vec3 previous;
            switch (previousFrom) {
            case PreviousFrom::Spawn:
                previous = rec.spawnPosition - offset;
                break;
            case PreviousFrom::Velocity:
                previous = positions[i] - velocities[i] * dt;
                break;
            // Stands for Slot; None does not get here, because AppendParticles picks the writer
            // without previous positions for it.
            default:
                previous = positionsBySlot[p] - offset;
                break;
            }
            v.previous[0] = previous.x;
            v.previous[1] = previous.y;
        }
    }
}

using FullRunWriter = void (*)(const FullRun&);

// The writer for the frame mode (-1 for none) and whether previous positions are written.
template <bool kPrevious> FullRunWriter FullRunWriterFor(int frameMode) {
    // The writers take the mode as a template argument, so the run-time mode is turned into a
    // function pointer once per append and the particle loop has no mode switch. Values outside 0
    // to 3 get the writer without sheet frames.
    switch (frameMode) {
    case 0:
        return &WriteFullRun<0, kPrevious>;
    case 1:
        return &WriteFullRun<1, kPrevious>;
    case 2:
        return &WriteFullRun<2, kPrevious>;
    case 3:
        return &WriteFullRun<3, kPrevious>;
    default:
        return &WriteFullRun<-1, kPrevious>;
    }
}

} // namespace

// Null for modes past the table. DrawNode then leaves the blend state that is already set.
const qzBlendBlock* ParticleBlendBlock(uint32_t mode) {
    return mode < 7 ? &kParticleBlends[mode] : nullptr;
}

// Predicts the state DrawNode sets for an unlit node without the second pass, so that the
// combination can be requested before the first draw. A change to the shader, blend or raster
// choice there has to be repeated here.
qzDrawCombination ParticleDrawCombination(const ParticleGroupDesc& desc, const qzTexture* textureA,
                                          const qzTexture* textureB, const qzTexture* curveTexture,
                                          const qzRenderLayer* layer) {
    // Texture B has two uses: with textureBMode 1 the alone shader variant is chosen, with other
    // modes the blend variant. Without a texture B neither applies.
    const bool alone = textureB && desc.textureBMode == 1;
    const bool blend = textureB && !alone;
    qzDrawCombination combination;
    combination.pair =
        qzShaderTable::Pair(qzShaderTable::SelectParticleB(false, blend, alone, false, desc.renderList == 2));
    combination.blend = ParticleBlendBlock(desc.blendMode);
    combination.depth = layer && layer->stateBlock.depth ? layer->stateBlock.depth : &kDepthOff;
    combination.raster = &kRasterNoCull;
    combination.geometryFormat = qzGpuResources::kTexturedQuadFormat;
    combination.instanceFormat = kParticleInstanceFormat;
    // A texture that still has no width adds no sampling to the combination.
    if (textureA && textureA->width != 0) {
        combination.sampling = qzDrawSampling::Of(*textureA);
        // The draw sets no sampler words of its own: the device's defaults, unless the texture has some.
        if (combination.sampling.address == 0) combination.sampling.address = sys::gpu::address::kWrap;
        if (combination.sampling.filter == 0)
            combination.sampling.filter = uint32_t(sys::gpu::TextureFilter::kLinear);
    }
    if (curveTexture && curveTexture->width != 0) {
        combination.vertexSampling = qzDrawSampling::Of(*curveTexture);
        // Cleared so that curve textures differing only in address or filter words give the same
        // combination.
        combination.vertexSampling.address = combination.vertexSampling.filter = 0;
    }
    return combination;
}

// Single-lookup form that builds the rule for one call; AppendParticles builds its rules once and
// reuses them. The cells argument is the total number of cells, not one side of the sheet.
int32_t SpriteSheetFrame(uint32_t frameMode, uint32_t r, uint32_t firstFrame, uint32_t cells,
                         uint32_t frameCount, uint32_t frameRate, float lifetime, float remaining) {
    return qzSheetFrameRule(frameMode, firstFrame, cells, frameCount, frameRate)
        .Frame(r, lifetime, remaining);
}

// ---- qzParticleRenderer ----

qzParticleRenderer::qzParticleRenderer() : qzRenderable(0) {}

// Takes the renderer out of everything that links to it: its nodes first, then the layers, then
// the manager's list. A link left behind would point into freed memory.
qzParticleRenderer::~qzParticleRenderer() {
    while (frameNodes.head) frameNodes.Unlink(frameNodes.head);
    RemoveFromAllLayers();
    // The link's owner is cast back to a list of qzParticleRenderer, so managerLink must not be
    // put into a list of another type.
    if (managerLink.owner)
        const_cast<qzIntrusiveList<qzParticleRenderer>*>(
            static_cast<const qzIntrusiveList<qzParticleRenderer>*>(managerLink.owner))
            ->Unlink(&managerLink);
}

// The base renderer draws nothing and has no template slots; these empty bodies are the defaults
// for renderer kinds that do not override them.
void qzParticleRenderer::Draw(qzRenderLayer&, qzRenderContext&) {}

void qzParticleRenderer::DrawNode(qzEmitterRenderNode&, qzRenderLayer&, qzRenderContext&) {}

void qzParticleRenderer::ResetTemplateSlots() {}

void qzParticleRenderer::SetCapacity(uint32_t count) {
    capacity = count;
}

// Leaves the old layer before joining the new one; a null layer just takes the renderer out. The
// early return keeps a repeated call from adding it twice.
void qzParticleRenderer::SetRenderLayer(qzRenderLayer* layer) {
    if (layer == renderLayer) return;
    if (renderLayer) renderLayer->Remove(this);
    if (layer) layer->Add(this);
    renderLayer = layer;
}

// Has to run before the frame's first append, since each append writes from used onwards and would
// otherwise continue behind last frame's particles.
void qzParticleRenderer::BeginFrame() {
    used = 0;
    while (frameNodes.head) frameNodes.Unlink(frameNodes.head);
}

// ---- qzParticleRenderGroup ----

qzParticleRenderGroup::qzParticleRenderGroup() {
    // -1 marks an empty slot, but searches go by templateSlotCount and look only at the entries
    // below it.
    std::fill(std::begin(templateSlots), std::end(templateSlots), -1);
    desc.framesA.frameRandom = desc.framesB.frameRandom = 0;
}

// Buffers and the group's own curve texture go through the deferred release. A shared curve
// texture is left to its owner, and the curve blocks are plain memory, freed at once.
qzParticleRenderGroup::~qzParticleRenderGroup() {
    ReleaseInstanceBuffer();
    ReleaseIndexBuffer();
    ReleaseOwnCurveTexture();
    delete[] m_curveBlocks;
}

// The two masks differ only in bit 5 (0x20), which per-particle scale adds.
uint32_t qzParticleRenderGroup::GetAttributeMask() const {
    return desc.perParticleScale ? 0x17F : 0x15F;
}

uint32_t qzParticleRenderGroup::GetDescriptionSize() const {
    return sizeof(ParticleGroupDesc);
}

// Type and render list are also held as members, and the members win over the copy in desc. The
// target must have room for GetDescriptionSize bytes and needs no alignment.
void qzParticleRenderGroup::GetDescription(uint8_t* out) const {
    ParticleGroupDesc d = desc;
    d.type = type;
    d.renderList = renderList;
    d.textureAName[63] = d.textureBName[63] = '\0';
    std::memcpy(out, &d, sizeof d);
}

// Applies a whole description from raw bytes of any alignment. Each call draws the random start
// frames anew, so particles already alive can change their start frame.
void qzParticleRenderGroup::SetDescription(const uint8_t* in) {
    ParticleGroupDesc d;
    std::memcpy(&d, in, sizeof d);
    type = d.type;
    renderList = d.renderList;
    // layerTable has three entries; for a render list past 2 the group stays in the layer it has.
    if (layerTable && renderList <= 2) SetRenderLayer(layerTable[renderList]);
    CopyGroupName(d.textureAName, d.textureAName);
    CopyGroupName(d.textureBName, d.textureBName);
    desc = d;
    lit = d.lit ? 1 : 0;
    // Only sheet A's starts keep within its frame count.
    BuildFrameTable(frameTableA, desc.framesA,
                    desc.framesA.frameCount ? desc.framesA.frameCount : Cells(desc.framesA));
    BuildFrameTable(frameTableB, desc.framesB, Cells(desc.framesB));
}

// Only the count is reset: the entries and curve blocks behind it are overwritten as TemplateSlot
// hands the slots out again.
void qzParticleRenderGroup::ResetTemplateSlots() {
    templateSlotCount = 0;
}

// Adopts the textures and template slots of a group record. The textures are borrowed; only a
// curve texture made by TemplateSlot belongs to the group.
void qzParticleRenderGroup::AttachGroupRecord(qzTexture* a, qzTexture* b, qzTexture* curve,
                                              const int32_t* slots, const qzTemplateTracks* const* tracks) {
    // Must come before curveTexture is replaced, or the group's own texture would be lost; it also
    // clears the ownership flag, so the shared texture is not released later.
    ReleaseOwnCurveTexture();
    textureA = a;
    textureB = b;
    curveTexture = curve;
    templateSlotCount = 0;
    for (uint32_t i = 0; i < kMaxTemplateSlots; ++i) {
        // Empty slots are squeezed out: 4, -1, 9 becomes 4, 9, and the template in entry 2 uses
        // row block 1. The rows of the given curve texture are addressed by this squeezed index.
        if (slots[i] == -1) continue;
        if (tracks && tracks[i]) {
            // The blocks are kept in memory beside the shared texture because TemplateSlot needs
            // the earlier templates' rows when it builds a larger texture for a new one.
            if (!m_curveBlocks)
                m_curveBlocks = new (std::nothrow) float[kMaxTemplateSlots * kCurveBlockFloats]();
            if (m_curveBlocks)
                BuildCurveBlock(*tracks[i], m_curveBlocks + templateSlotCount * kCurveBlockFloats);
        }
        templateSlots[templateSlotCount++] = slots[i];
    }
    // Without texture A DrawNode draws nothing, so there is no combination to prepare.
    if (textureA) qzDrawWarmup::Request(DrawCombination());
}

qzDrawCombination qzParticleRenderGroup::DrawCombination() const {
    return ParticleDrawCombination(desc, textureA, textureB, curveTexture, renderLayer);
}

// Before the first append only the number is stored. An existing buffer is replaced by an empty
// one, so particles appended earlier in the frame are lost; call it before the frame's appends.
void qzParticleRenderGroup::SetCapacity(uint32_t count) {
    capacity = count;
    if (!instanceBuffer) return;
    ReleaseInstanceBuffer();
    EnsureInstanceBuffer();
}

// Makes the buffer on first need. On failure instanceBuffer stays null, so the next append tries
// again.
bool qzParticleRenderGroup::EnsureInstanceBuffer() {
    if (instanceBuffer) return true;
    auto* buffer = new (std::nothrow) qzGpuBuffer;
    if (!buffer) return false;
    buffer->vertexFormat = kParticleInstanceFormat;
    buffer->stride = sizeof(ParticleInstanceVertex);
    buffer->capacity = capacity;
    buffer->vertexCount = 0;
    if (!buffer->Create(capacity * uint32_t(sizeof(ParticleInstanceVertex)), qzGpuBuffer::kFlag_Dynamic,
                        nullptr)) {
        delete buffer;
        return false;
    }
    instanceBuffer = buffer;
    // Does not depend on the capacity, so it outlives a change of the instance buffer. The six
    // indices form two triangles that share no vertex.
    if (!indexBuffer) {
        static const uint16_t kQuadIndices[6] = {0, 1, 2, 3, 4, 5};
        indexBuffer = qzIndexBuffer::Make(false, 6, 0, kQuadIndices);
    }
    return true;
}

void qzParticleRenderGroup::ReleaseIndexBuffer() {
    // A successful ReleaseLater takes the buffer over; only when it fails is the object still ours
    // to delete.
    if (indexBuffer && !indexBuffer->ReleaseLater()) delete indexBuffer;
    indexBuffer = nullptr;
}

void qzParticleRenderGroup::ReleaseInstanceBuffer() {
    if (!instanceBuffer) return;
    if (!instanceBuffer->ReleaseLater()) {
        // The release list is full: the device buffer goes now rather than never.
        instanceBuffer->Release();
        delete instanceBuffer;
    }
    instanceBuffer = nullptr;
}

void qzParticleRenderGroup::ReleaseOwnCurveTexture() {
    // A texture from AttachGroupRecord is not owned, so it is neither released nor cleared here.
    if (!m_ownsCurveTexture || !curveTexture) return;
    if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, curveTexture))
        delete curveTexture;
    curveTexture = nullptr;
    m_ownsCurveTexture = false;
}

// Returns the row block of the instance's template, adding one when the template is new to the
// group, or -1 when there is no room or memory. The key is the template slot, or the instance
// serial for effects without one, so instances of one template share a block.
int32_t qzParticleRenderGroup::TemplateSlot(const qzParticleSet& set) {
    const qzParticleEffect* effect = set.instance;
    const int32_t key = effect ? (effect->templateSlot >= 0 ? effect->templateSlot : effect->serial) : -1;
    for (uint32_t i = 0; i < templateSlotCount; ++i)
        if (templateSlots[i] == key) return int32_t(i);
    if (templateSlotCount >= kMaxTemplateSlots) {
        if (!m_loggedFullSlots) qzPrintf("qzParticleRenderGroup : a ninth template is not drawn\n");
        m_loggedFullSlots = true;
        return -1;
    }
    if (!m_curveBlocks) {
        m_curveBlocks = new (std::nothrow) float[kMaxTemplateSlots * kCurveBlockFloats]();
        if (!m_curveBlocks) return -1;
    }
    const uint32_t slot = templateSlotCount++;
    templateSlots[slot] = key;
    if (effect) BuildCurveBlock(effect->tracks, m_curveBlocks + slot * kCurveBlockFloats);
    ReleaseOwnCurveTexture();
    // Drops a borrowed texture too: it lacks the new template's rows. Its owner still holds it.
    curveTexture = nullptr;
    if (auto* texture = new (std::nothrow) qzTexture) {
        // Rebuilt from all blocks in use, since the height grows by kCurveRows with each template.
        texture->Create(m_curveBlocks, kCurveSamples, kCurveRows * templateSlotCount, kGroupCurveFormat, 1);
        curveTexture = texture;
        m_ownsCurveTexture = true;
    }
    return int32_t(slot);
}

// Adds one effect instance's particles in three steps: split the live list into runs of one node,
// give each visible node a contiguous range, then write the vertices. Within a node the live order
// is kept. Particles that do not fit the capacity are dropped from the end of the live list.
void qzParticleRenderGroup::AppendParticles(float dt, const qzParticleSet& set) {
    if (capacity == 0 || !set.liveCount || !set.liveSlots || !set.owners) return;
    const int32_t slot = TemplateSlot(set);
    if (slot < 0) return;
    const uint32_t live = *set.liveCount;
    // With capacity 100, used 90 and 30 live, 10 are taken. The inner min keeps the unsigned
    // subtraction from wrapping when the capacity was lowered below used: 100 and 120 give 0.
    const uint32_t n = std::min(capacity - std::min(used, capacity), live);
    if (n == 0) {
        if (instanceBuffer) instanceBuffer->vertexCount = used;
        return;
    }
    if (!EnsureInstanceBuffer()) return;

    // Gathering: the nodes in the order they first occur, each with its visible particle count.
    // A node's particles mostly follow one another: each run of them is counted in one step.
    m_nodes.clear();
    m_runs.clear();
    const uint32_t* liveSlots = set.liveSlots;
    qzEmitterRenderNode* const* owners = set.owners;
    // Owners A A A B A give the runs A3, B1, A1 and the nodes A, B.
    for (uint32_t i = 0; i < n;) {
        qzEmitterRenderNode* node = owners[liveSlots[i]];
        uint32_t run = 1;
        while (i + run < n && owners[liveSlots[i + run]] == node) ++run;
        i += run;
        // Runs without a node or with a hidden one are recorded too; the writing walk counts
        // through them to keep its live index in step.
        m_runs.push_back({node, run});
        if (!node) continue;
        if (!Visible(node)) {
            // A count of 0 makes DrawNode skip the node.
            node->frameParticleCount = 0;
            continue;
        }
        // A zero count means the node was not met before in this append, so counts left from an
        // earlier frame must be cleared before appending.
        if (node->frameParticleCount == 0) {
            // An intrusive link can be in one list at a time, so the node leaves its old list
            // before it joins this one.
            if (node->groupLink.owner) {
                const_cast<qzIntrusiveList<qzEmitterRenderNode>*>(
                    static_cast<const qzIntrusiveList<qzEmitterRenderNode>*>(node->groupLink.owner))
                    ->Unlink(&node->groupLink);
            }
            frameNodes.PushBack(&node->groupLink, node);
            m_nodes.push_back(node);
        }
        node->frameParticleCount += run;
    }
    // Ranges, in first-occurrence order after what earlier instances wrote this frame.
    uint32_t running = 0;
    for (qzEmitterRenderNode* node : m_nodes) {
        // With used at 10, A with 4 particles starts at 10 and B at 14. The count then goes back
        // to 0 and serves as the write position within the range.
        node->frameCounter2 = used + running;
        running += node->frameParticleCount;
        node->frameParticleCount = 0;
    }

    auto* out = reinterpret_cast<ParticleInstanceVertex*>(instanceBuffer->WriteCopy());
    // The node counts are 0 at this point, so after a failed write DrawNode draws none of these
    // nodes.
    if (!out) return;
    const float height = curveTexture && curveTexture->height ? float(curveTexture->height)
                                                              : float(kCurveRows * templateSlotCount);
    // The centre of the block's first row in texture space; rowStep leads from there to the next
    // row's centre. With 4 rows per block, slot 1 of 2 would give 4.5 / 8 = 0.5625. The half row
    // keeps sampling off the border between rows.
    const float rowCoordinate = (float(kCurveRows * uint32_t(slot)) + 0.5f) / height;
    const bool perParticleScale = desc.perParticleScale && set.scales;
    // Stands in when there is no record stream, so the general walk reads zeros without testing
    // each field.
    static const qzParticleRecord kNoRecord = {};
    uint32_t written = 0;
    // The sprite-sheet frames and the previous positions are written in the same walk: each particle
    // keeps the slot its node's range gives it.
    const bool frames = desc.frameMode <= 3 && set.records;
    // The same modes set bits 2 and 8 of the Boolean constants in DrawNode, so the vertex data and
    // the shader switches have to change together.
    const bool motion = desc.orientMode == 2 || desc.stretchMode == 2 || desc.stretchMode == 3;
    const qzSheetFrameRule ruleA = SheetRule(desc.frameMode, desc.framesA);
    const qzSheetFrameRule ruleB = SheetRule(desc.frameMode, desc.framesB);
    // Locals for the streams, the description's values and the current node's run: a store into the
    // buffer may alias anything in memory, which would read every one of them again per particle.
    const qzParticleSet streams = set;
    const float scaleFactorX = desc.scaleFactorX;
    const float rowStep = 1.0f / height;
    const bool phaseA = desc.framesA.frameRandom == 2;
    const bool phaseB = desc.framesB.frameRandom == 2;
    const uint8_t motionMode = desc.motionMode;
    qzEmitterRenderNode* runNode = nullptr;
    bool runVisible = false;
    ParticleInstanceVertex* runOut = nullptr;
    uint32_t runCount = 0;
    bool relative = false;
    Vec3 offset = kZeroVector; // the node's position for node-relative particles
    uint32_t phase = 0;
    // The common case's writer, or none: the general walk below checks each stream per particle.
    const bool fullStreams =
        streams.positions && streams.records && streams.ages && streams.remaining && !perParticleScale;
    const PreviousFrom previousFrom = PreviousSource(motion, motionMode, streams);
    const int fullFrameMode = frames ? int(desc.frameMode) : -1;
    FullRunWriter writeFull = nullptr;
    if (fullStreams)
        writeFull = previousFrom != PreviousFrom::None ? FullRunWriterFor<true>(fullFrameMode)
                                                       : FullRunWriterFor<false>(fullFrameMode);
    // Values that hold for the whole append are filled in once; the vertex pointer, index range,
    // offset, phase and relative flag follow for each run.
    FullRun full{};
    full.streams = &streams;
    full.tableA = frameTableA;
    full.tableB = frameTableB;
    full.ruleA = &ruleA;
    full.ruleB = &ruleB;
    full.scaleFactorX = scaleFactorX;
    full.rowCoordinate = rowCoordinate;
    full.rowStep = rowStep;
    full.dt = dt;
    full.phaseA = phaseA;
    full.phaseB = phaseB;
    full.previous = previousFrom;
    uint32_t begin = 0;
    for (const NodeRun& nodeRun : m_runs) {
        qzEmitterRenderNode* node = nodeRun.node;
        const uint32_t end = begin + nodeRun.count;
        // A node's runs may be apart, so its progress is stored on leaving and picked up on
        // return: in A3, B1, A1 the last particle of A lands at position 3 of A's range.
        if (node != runNode) {
            if (runVisible) runNode->frameParticleCount = runCount;
            runNode = node;
            runVisible = node && Visible(node);
            if (runVisible) {
                runOut = out + node->frameCounter2;
                runCount = node->frameParticleCount;
                relative = Relative(node);
                offset = relative ? node->position : kZeroVector;
                phase = node->phase;
            }
        }
        if (!runVisible) {
            // The index still moves past hidden runs, or later runs would read the wrong
            // particles.
            begin = end;
            continue;
        }
        if (writeFull) {
            full.out = runOut + runCount;
            full.begin = begin;
            full.end = end;
            full.offset = offset;
            full.phase = phase;
            full.relative = relative;
            writeFull(full);
            runCount += end - begin;
            written += end - begin;
            begin = end;
            continue;
        }
        for (uint32_t i = begin; i < end; ++i) {
            const uint32_t p = streams.liveSlots[i];
            ParticleInstanceVertex& v = runOut[runCount++];
            ++written;
            Vec3 position = streams.positions ? streams.positions[i] : kZeroVector;
            if (relative) position = position - offset;
            const qzParticleRecord& rec = streams.records ? streams.records[p] : kNoRecord;
            const Vec3 scaleBy = perParticleScale ? streams.scales[p] : Vec3{1.0f, 1.0f, 1.0f};
            v.position[0] = position.x;
            v.position[1] = position.y;
            v.scaleX = rec.scaleX * scaleFactorX * scaleBy.x;
            v.scaleY = rec.scaleY * scaleBy.y;
            v.positionZ = position.z;
            v.age = streams.ages ? streams.ages[p] : 0.0f;
            std::memcpy(&v.colour, rec.colour, sizeof v.colour);
            v.lifetime = rec.lifetime;
            v.curveRow = rowCoordinate;
            v.curveRowStep = rowStep;
            const float remaining = streams.remaining ? streams.remaining[i] : 0.0f;
            v.elapsed = std::clamp(rec.lifetime - remaining, 0.0f, std::max(rec.lifetime - 0.01f, 0.0f));
            float rotation[3] = {rec.rotation[0], rec.rotation[1], rec.rotation[2]};
            float spin[3] = {rec.spin[0], rec.spin[1], rec.spin[2]};
            // A negative x scale mirrors the particle, so its angle and spin are turned round on
            // the axes that axesMask names.
            if (perParticleScale && scaleBy.x < 0.0f) {
                for (int axis = 0; axis < 3; ++axis) {
                    if (!(rec.axesMask & (1u << axis))) continue;
                    rotation[axis] = -rotation[axis];
                    spin[axis] = -spin[axis];
                }
            }
            v.rotationZ = rotation[2];
            v.spinZ = spin[2];
            v.rotationX = rotation[0];
            v.rotationY = rotation[1];
            v.spinX = spin[0];
            v.spinY = spin[1];
            if (frames) {
                const uint32_t spawnKey = rec.spawnSerial + p;
                v.frameA = float(
                    ruleA.Frame(frameTableA[(phaseA ? phase : spawnKey) & 0xFF], rec.lifetime, remaining));
                v.frameB = float(
                    ruleB.Frame(frameTableB[(phaseB ? phase : spawnKey) & 0xFF], rec.lifetime, remaining));
            }
            if (motion) WritePreviousFor(motionMode, v, streams, i, p, offset, dt);
        }
        begin = end;
    }
    // The walk stores a count only when the node changes, so the last node's is still open here.
    if (runVisible) runNode->frameParticleCount = runCount;

    // Hidden particles take no place in the buffer, so this can be less than n.
    used += written;
    instanceBuffer->MarkWritten(used);
}

// Draws the range AppendParticles stored on the node, then puts back the layer's blend, depth and
// raster states and clears the extra texture stages for whatever the layer draws next.
void qzParticleRenderGroup::DrawNode(qzEmitterRenderNode& node, qzRenderLayer& layer,
                                     qzRenderContext& context) {
    if (node.frameParticleCount == 0 || !Visible(&node) || used == 0 || !instanceBuffer || !indexBuffer)
        return;
    if (!textureA || !textureA->IsReady() || (textureB && !textureB->IsReady())) return;

    const bool alone = textureB && desc.textureBMode == 1;
    const bool blend = textureB && !alone;
    // Needs both the group's lit flag and a light receiver linked on this node, so nodes of one
    // group can use different shaders.
    const bool litNow = lit && node.lightReceiver.IsLinked();
    const bool particleLayer = renderList == 2;
    const uint32_t flags = node.nodeFlags;
    const bool secondPass = (flags & kNodeSecondPass) != 0;

    context.SetRasterState(&kRasterNoCull);
    if (const qzBlendBlock* block = ParticleBlendBlock(desc.blendMode)) context.SetBlendState(block);
    if (const qzShaderPair* pair =
            qzShaderTable::Pair(qzShaderTable::SelectParticleB(false, blend, alone, litNow, particleLayer)))
        context.SetShaderPair(pair);
    if (curveTexture && context.Cache().vertexTexture != curveTexture)
        context.WriteVertexTexture(0, curveTexture);
    if (alone) context.SetTexture(2, textureB);
    context.SetTexture(0, textureA);
    if (blend) context.SetTexture(2, textureB);
    // Groups on the particle layer also sample the scene image at stage 3, clamped for the draw;
    // the addressing goes back to wrap at the end.
    if (particleLayer) {
        context.SetRenderTargetTexture(3, kSceneImageTarget);
        RecordStageStatePair(context, 3, gpu::address::kClamp, gpu::address::kClamp);
    }
    context.SetIndexBuffer(indexBuffer);

    const qzCamera* camera = layer.GetCamera();
    Matrix4 facing;
    if (flags & kNodeAxisBasis)
        UprightBillboardMatrix(&facing, camera->eye, node.position);
    else
        facing = FacingRotation(*camera);
    // Leaves a pure rotation: the node matrix gets its translation below, and the second pass
    // uploads this matrix as it is.
    facing.m[0][3] = facing.m[1][3] = facing.m[2][3] = 0.0f;
    // Replaces the pair set above with its second-pass variant, which also gets the facing matrix
    // in constants 7 to 10.
    if (secondPass) {
        if (const qzShaderPair* pair = qzShaderTable::Pair(
                qzShaderTable::SelectParticleB(true, blend, alone, litNow, particleLayer)))
            context.SetShaderPair(pair);
    }
    if (flags & kNodeNoDepthTest) context.SetDepthState(&kDepthWriteOnly);

    const Matrix4 viewProjection = node.depthBias != 0.0f
                                       ? camera->DepthBiasedViewProjection(node.depthBias, node.position)
                                       : camera->viewProjection;
    Matrix4 nodeMatrix;
    bool hasNodeMatrix = true;
    // Facing wins over the node's rotation. A local-space node whose rotation is the identity
    // skips the conversion and takes the plain identity. Nodes with none of these flags have
    // world-space vertices and use the view projection alone.
    if (flags & kNodeFacing) {
        nodeMatrix = facing;
    } else if ((flags & kNodeRotated) &&
               !((flags & kNodeLocalSpace) && !Quat::NotEqual(node.rotation, kIdentityQuat))) {
        node.rotation.ToMatrix(nodeMatrix);
    } else if (flags & kNodeLocalSpace) {
        nodeMatrix.SetIdentity();
    } else {
        hasNodeMatrix = false;
    }
    Matrix4 wvp = viewProjection;
    if (hasNodeMatrix) {
        nodeMatrix.m[0][3] = node.position.x;
        nodeMatrix.m[1][3] = node.position.y;
        nodeMatrix.m[2][3] = node.position.z;
        // The node matrix applies first; its translation sits in the last column.
        Matrix4::Multiply(wvp, viewProjection, nodeMatrix);
    }
    float constants[7][4];
    // Constants 0 to 3 hold the matrix, 4 the scroll, 5 the repeat and 6 the sheet cells, the A
    // sheet's pair before the B sheet's in each.
    std::memcpy(constants, &wvp.m[0][0], sizeof wvp.m);
    const float c4[4] = {desc.mappingA.scroll[0], desc.mappingA.scroll[1], desc.mappingB.scroll[0],
                         desc.mappingB.scroll[1]};
    const float c5[4] = {OneForZero(desc.mappingA.repeat[0]), OneForZero(desc.mappingA.repeat[1]),
                         OneForZero(desc.mappingB.repeat[0]), OneForZero(desc.mappingB.repeat[1])};
    const float c6[4] = {float(desc.framesA.cells2), float(desc.framesA.cells1), float(desc.framesB.cells2),
                         float(desc.framesB.cells1)};
    std::memcpy(constants[4], c4, sizeof c4);
    std::memcpy(constants[5], c5, sizeof c5);
    std::memcpy(constants[6], c6, sizeof c6);
    context.SetVertexConstants(0, &constants[0][0], 7);
    if (!litNow) {
        // Orient mode 2 with stretch mode 3 gives 2 + 4 + 8 = 14. The mask is written only for
        // unlit draws.
        const uint32_t mask = (desc.orientMode == 1 ? 1u : 0u) | (desc.orientMode == 2 ? 2u : 0u) |
                              (desc.stretchMode == 1 || desc.stretchMode == 3 ? 4u : 0u) |
                              (desc.stretchMode == 2 || desc.stretchMode == 3 ? 8u : 0u);
        context.WriteBoolConstants(mask, 4);
    }
    if (secondPass) context.SetVertexConstants(7, &facing.m[0][0], 4);

    context.WriteSkip4();
    // The node's own range only; other nodes' particles lie in the same buffer.
    context.SetInstancedStreams(instanceBuffer, node.frameParticleCount, node.frameCounter2);
    context.DrawIndexedTriangles(6, 0, 2);

    context.WriteResetStreams();
    if (layer.stateBlock.blend) context.SetBlendState(layer.stateBlock.blend);
    if (layer.stateBlock.depth) context.SetDepthState(layer.stateBlock.depth);
    if (layer.stateBlock.raster) context.SetRasterState(layer.stateBlock.raster);
    if (particleLayer) RecordStageStatePair(context, 3, gpu::address::kWrap, gpu::address::kWrap);
    // Stage 0 keeps texture A; the stages that only some groups use are cleared so that they do
    // not reach the next draw.
    for (uint32_t stage = 1; stage <= 3; ++stage) context.ClearTextureStage(stage);
    if (context.Cache().vertexTexture) context.WriteClearVertexTexture(0);
}

// Makes a group for type 1 descriptions and returns null for other types or when memory runs out.
// The layer table is kept by pointer, so it must outlive the group.
qzParticleRenderer* qzCreateParticleRenderer(qzParticleManager* manager, const ParticleGroupDesc& desc,
                                             uint32_t capacity, qzRenderLayer* const* layerTable) {
    if (desc.type != 1) return nullptr;
    auto* group = new (std::nothrow) qzParticleRenderGroup;
    if (!group) return nullptr;
    group->capacity = capacity;
    group->manager = manager;
    group->layerTable = layerTable;
    // Comes last because it reads layerTable to put the group into its layer.
    group->SetDescription(reinterpret_cast<const uint8_t*>(&desc));
    return group;
}
