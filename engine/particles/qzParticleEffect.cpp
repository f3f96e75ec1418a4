/*
 * Runs the particles of an instance through one zeroed buffer whose streams are indexed in two
 * ways: by live position (positions, velocities, remaining times, live slots), repacked as
 * particles die, and by slot (records, owners, ages, scales, sub-emitters), which stays fixed for
 * a particle's life. Init lays the buffer out and Spawn appends at the live end. Update then kills
 * and moves, refreshes the emitters' render nodes and applies their property records, steps the
 * sub-emitters, hands the set to the render group and deletes nodes nobody uses. The liveSlots
 * stream links the two indexings, so code that moves a live entry has to move its slot number too.
 */
#include "engine/particles/qzParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/core/qzRandom.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/particles/qzPropertyRecord.h"
#include "engine/particles/qzPropertySampler.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTransformStack.h"

namespace {

// A power of two, so that unsigned wrap-around in RandomTableLookup still lands on the right
// entry.
constexpr uint32_t kRandomTableSize = 512;
float g_randomTable[kRandomTableSize];
bool g_randomTableFilled = false;

// A capacity no bank needs; larger ones are refused before anything is allocated.
constexpr int32_t kMaxCapacity = 1 << 20;

float EffectUnitRandom() {
    return static_cast<float>(NextThreadRandom() / 2147483647.0);
}

// Bytes per particle of each stream; the owner and sub-emitter streams hold pointers.
constexpr size_t kStreamWidth[9] = {
    12, 12, 12, 4, 4, 12, sizeof(void*), sizeof(void*), 4 + sizeof(qzParticleRecord)};

// Rounds up to a multiple of 8, which keeps the pointer streams aligned: 41 becomes 48, and 48
// stays 48.
size_t AlignUp(size_t value) {
    return (value + 7) & ~size_t(7);
}

// Offsets of the streams in the buffer (0 for absent ones); returns the total size.
size_t Layout(int32_t capacity, uint32_t flags, size_t offsets[9]) {
    // A negative capacity counts as 0 instead of turning into a huge unsigned size.
    const size_t cap = size_t(std::max(capacity, 0));
    // The first 8 bytes are the live count and the header word, followed by one slot number per
    // particle. With capacity 10 that ends at 48; a position stream then occupies 48 to 168.
    size_t at = AlignUp(8 + 4 * cap);
    for (int bit = 0; bit < 9; ++bit) {
        offsets[bit] = 0;
        if (!(flags & (1u << bit))) continue;
        offsets[bit] = at;
        at = AlignUp(at + kStreamWidth[bit] * cap);
    }
    return at;
}

// Life fraction of a particle with the record's lifetime; 0 without a lifetime.
float LifeFraction(float lifetime, float remaining) {
    // With a lifetime of 2 and 0.5 remaining the fraction is 0.75.
    return lifetime > 0.0f ? (lifetime - remaining) / lifetime : 0.0f;
}

// A velocity property of a node's list, read for one frame.
struct NodeProperty {
    uint32_t type = 0;
    // Used by the per-axis types only, and then 0 to 2.
    uint32_t axis = 0;
    // The node's own number for this record; RandomTableLookup combines it with the slot, so a
    // particle keeps the same factor from frame to frame.
    float random = 0.0f;
    bool constant = false;
    qzPropertySampler source;
    // Attractors: the centre in particle space, the pull per step before the distance law, the range
    // (0: unlimited), the law (1: over distance, 2: over squared distance) and the node's scale.
    Vec3 centre;
    float pull = 0.0f;
    float range = 0.0f;
    uint32_t mode = 0;
    Vec3 scaleAbs;
};

// Size of a batch held on the stack: 20 applicable records take three walks over the particles, of
// 8, 8 and 4.
constexpr uint32_t kNodePropertyRun = 8;

// Reads record r of the node's list for this frame; false for records that change no velocity.
bool PrepareNodeProperty(const qzEmitterRenderNode& node, uint32_t r, float dt, bool positions,
                         NodeProperty* out) {
    const qzPropertyRecord* property = node.properties[r];
    if (!property) return false;
    const uint32_t type = property->type;
    // The range test relies on the four over-life types being adjacent in the enumeration. A type
    // inserted between them would pass here and end in the default branch of ApplyNodePropertyRun.
    if (type != kProp_Attractor && (type < kProp_VelocityOverLife || type > kProp_AxisAccelerationOverLife))
        return false;
    const float random = node.propertyRandom ? node.propertyRandom[r] : 0.0f;
    const float t = node.elapsed;
    out->type = type;
    out->random = random;
    if (type == kProp_Attractor) {
        // Attract reads the position stream and divides by dt, so without positions or with a step
        // of 0 the record is dropped for this frame.
        if (!positions || !(dt > 0.0f)) return false;
        out->mode = PropertyWord(property, 4);
        Vec3 centre = SampleVector(PropertyReference(property, 0), t, random);
        if (!(node.nodeFlags & qzEmitterRenderNode::kNode_LocalSpace)) centre = centre + node.position;
        centre = {centre.x * node.scale.x, centre.y * node.scale.y, centre.z * node.scale.z};
        if (!(node.nodeFlags & qzEmitterRenderNode::kNode_RotateMode2)) centre = node.rotation.Rotate(centre);
        out->centre = centre;
        // Multiplied by dt here once, so Attract can add the result to a velocity directly.
        out->pull = SampleScalar(PropertyReference(property, 1), t, random) * dt;
        out->range = SampleScalar(PropertyReference(property, 2), t, random);
        // Absolute values, so that a mirrored node with a negative scale does not turn the pull
        // into a push.
        out->scaleAbs = {std::fabs(node.scale.x), std::fabs(node.scale.y), std::fabs(node.scale.z)};
        return true;
    }
    const bool perAxis = type == kProp_AxisVelocityOverLife || type == kProp_AxisAccelerationOverLife;
    out->axis = perAxis ? PropertyWord(property, 4) : 0;
    // The axis indexes a vector component later on; anything beyond Z has to be refused here.
    if (perAxis && out->axis > 2) return false;
    out->source = qzPropertySampler(PropertyReference(property, 0));
    out->constant = out->source.IsConstant();
    return true;
}

// The attractor's push on one particle's velocity.
void Attract(const NodeProperty& a, const Vec3& position, float dt, Vec3& v) {
    const Vec3 diff = a.centre - position;
    const float d2 = diff.Dot(diff);
    // A particle exactly at the centre has no direction to be pulled in, and would divide by 0
    // below. The range is compared with the squared distance: a range of 100 reaches 10 units.
    if (!(d2 > 0.0f) || (a.range != 0.0f && d2 > a.range)) return;
    const float distance = SqrtF(d2);
    float g = a.pull;
    if (a.mode == 1) g /= distance;
    if (a.mode == 2) g /= d2;
    // Limits the pull so that one step covers at most the distance to the centre at scale 1. At
    // distance 2 with dt 0.1 the limit is 20, and 20 * 0.1 is exactly 2. A negative pull repels
    // and is not limited by this.
    g = std::min(g, distance / dt);
    // Dividing by the distance once more turns diff into a unit direction.
    const Vec3 push = diff * (g / distance);
    v = v + Vec3{push.x * a.scaleAbs.x, push.y * a.scaleAbs.y, push.z * a.scaleAbs.z};
}

// Applies up to kNodePropertyRun prepared records to the live particles owned by the node, in one
// walk. Velocities are gathered in a local and written back once per particle, after the whole
// run.
void ApplyNodePropertyRun(const qzParticleSet& set, const qzEmitterRenderNode& node, const NodeProperty* run,
                          uint32_t count, float dt) {
    // Constant sources need no life fraction; only velocity over life needs the one a step before.
    bool needNow = false, needBefore = false;
    for (uint32_t p = 0; p < count; ++p) {
        if (run[p].type == kProp_Attractor || run[p].constant) continue;
        needNow = true;
        needBefore |= run[p].type == kProp_VelocityOverLife || run[p].type == kProp_AxisVelocityOverLife;
    }
    const uint32_t live = *set.liveCount;
    for (uint32_t i = 0; i < live; ++i) {
        const uint32_t slot = set.liveSlots[i];
        // Owners are stored by slot, velocities and positions by live position i; mixing up the
        // two indices would touch another particle.
        if (set.owners[slot] != &node) continue;
        float now = 0.0f, before = 0.0f;
        if (needNow) {
            const float lifetime = set.records[slot].lifetime;
            const float remaining = set.remaining ? set.remaining[i] : 0.0f;
            now = LifeFraction(lifetime, remaining);
            // KillAndIntegrate has already taken dt off the remaining time, so adding it back
            // gives the fraction before the step. With lifetime 2, remaining 1.5 and dt 0.1, now
            // is 0.25 and before is 0.2.
            if (needBefore) before = LifeFraction(lifetime, remaining + dt);
        }
        Vec3 v = set.velocities[i];
        for (uint32_t p = 0; p < count; ++p) {
            const NodeProperty& property = run[p];
            if (property.type == kProp_Attractor) {
                Attract(property, set.positions[i], dt, v);
                continue;
            }
            // The lookup depends on the slot and not on i, because i changes whenever the
            // particles are repacked.
            const float factor = property.constant ? 0.0f : RandomTableLookup(slot, property.random);
            const qzPropertySampler& source = property.source;
            switch (property.type) {
            case kProp_VelocityOverLife:
                // Adds only the change of the curve over the step, since Spawn has already put in
                // its value at fraction 0. A curve going from 10 to 12 adds 2, and whatever drag
                // or attractors did to the velocity is kept.
                v = v + source.Vector(now, factor) - source.Vector(before, factor);
                break;
            case kProp_AxisVelocityOverLife:
                v[int(property.axis)] += source.Scalar(now, factor) - source.Scalar(before, factor);
                break;
            case kProp_AccelerationOverLife:
                v = v + source.Vector(now, factor) * dt;
                break;
            // Only kProp_AxisAccelerationOverLife gets here, as PrepareNodeProperty lets no other
            // type through.
            default:
                v[int(property.axis)] += source.Scalar(now, factor) * dt;
                break;
            }
        }
        set.velocities[i] = v;
    }
}

} // namespace

