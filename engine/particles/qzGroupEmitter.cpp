/*
 * Keeps a set of child emitters in two index lists, pending and active, which together hold each
 * child once. SetDescription either copies live children or only notes effect indices and leaves
 * the children to AddChild. Update then picks the path: an active group goes through Emit, which
 * starts the children whose delay has passed, and an inactive one sends them back to pending. Both
 * paths push the group's transform on the scene stack, work on the children and pop it again, so
 * children must be updated between those two calls. What DrawActivation draws holds until the
 * active flag has dropped and risen again.
 */
#include "engine/particles/qzGroupEmitter.h"

#include <cstring>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/core/qzRandom.h"
#include "engine/render/qzTransformStack.h"

namespace {

// What the scene stack's children take from the group: translation, rotation and scale.
constexpr uint32_t kChildTransformFlags = 7;

Vec3 Load3(const float* v) {
    return {v[0], v[1], v[2]};
}

void Store3(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The kind number stands in for a runtime type check: the static_cast in ReturnChildrenToPending
// relies on it.
bool IsGroup(const qzParticleEmitterBase* emitter) {
    return emitter && emitter->kind == 5;
}

// A copy of the live emitter: its own description buffer, applied to a new emitter of that kind on
// the same instance. Null when the kind makes no emitter.
qzParticleEmitterBase* CopyEmitter(const qzParticleEmitterBase* source, std::unique_ptr<uint8_t[]>* buffer) {
    const uint32_t size = source->DescriptionSize();
    // The kind is read from the first four bytes, so a shorter description cannot name an emitter.
    if (size < 4) return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]());
    if (!bytes) return nullptr;
    source->GetDescription(bytes.get());
    int32_t kind = 0;
    std::memcpy(&kind, bytes.get(), sizeof kind);
    qzParticleEmitterBase* copy = qzCreateEmitter(kind, source->instance);
    if (!copy) return nullptr;
    // The description is applied in place, without copying, so the new emitter may go on using
    // these bytes. That is why the buffer is handed out to be kept beside the child.
    copy->description = bytes.get();
    copy->SetDescription(bytes.get(), false);
    *buffer = std::move(bytes);
    return copy;
}

} // namespace

float GroupJitter(float width) {
    // A signed draw: the sign from the low bit, the magnitude from the rest, so 0 comes from both
    // signs as a signed remainder's does.
    const uint32_t value = NextThreadRandom();
    // With width 10, a draw of 199 gives k = 99 and an odd low bit, so -9.9 - 5 = -14.9; a draw of
    // 50 gives k = 25 and 2.5 - 5 = -2.5.
    int32_t k = int32_t((value >> 1) % 100u);
    if (value & 1u) k = -k;
    return float(k) * width * 0.01f - width * 0.5f;
}

qzGroupEmitter::qzGroupEmitter(qzParticleEffect* instanceValue) : qzParticleEmitterBase(5, instanceValue) {}

qzGroupEmitter::~qzGroupEmitter() {
    DeleteChildren();
}

// A child is deleted before its description buffer, because it may still refer to records inside
// it. All eight slots are cleared, used or not, since Update and ApplyVisibility walk the whole
// array and skip by null.
void qzGroupEmitter::DeleteChildren() {
    for (uint32_t i = 0; i < childCount; ++i) {
        if (owned[i]) delete children[i];
        m_childDescriptions[i].reset();
    }
    childCount = activeCount = pendingCount = describedCount = 0;
    for (uint32_t i = 0; i < kGroupMaxChildren; ++i) {
        children[i] = nullptr;
        activeList[i] = pendingList[i] = owned[i] = 0;
        savedElapsed[i] = startDelay[i] = childDepthBias[i] = 0.0f;
        describedEffect[i] = 0;
        describedDelay[i] = describedBias[i] = 0.0f;
    }
}

uint32_t qzGroupEmitter::DescriptionSize() const {
    return sizeof(GroupEmitterDesc);
}

