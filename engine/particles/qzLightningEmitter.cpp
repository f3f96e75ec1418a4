/*
 * Draws bolts as strips of textured quads whose shape, colour and width come from property records
 * grouped into phases 1 to 3. SetDescription checks the description, takes over the records and
 * sizes the bolts, offsets and buffers. Each frame Update calls Emit, which runs every bolt
 * through EvaluatePhase for the phases it has reached, then BuildBoltFrame, then WriteVertices,
 * and last places the sub-effects on the first bolt. The later Draw only reads what Emit left in
 * the vertex buffer. Phase 4 means finished: stopping sends the bolts to phase 3 if there is one,
 * and the emitter goes inactive once all of them stand at 4.
 */
#include "engine/particles/qzLightningEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzRandom.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/particles/qzPropertyRecord.h"
#include "engine/render/Color32.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "sys/gpu/gpu.h"

namespace gpu = sys::gpu;

namespace {

// These numbers are matched against the type word of the records, so they are part of the
// description format and cannot be renumbered alone.
constexpr uint32_t kPhaseMarker = 38;
constexpr uint32_t kColour = 25;
constexpr uint32_t kColourChannel = 26;
constexpr uint32_t kWander = 32;
constexpr uint32_t kStartOffset = 33;
constexpr uint32_t kEndPoint = 34;
constexpr uint32_t kRoll = 35;
constexpr uint32_t kGrowth = 36;
constexpr uint32_t kWidth = 37;
constexpr uint32_t kRebuild = 39;
constexpr uint32_t kLightningFormat = 19;
constexpr uint32_t kBoltTransformFlags = 7;
constexpr float kPi = std::numbers::pi_v<float>;

// Uniform in [-w, w] from the thread's generator.
float Signed(float w) {
    return float(NextThreadRandom() >> 1) / 2147483647.0f * 2.0f * w - w;
}

// Both ends can come out: the largest draw rounds to the divisor as a float and gives exactly 1.
float Unit01() {
    return float(NextThreadRandom() >> 1) / 2147483647.0f;
}

Quat Conjugate(const Quat& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

uint8_t ClampByte(float v) {
    // Written as a negated test so that a NaN also ends up as 0 instead of reaching the integer
    // cast.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

// Channel 0 red, 1 green, 2 blue, 3 alpha of an ARGB word.
uint32_t ChannelShift(uint32_t channel) {
    static const uint32_t kShift[4] = {16, 8, 0, 24};
    return kShift[channel & 3];
}

uint32_t BlendColour(uint32_t previous, uint32_t next, float w) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const float p = float((previous >> shift) & 0xFF), n = float((next >> shift) & 0xFF);
        out |= uint32_t(ClampByte(n + (p - n) * w)) << shift;
    }
    return out;
}

const qzPropertyRecord* Curve(const qzPropertyRecord* record, uint32_t index = 0) {
    return PropertyReference(record, index);
}

bool GroupUsable(const qzParticleRenderGroup* group) {
    return group && group->type == 1;
}

} // namespace

qzLightningEmitter::qzLightningEmitter(qzParticleEffect* instanceValue)
    : qzParticleEmitterBase(4, instanceValue), renderable(this), lightReceiver(&renderable, false) {}

// Sub-emitters go first, then the geometry. The use count is handed back to the group, and the
// renderable leaves its layers so that none keeps a pointer to it.
qzLightningEmitter::~qzLightningEmitter() {
    FreeProperties();
    delete[] bolts;
    delete[] points;
    if (renderGroup) --renderGroup->userCount;
    ReleaseBuffers();
    renderable.RemoveFromAllLayers();
    lightReceiver.Unlink();
}

// Records not owned lie in the description buffer and are only forgotten here. Clearing the slots
// lets SetDescription fill them again without freeing anything twice.
void qzLightningEmitter::FreeProperties() {
    for (uint32_t i = 0; i < propertyCount; ++i) {
        delete subEmitters[i];
        subEmitters[i] = nullptr;
        if (propertyOwned[i]) FreePropertyTree(properties[i]);
        properties[i] = nullptr;
        propertyOwned[i] = false;
    }
    propertyCount = 0;
}

void qzLightningEmitter::ReleaseBuffers() {
    // A true result from ReleaseLater means the buffer is no longer ours to delete; on false it is
    // destroyed here. The pointer is dropped in both cases.
    if (vertexBuffer && !vertexBuffer->ReleaseLater()) {
        vertexBuffer->Release();
        delete vertexBuffer;
    }
    vertexBuffer = nullptr;
    if (indexBuffer && !indexBuffer->ReleaseLater()) delete indexBuffer;
    indexBuffer = nullptr;
}

void qzLightningEmitter::AttachRenderGroup(qzParticleRenderGroup* group) {
    if (group == renderGroup) return;
    if (renderGroup) --renderGroup->userCount;
    renderGroup = group;
    if (renderGroup) ++renderGroup->userCount;
}

// Takes ownership on success, replacing and deleting the sub-emitter held before. On false the
// caller still owns the emitter it passed.
bool qzLightningEmitter::SetSubEmitter(uint32_t index, qzParticleEmitterBase* emitter) {
    if (index >= propertyCount || properties[index]->type != kProp_SubEffect) return false;
    delete subEmitters[index];
    subEmitters[index] = emitter;
    return true;
}