float RandomTableLookup(uint32_t index, float x) {
    // Going through a signed integer keeps a negative x defined: index 10 with x = -0.25 gives 10
    // - 128, which wraps to entry 394. Upwards, index 500 with x = 0.5 gives 756, entry 244.
    const uint32_t offset = static_cast<uint32_t>(static_cast<int64_t>(x * float(kRandomTableSize)));
    return g_randomTable[(index + offset) % kRandomTableSize];
}

qzParticleEffect::qzParticleEffect()
    : m_settings{0, 0, 1, 1, 0, 2, 50, 0, {0.0f, 0.0f, 0.0f}, 1.5f, 3.6f, 1.0f} {
    // The table is shared by all instances and filled once, so building another instance does not
    // change the factors of particles already alive.
    if (!g_randomTableFilled) {
        for (float& entry : g_randomTable) entry = EffectUnitRandom();
        g_randomTableFilled = true;
    }
}

qzParticleEffect::~qzParticleEffect() {
    Release();
}

// Counts just the flags passed in. Init adds kStream_Records and possibly kStream_SubEmitter, so
// the size of an existing buffer comes from the instance's StreamFlags().
size_t qzParticleEffect::BufferSize(int32_t capacity, uint32_t streamFlags) {
    size_t offsets[9];
    return Layout(capacity, streamFlags, offsets);
}

