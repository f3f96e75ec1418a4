/*
 * Gives the emitter kinds their common behaviour: binding to an effect instance, a frame update
 * that either emits or just keeps the world transform current, and a render node that may outlive
 * its emitter. The description, property and emission methods do nothing here and leave the work
 * to the kinds. The numeric kind picks the class in the factory, and the layer and scale functions
 * cast by the same number. Free functions at the end build billboard matrices and convert between
 * Euler angles and quaternions.
 */
#include "engine/particles/qzParticleEmitterBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qzRandom.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/particles/qzEmitterDescriptions.h"
#include "engine/particles/qzEmitterKinds.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/particles/qzPropertyRecord.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTransformStack.h"

namespace {

// Made by the object factory from the class id: an emitter without an instance, which never emits.
qzObject* MakeInertEmitter() {
    // Kind -1 lies outside the ranges tested by SetRenderList and qzScaleEmitter, so both leave
    // such an emitter alone.
    return new (std::nothrow) qzParticleEmitterBase(-1, nullptr);
}

constexpr qzObjectClass kEmitterClass = {qzClassId::qzParticleEmitterBase, "qzParticleEmitterBase",
                                         &MakeInertEmitter, 0};
[[maybe_unused]] const bool g_emitterClassRegistered = qzRegisterObjectClass(kEmitterClass);

// The link knows the list that holds it, so a node can leave without being told which list that
// is; a link without an owner is skipped.
template <typename T> void UnlinkFrom(qzListLink<T>* link) {
    if (link->owner)
        const_cast<qzIntrusiveList<T>*>(static_cast<const qzIntrusiveList<T>*>(link->owner))->Unlink(link);
}

} // namespace

qzEmitterRenderNode::qzEmitterRenderNode(qzParticleEmitterBase* owner)
    : qzRenderable(0), emitter(owner), lightReceiver(this, false) {}

qzEmitterRenderNode::~qzEmitterRenderNode() {
    UnlinkFrom(&instanceLink);
    UnlinkFrom(&groupLink);
    ClearProperties();
}

void qzEmitterRenderNode::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    if (renderGroup) renderGroup->DrawNode(*this, layer, context);
}

void qzEmitterRenderNode::ClearProperties() {
    for (uint32_t i = 0; i < propertyCount; ++i)
        if (propertyOwned[i]) FreePropertyTree(properties[i]);
    delete[] properties;
    delete[] propertyRandom;
    delete[] propertyOwned;
    properties = nullptr;
    propertyRandom = nullptr;
    propertyOwned = nullptr;
    propertyCount = 0;
}

// The three arrays run in parallel by index. Record pointers are copied, not the records, and the
// old arrays are deleted first, so the arguments must not point at this node's own arrays.
void qzEmitterRenderNode::SetProperties(qzPropertyRecord* const* records, const bool* owned, uint32_t count) {
    ClearProperties();
    if (count == 0) return;
    properties = new qzPropertyRecord*[count];
    propertyRandom = new float[count]();
    propertyOwned = new bool[count];
    for (uint32_t i = 0; i < count; ++i) {
        properties[i] = records[i];
        propertyOwned[i] = owned[i];
    }
    // Set last: if one of the allocations throws, the count is still 0 and ClearProperties later
    // frees the arrays without reading unfilled entries.
    propertyCount = count;
}

bool qzEmitterRenderNode::RemoveProperty(uint32_t index) {
    if (propertyCount == 0 || index >= propertyCount) return false;
    if (propertyOwned[index]) FreePropertyTree(properties[index]);
    // With four entries and index 1, entry 2 moves to 1 and entry 3 to 2. The arrays keep their
    // size; the stale last slot lies beyond the lowered count.
    for (uint32_t i = index; i + 1 < propertyCount; ++i) {
        properties[i] = properties[i + 1];
        propertyRandom[i] = propertyRandom[i + 1];
        propertyOwned[i] = propertyOwned[i + 1];
    }
    --propertyCount;
    return true;
}

bool qzEmitterRenderNode::SwapProperties(uint32_t a, uint32_t b) {
    if (a >= propertyCount || b >= propertyCount) return false;
    std::swap(properties[a], properties[b]);
    std::swap(propertyRandom[a], propertyRandom[b]);
    std::swap(propertyOwned[a], propertyOwned[b]);
    return true;
}