// Offsets are in bytes: the word at 4 enables the sub-effect, 24 holds the effect index and 28
// must be 0 for that word to count as an index.
int32_t qzLightningEmitter::SubEffectIndex(uint32_t index) const {
    if (index >= propertyCount || properties[index]->type != kProp_SubEffect) return -1;
    if (PropertyWord(properties[index], 4) == 0 || PropertyWord(properties[index], 28) != 0) return -1;
    return int32_t(PropertyWord(properties[index], 24));
}

uint32_t qzLightningEmitter::DescriptionSize() const {
    size_t size = sizeof(LightningEmitterDesc) + 4;
    for (uint32_t i = 0; i < propertyCount; ++i) size += PropertyTreeSize(properties[i], properties[i]->type);
    return uint32_t(size);
}

void qzLightningEmitter::GetDescription(uint8_t* destination) const {
    const LightningEmitterDesc d = {
        4,         groupIndex, uint32_t(drawMode), uint32_t(drawFlag), pointsPerBolt,
        boltCount, reserved,   depthOffset};
    std::memcpy(destination, &d, sizeof d);
    // The output has two areas: the records with their end marker, then a pool for the data they
    // refer to. Records of 40 and 24 bytes put the pool 68 bytes after the header.
    // WritePropertyTree moves both cursors, and the final null record writes the end marker.
    size_t own = sizeof d + 4;
    for (uint32_t i = 0; i < propertyCount; ++i)
        own += PropertyRecordSize(properties[i], properties[i]->type);
    uint8_t* cursor = destination + sizeof d;
    uint8_t* pool = destination + own;
    for (uint32_t i = 0; i < propertyCount; ++i) WritePropertyTree(properties[i], &cursor, &pool);
    WritePropertyTree(nullptr, &cursor, &pool);
}

bool qzLightningEmitter::SetDescription(const uint8_t* bytes, bool copy) {
    LightningEmitterDesc d;
    std::memcpy(&d, bytes, sizeof d);
    // Counted up to one past the limit, so that a list too long is seen without reading further.
    uint32_t records = 0;
    for (const uint8_t* at = bytes + sizeof d; records <= kLightningMaxProperties && LoadU32(at) != kProp_End;
         ++records)
        at += PropertyRecordSize(reinterpret_cast<const qzPropertyRecord*>(at), LoadU32(at));
    // Multiplied in 64 bits, so huge counts cannot wrap round and slip under the limit.
    const uint64_t segments = d.pointsPerBolt >= 2 ? uint64_t(d.pointsPerBolt - 1) * d.boltCount : 0;
    // Refusal comes before any member is changed, so the emitter keeps its earlier description and
    // buffers.
    if (d.pointsPerBolt < 2 || d.boltCount == 0 || records > kLightningMaxProperties ||
        segments > kLightningMaxSegments) {
        qzPrintf(
            "qzLightningEmitter : description of %u points per bolt, %u bolts and %u%s records refused\n",
            d.pointsPerBolt, d.boltCount, records, records > kLightningMaxProperties ? " or more" : "");
        return false;
    }

    groupIndex = d.renderGroup;
    drawMode = int32_t(d.drawMode);
    drawFlag = int32_t(d.drawFlag);
    pointsPerBolt = d.pointsPerBolt;
    boltCount = allocatedBolts = d.boltCount;
    reserved = d.reserved;
    depthOffset = d.depthOffset;

    // Drops the sub-emitters along with the records. Their slots stay empty until SetSubEmitter is
    // called, with SubEffectIndex telling which effect a record names.
    FreeProperties();
    bool created = false;
    const uint8_t* cursor = bytes + sizeof d;
    for (uint32_t i = 0; i < records; ++i) {
        propertyOwned[i] = ReadPropertyRecord(&properties[i], &cursor, copy);
        created |= copy && propertyOwned[i];
        // A record that could not be read ends the list; propertyCount then covers just the ones
        // before it.
        if (!properties[i]) break;
        propertyCount = i + 1;
        // A copied sub-effect starts unstarted; in place the record is a private copy already.
        if (properties[i]->type == kProp_SubEffect)
            std::memset(reinterpret_cast<uint8_t*>(properties[i]) + 12, 0, 4);
    }

    delete[] bolts;
    bolts = new (std::nothrow) LightningBolt[allocatedBolts];
    // Without bolts both counts fall to 0, and Update and Emit do nothing while the pointer is
    // null.
    if (!bolts) allocatedBolts = boltCount = 0;
    for (uint32_t b = 0; b < allocatedBolts; ++b) bolts[b].random = Unit01();
    Rearm();

    ReleaseBuffers();
    delete[] points;
    const uint32_t segmentCount = uint32_t(segments);
    // One offset per point and bolt, zeroed, so a bolt is a straight line until a rebuild record
    // or a target curve bends it.
    points = new (std::nothrow) Vec3[size_t(pointsPerBolt) * boltCount]();
    auto* vertices = new (std::nothrow) qzGpuBuffer;
    if (vertices) {
        vertices->vertexFormat = kLightningFormat;
        vertices->stride = sizeof(LightningVertex);
        vertices->capacity = segmentCount * 4;
        // If creation fails, vertexBuffer stays null from ReleaseBuffers, and Emit and Draw return
        // at once.
        if (vertices->Create(segmentCount * 4 * uint32_t(sizeof(LightningVertex)), qzGpuBuffer::kFlag_Dynamic,
                             nullptr))
            vertexBuffer = vertices;
        else
            delete vertices;
    }
    if (auto* indices = new (std::nothrow) uint16_t[size_t(segmentCount) * 6]) {
        for (uint32_t k = 0; k < segmentCount; ++k) {
            // Four corners per segment, two triangles sharing the diagonal from corner 1 to corner
            // 3: segment 1 gives 4, 5, 7 and 7, 5, 6. The corner numbers are 16 bits wide, so
            // there is room for at most 16384 segments.
            const uint16_t v = uint16_t(4 * k);
            const uint16_t quad[6] = {
                v, uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 3), uint16_t(v + 1), uint16_t(v + 2)};
            std::memcpy(indices + 6 * k, quad, sizeof quad);
        }
        indexBuffer = qzIndexBuffer::Make(false, segmentCount * 6, 0, indices);
        delete[] indices;
    }
    // Phase 4 with wasActive cleared is the idle state: the next active update counts as a fresh
    // activation.
    phaseMarker = 4;
    wasActive = 0;
    return created;
}