// Frees only the old buffer; sub-emitters and nodes are deleted by Release, which has to run first
// on an instance that has any. After a refusal m_buffer is null, which Spawn, Update and LiveCount
// take as having no particles. The spawn serial is not reset and runs on.
bool qzParticleEffect::Init(const qzEffectSettings& settings) {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_set = {};
    m_settings = settings;
    m_settings.reserved0 = 0;
    m_capacity = 0;
    m_streamFlags = 0;
    m_nextFreshSlot = m_freeSlots = 0;
    m_hasParticles = false;
    lifetimeMode = settings.lifetimeMode;
    // An unscaled copy that ScaleAcceleration multiplies from.
    for (int i = 0; i < 3; ++i) m_baseAcceleration[i] = settings.acceleration[i];
    // A capacity of 0 is accepted: the buffer is then just its 8-byte header and Spawn adds
    // nothing.
    if (settings.capacity < 0 || settings.capacity > kMaxCapacity) {
        qzPrintf("qzParticleEffect::Init : capacity %d refused\n", settings.capacity);
        return false;
    }
    // The spawn and update paths always walk the live-slot list, so it always exists.
    uint32_t flags = (uint32_t(settings.streamFlags) & kStream_All) | kStream_Records;
    if (settings.subEmitters != 0) flags |= kStream_SubEmitter;
    size_t offsets[9];
    const size_t size = Layout(settings.capacity, flags, offsets);
    // Zeroed memory is required, not just convenient: the live count must start at 0, and Release
    // deletes the sub-emitter pointer of every slot, used or not.
    m_buffer = static_cast<uint8_t*>(std::calloc(1, size));
    if (!m_buffer) {
        qzPrintf("qzParticleEffect::Init : no memory for %d particles\n", settings.capacity);
        return false;
    }
    m_capacity = settings.capacity;
    m_streamFlags = flags;
    // Offset 0 can stand for an absent stream because the header occupies the start of the buffer.
    auto at = [&](int bit) -> void* { return offsets[bit] ? m_buffer + offsets[bit] : nullptr; };
    m_set.instance = this;
    m_set.liveCount = reinterpret_cast<uint32_t*>(m_buffer);
    m_set.headerWord = reinterpret_cast<uint32_t*>(m_buffer + 4);
    m_set.slots = reinterpret_cast<uint32_t*>(m_buffer + 8);
    m_set.positions = static_cast<Vec3*>(at(0));
    m_set.positionsBySlot = static_cast<Vec3*>(at(1));
    m_set.velocities = static_cast<Vec3*>(at(2));
    m_set.remaining = static_cast<float*>(at(3));
    m_set.ages = static_cast<float*>(at(4));
    m_set.scales = static_cast<Vec3*>(at(5));
    m_set.owners = static_cast<qzEmitterRenderNode**>(at(6));
    m_set.subEmitters = static_cast<qzParticleEmitterBase**>(at(7));
    m_set.liveSlots = static_cast<uint32_t*>(at(8));
    // The records share stream 8 with the live slots and follow them directly: with capacity 100
    // they begin 400 bytes into it.
    m_set.records = reinterpret_cast<qzParticleRecord*>(m_buffer + offsets[8] + 4 * size_t(m_capacity));
    return true;
}

