// The emitter component: what every emitter kind shares. It is carried by a game object, places
// particles into its effect instance over time (the kinds decide how, in Emit) and owns a render
// node through which the instance's render group draws the particles it spawned. Made by
// qzCreateEmitter for a kind, or inert (no instance) by qzCreateObject with the class id.
// Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzLightReceiver.h"
#include "engine/render/qzRenderable.h"

class qzParticleEffect;
class qzParticleEmitterBase;
class qzParticleRenderGroup;
class qzRenderLayer;
struct qzPropertyRecord;

// The drawable of one emitter's particles. It outlives its emitter while the emitter's particles live.
class qzEmitterRenderNode : public qzRenderable {
public:
    enum : uint32_t {
        kNode_LocalSpace = 1u << 0,
        kNode_Visible = 1u << 7,
        kNode_RotateMode2 = 1u << 8,
        kNode_FixedTranslation = 1u << 9,
    };

    explicit qzEmitterRenderNode(qzParticleEmitterBase* owner);
    ~qzEmitterRenderNode() override;

    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // Replaces the property list; owned[i] says the node frees record i. Random values are drawn on
    // the emitter's first emission.
    void SetProperties(qzPropertyRecord* const* records, const bool* owned, uint32_t count);
    void ClearProperties();
    // Deletes record index (when owned) and closes the gap.
    bool RemoveProperty(uint32_t index);
    bool SwapProperties(uint32_t a, uint32_t b);

    qzParticleEmitterBase* emitter;
    Vec3 position = kZeroVector;
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    Quat rotation = kIdentityQuat;
    float depthBias = 0.0f;
    uint32_t frameParticleCount = 0;
    uint32_t nodeFlags = 0;
    uint32_t frameCounter2 = 0;
    uint32_t phase = 0;
    float elapsed = 0.0f;
    uint32_t reserved = 0;
    qzParticleRenderGroup* renderGroup = nullptr;
    uint32_t propertyCount = 0;
    qzPropertyRecord** properties = nullptr;
    float* propertyRandom = nullptr;
    bool* propertyOwned = nullptr;
    qzListLink<qzEmitterRenderNode> instanceLink;
    qzListLink<qzEmitterRenderNode> groupLink;
    qzLightReceiver lightReceiver;
};

// The static block every emitter fills before Spawn: positions, then velocities, then lifetimes.
struct qzSpawnScratch {
    static constexpr uint32_t kCapacity = 2925;
    Vec3 positions[kCapacity];
    Vec3 velocities[kCapacity];
    float lifetimes[kCapacity];

    static qzSpawnScratch& Get();
};

// The most particles kinds 0, 1 and 3 hand over in one batch.
inline constexpr uint32_t kMaxBatch = 1000;

class qzParticleEmitterBase : public qzComponent {
    QZ_OBJECT_CLASS(qzParticleEmitterBase, qzComponent, qzClassId::qzParticleEmitterBase)

public:
    // Binds to the instance (AddEmitter) when one is given; without one the emitter is inert.
    qzParticleEmitterBase(int32_t kind, qzParticleEffect* instance);
    ~qzParticleEmitterBase() override;

    // Slot 10.
    void Update(float dt) override;
    // Slot 15: the bytes GetDescription writes.
    virtual uint32_t DescriptionSize() const;
    // Slot 16.
    virtual void GetDescription(uint8_t* destination) const;
    // Slot 17: true only when the copy flag made records this emitter owns.
    virtual bool SetDescription(const uint8_t* description, bool copy);
    // Slots 18, 19: the property list of kind 3.
    virtual bool RemoveProperty(uint32_t index);
    virtual bool MoveProperty(uint32_t index, int32_t delta);
    // Slot 20: a hook of the lightning kind.
    virtual int KindHook();
    // Slot 21: adds dt to *elapsed and emits.
    virtual void Emit(float* elapsed, float dt);
    // Slot 22.
    virtual uint32_t LiveCount() const;
    // Slot 23.
    virtual void ApplyVisibility();
    // Slot 24.
    virtual uint32_t PropertyCount() const;

    // Composes the local transform with the top of the scene stack and keeps the world position,
    // rotation and scale; the matrix is returned where asked for.
    void RefreshWorldTransform(Matrix4* matrix = nullptr);
    // Moves the render group drawing this emitter's particles into the layer.
    void SetRenderList(qzRenderLayer* layer);
    // The render node's random phase from the per-thread generator, 0..255.
    void RandomizePhase();

    const uint8_t* description = nullptr;
    qzEmitterRenderNode* renderNode;
    Vec3 worldPosition = kZeroVector;
    Vec3 worldScale = {1.0f, 1.0f, 1.0f};
    Quat worldRotation = kIdentityQuat;
    int32_t localSpace = 0;
    int32_t rotateMode = 0;
    int32_t drawMode = 0;
    int32_t drawFlag = 0;
    float depthBias = 0.0f;
    int32_t childPrototypeIndex = -1;
    qzParticleEmitterBase* childPrototype = nullptr;
    int32_t kind;
    qzParticleEffect* instance;
    Quat localRotation = kIdentityQuat;
    Vec3 localScale = {1.0f, 1.0f, 1.0f};
    Vec3 localPosition = kZeroVector;
    uint8_t active = 1;
    uint8_t wasActive = 0;
    uint8_t visible = 1;
    float duration = 0.0f;
    float elapsed = 0.0f;
    // The emission carry of kinds 0, 1 and 3.
    float carry = 0.0f;

protected:
    // The prefix of kinds 1 to 3 into the emitter's fields.
    void ReadPrefix(const uint8_t* description);
    void WritePrefix(uint8_t* destination) const;
    // After a description is set: active, elapsed 0, a new phase.
    void Rearm();
};

// An emitter of the kind (0 to 3 on the instance, 4 lightning, 5 the group); any other kind gives null.
qzParticleEmitterBase* qzCreateEmitter(int32_t kind, qzParticleEffect* instance);
// Scales the emitter's velocities: kind 3's constant velocity offset (kept per emitter), then the
// instance's acceleration from the template's values, so repeated calls never compound.
void qzScaleEmitter(qzParticleEmitterBase* emitter, float factor);
// The facing matrix of a particle at position seen from eye, turning about Y only.
void UprightBillboardMatrix(Matrix4* out, const Vec3& eye, const Vec3& position);
// The unit quaternion of Euler angles (radians) applied X, then Y, then Z (qx * qy * qz), and back.
Quat ParticleQuatFromEuler(float ax, float ay, float az);
void ParticleEulerFromQuat(const Quat& q, float* ax, float* ay, float* az);