// Writes the live form, with child pointers in place of effect indices. The pointers are borrowed
// and hold only while this group keeps its children. The current random draws are not saved, just
// the widths and ranges they come from.
void qzGroupEmitter::GetDescription(uint8_t* destination) const {
    GroupEmitterDesc d;
    // The reserved word is left as the destination holds it.
    std::memcpy(&d, destination, sizeof d);
    d.kind = 5;
    d.childrenByIndex = 0;
    Store3(d.offset, offset);
    Store3(d.jitterWidth, jitterWidth);
    ParticleEulerFromQuat(rotation, &d.rotationAngles[0], &d.rotationAngles[1], &d.rotationAngles[2]);
    Store3(d.rotationRange, rotationRange);
    Store3(d.scale, scale);
    Store3(d.scaleRange, scaleRange);
    d.scaleLink = scaleLink;
    for (uint32_t i = 0; i < kGroupMaxChildren; ++i) {
        GroupEmitterChildEntry& e = d.children[i];
        if (i < childCount) {
            // A pointer of 0x123456789 is stored as reference 0x23456789 and high word 1;
            // SetDescription joins the two again.
            const uint64_t pointer = reinterpret_cast<uintptr_t>(children[i]);
            e.reference = uint32_t(pointer);
            e.highWord = uint32_t(pointer >> 32);
            e.startDelay = startDelay[i];
            e.depthBias = childDepthBias[i];
        } else {
            e = {};
        }
    }
    std::memcpy(destination, &d, sizeof d);
}

bool qzGroupEmitter::SetDescription(const uint8_t* bytes, bool) {
    GroupEmitterDesc d;
    std::memcpy(&d, bytes, sizeof d);

    // Copies are made before the old children go, so a description naming them stays valid.
    qzParticleEmitterBase* copies[kGroupMaxChildren] = {};
    std::unique_ptr<uint8_t[]> buffers[kGroupMaxChildren];
    float copyDelay[kGroupMaxChildren] = {};
    float copyBias[kGroupMaxChildren] = {};
    uint32_t copyCount = 0;
    if (d.childrenByIndex == 0) {
        for (const GroupEmitterChildEntry& e : d.children) {
            const uintptr_t pointer = uintptr_t(e.reference) | (uintptr_t(e.highWord) << 32);
            if (!pointer) continue;
            // When no copy is made, copyCount stays put, so the copies remain packed from slot 0
            // and the buffer slot is used by the next entry.
            qzParticleEmitterBase* copy =
                CopyEmitter(reinterpret_cast<const qzParticleEmitterBase*>(pointer), &buffers[copyCount]);
            if (!copy) {
                qzPrintf("qzGroupEmitter: child %u has no emitter kind\n", copyCount);
                continue;
            }
            copies[copyCount] = copy;
            copyDelay[copyCount] = e.startDelay;
            copyBias[copyCount] = e.depthBias;
            ++copyCount;
        }
    }

    DeleteChildren();
    offset = Load3(d.offset);
    jitterWidth = Load3(d.jitterWidth);
    rotation = ParticleQuatFromEuler(d.rotationAngles[0], d.rotationAngles[1], d.rotationAngles[2]);
    rotationRange = Load3(d.rotationRange);
    scale = Load3(d.scale);
    // Zero on all three axes counts as no scale given and becomes 1; a scale of (0, 1, 1) is kept
    // as it stands.
    if (scale.x == 0.0f && scale.y == 0.0f && scale.z == 0.0f) scale = {1.0f, 1.0f, 1.0f};
    scaleRange = Load3(d.scaleRange);
    scaleLink = d.scaleLink;

    if (d.childrenByIndex != 0) {
        for (const GroupEmitterChildEntry& e : d.children) {
            if (e.reference == 0xFFFFFFFFu && e.highWord == 0) continue;
            describedEffect[describedCount] = int32_t(e.reference);
            describedDelay[describedCount] = e.startDelay;
            describedBias[describedCount] = e.depthBias;
            ++describedCount;
        }
    } else {
        for (uint32_t i = 0; i < copyCount; ++i) {
            // With the flag cleared, AddChild files the copy as pending and it waits for its own
            // delay. DeleteChildren has set childCount to 0, so copy i lands in slot i, the slot
            // its buffer is moved to.
            copies[i]->active = 0;
            copies[i]->elapsed = 0.0f;
            AddChild(copies[i], copyDelay[i], copyBias[i]);
            m_childDescriptions[i] = std::move(buffers[i]);
        }
    }
    Rearm();
    return false;
}