void qzParticleEffect::RandomizeParticle(qzParticleRecord* record, const qzTemplateTracks& t) const {
    // Maps the template's choice to the X, Y, Z bits of axesMask: 0 none, 1 all three, 2 XY, 3 YZ,
    // 4 XZ, 5 X, 6 Y, 7 Z. Larger values give no axis.
    static const uint32_t kAxes[8] = {0, 7, 3, 6, 5, 1, 2, 4};
    record->axesMask = t.rotationAxes < 8 ? kAxes[t.rotationAxes] : 0;
    record->scaleX = t.scaleXMin + EffectUnitRandom() * (t.scaleXMax - t.scaleXMin);
    record->scaleY =
        t.uniformScale == 0 ? t.scaleYMin + EffectUnitRandom() * (t.scaleYMax - t.scaleYMin) : record->scaleX;
    const float bases[6] = {t.rotationXBase, t.rotationYBase, t.rotationZBase,
                            t.spinXBase,     t.spinYBase,     t.spinZBase};
    const float spreads[6] = {t.rotationXSpread, t.rotationYSpread, t.rotationZSpread,
                              t.spinXSpread,     t.spinYSpread,     t.spinZSpread};
    // The first three values are the start rotation, the last three the spin. Each is drawn evenly
    // around its base: base 10 with spread 5 gives 5 to 15.
    for (int i = 0; i < 6; ++i) {
        const float value = bases[i] + spreads[i] * (2.0f * EffectUnitRandom() - 1.0f);
        (i < 3 ? record->rotation[i] : record->spin[i - 3]) = value;
    }
    // One draw serves all four channels, so the colour lies on the line between the two ends
    // instead of mixing channels freely. At u = 0.25 a channel from 100 to 200 becomes 125.
    const float u = EffectUnitRandom();
    for (int i = 0; i < 4; ++i)
        record->colour[i] =
            static_cast<uint8_t>(t.colourMin[i] + int(float(t.colourMax[i] - t.colourMin[i]) * u));
}

void qzParticleEffect::ScaleAcceleration(float factor) {
    // Overwrites the current acceleration, including changes made through MutableSettings.
    for (int i = 0; i < 3; ++i) m_settings.acceleration[i] = m_baseAcceleration[i] * factor;
}