qzSpawnScratch& qzSpawnScratch::Get() {
    static qzSpawnScratch scratch;
    return scratch;
}

qzParticleEmitterBase::qzParticleEmitterBase(int32_t kindValue, qzParticleEffect* instanceValue)
    : renderNode(new qzEmitterRenderNode(this)), kind(kindValue), instance(instanceValue) {
    // The node and the kind are set by now, but the derived part does not exist yet, so a virtual
    // call made from AddEmitter would reach the base versions.
    if (instance) instance->AddEmitter(this);
}

qzParticleEmitterBase::~qzParticleEmitterBase() {
    // The prototype belongs to this emitter, and since its own destructor does the same, a chain
    // of prototypes goes down with the first.
    delete childPrototype;
    childPrototype = nullptr;
    if (instance) instance->RemoveEmitter(this);
    if (renderNode) {
        // A listed node outlives its emitter until its particles are gone; the instance deletes it.
        if (instance && (instance->StreamFlags() & kStream_Owner) && renderNode->instanceLink.owner)
            renderNode->emitter = nullptr;
        else
            delete renderNode;
    }
}

void qzParticleEmitterBase::Update(float dt) {
    if (!instance) {
        wasActive = active;
        return;
    }
    // A duration of 0 or less means no limit. With duration 2, an elapsed time of exactly 2 still
    // emits and a larger one does not; active stays set after the time runs out.
    if (active && (duration <= 0.0f || elapsed <= duration)) {
        Emit(&elapsed, dt);
    } else if (instance->LiveCount() > 0) {
        RefreshWorldTransform();
    }
    // Written last, so that during Emit it still holds the previous frame's value.
    wasActive = active;
}

uint32_t qzParticleEmitterBase::DescriptionSize() const {
    return 0;
}
void qzParticleEmitterBase::GetDescription(uint8_t*) const {}
bool qzParticleEmitterBase::SetDescription(const uint8_t*, bool) {
    return false;
}
bool qzParticleEmitterBase::RemoveProperty(uint32_t) {
    return false;
}
bool qzParticleEmitterBase::MoveProperty(uint32_t, int32_t) {
    return false;
}
int qzParticleEmitterBase::KindHook() {
    return 0;
}
void qzParticleEmitterBase::Emit(float*, float) {}

// The count covers the whole instance, which emitters of the same template share, not just this
// emitter's particles.
uint32_t qzParticleEmitterBase::LiveCount() const {
    return instance ? instance->LiveCount() : 0;
}

void qzParticleEmitterBase::ApplyVisibility() {
    if (instance) instance->ApplyEmitterVisibility(this);
}

uint32_t qzParticleEmitterBase::PropertyCount() const {
    return 0;
}

void qzParticleEmitterBase::RefreshWorldTransform(Matrix4* matrix) {
    Matrix4 local;
    qzTransformStack::ComposeMatrixFlags(
        localPosition, localRotation, localScale, &worldPosition, &worldRotation, &worldScale,
        m_groupMask | qzTransformStack::kPositionNotRotated, matrix ? matrix : &local);
}

void qzParticleEmitterBase::SetRenderList(qzRenderLayer* layer) {
    if (kind == 5) {
        // A group draws nothing itself: its children are what the layer must show.
        const auto* group = static_cast<const qzGroupEmitter*>(this);
        for (uint32_t i = 0; i < group->childCount; ++i)
            if (group->children[i]) group->children[i]->SetRenderList(layer);
        return;
    }
    if (kind == 4) {
        if (qzParticleRenderGroup* group = static_cast<qzLightningEmitter*>(this)->renderGroup)
            group->MoveToLayer(layer);
        return;
    }
    if (kind < 0 || kind > 3 || !instance) return;
    // The group may serve several emitters, and moving it takes the particles of all of them to
    // the layer.
    if (qzParticleRenderGroup* group = instance->RenderGroup()) group->MoveToLayer(layer);
}

void qzParticleEmitterBase::RandomizePhase() {
    if (renderNode) renderNode->phase = NextThreadRandom() & 0xFF;
}

