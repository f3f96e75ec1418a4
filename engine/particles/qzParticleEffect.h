// The particles of one emitter template: a buffer of dense streams chosen by the stream flags, filled
// by the emitters bound to the instance (Spawn), and moved, aged and killed once a frame (Update),
// which also applies the emitters' per-particle property records. Nothing is allocated per particle:
// slots are recycled through a free stack, live particles stay packed at live positions
// 0..count-1. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/core/qzMath.h"
#include "engine/particles/qzEffectBank.h"

class qzEmitterRenderNode;
class qzParticleEmitterBase;
class qzParticleEffect;
class qzParticleRenderGroup;

// Stream bits of an instance's buffer.
enum : uint32_t {
    kStream_Position = 1u << 0,
    kStream_PositionBySlot = 1u << 1,
    kStream_Velocity = 1u << 2,
    kStream_Remaining = 1u << 3,
    kStream_Age = 1u << 4,
    kStream_Scale = 1u << 5,
    kStream_Owner = 1u << 6,
    kStream_SubEmitter = 1u << 7,
    kStream_Records = 1u << 8,
    kStream_All = 0x1FF,
};

// The per-slot record of a particle.
struct qzParticleRecord {
    float maxLifetime;
    float lifetime;
    uint32_t spawnSerial;
    Vec3 spawnPosition;
    uint32_t axesMask; // bit 0 X, 1 Y, 2 Z
    float scaleX;
    float scaleY;
    float rotation[3];
    float spin[3];
    uint8_t colour[4];
};
static_assert(sizeof(qzParticleRecord) == 64);

// The view of an instance's particles that its render group reads; absent streams are null.
struct qzParticleSet {
    qzParticleEffect* instance = nullptr;
    const uint32_t* liveCount = nullptr;
    const uint32_t* headerWord = nullptr;
    uint32_t* slots = nullptr;
    Vec3* positions = nullptr;
    Vec3* velocities = nullptr;
    float* remaining = nullptr;
    float* ages = nullptr;
    Vec3* scales = nullptr;
    uint32_t* liveSlots = nullptr;
    qzEmitterRenderNode** owners = nullptr;
    qzParticleEmitterBase** subEmitters = nullptr;
    qzParticleRecord* records = nullptr;
    Vec3* positionsBySlot = nullptr;
};

// Entry (index + the integer part of x * 512) mod 512 of the shared table of 512 uniform floats,
// filled once by the first instance constructed.
float RandomTableLookup(uint32_t index, float x);

class qzParticleEffect {
public:
    static constexpr float kGravity = 190.0f;

    qzParticleEffect();
    ~qzParticleEffect();
    qzParticleEffect(const qzParticleEffect&) = delete;
    qzParticleEffect& operator=(const qzParticleEffect&) = delete;

    // Copies the settings and allocates the zeroed buffer for their capacity and streams (bit 7 is
    // added when the settings ask for per-particle sub-emitters). False, with a log line, for a
    // negative capacity or a failed allocation; the instance then holds no particles.
    bool Init(const qzEffectSettings& settings);
    // Adds up to count particles whose positions the emitter wrote into the spawn scratch; what does
    // not fit the capacity is dropped. Returns the number added.
    uint32_t Spawn(float maxLifetime, qzParticleEmitterBase* emitter, uint32_t count, const Vec3* velocities,
                   const float* lifetimes);
    void Update(float dt);
    // Detaches from the current group (its budget and user count drop) and attaches to the new one.
    void SetRenderGroup(qzParticleRenderGroup* group);
    void AddEmitter(qzParticleEmitterBase* emitter);
    void RemoveEmitter(qzParticleEmitterBase* emitter);
    void ApplyEmitterVisibility(qzParticleEmitterBase* emitter);
    // A new emitter of the prototype's kind on the prototype's instance, set from its description.
    static qzParticleEmitterBase* CloneEmitter(const qzParticleEmitterBase* prototype);
    // Deletes the per-particle sub-emitters and the listed nodes, detaches from the group and frees
    // the buffer.
    void Release();
    void RandomizeParticle(qzParticleRecord* record, const qzTemplateTracks& tracks) const;
    // The acceleration becomes the initialised settings' acceleration times the factor: scaling
    // again replaces the factor instead of compounding it.
    void ScaleAcceleration(float factor);

    uint32_t LiveCount() const { return m_buffer ? *m_set.liveCount : 0; }
    bool HasParticles() const { return m_hasParticles; }
    int32_t Capacity() const { return m_capacity; }
    uint32_t StreamFlags() const { return m_streamFlags; }
    const qzParticleSet& Set() const { return m_set; }
    const qzEffectSettings& Settings() const { return m_settings; }
    qzEffectSettings& MutableSettings() { return m_settings; }
    qzParticleRenderGroup* RenderGroup() const { return m_renderGroup; }
    int32_t EmitterCount() const { return m_emitterCount; }
    uint32_t FreeSlots() const { return m_freeSlots; }
    uint32_t NodeCount() const { return m_nodes.count; }
    // The byte size of the buffer for a capacity and stream flags.
    static size_t BufferSize(int32_t capacity, uint32_t streamFlags);

    int32_t lifetimeMode = 0;
    int32_t serial = -1;
    int32_t templateSlot = -1;
    qzTemplateTracks tracks = {};
    char name[64] = {};

private:
    friend class qzParticleEmitterBase;
    void KillAndIntegrate(float dt);
    void UpdateNodes(float dt);
    void ApplyNodeProperties(qzEmitterRenderNode& node, float dt);
    void UpdateSubEmitters(float dt, uint32_t freedBefore);
    void CountNodeParticles();
    bool OwnsLiveParticle(const qzEmitterRenderNode* node) const;

    int32_t m_emitterCount = 0;
    qzEffectSettings m_settings;
    qzParticleRenderGroup* m_renderGroup = nullptr;
    int32_t m_capacity = 0;
    uint32_t m_streamFlags = 0;
    qzIntrusiveList<qzEmitterRenderNode> m_nodes;
    uint8_t* m_buffer = nullptr;
    qzParticleSet m_set;
    bool m_hasParticles = false;
    uint32_t m_nextFreshSlot = 0;
    uint32_t m_freeSlots = 0;
    uint32_t m_spawnSerial = 0;
    float m_baseAcceleration[3] = {0.0f, 0.0f, 0.0f};
};