// Works in two passes: the first appends the dense streams and assigns slots, the second fills the
// per-slot data. The velocities are read only if the velocity stream exists, but the lifetimes are
// read for each added particle. Positions come from the shared spawn scratch, so the emitter must
// fill it just before the call.
uint32_t qzParticleEffect::Spawn(float maxLifetime, qzParticleEmitterBase* emitter, uint32_t count,
                                 const Vec3* velocities, const float* lifetimes) {
    if (!m_buffer) return 0;
    if (count != 0) m_hasParticles = true;
    // The set shows the count as const to its readers; only Spawn and KillAndIntegrate write it.
    uint32_t& live = *const_cast<uint32_t*>(m_set.liveCount);
    const uint32_t c = live;
    // With capacity 100 and 95 alive, a request for 10 adds 5.
    const uint32_t n = std::min(count, uint32_t(m_capacity) - c);
    const qzSpawnScratch& scratch = qzSpawnScratch::Get();
    for (uint32_t k = 0; k < n; ++k) {
        if (m_set.positions) m_set.positions[c + k] = scratch.positions[k];
        if (m_set.velocities) m_set.velocities[c + k] = velocities[k];
        if (m_set.remaining) m_set.remaining[c + k] = lifetimes[k];
        uint32_t slot;
        // Freed slots are stacked at the top end of the slots array, live ones are listed from the
        // bottom. Live plus free slots equal the slots ever handed out, so a fresh slot is taken
        // only while one is left and the two ends never overlap.
        if (m_freeSlots > 0) {
            slot = m_set.slots[uint32_t(m_capacity) - m_freeSlots];
            --m_freeSlots;
        } else {
            slot = m_nextFreshSlot++;
        }
        // Has to come after the pop: when every slot has been handed out, entry c + k is the very
        // one just popped.
        m_set.slots[c + k] = slot;
        m_set.liveSlots[c + k] = slot;
    }
    live = c + n;

    // The check against identity spares each particle the trip through quaternions when the
    // emitter is not turned.
    const bool rotateWithEmitter =
        emitter && emitter->rotateMode == 1 && Quat::NotEqual(emitter->worldRotation, kIdentityQuat);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t slot = m_set.liveSlots[c + k];
        qzParticleRecord& record = m_set.records[slot];
        record.maxLifetime = maxLifetime;
        // A lifetime of 0 or less becomes maxLifetime in the modes other than 0. In mode 0 it
        // stays 0, and LifeFraction then returns 0 for the particle.
        record.lifetime = lifetimes[k] > 0.0f ? lifetimes[k] : (lifetimeMode != 0 ? maxLifetime : 0.0f);
        // Numbers run on across calls and count only particles really added, since m_spawnSerial
        // advances by n.
        record.spawnSerial = m_spawnSerial + k;
        record.spawnPosition = scratch.positions[k];
        RandomizeParticle(&record, tracks);
        if (rotateWithEmitter) {
            const Quat start =
                ParticleQuatFromEuler(record.rotation[0], record.rotation[1], record.rotation[2]);
            const Quat turned = Quat::Multiply(emitter->worldRotation, start.Normalised());
            ParticleEulerFromQuat(turned, &record.rotation[0], &record.rotation[1], &record.rotation[2]);
        }
        // Replaces the raw value from the first pass, so that a missing lifetime does not kill the
        // particle at the next update.
        if (lifetimeMode != 0 && m_set.remaining) m_set.remaining[c + k] = record.lifetime;
        if (m_set.owners) m_set.owners[slot] = emitter ? emitter->renderNode : nullptr;
        if (m_set.subEmitters && m_settings.subEmitters != 0 && emitter && emitter->childPrototype) {
            // The clone belongs to the slot. The old pointer is overwritten unseen, which works
            // because UpdateSubEmitters has deleted and cleared it when the slot was freed.
            qzParticleEmitterBase* clone = CloneEmitter(emitter->childPrototype);
            if (clone) {
                clone->active = 1;
                clone->elapsed = 0.0f;
                clone->RandomizePhase();
            }
            m_set.subEmitters[slot] = clone;
        }
        if (m_set.scales) m_set.scales[slot] = emitter ? emitter->worldScale : Vec3{1.0f, 1.0f, 1.0f};
        if (m_set.ages) m_set.ages[slot] = 0.0f;
        if (m_set.positionsBySlot) m_set.positionsBySlot[slot] = scratch.positions[k];
    }

    // Velocity-over-life records start every particle at their value at life fraction 0.
    const qzEmitterRenderNode* node = emitter ? emitter->renderNode : nullptr;
    if (node && m_set.velocities) {
        for (uint32_t r = 0; r < node->propertyCount; ++r) {
            const qzPropertyRecord* property = node->properties[r];
            if (!property ||
                (property->type != kProp_VelocityOverLife && property->type != kProp_AxisVelocityOverLife))
                continue;
            const float random = node->propertyRandom ? node->propertyRandom[r] : 0.0f;
            const qzPropertySampler source(PropertyReference(property, 0));
            const uint32_t axis =
                property->type == kProp_AxisVelocityOverLife ? PropertyWord(property, 4) : 0;
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t slot = m_set.liveSlots[c + k];
                // The same slot and random number as in ApplyNodePropertyRun, so the later
                // differences continue the curve chosen here.
                const float factor = RandomTableLookup(slot, random);
                Vec3& v = m_set.velocities[c + k];
                if (property->type == kProp_VelocityOverLife)
                    v = v + source.Vector(0.0f, factor);
                else if (axis < 3)
                    v[int(axis)] += source.Scalar(0.0f, factor);
            }
        }
    }
    m_spawnSerial += n;
    return n;
}

