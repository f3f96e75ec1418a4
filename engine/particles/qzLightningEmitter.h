// Emitter kind 4: electric bolts instead of particles. A fixed number of bolts, each a chain of
// points from a start to an end point, reshaped at intervals by random midpoint displacement and drawn
// as ribbons with the material of a render group. Each bolt runs through up to three phases (blocks of
// property records setting its colours, width, growth, end points and roll) with cross-fades between
// them. Sub-effects (type 31 records) are other emitters carried at the bolt's start or tip.
// Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzLightReceiver.h"
#include "engine/render/qzRenderable.h"

class qzGpuBuffer;
class qzIndexBuffer;
class qzLightningEmitter;
class qzParticleRenderGroup;
class qzRenderLayer;
class qzTexture;
struct ParticleGroupDesc;

inline constexpr uint32_t kLightningMaxProperties = 31;
// Vertices of all segments must stay addressable by 16-bit indices.
inline constexpr uint32_t kLightningMaxSegments = 65536 / 4;

// The stored description's header; property records follow, ended by a record of type 0.
struct LightningEmitterDesc {
    uint32_t kind;
    int32_t renderGroup; // group index in the bank, -1 none
    uint32_t drawMode;
    uint32_t drawFlag;
    uint32_t pointsPerBolt;
    uint32_t boltCount;
    float reserved;
    float depthOffset;
};
static_assert(sizeof(LightningEmitterDesc) == 32);

// One ribbon vertex (vertex format 19).
struct LightningVertex {
    float position[3];
    float uvA[2];
    float uvB[2];
    uint32_t colorA;
    uint32_t colorB;
};
static_assert(sizeof(LightningVertex) == 36);

struct LightningBolt {
    float time = 0.0f;
    uint32_t colorA = 0xFFFFFFFFu;
    uint32_t colorB = 0;
    float width = 0.0f;
    float growth = 0.0f;
    float length = 0.0f;
    Vec3 start = kZeroVector;
    Vec3 end = kZeroVector;
    Quat orientation = kIdentityQuat;
    Quat roll = kIdentityQuat;
    uint32_t state = 1;
    float phaseStart[3] = {};
    float random = 0.0f;
};

// What a phase block produces.
struct BoltPhaseState {
    uint32_t phase = 1;
    uint32_t colorA = 0xFFFFFFFFu;
    uint32_t colorB = 0;
    float width = 0.0f;
    float growth = 0.0f;
    Vec3 startOffset = kZeroVector;
    Vec3 endPoint = kZeroVector;
    Quat roll = kIdentityQuat;
};

// The emitter's drawable. The emitter owns it.
class LightningRenderable : public qzRenderable {
public:
    explicit LightningRenderable(qzLightningEmitter* owner) : emitter(owner) {}
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // The unlit draw of the bolts with the emitter's group in its layer; no pair without a group.
    qzDrawCombination DrawCombination() const;

    qzLightningEmitter* emitter;
};

// The unlit draw of a group's bolts in a layer (the user-interface layer's blocks when none), sampling
// its first texture; with depthOff, as emitters of draw flag 1 draw, without the depth test whatever
// the layer's.
qzDrawCombination LightningDrawCombination(const ParticleGroupDesc& desc, const qzTexture* textureA,
                                           const qzTexture* textureB, const qzRenderLayer* layer,
                                           bool depthOff);

class qzLightningEmitter : public qzParticleEmitterBase {
    QZ_OBJECT_CLASS_SHARED_ID(qzLightningEmitter)

public:
    explicit qzLightningEmitter(qzParticleEffect* instance);
    ~qzLightningEmitter() override;

    void Update(float dt) override;
    uint32_t DescriptionSize() const override;
    void GetDescription(uint8_t* destination) const override;
    // Refuses (false, logged, nothing changed) fewer than 2 points per bolt, no bolts, more than 31
    // records before the end record, or more segments than 16-bit indices address.
    bool SetDescription(const uint8_t* description, bool copy) override;
    bool RemoveProperty(uint32_t index) override;
    bool MoveProperty(uint32_t index, int32_t delta) override;
    // Moves a record one place at a time; the steps' results or-ed in the low byte, bit 8 set when
    // to < from.
    uint32_t MovePropertyTo(uint32_t from, uint32_t to);
    void Emit(float* elapsed, float dt) override;
    uint32_t LiveCount() const override;
    void ApplyVisibility() override {}
    uint32_t PropertyCount() const override { return propertyCount; }

    // The group the bolts draw with; the emitter counts as one of its users.
    void AttachRenderGroup(qzParticleRenderGroup* group);
    // Sub-effect record i's emitter (owned), made by the manager for the record's effect index.
    bool SetSubEmitter(uint32_t index, qzParticleEmitterBase* emitter);
    // The effect index a sub-effect record names (-1 none or not a sub-effect record).
    int32_t SubEffectIndex(uint32_t index) const;

    // Point i of a bolt's chain: i x step + offset; the offsets of bolt b start at b x pointsPerBolt.
    Vec3* BoltOffsets(uint32_t bolt) { return points + size_t(bolt) * pointsPerBolt; }

    LightningRenderable renderable;
    uint32_t phaseMarker = 4;
    qzIndexBuffer* indexBuffer = nullptr;
    qzGpuBuffer* vertexBuffer = nullptr;
    uint32_t pointsPerBolt = 2;
    Vec3* points = nullptr;
    uint32_t propertyCount = 0;
    qzPropertyRecord* properties[kLightningMaxProperties] = {};
    bool propertyOwned[kLightningMaxProperties] = {};
    qzParticleEmitterBase* subEmitters[kLightningMaxProperties] = {};
    LightningBolt* bolts = nullptr;
    uint32_t allocatedBolts = 0;
    uint32_t boltCount = 1;
    uint32_t placement = 0;
    Vec3 fixedEnd = kZeroVector;
    float reserved = 0.0f;
    float step = 0.0f;
    float clock = 0.0f;
    Vec3 targetCurve[4] = {};
    float depthOffset = 0.0f;
    qzLightReceiver lightReceiver;
    qzParticleRenderGroup* renderGroup = nullptr;
    int32_t groupIndex = -1;

private:
    // Phase n from the state of phase n - 1 (n 1..3).
    BoltPhaseState EvaluatePhase(uint32_t n, const BoltPhaseState& previous, LightningBolt& bolt, uint32_t b);
    void RebuildBolt(uint32_t b, float interval, float side, float depth);
    void BuildBoltFrame(LightningBolt& bolt, uint32_t b, const Vec3& wander);
    void WriteVertices(const LightningBolt& bolt, uint32_t b, LightningVertex* out) const;
    void PlaceSubEffects(float dt, bool start);
    bool HasPhase(uint32_t phase) const;
    void FreeProperties();
    void ReleaseBuffers();
};