bool qzGroupEmitter::RemoveProperty(uint32_t) {
    return false;
}

bool qzGroupEmitter::MoveProperty(uint32_t, int32_t) {
    return false;
}

uint32_t qzGroupEmitter::PropertyCount() const {
    return 0;
}

bool qzGroupEmitter::AddChild(qzParticleEmitterBase* child, float delay, float bias) {
    if (!child) return false;
    if (childCount >= kGroupMaxChildren) {
        qzPrintf("qzGroupEmitter: no room for a ninth child\n");
        return false;
    }
    const uint8_t index = childCount++;
    children[index] = child;
    owned[index] = 1;
    startDelay[index] = delay;
    childDepthBias[index] = bias;
    savedElapsed[index] = 0.0f;
    if (child->active)
        activeList[activeCount++] = index;
    else
        pendingList[pendingCount++] = index;
    return true;
}

void qzGroupEmitter::ReturnChildrenToPending() {
    for (uint32_t i = 0; i < activeCount; ++i) {
        const uint8_t c = activeList[i];
        qzParticleEmitterBase* child = children[c];
        child->active = 0;
        child->elapsed = 0.0f;
        if (IsGroup(child)) static_cast<qzGroupEmitter*>(child)->ReturnChildrenToPending();
        // This cannot overrun the list: a child is in one list at a time, so both together never
        // hold more than childCount entries.
        pendingList[pendingCount++] = c;
    }
    activeCount = 0;
}

uint32_t qzGroupEmitter::LiveCount() const {
    uint32_t total = 0;
    for (uint32_t i = 0; i < childCount; ++i)
        if (children[i]) total += children[i]->LiveCount();
    return total;
}

// Propagates through ApplyVisibility, so a nested group passes the change on to its own children;
// an unchanged flag stops the walk early.
void qzGroupEmitter::CopyVisibility(qzParticleEmitterBase* child) const {
    if (child->visible == visible) return;
    child->visible = visible;
    child->ApplyVisibility();
}

void qzGroupEmitter::ApplyVisibility() {
    for (qzParticleEmitterBase* child : children)
        if (child) CopyVisibility(child);
}

void qzGroupEmitter::DrawActivation() {
    jitter.x = GroupJitter(jitterWidth.x);
    jitter.y = GroupJitter(jitterWidth.y);
    jitter.z = GroupJitter(jitterWidth.z);
    // With no range on any axis the rotation draws are skipped, which also leaves the generator's
    // sequence untouched.
    if (rotationRange.x != 0.0f || rotationRange.y != 0.0f || rotationRange.z != 0.0f) {
        const float az = RandomFloat(rotationRange.z);
        const float ay = RandomFloat(rotationRange.y);
        const float ax = RandomFloat(rotationRange.x);
        randomRotation = ParticleQuatFromEuler(ax, ay, az);
    } else {
        randomRotation = kIdentityQuat;
    }
    const float sx = RandomFloat(scaleRange.x);
    const float sy = RandomFloat(scaleRange.y);
    const float sz = RandomFloat(scaleRange.z);
    // Three scale values are drawn whatever the link; the link only decides which are used. Draws
    // of (0.2, 0.5, 0.1) become (0.2, 0.5, 0.5) with link 2 and (0.2, 0.2, 0.2) with link 4.
    switch (scaleLink) {
    case 1:
        randomScale = {sx, sx, sz};
        break;
    case 2:
        randomScale = {sx, sy, sy};
        break;
    case 3:
        randomScale = {sx, sy, sx};
        break;
    case 4:
        randomScale = {sx, sx, sx};
        break;
    default:
        randomScale = {sx, sy, sz};
        break;
    }
}