// Packs the survivors towards the front while moving them. The write index f never passes the read
// index i, so the dense streams can be compacted in place and keep their order. Slot numbers are
// read from liveSlots, because pushes to the free stack may overwrite entries of the slots array
// that are still to be visited.
void qzParticleEffect::KillAndIntegrate(float dt) {
    uint32_t& live = *const_cast<uint32_t*>(m_set.liveCount);
    const uint32_t cap = uint32_t(m_capacity);
    // Particles beyond this mark are killed even with time left, which leaves room for new ones in
    // a nearly full instance. With capacity 100 the mark is 90 and at most 91 survive; below
    // capacity 10 nothing is held back.
    const uint32_t keep = cap - cap / 10;
    Vec3 a = {m_settings.acceleration[0], m_settings.acceleration[1], m_settings.acceleration[2]};
    if (m_settings.gravity) a.y -= kGravity;
    a = a * dt;
    // A limit on the distance covered in one update; it is not scaled by dt.
    const float stepCap =
        m_settings.stepDivisor != 0.0f ? m_settings.stepLimit / m_settings.stepDivisor : 0.0f;
    const float drag = m_settings.drag * dt;
    Vec3* pos = m_set.positions;
    Vec3* vel = m_set.velocities;
    float* rem = m_set.remaining;
    uint32_t f = 0;
    for (uint32_t i = 0; i < live; ++i) {
        const float remaining = rem ? rem[i] - dt : 1.0f;
        const uint32_t slot = m_set.liveSlots[i];
        if (remaining <= 0.0f || f > keep) {
            // Pushes downwards from the end of the array, where Spawn pops.
            ++m_freeSlots;
            m_set.slots[cap - m_freeSlots] = slot;
            continue;
        }
        if (rem) rem[f] = remaining;
        m_set.slots[f] = slot;
        m_set.liveSlots[f] = slot;
        // A step of 0 moves nothing and leaves the velocity as it is.
        if (vel && dt > 0.0f) {
            // The acceleration was multiplied by dt above, so this is velocity plus its change,
            // times the step.
            Vec3 s = (vel[i] + a) * dt;
            const float length = s.Length();
            // Drag shortens the step by a fraction, then the cap applies: with drag 0.05 a step of
            // 2 becomes 1.9. The direction is kept; the length test avoids dividing by 0.
            if (length != 0.0f) s = s * (std::min(length - length * drag, stepCap) / length);
            // The velocity is taken back from the shortened step, so drag and cap carry over into
            // later frames.
            vel[f] = s * (1.0f / dt);
            if (pos) pos[f] = pos[i] + s;
        } else {
            if (vel) vel[f] = vel[i];
            if (pos) pos[f] = pos[i];
        }
        ++f;
    }
    live = f;
}

void qzParticleEffect::ApplyNodeProperties(qzEmitterRenderNode& node, float dt) {
    if (!m_set.owners || !m_set.velocities || node.propertyCount == 0) return;
    // The records are read once per frame, and a run of them is applied in one walk over the
    // particles: each particle still sees them in list order, and no particle reads another.
    for (uint32_t r = 0; r < node.propertyCount;) {
        NodeProperty run[kNodePropertyRun];
        uint32_t count = 0;
        // A rejected record leaves count as it is, so the next one reuses the entry. That works
        // because each accepted type writes all the fields it is read by.
        for (; r < node.propertyCount && count < kNodePropertyRun; ++r)
            if (PrepareNodeProperty(node, r, dt, m_set.positions != nullptr, &run[count])) ++count;
        if (count != 0) ApplyNodePropertyRun(m_set, node, run, count, dt);
    }
}

// Brings each listed node up to date with its emitter. A node whose emitter is gone keeps its last
// state and still applies its records to the particles it has left.
void qzParticleEffect::UpdateNodes(float dt) {
    for (qzListLink<qzEmitterRenderNode>* link = m_nodes.head; link; link = link->next) {
        qzEmitterRenderNode& node = *link->item;
        const Vec3 previous = node.position;
        if (qzParticleEmitterBase* e = node.emitter) {
            node.elapsed = e->elapsed;
            node.position = e->worldPosition;
            node.rotation = e->worldRotation;
            node.scale = e->worldScale;
            uint32_t flags = node.nodeFlags &
                             ~(qzEmitterRenderNode::kNode_LocalSpace |
                               qzEmitterRenderNode::kNode_RotateMode2 | qzEmitterRenderNode::kNode_Visible);
            if (e->localSpace != 0) flags |= qzEmitterRenderNode::kNode_LocalSpace;
            if (e->rotateMode == 2) flags |= qzEmitterRenderNode::kNode_RotateMode2;
            if (e->visible) flags |= qzEmitterRenderNode::kNode_Visible;
            static const uint32_t kDrawModeBits[5] = {0, 0x2, 0x4, 0x12, 0x14};
            if (e->drawMode >= 1 && e->drawMode <= 4) flags |= kDrawModeBits[e->drawMode];
            if (e->drawFlag == 1) flags |= 0x40;
            node.nodeFlags = flags;
            node.depthBias = e->depthBias;
        }
        node.renderGroup = m_renderGroup;
        qzRenderLayer* layer = m_renderGroup ? m_renderGroup->renderLayer : nullptr;
        if (layer) {
            if (m_renderGroup->type == 1) {
                if (m_renderGroup->lit)
                    node.lightReceiver.Link();
                else if (node.lightReceiver.IsLinked())
                    node.lightReceiver.Unlink();
            }
            // Layer membership changes only when needed, so a node already in the right layer is
            // not removed and added again each frame.
            if (!node.IsInLayer(layer->Bit())) {
                node.RemoveFromAllLayers();
                layer->Add(&node);
            }
        } else {
            node.RemoveFromAllLayers();
        }
        if (!(node.nodeFlags & qzEmitterRenderNode::kNode_FixedTranslation)) {
            // Adds the movement since the last frame instead of setting the translation, so an
            // offset already in the world matrix survives.
            const Vec3 moved = node.position - previous;
            for (int i = 0; i < 3; ++i) node.world.m[i][3] += moved[i];
            node.flags &= ~qzRenderable::kFlag_BoundsValid;
        }
        // Cleared before the render group or CountNodeParticles fills it again later in the same
        // update.
        node.frameParticleCount = 0;
        node.frameCounter2 = 0;
        // Runs after the particles have moved, so velocity changes made here show in the positions
        // at the next update.
        ApplyNodeProperties(node, dt);
    }
}