// Record, ownership flag and sub-emitter are parallel arrays and have to shift together. The freed
// last slot is cleared because its contents now live one place lower.
bool qzLightningEmitter::RemoveProperty(uint32_t index) {
    if (index >= propertyCount) return false;
    delete subEmitters[index];
    if (propertyOwned[index]) FreePropertyTree(properties[index]);
    for (uint32_t i = index; i + 1 < propertyCount; ++i) {
        properties[i] = properties[i + 1];
        propertyOwned[i] = propertyOwned[i + 1];
        subEmitters[i] = subEmitters[i + 1];
    }
    --propertyCount;
    properties[propertyCount] = nullptr;
    propertyOwned[propertyCount] = false;
    subEmitters[propertyCount] = nullptr;
    return true;
}

// Swaps two records, in 64-bit arithmetic so a negative delta cannot wrap. Order carries meaning:
// a record belongs to the phase marker before it, and its index also feeds RandomTableLookup.
bool qzLightningEmitter::MoveProperty(uint32_t index, int32_t delta) {
    const int64_t other = int64_t(index) + delta;
    if (index >= propertyCount || other < 0 || other >= int64_t(propertyCount)) return false;
    std::swap(properties[index], properties[other]);
    std::swap(propertyOwned[index], propertyOwned[other]);
    std::swap(subEmitters[index], subEmitters[other]);
    return true;
}

// Goes one neighbour at a time, so the records in between keep their order. Bit 0 tells that
// something moved and bit 8 that the target was lower: 3 to 1 returns 0x101. With four records,
// moving 1 to 10 stops at 3 and returns 1.
uint32_t qzLightningEmitter::MovePropertyTo(uint32_t from, uint32_t to) {
    bool moved = false;
    uint32_t at = from;
    while (at != to) {
        const int32_t delta = to > at ? 1 : -1;
        if (!MoveProperty(at, delta)) break;
        moved = true;
        at = uint32_t(int64_t(at) + delta);
    }
    return (moved ? 1u : 0u) | (to < from ? 0x100u : 0u);
}

uint32_t qzLightningEmitter::LiveCount() const {
    if (!active || (duration > 0.0f && elapsed > duration)) return 0;
    return boltCount * pointsPerBolt;
}

bool qzLightningEmitter::HasPhase(uint32_t phase) const {
    for (uint32_t i = 0; i < propertyCount; ++i)
        if (properties[i]->type == kPhaseMarker && PropertyWord(properties[i], 4) == phase) return true;
    return false;
}

void qzLightningEmitter::Update(float dt) {
    // Kept for RebuildBolt, which subtracts it from the bolt's time to find where the last frame
    // stood.
    step = dt;
    if (GroupUsable(renderGroup) && renderGroup->lit) {
        if (!lightReceiver.IsLinked()) lightReceiver.Link();
    } else if (lightReceiver.IsLinked()) {
        lightReceiver.Unlink();
    }
    if (bolts) {
        if (active && (duration <= 0.0f || elapsed <= duration)) {
            // Three cases: running, already finished, and stopped but with an ending still to
            // play. The last also goes through Emit, which notices the dropped flag by comparing
            // it with wasActive.
            Emit(&elapsed, dt);
        } else if (phaseMarker == 4) {
            active = 0;
            RefreshWorldTransform();
            PlaceSubEffects(dt, false);
        } else {
            Emit(&elapsed, dt);
        }
    }
    wasActive = active;
}