void qzGroupEmitter::PushGroupTransform() const {
    const Vec3 position = localPosition + offset + jitter;
    const Quat turn = Quat::Multiply(randomRotation, Quat::Multiply(localRotation, rotation));
    // The random part is added to the set scale, then multiplied by the local one: local 2, scale
    // 1 and random 0.5 give 3.
    const Vec3 size = {localScale.x * (scale.x + randomScale.x), localScale.y * (scale.y + randomScale.y),
                       localScale.z * (scale.z + randomScale.z)};
    qzTransformStack::Push(position, turn, size, m_groupMask, qzTransformStack::kSceneStack);
}

void qzGroupEmitter::Update(float dt) {
    // Must run before wasActive is overwritten, as the rise of the flag is what marks a new
    // activation.
    if (active && !wasActive) DrawActivation();
    wasActive = active;
    if (active) {
        Emit(&elapsed, dt);
        return;
    }
    ReturnChildrenToPending();
    PushGroupTransform();
    for (uint32_t i = 0; i < kGroupMaxChildren; ++i) {
        qzParticleEmitterBase* child = children[i];
        if (!child) continue;
        child->active = 0;
        child->elapsed = 0.0f;
        child->SetGroupMask(kChildTransformFlags);
        CopyVisibility(child);
        child->Update(dt);
        // Rebuilt from the stored bias each frame, so the group's own bias does not pile up in the
        // child.
        child->depthBias = childDepthBias[i] + depthBias;
    }
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
}

// Starts due children, then updates the running ones and merely places the waiting ones. The
// group's active flag is worked out anew here, and Update acts on it in the next frame.
void qzGroupEmitter::Emit(float* elapsedTime, float dt) {
    *elapsedTime += dt;
    for (uint32_t i = 0; i < pendingCount;) {
        const uint8_t c = pendingList[i];
        if (*elapsedTime < startDelay[c]) {
            ++i;
            continue;
        }
        qzParticleEmitterBase* child = children[c];
        savedElapsed[c] = 0.0f;
        child->active = 1;
        child->elapsed = 0.0f;
        child->RandomizePhase();
        activeList[activeCount++] = c;
        // The last pending entry fills the gap and i is not advanced, so that entry is tested
        // next. With pending {0, 1, 2} and only child 1 not yet due, the list goes to {2, 1} and
        // then {1}.
        pendingList[i] = pendingList[--pendingCount];
    }
    PushGroupTransform();
    // The group stays active while a child is waiting or a running one is still within its
    // duration; a duration of 0 or less has no end, so such a child holds the group until its own
    // flag drops.
    active = pendingCount > 0;
    for (uint32_t i = 0; i < activeCount; ++i) {
        const uint8_t c = activeList[i];
        qzParticleEmitterBase* child = children[c];
        // The child's clock is restored from the group's copy before its update and saved after
        // it, so the group's copy is the one that counts between frames.
        child->elapsed = savedElapsed[c];
        CopyVisibility(child);
        child->SetGroupMask(kChildTransformFlags);
        if (child->active && (child->duration <= 0.0f || child->elapsed <= child->duration)) active = 1;
        child->Update(dt);
        child->depthBias = childDepthBias[c] + depthBias;
        savedElapsed[c] = child->elapsed;
    }
    for (uint32_t i = 0; i < pendingCount; ++i) {
        const uint8_t c = pendingList[i];
        qzParticleEmitterBase* child = children[c];
        child->SetGroupMask(kChildTransformFlags);
        CopyVisibility(child);
        child->RefreshWorldTransform();
        child->depthBias = childDepthBias[c] + depthBias;
    }
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
}