// Steps the sub-emitters of live particles, then deletes those of particles killed in this update.
// freedBefore is the free-slot count from before the kill.
void qzParticleEffect::UpdateSubEmitters(float dt, uint32_t freedBefore) {
    const uint32_t cap = uint32_t(m_capacity);
    const uint32_t live = *m_set.liveCount;
    qzTransformStack::Push(kZeroVector, kIdentityQuat, {1.0f, 1.0f, 1.0f}, 7, qzTransformStack::kSceneStack);
    for (uint32_t i = 0; i < live; ++i) {
        const uint32_t slot = m_set.liveSlots[i];
        qzParticleEmitterBase* sub = m_set.subEmitters[slot];
        if (!sub) continue;
        const qzEmitterRenderNode* owner = m_set.owners ? m_set.owners[slot] : nullptr;
        Vec3 offset = kZeroVector;
        // Particles of a local-space node are stored relative to it, so the node's position is
        // added to place the sub-emitter.
        if (owner && (owner->nodeFlags & qzEmitterRenderNode::kNode_LocalSpace)) offset = owner->position;
        if (owner) {
            const uint8_t visible = (owner->nodeFlags & qzEmitterRenderNode::kNode_Visible) ? 1 : 0;
            if (visible != sub->visible) {
                sub->visible = visible;
                sub->ApplyVisibility();
            }
        }
        sub->localPosition = (m_set.positions ? m_set.positions[i] : kZeroVector) + offset;
        sub->Update(dt);
    }
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    // The slots freed by this update lose their sub-emitters.
    for (uint32_t k = cap - m_freeSlots; k < cap - freedBefore; ++k) {
        const uint32_t slot = m_set.slots[k];
        delete m_set.subEmitters[slot];
        m_set.subEmitters[slot] = nullptr;
    }
}

// Stands in for the render group's counting when the instance is not attached to one.
void qzParticleEffect::CountNodeParticles() {
    if (!m_set.owners) return;
    const uint32_t live = *m_set.liveCount;
    for (uint32_t i = 0; i < live; ++i)
        if (qzEmitterRenderNode* owner = m_set.owners[m_set.liveSlots[i]]) ++owner->frameParticleCount;
}

// Without a group CountNodeParticles has just counted exactly, so no second search is needed.
bool qzParticleEffect::OwnsLiveParticle(const qzEmitterRenderNode* node) const {
    // A group may leave a node's count at 0 (hidden, or past its capacity) while it still has particles.
    if (!m_renderGroup || !m_set.owners) return false;
    const uint32_t live = *m_set.liveCount;
    for (uint32_t i = 0; i < live; ++i)
        if (m_set.owners[m_set.liveSlots[i]] == node) return true;
    return false;
}

// The order matters: the kill comes first so that later steps see packed survivors, and nodes are
// deleted last, once their particle counts are known.
void qzParticleEffect::Update(float dt) {
    if (!m_buffer) return;
    const uint32_t freedBefore = m_freeSlots;
    if (m_hasParticles) KillAndIntegrate(dt);
    UpdateNodes(dt);
    if (m_set.subEmitters) UpdateSubEmitters(dt, freedBefore);
    const uint32_t live = *m_set.liveCount;
    if (lifetimeMode != 0 && m_set.remaining)
        for (uint32_t i = 0; i < live; ++i) m_set.remaining[i] = std::max(m_set.remaining[i] - dt, 0.0f);
    if (m_set.ages)
        for (uint32_t i = 0; i < live; ++i) m_set.ages[m_set.liveSlots[i]] += dt;
    if (m_renderGroup)
        m_renderGroup->AppendParticles(dt, m_set);
    else
        CountNodeParticles();
    for (qzListLink<qzEmitterRenderNode>* link = m_nodes.head; link;) {
        qzEmitterRenderNode* node = link->item;
        // Advances before the node may be deleted, since the link is part of the node.
        link = link->next;
        // A node outlives its emitter until its last particle is gone, because the owner stream
        // still points to it.
        if (!node->emitter && node->frameParticleCount == 0 && !OwnsLiveParticle(node)) {
            m_nodes.Unlink(&node->instanceLink);
            delete node;
        }
    }
    if (m_set.positions && m_set.positionsBySlot)
        for (uint32_t i = 0; i < live; ++i) m_set.positionsBySlot[m_set.liveSlots[i]] = m_set.positions[i];
    // Lets the next updates skip KillAndIntegrate until Spawn is asked for particles again.
    if (live == 0) m_hasParticles = false;
}