// Starts from the result of the phase before and applies the records in order, so a property
// without a record here carries over. A marker with phase n opens the block that counts, a marker
// with phase 0 opens one read in the evaluation of each phase, and any other marker closes the
// block.
BoltPhaseState qzLightningEmitter::EvaluatePhase(uint32_t n, const BoltPhaseState& previous,
                                                 LightningBolt& bolt, uint32_t b) {
    BoltPhaseState s = previous;
    s.phase = n;
    bool inBlock = false, everyPhase = false, advanced = false;
    float t0 = 0.0f, length = 0.0f, blend = 0.0f, blockBlend = 0.0f, blockStart = 0.0f;
    for (uint32_t i = 0; i < propertyCount; ++i) {
        const qzPropertyRecord* r = properties[i];
        if (r->type == kPhaseMarker) {
            const uint32_t phase = PropertyWord(r, 4);
            if (phase == n) {
                inBlock = true;
                everyPhase = false;
                t0 = bolt.phaseStart[n - 1];
                length = PropertyFloat(r, 8);
                blend = PropertyFloat(r, 12);
                blockBlend = blend;
                blockStart = t0;
                // A length of 0 never ends the phase. Moving on raises bolt.state at once, so Emit
                // evaluates the next phase in the same frame, and advanced keeps a second marker
                // of this phase from raising it again.
                if (!advanced && phase == bolt.state && length > 0.0f && clock - t0 >= length) {
                    bolt.state = n + 1;
                    if (n + 1 <= 3) bolt.phaseStart[n] = clock;
                    advanced = true;
                }
            } else if (phase == 0) {
                inBlock = everyPhase = true;
            } else {
                inBlock = false;
            }
            continue;
        }
        if (!inBlock) continue;
        // Curve position: seconds of bolt time in a phase 0 block, a fraction of the phase when it
        // has a length, else seconds since it began. Start 2.0, length 2 and clock 2.5 give 0.25.
        // The cap just below 1 keeps an ended phase at the end of its curves.
        float u;
        if (everyPhase)
            u = bolt.time;
        else
            u = length > 0.0f ? std::min((clock - t0) / length, 0.99999f) : clock - t0;
        // The same record and bolt give the same factor throughout an activation, so a bolt keeps
        // its own variation instead of flickering.
        const float factor = RandomTableLookup(i, bolt.random);
        switch (r->type) {
        case kColour: {
            Color32 c = {SampleColour(Curve(r), u, factor)};
            // Modes 0 and 1 act on colour A, 2 and 3 on colour B; even modes multiply and odd ones
            // add.
            const uint32_t mode = PropertyWord(r, 4);
            uint32_t& target = mode < 2 ? s.colorA : s.colorB;
            if (mode == 0 || mode == 2) {
                Color32 t = {target};
                t.Modulate(c);
                target = t.argb;
            } else if (mode == 1 || mode == 3) {
                target = Color32::AddSaturate({target}, c).argb;
            }
            break;
        }
        case kColourChannel: {
            const uint32_t targetIndex = PropertyWord(r, 4);
            const uint32_t shift = ChannelShift(PropertyWord(r, 8));
            const float v = SampleScalar(Curve(r), u, factor);
            uint32_t& target = targetIndex < 2 ? s.colorA : s.colorB;
            // A channel of 128 with v = 0.5 becomes 64 when multiplied, and 128 + 127.5, cut to
            // 255, when added.
            const float byte = float((target >> shift) & 0xFF);
            const float result = (targetIndex & 1) ? byte + v * 255.0f : byte * v;
            target = (target & ~(0xFFu << shift)) | (uint32_t(ClampByte(result)) << shift);
            break;
        }
        case kStartOffset:
            s.startOffset = SampleVector(Curve(r), u, factor);
            break;
        case kEndPoint:
            // With placement bit 1 set, BuildBoltFrame puts fixedEnd here in any case, so the
            // curve is not sampled.
            if (!(placement & 1)) s.endPoint = SampleVector(Curve(r), u, factor);
            break;
        case kRoll: {
            const float angle = SampleScalar(Curve(r), u, factor);
            // A turn about X, the axis along which a bolt is laid out before its orientation is
            // applied.
            s.roll = {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
            break;
        }
        case kGrowth:
            s.growth = SampleScalar(Curve(r), u, factor);
            break;
        case kWidth:
            s.width = SampleScalar(Curve(r), u, factor);
            break;
        case kRebuild:
            // The bolt still holds last frame's length and growth at this point, since Emit stores
            // the new state only after all phases are evaluated.
            RebuildBolt(b, SampleScalar(Curve(r, 0), u, factor), SampleScalar(Curve(r, 1), u, factor),
                        SampleScalar(Curve(r, 2), u, factor));
            break;
        default:
            break;
        }
    }
    if (blockBlend != 0.0f) {
        // Crossfade from the previous phase's result: with a blend time of 0.4, 0.1 seconds in
        // gives w = 0.75, so three quarters of the old value. The test above also keeps a blend of
        // 0 from dividing.
        const float w = std::max(0.0f, 1.0f - (clock - blockStart) / blockBlend);
        s.width = s.width + (previous.width - s.width) * w;
        s.growth = s.growth + (previous.growth - s.growth) * w;
        s.startOffset = s.startOffset + (previous.startOffset - s.startOffset) * w;
        s.endPoint = s.endPoint + (previous.endPoint - s.endPoint) * w;
        s.roll = {previous.roll.x * w + s.roll.x * (1.0f - w), previous.roll.y * w + s.roll.y * (1.0f - w),
                  previous.roll.z * w + s.roll.z * (1.0f - w), previous.roll.w * w + s.roll.w * (1.0f - w)};
        s.colorA = BlendColour(previous.colorA, s.colorA, w);
        s.colorB = BlendColour(previous.colorB, s.colorB, w);
    }
    return s;
}

namespace {

// Displaces the midpoints of [first, last] sideways (in XY) by up to a and in depth by up to z,
// halving both at each level.
void Displace(Vec3* p, float a, float z, uint32_t first, uint32_t last) {
    // The two ends are never moved. The left half is handled by recursion and the right half by
    // the loop, both with halved amplitudes: over points 0 to 8 with a = 8, point 4 shifts by up
    // to 8, points 2 and 6 by up to 4, and the odd ones by up to 2.
    uint32_t m = first + (last - first) / 2;
    while (first < m && m < last) {
        const Vec3 from = p[first], to = p[last];
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The unit vector at right angles to the chord in XY; where both ends coincide there, it
        // is zero and the point moves in depth only.
        const float sx = length > 0.0f ? -dy / length : 0.0f, sy = length > 0.0f ? dx / length : 0.0f;
        const float r1 = Signed(a), r2 = Signed(z);
        p[m] = {(from.x + to.x) * 0.5f + r1 * sx, (from.y + to.y) * 0.5f + r1 * sy,
                from.z + (to.z - from.z) * 0.5f + r2};
        Displace(p, a * 0.5f, z * 0.5f, first, m);
        first = m;
        a *= 0.5f;
        z *= 0.5f;
        m = m + (last - m) / 2;
    }
}

} // namespace

void qzLightningEmitter::RebuildBolt(uint32_t b, float interval, float side, float depth) {
    const LightningBolt& bolt = bolts[b];
    // The remainder drops when an interval boundary is passed: with 0.1, going from 0.19 to 0.21
    // compares 0.09 with 0.01 and rebuilds, while 0.21 to 0.23 does not. An interval of 0 rebuilds
    // each frame.
    if (interval != 0.0f && !(std::fmod(bolt.time - step, interval) > std::fmod(bolt.time, interval))) return;
    const uint32_t n = (pointsPerBolt - 1) * boltCount / allocatedBolts;
    const float stepX = n ? bolt.length * bolt.growth / float(n) : 0.0f;
    Vec3* p = BoltOffsets(b);
    for (uint32_t i = 0; i < pointsPerBolt; ++i) p[i] = {float(i) * stepX, 0.0f, 0.0f};
    Displace(p, side, depth, 0, pointsPerBolt - 1);
    // Only the deviation from the straight line is stored. WriteVertices adds the line back with
    // the current length and growth, so the bolt can stretch between rebuilds and keep its shape.
    for (uint32_t i = 0; i < pointsPerBolt; ++i) p[i].x -= float(i) * stepX;
}

// Settles both ends, then derives length, orientation and, in the camera-facing modes, roll. It
// needs this frame's worldPosition, which Emit refreshes beforehand, and must precede
// WriteVertices.
void qzLightningEmitter::BuildBoltFrame(LightningBolt& bolt, uint32_t b, const Vec3& wander) {
    bolt.start = bolt.start + wander;
    bolt.end = bolt.end + wander;
    if (placement & 1) bolt.end = fixedEnd;
    // Tested after bit 1, so the target curve wins when both are set. Emit has already moved
    // worldPosition to the curve's first point, hence the zero start.
    if (placement & 2) {
        bolt.start = kZeroVector;
        bolt.end = targetCurve[3] - worldPosition;
    }
    const Vec3 span = bolt.end - bolt.start;
    bolt.length = span.Length();
    const Vec3 d = span.Normalised();
    // Shortest turn from +X to d, built from the cross product and 1 + cosine: d = (0, 1, 0) gives
    // (0, 0, 1, 1), normalised to 90 degrees about Z. Near -X all four parts approach zero and no
    // axis is defined, so a half turn about Z is used instead.
    if (d.x >= 0.999998f) {
        bolt.orientation = kIdentityQuat;
    } else if (d.x <= -0.999998f) {
        bolt.orientation = {0.0f, 0.0f, 1.0f, 0.0f};
    } else {
        const Vec3 axis = kAxisX.Cross(d);
        bolt.orientation = Quat{axis.x, axis.y, axis.z, 1.0f + d.x}.Normalised();
    }
    if (drawMode == 1 || drawMode == 2) {
        // Stands in for the camera when the group has no layer. The roll computed here replaces
        // the one sampled from the records.
        Vec3 eye = {10000.0f, 10000.0f, 10000.0f};
        if (renderGroup && renderGroup->renderLayer) eye = renderGroup->renderLayer->GetCamera()->eye;
        const Quat frame = Quat::Multiply(worldRotation, bolt.orientation);
        // The view direction is brought into the bolt's own frame, where only its Y and Z parts
        // matter for a turn about X. Seen along +Z the angle is 0, along +Y it is -90 degrees, and
        // along -Z 180.
        const Vec3 e = Conjugate(frame).Rotate((worldPosition - eye).Normalised());
        const float across = std::sqrt(e.y * e.y + e.z * e.z);
        // Seen along its own axis a bolt has no side to face.
        const float ny = across > 0.0f ? e.y / across : 0.0f;
        const float angle = across > 0.0f ? (e.z < 0.0f ? kPi + kPi * 0.5f * ny : -kPi * 0.5f * ny) : 0.0f;
        bolt.roll = {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
    }
    if (placement & 2) {
        const uint32_t n = (pointsPerBolt - 1) * boltCount / allocatedBolts;
        const float stepX = n ? bolt.length * bolt.growth / float(n) : 0.0f;
        const Quat inverse = Conjugate(bolt.orientation);
        Vec3* p = BoltOffsets(b);
        for (uint32_t i = 0; i < pointsPerBolt; ++i) {
            const float s = float(i) / float(pointsPerBolt - 1), r = 1.0f - s;
            // Cubic Bezier weights, which add up to 1: at s = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
            // The division is valid because a description with fewer than two points is refused.
            const Vec3 onCurve = targetCurve[0] * (r * r * r) + targetCurve[1] * (3.0f * s * r * r) +
                                 targetCurve[2] * (3.0f * s * s * r) + targetCurve[3] * (s * s * s);
            const Vec3 straight = worldPosition + bolt.start + Vec3{float(i) * stepX, 0.0f, 0.0f};
            p[i] = inverse.Rotate(onCurve - straight);
        }
    }
}

// Fills four vertices for each segment of one bolt, in the emitter's space; Draw supplies the
// world transform. The caller passes the start of this bolt's own stretch of the buffer.
void qzLightningEmitter::WriteVertices(const LightningBolt& bolt, uint32_t b, LightningVertex* out) const {
    // Segments per bolt, so 9 points with equal bolt counts give 8. Growth shortens the step and
    // not the number of segments: at 0.5 all 8 still exist but span half the length.
    const uint32_t n = (pointsPerBolt - 1) * boltCount / allocatedBolts;
    const Vec3 stepVector = {n ? bolt.length * bolt.growth / float(n) : 0.0f, 0.0f, 0.0f};
    const Vec3 side = bolt.roll.Rotate({0.0f, bolt.width * 0.5f, 0.0f});
    const Vec3* offsets = points + size_t(b) * pointsPerBolt;

    struct Mapping {
        bool on = false;
        float tileU = 1.0f, tileV = 1.0f, repeatU = 0.0f, repeatV = 0.0f, scrollU = 0.0f, scrollV = 0.0f;
    } maps[2];
    if (GroupUsable(renderGroup)) {
        const ParticleGroupDesc& g = renderGroup->desc;
        const qzTexture* textures[2] = {renderGroup->textureA, renderGroup->textureB};
        const ParticleSheetMapping* mappings[2] = {&g.mappingA, &g.mappingB};
        for (int t = 0; t < 2; ++t) {
            if (!textures[t]) continue;
            Mapping& m = maps[t];
            m.on = true;
            const ParticleSheetMapping& sheet = *mappings[t];
            const float w = sheet.tileWidth != 0.0f ? sheet.tileWidth : float(textures[t]->width);
            const float h = sheet.tileHeight != 0.0f ? sheet.tileHeight : float(textures[t]->height);
            // A tile of no size would divide by zero: it counts as one unit.
            m.tileU = w != 0.0f ? w / 64.0f : 1.0f;
            m.tileV = h != 0.0f ? h / 64.0f : 1.0f;
            m.scrollU = sheet.scroll[0];
            m.scrollV = sheet.scroll[1];
            m.repeatU = sheet.repeat[0];
            m.repeatV = sheet.repeat[1];
        }
    }
    // Divisor for the scroll speed; a bolt of almost no length uses 1, so the division stays
    // finite. The width below gets the same treatment.
    const float visible = std::fabs(bolt.length * bolt.growth) <= 0.001f ? 1.0f : bolt.length * bolt.growth;
    const float w = std::fabs(bolt.width) <= 0.001f ? 1.0f : bolt.width;
    const float centre = (bolt.start.x + bolt.end.x) * 0.5f;

    for (uint32_t k = 0; k + 1 < pointsPerBolt; ++k) {
        Vec3 o0 = offsets[k], o1 = offsets[k + 1];
        // In mode 2 the zigzag turns towards the camera with the strip; in mode 1 only the strip's
        // width does.
        if (drawMode == 2) {
            o0 = bolt.roll.Rotate(o0);
            o1 = bolt.roll.Rotate(o1);
        }
        const Vec3 p0 = stepVector * float(k) + o0, p1 = stepVector * float(k + 1) + o1;
        // The corner order must match the index pattern written in SetDescription.
        const Vec3 local[4] = {p0 + side, p1 + side, p1 - side, p0 - side};
        const float acrossY[4] = {side.y, side.y, -side.y, -side.y};
        for (int v = 0; v < 4; ++v) {
            LightningVertex& out4 = out[4 * k + v];
            const Vec3 position = bolt.orientation.Rotate(local[v]) + bolt.start;
            out4.position[0] = position.x;
            out4.position[1] = position.y;
            out4.position[2] = position.z;
            out4.colorA = bolt.colorA;
            out4.colorB = bolt.colorB;
            const float along = local[v].x + bolt.start.x - centre;
            const float across = acrossY[v];
            float* uv[2] = {out4.uvA, out4.uvB};
            for (int t = 0; t < 2; ++t) {
                const Mapping& m = maps[t];
                if (!m.on) {
                    uv[t][0] = uv[t][1] = 0.0f;
                    continue;
                }
                // A repeat of 0 leaves the scale to the tile size. Across the bolt a repeat counts
                // per width instead: width 2, no roll and repeat 1 give 0.5 and -0.5 at the edges,
                // so v runs from 1 to 2 before scrolling.
                const float u = m.repeatU != 0.0f ? along / m.tileU * m.repeatU : along / m.tileU;
                const float vv = m.repeatV != 0.0f ? across / w * m.repeatV : across / m.tileV;
                uv[t][0] = u - m.scrollU / visible * clock;
                uv[t][1] = 1.5f - (vv - m.scrollV / w * clock);
            }
        }
    }
}

// Places the sub-effects on the first bolt, with the emitter's transform on the scene stack while
// they update. Emit calls it after the bolt loop so the ends are this frame's; Update calls it
// with emitting false to stop them.
void qzLightningEmitter::PlaceSubEffects(float dt, bool emitting) {
    qzTransformStack::Push(localPosition, localRotation, localScale, m_groupMask,
                           qzTransformStack::kSceneStack);
    const LightningBolt* first = allocatedBolts ? &bolts[0] : nullptr;
    for (uint32_t i = 0; i < propertyCount; ++i) {
        qzParticleEmitterBase* sub = subEmitters[i];
        const qzPropertyRecord* r = properties[i];
        if (!sub || r->type != kProp_SubEffect || PropertyWord(r, 4) == 0) continue;
        auto* record = reinterpret_cast<uint8_t*>(properties[i]);
        const uint32_t enable = PropertyWord(r, 4);
        if (emitting) {
            // The word at 12 marks a sub-effect as started, so it begins once per activation and
            // not every frame; the stopping path clears it. One whose enable word is 2 is not
            // started here.
            if (PropertyWord(r, 12) == 0 && enable != 2) {
                sub->active = 1;
                sub->elapsed = 0.0f;
                sub->RandomizePhase();
                const uint32_t started = 1;
                std::memcpy(record + 12, &started, 4);
            }
        } else {
            std::memset(record + 12, 0, 4);
            sub->active = 0;
            sub->elapsed = 0.0f;
        }
        // In the emitter's space: the pushed transform turns, scales and moves it into the world.
        Vec3 at = kZeroVector;
        Quat turn = kIdentityQuat;
        if (first) {
            // Position 1 is the visible tip: at growth 0.5 it sits halfway between start and end.
            // Any other value means the start.
            at = PropertyWord(r, 8) == 1 ? first->start + (first->end - first->start) * first->growth
                                         : first->start;
            switch (PropertyWord(r, 16)) {
            case 1:
                turn = first->orientation;
                break;
            case 2:
                turn = first->roll;
                break;
            case 3:
                turn = Quat::Multiply(first->orientation, first->roll);
                break;
            default:
                break;
            }
        }
        sub->localPosition = at;
        sub->localRotation = turn;
        // Overrides the sub-effect's own time, so it runs in step with the bolts' clock.
        if (emitting) sub->elapsed = clock;
        sub->SetGroupMask(kBoltTransformFlags);
        if (sub->visible != visible) {
            sub->visible = visible;
            sub->ApplyVisibility();
        }
        sub->depthBias = depthOffset + depthBias;
        if (emitting)
            sub->Update(dt);
        else
            sub->RefreshWorldTransform();
    }
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
}

// Handles the start and stop edges first, then evaluates, builds and writes each bolt. A stopped
// emitter sets its own flag again below so that the ending can play, and clears it once every bolt
// is at phase 4.
void qzLightningEmitter::Emit(float* elapsedTime, float dt) {
    if (!vertexBuffer || !bolts) return;
    *elapsedTime += dt;
    if (active && !wasActive) {
        clock = 0.0f;
        uint32_t lowest = 0;
        for (uint32_t i = 0; i < propertyCount; ++i) {
            if (properties[i]->type != kPhaseMarker) continue;
            const uint32_t phase = PropertyWord(properties[i], 4);
            // The bolts begin in the lower of phases 1 and 2 that has a marker, and in 2 when
            // neither does.
            if (phase != 0 && phase <= 2 && (lowest == 0 || phase < lowest)) lowest = phase;
        }
        phaseMarker = 1;
        for (uint32_t b = 0; b < allocatedBolts; ++b) {
            LightningBolt& bolt = bolts[b];
            const float random = Unit01();
            // Resets all the state of the last run; the new random value is what makes this
            // activation differ from it.
            bolt = LightningBolt{};
            bolt.random = random;
            bolt.colorA = 0x00FFFFFFu;
            bolt.state = lowest ? lowest : 2;
            bolt.phaseStart[1] = clock;
        }
    }
    if (!active && wasActive) {
        const uint32_t s = HasPhase(3) ? 3 : 4;
        // Dropping the flag again during the ending changes nothing, so phase 3 is not restarted.
        if (s != phaseMarker) {
            phaseMarker = s;
            for (uint32_t b = 0; b < allocatedBolts; ++b) {
                bolts[b].state = s;
                if (s <= 3) bolts[b].phaseStart[s - 1] = clock;
            }
        }
    }
    active = 1;
    bool allFinished = true;
    for (uint32_t b = 0; b < allocatedBolts; ++b) allFinished &= bolts[b].state == 4;
    if (allFinished) {
        *elapsedTime = 0.0f;
        phaseMarker = 4;
        active = wasActive = 0;
        return;
    }

    RefreshWorldTransform();
    // Has to follow RefreshWorldTransform, which would otherwise overwrite it.
    if (placement & 2) worldPosition = targetCurve[0];
    Vec3 wander = kZeroVector;
    for (uint32_t i = 0; i < propertyCount; ++i)
        if (properties[i]->type == kWander)
            wander = wander + SampleVector(Curve(properties[i]), clock, RandomTableLookup(i, 0.0f));
    Matrix4 at;
    at.SetIdentity();
    // This matrix holds a position only; Draw does not use it and builds its own from rotation,
    // scale and position.
    at.m[0][3] = worldPosition.x + wander.x;
    at.m[1][3] = worldPosition.y + wander.y;
    at.m[2][3] = worldPosition.z + wander.z + depthOffset;
    renderable.SetWorldMatrix(at);
    qzRenderLayer* layer = renderGroup ? renderGroup->renderLayer : nullptr;
    if (layer) {
        // Re-adds the renderable only when the group's layer has changed, leaving the old one
        // first.
        if (!renderable.IsInLayer(layer->Bit())) {
            renderable.RemoveFromAllLayers();
            layer->Add(&renderable);
        }
    } else {
        renderable.RemoveFromAllLayers();
    }

    // If no write copy is available the bolts are still evaluated, so their timing goes on; only
    // the vertices are left out.
    auto* out = reinterpret_cast<LightningVertex*>(vertexBuffer->WriteCopy());
    const uint32_t segments = pointsPerBolt - 1;
    for (uint32_t b = 0; b < allocatedBolts; ++b) {
        LightningBolt& bolt = bolts[b];
        bolt.time += dt;
        const BoltPhaseState neutral;
        BoltPhaseState s = EvaluatePhase(1, neutral, bolt, b);
        if (bolt.state >= 2) s = EvaluatePhase(2, s, bolt, b);
        if (bolt.state >= 3) s = EvaluatePhase(3, s, bolt, b);
        // Shifting the start of the phases a bolt is not in keeps clock minus start constant for
        // them. A phase left at 0.52 seconds goes on being evaluated at 0.52, so the next one
        // builds on a steady result.
        for (uint32_t p = 1; p <= 3; ++p)
            if (p != bolt.state) bolt.phaseStart[p - 1] += dt;
        bolt.colorA = s.colorA;
        bolt.colorB = s.colorB;
        bolt.width = s.width;
        bolt.growth = s.growth;
        bolt.start = s.startOffset;
        bolt.end = s.endPoint;
        bolt.roll = s.roll;
        BuildBoltFrame(bolt, b, wander);
        if (out) WriteVertices(bolt, b, out + size_t(b) * segments * 4);
    }
    vertexBuffer->MarkWritten(segments * allocatedBolts * 4);

    PlaceSubEffects(dt, true);
    // Advanced last, so the first frame of an activation is evaluated at clock 0.
    clock += dt;
}

qzDrawCombination LightningDrawCombination(const ParticleGroupDesc& desc, const qzTexture* textureA,
                                           const qzTexture* textureB, const qzRenderLayer* layer,
                                           bool depthOff) {
    // A particle group's sampling, blend and raster blocks, with the ribbons' pair and vertices: no
    // instances and no curves.
    qzDrawCombination combination = ParticleDrawCombination(desc, textureA, textureB, nullptr, layer);
    // With mode 1 the second texture is used on its own; otherwise, when present, it is combined
    // with the first.
    const bool alone = textureB && desc.textureBMode == 1;
    const bool blend = textureB && !alone;
    combination.pair =
        qzShaderTable::Pair(qzShaderTable::SelectParticleA(blend, alone, false, desc.renderList == 2));
    // Must be the format the vertex buffer was created with in SetDescription.
    combination.geometryFormat = int32_t(kLightningFormat);
    combination.instanceFormat = -1;
    if (depthOff) combination.depth = &kDepthOff;
    return combination;
}

qzDrawCombination LightningRenderable::DrawCombination() const {
    const qzParticleRenderGroup* group = emitter->renderGroup;
    if (!GroupUsable(group)) return {};
    return LightningDrawCombination(group->desc, group->textureA, group->textureB, group->renderLayer,
                                    emitter->drawFlag == 1);
}

void LightningRenderable::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    qzLightningEmitter& e = *emitter;
    qzParticleRenderGroup* group = e.renderGroup;
    // All early exits come before the first state change, so none of them leaves anything to
    // restore.
    if (e.LiveCount() == 0 || !GroupUsable(group) || !e.vertexBuffer || !e.indexBuffer) return;
    if (!group->textureA || !group->textureA->IsReady() || (group->textureB && !group->textureB->IsReady()))
        return;
    const uint32_t vertices = e.vertexBuffer->vertexCount;
    if (vertices == 0) return;
    const bool alone = group->textureB && group->desc.textureBMode == 1;
    const bool blend = group->textureB && !alone;
    const bool particleLayer = group->renderList == 2;
    if (const qzShaderPair* pair = qzShaderTable::Pair(
            qzShaderTable::SelectParticleA(blend, alone, e.lightReceiver.IsLinked(), particleLayer)))
        context.SetShaderPair(pair);
    context.SetRasterState(&kRasterNoCull);
    if (const qzBlendBlock* block = ParticleBlendBlock(group->desc.blendMode)) context.SetBlendState(block);
    if (alone) context.SetTexture(2, group->textureB);
    context.SetTexture(0, group->textureA);
    if (blend) context.SetTexture(2, group->textureB);
    // Render list 2 also samples a render target at stage 3, clamped at its borders; the
    // addressing is set back to wrap after the draw.
    if (particleLayer) {
        context.SetRenderTargetTexture(3, 1);
        RecordStageStatePair(context, 3, gpu::address::kClamp, gpu::address::kClamp);
    }
    if (e.drawFlag == 1) context.SetDepthState(&kDepthOff);

    Matrix4 worldMatrix;
    e.worldRotation.ToMatrix(worldMatrix);
    Matrix4::Scale(worldMatrix, worldMatrix, e.worldScale.x, e.worldScale.y, e.worldScale.z);
    // Set after scaling, so the scale applies to the bolt's vertices and not to the emitter's
    // position.
    worldMatrix.m[0][3] = e.worldPosition.x;
    worldMatrix.m[1][3] = e.worldPosition.y;
    worldMatrix.m[2][3] = e.worldPosition.z;
    Matrix4 wvp;
    Matrix4::Multiply(wvp, layer.GetCamera()->viewProjection, worldMatrix);
    context.SetVertexConstants(0, &wvp.m[0][0], 4);

    context.WriteSkip4();
    context.SetVertexBuffer(e.vertexBuffer);
    context.SetIndexBuffer(e.indexBuffer);
    // Each quad has four vertices and two triangles, so half the vertex count is the triangle
    // count: 32 vertices make 16.
    context.DrawIndexedTriangles(vertices, 0, vertices / 2);

    // Puts back the layer's own blend and depth states, so the emitter's choices do not carry over
    // to what the layer draws next.
    if (layer.stateBlock.blend) context.SetBlendState(layer.stateBlock.blend);
    if (layer.stateBlock.depth) context.SetDepthState(layer.stateBlock.depth);
    if (particleLayer) RecordStageStatePair(context, 3, gpu::address::kWrap, gpu::address::kWrap);
    for (uint32_t stage = 1; stage <= 3; ++stage) context.ClearTextureStage(stage);
}