void qzParticleEmitterBase::ReadPrefix(const uint8_t* d) {
    qzEmitterPrefix prefix;
    // The bytes are copied out rather than read through a cast pointer, so d needs no alignment.
    // The kind in the prefix is ignored: it was fixed at construction.
    std::memcpy(&prefix, d, sizeof prefix);
    childPrototypeIndex = prefix.childPrototype;
    localSpace = prefix.localSpace;
    rotateMode = prefix.rotateMode;
    drawMode = prefix.drawMode;
    drawFlag = prefix.drawFlag;
}

void qzParticleEmitterBase::WritePrefix(uint8_t* destination) const {
    const qzEmitterPrefix prefix = {kind, childPrototypeIndex, localSpace, rotateMode, drawMode, drawFlag};
    std::memcpy(destination, &prefix, sizeof prefix);
}

void qzParticleEmitterBase::Rearm() {
    active = 1;
    elapsed = 0.0f;
    RandomizePhase();
}

qzParticleEmitterBase* qzCreateEmitter(int32_t kind, qzParticleEffect* instance) {
    switch (kind) {
    case 0:
        return new qzPointStreamEmitter(instance);
    case 1:
        return new qzConeStreamEmitter(instance);
    case 2:
        return new qzConeBurstEmitter(instance);
    case 3:
        return new qzAnimatedEmitter(instance);
    case 4:
        return new qzLightningEmitter(instance);
    case 5:
        return new qzGroupEmitter(instance);
    default:
        return nullptr;
    }
}

void qzScaleEmitter(qzParticleEmitterBase* emitter, float factor) {
    if (emitter && emitter->kind == 5) {
        const auto* group = static_cast<const qzGroupEmitter*>(emitter);
        for (uint32_t i = 0; i < group->childCount; ++i) qzScaleEmitter(group->children[i], factor);
        return;
    }
    if (!emitter || emitter->kind < 0 || emitter->kind > 3) return;
    // Assigned, not multiplied, so a second call with 2 leaves 2 and not 4.
    if (emitter->kind == 3) static_cast<qzAnimatedEmitter*>(emitter)->velocityScale = factor;
    if (emitter->instance) emitter->instance->ScaleAcceleration(factor);
}

void UprightBillboardMatrix(Matrix4* out, const Vec3& eye, const Vec3& position) {
    const Vec3 forward = (eye - position).Normalised();
    const Vec3 up = kWorldUp.Normalised();
    const Vec3 right = forward.Cross(up).Normalised();
    // Built from up and right instead of reusing forward, which drops the pitch and keeps the axes
    // perpendicular. With up (0, 1, 0) and forward (0, 0, 1), right is (-1, 0, 0) and third is (0,
    // 0, 1).
    const Vec3 third = up.Cross(right).Normalised();
    const Vec3 rows[3] = {right, up, third};
    for (int r = 0; r < 3; ++r) {
        out->m[r][0] = rows[r].x;
        out->m[r][1] = rows[r].y;
        out->m[r][2] = rows[r].z;
        out->m[r][3] = position[r];
    }
    out->m[3][0] = out->m[3][1] = out->m[3][2] = 0.0f;
    out->m[3][3] = 1.0f;
}

Quat ParticleQuatFromEuler(float ax, float ay, float az) {
    const Quat qx{std::sin(ax * 0.5f), 0.0f, 0.0f, std::cos(ax * 0.5f)};
    const Quat qy{0.0f, std::sin(ay * 0.5f), 0.0f, std::cos(ay * 0.5f)};
    const Quat qz{0.0f, 0.0f, std::sin(az * 0.5f), std::cos(az * 0.5f)};
    return Quat::Multiply(Quat::Multiply(qx, qy), qz).Normalised();
}

// Needs a unit quaternion. ay comes back within -pi/2 to pi/2, so angles outside that range return
// as another triple for the same rotation. The clamp keeps rounding just past 1 from making asin
// yield NaN. For x = w = 0.7071 the terms are r12 = -1 and r22 = 0, so ax = atan2(1, 0) = pi/2.
void ParticleEulerFromQuat(const Quat& q, float* ax, float* ay, float* az) {
    // The matrix of qx * qy * qz is Rx Ry Rz: its first row and last column give the angles back.
    const float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float r01 = 2.0f * (q.x * q.y - q.w * q.z);
    const float r02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float r12 = 2.0f * (q.y * q.z - q.w * q.x);
    const float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    *ay = std::asin(std::clamp(r02, -1.0f, 1.0f));
    *ax = std::atan2(-r12, r22);
    *az = std::atan2(-r01, r00);
}