// The capacity added on attaching must be the one subtracted on detaching, so m_capacity may not
// change in between: attach after Init. Passing the current group again leaves its totals
// unchanged.
void qzParticleEffect::SetRenderGroup(qzParticleRenderGroup* group) {
    if (m_renderGroup) {
        m_renderGroup->reservedCapacity -= m_capacity;
        --m_renderGroup->userCount;
    }
    m_renderGroup = group;
    if (group) {
        group->PrepareFrame();
        group->reservedCapacity += m_capacity;
        ++group->userCount;
    }
}

void qzParticleEffect::AddEmitter(qzParticleEmitterBase* emitter) {
    // Only particles with an owner stream can refer to a node, so without it the node is not
    // listed, though the emitter is still counted.
    if ((m_streamFlags & kStream_Owner) && emitter->renderNode)
        m_nodes.PushBack(&emitter->renderNode->instanceLink, emitter->renderNode);
    ++m_emitterCount;
}

// Only the count drops. The emitter's node stays listed until Update finds it without an emitter
// and without particles.
void qzParticleEffect::RemoveEmitter(qzParticleEmitterBase*) {
    --m_emitterCount;
}

void qzParticleEffect::ApplyEmitterVisibility(qzParticleEmitterBase* emitter) {
    const qzEmitterRenderNode* node = emitter->renderNode;
    if (m_set.subEmitters && m_set.owners && m_settings.subEmitters != 0 && emitter->childPrototype && node) {
        const uint8_t visible = (node->nodeFlags & qzEmitterRenderNode::kNode_Visible) ? 1 : 0;
        const uint32_t live = *m_set.liveCount;
        for (uint32_t i = 0; i < live; ++i) {
            const uint32_t slot = m_set.liveSlots[i];
            qzParticleEmitterBase* sub = m_set.subEmitters[slot];
            if (m_set.owners[slot] != node || !sub || sub->visible == visible) continue;
            sub->visible = visible;
            sub->ApplyVisibility();
        }
    }
    // Sets the flag at once, without waiting for the next UpdateNodes.
    for (qzListLink<qzEmitterRenderNode>* link = m_nodes.head; link; link = link->next) {
        qzEmitterRenderNode* n = link->item;
        if (n->emitter != emitter) continue;
        if (emitter->visible)
            n->nodeFlags |= qzEmitterRenderNode::kNode_Visible;
        else
            n->nodeFlags &= ~qzEmitterRenderNode::kNode_Visible;
    }
}

// The caller owns the result; clones made by Spawn are deleted by UpdateSubEmitters or Release.
qzParticleEmitterBase* qzParticleEffect::CloneEmitter(const qzParticleEmitterBase* prototype) {
    if (!prototype) return nullptr;
    qzParticleEmitterBase* clone = qzCreateEmitter(prototype->kind, prototype->instance);
    if (!clone) return nullptr;
    clone->description = prototype->description;
    if (clone->description) clone->SetDescription(clone->description, false);
    return clone;
}

// Can be called repeatedly: with the buffer null, the list empty and no group, a second call
// changes nothing, so the destructor may follow an explicit Release.
void qzParticleEffect::Release() {
    if (m_buffer && m_set.subEmitters) {
        // Covers all slots, not just live ones; unused slots hold null, which delete ignores.
        for (int32_t slot = 0; slot < m_capacity; ++slot) {
            delete m_set.subEmitters[slot];
            m_set.subEmitters[slot] = nullptr;
        }
    }
    while (m_nodes.head) {
        qzEmitterRenderNode* node = m_nodes.head->item;
        m_nodes.Unlink(&node->instanceLink);
        // An emitter still bound loses its node and its instance: it becomes inert.
        if (node->emitter) {
            node->emitter->renderNode = nullptr;
            node->emitter->instance = nullptr;
        }
        delete node;
    }
    // Has to run before m_capacity is cleared, since the group gives back that amount.
    SetRenderGroup(nullptr);
    std::free(m_buffer);
    m_buffer = nullptr;
    m_set = {};
    m_capacity = 0;
    m_streamFlags = 0;
    m_hasParticles = false;
}
