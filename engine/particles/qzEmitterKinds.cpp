/*
 * Turns elapsed time into new particles for emitter kinds 0 to 3, and loads and stores their
 * descriptions. SetDescription has to come first, as it fills the fields Emit reads. The stream
 * kinds multiply a rate by dt and let BatchCount make whole particles of it, with the remainder
 * kept in carry for later batches and steps; kind 2 emits a fixed count once. A batch shares one
 * spawn point and direction, is written to the common scratch and goes to Spawn before the next
 * batch overwrites it. Kind 3 samples its settings from property records and needs a render node
 * to emit.
 */
#include "engine/particles/qzEmitterKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzRandom.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzPropertyRecord.h"
#include "engine/particles/qzSpawnShapes.h"
#include "engine/render/qzTransformStack.h"

namespace {

float Unit() {
    // A draw of 0 gives 0 and a draw of 2147483647 gives 1. The division is done in double because
    // 2147483647 has no exact float.
    return static_cast<float>(NextThreadRandom() / 2147483647.0);
}

// base + spread x (k - 50) / 100
float Spread(float base, float spread) {
    // With k from 0 to 99 the result runs from half a spread below the base to 0.49 spreads above
    // it: base 1000 and spread 200 give 900 to 1098.
    return base + spread * float(SpreadDraw() - 50) / 100.0f;
}

// base + spread x k / 100 - spread / 2
float AngleDraw(float base, float spread) {
    // The same range as Spread, centred on the base: base 0 and spread 2 give -1 to 0.98.
    return base + spread * float(SpreadDraw()) / 100.0f - spread * 0.5f;
}

// The rotation and scale of the world matrix applied to a direction.
Vec3 TransformDirection(const Matrix4& m, const Vec3& v) {
    // The translation column is left out and the result is not normalised, so a matrix that scales
    // by 2 also doubles the speed of the particles sent along this direction.
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

Vec3 Mul(const Vec3& a, const Vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// The cone's 2-D draw, then the two angle draws and the direction rule.
Vec3 ConeDirection(const qzConeAim& aim) {
    const float cone = aim.coneAngle, x = aim.directionX, y = aim.directionY;
    // The angle lies between minus half the cone and 0.49 of it, and a positive one turns the
    // start direction from y towards x. With the start (0, 1) and a cone of 0.785, k = 0 gives a =
    // -0.39 and a direction of about (-0.38, 0.92).
    const float a = cone * float(SpreadDraw()) / 100.0f - cone * 0.5f;
    const float dx = x * std::cos(a) + y * std::sin(a);
    const float dy = y * std::cos(a) - x * std::sin(a);
    // The draws stand in statements of their own so that A takes its random number before B; as
    // arguments of one call their order would be unspecified.
    const float angleA = AngleDraw(aim.angleABase, aim.angleASpread);
    const float angleB = AngleDraw(aim.angleBBase, aim.angleBSpread);
    return EmitterDirection(aim.directionMode, dx, dy, angleA, angleB);
}

// A lifetime of 0 or less means for ever (-1, without spread).
void LifetimeOrForever(float lifetime, float spread, float* outLifetime, float* outSpread) {
    // The spread has to go as well: -1 with a spread of 4 could otherwise be drawn as 0.96, a
    // short finite lifetime.
    const bool forever = lifetime <= 0.0f;
    *outLifetime = forever ? -1.0f : lifetime;
    *outSpread = forever ? 0.0f : spread;
}

// Fills the scratch's velocities and lifetimes of n particles from one spawn point and direction.
void FillBatch(uint32_t n, const Vec3& point, const Vec3& direction, float speed, float speedSpread, float dt,
               const Vec3& localOrigin, float lifetime, float lifetimeSpread) {
    // Writing starts at index 0, so the previous batch must have been spawned already, and n must
    // fit the scratch arrays; the callers limit it beforehand.
    qzSpawnScratch& s = qzSpawnScratch::Get();
    for (uint32_t i = 0; i < n; ++i) {
        // The direction is common to the batch and only the speed varies, so the particles spread
        // out along one line.
        const Vec3 velocity = direction * Spread(speed, speedSpread);
        s.velocities[i] = velocity;
        // Particles start one step along their path. Subtracting the origin makes the position
        // relative to the emitter for local-space emitters; the others pass zero and keep world
        // positions.
        s.positions[i] = point + velocity * dt - localOrigin;
        s.lifetimes[i] = Spread(lifetime, lifetimeSpread);
    }
}

} // namespace

// Turns the flat direction (dx, dy, 0) by two angles, and the mode decides the order of the axes:
// mode 0 turns by A about X and then by B about Y, mode 1 by A about Y and then by B about X. In
// mode 0, (0, 1) with A = pi/2 and B = 0 becomes (0, 0, 1). Other modes ignore the angles and the
// input.
Vec3 EmitterDirection(int32_t mode, float dx, float dy, float angleA, float angleB) {
    const float ca = std::cos(angleA), sa = std::sin(angleA), cb = std::cos(angleB), sb = std::sin(angleB);
    if (mode == 0) {
        const float y1 = dy * ca, z1 = dy * sa;
        return {dx * cb + z1 * sb, y1, z1 * cb - dx * sb};
    }
    if (mode == 1) {
        const float x = dx * ca, z1 = -dx * sa;
        return {x, dy * cb - z1 * sb, z1 * cb + dy * sb};
    }
    return {};
}

int32_t SpreadDraw() {
    return int32_t(NextThreadRandom() % 100);
}

// Divides the c particles due in this step among batches. With a positive batch setting each batch
// gets c / batches. Without one, a c of 1 or more makes batches of one particle, each with its own
// point and direction, and the fraction goes to carry: 3.7 gives 3 batches with share 1 and adds
// 0.7 to carry. A smaller c makes one batch with that fraction as its share. The count is at least
// 1 in all three cases, even when c is 0.
void SplitBatches(float c, int32_t batches, float* carry, int32_t* count, float* share) {
    if (batches > 0) {
        // More batches than the scratch holds particles could never all emit.
        *count = std::min(batches, int32_t(qzSpawnScratch::kCapacity));
        *share = c / float(batches);
    } else if (c >= 1.0f) {
        *count = static_cast<int32_t>(std::min(c, float(qzSpawnScratch::kCapacity)));
        *share = 1.0f;
        *carry += c - std::trunc(c);
    } else {
        *count = 1;
        *share = c;
    }
}

// Rounds share plus carry to the nearest whole number and keeps the difference, so that low rates
// still emit. With a share of 0.4 the first call gives 0 and carries 0.4; the second has 0.8,
// gives 1 and carries -0.2. Particles above the limit stay in carry and come out in later calls.
uint32_t BatchCount(float share, float* carry, uint32_t limit) {
    const float count = share + *carry;
    const float rounded = std::floor(count + 0.5f);
    // The minimum is taken while the value is still a float, because converting a float too large
    // for uint32_t is undefined.
    const uint32_t n = rounded > 0.0f ? static_cast<uint32_t>(std::min(rounded, float(limit))) : 0;
    *carry = count - float(n);
    if (count <= 0.0f || n == 0) {
        // A negative share, which a spread of more than twice the rate can produce, must not leave
        // a debt that holds back later steps.
        if (*carry < 0.0f) *carry = 0.0f;
        return 0;
    }
    return n;
}

// Kind 0.

qzPointStreamEmitter::qzPointStreamEmitter(qzParticleEffect* instanceValue)
    : qzParticleEmitterBase(0, instanceValue) {}

uint32_t qzPointStreamEmitter::DescriptionSize() const {
    return sizeof(qzPointStreamDescription);
}

void qzPointStreamEmitter::GetDescription(uint8_t* destination) const {
    qzPointStreamDescription d = fields;
    // The stored bytes are rewritten from live state: the base class holds the current duration,
    // and the kind must match this class whatever the loaded bytes said.
    d.kind = 0;
    d.duration = duration;
    std::memcpy(destination, &d, sizeof d);
}

// The description is copied by value and no records are created, so the copy flag has no effect
// and the result is false. d must provide 68 bytes.
bool qzPointStreamEmitter::SetDescription(const uint8_t* d, bool) {
    std::memcpy(&fields, d, sizeof fields);
    duration = fields.duration;
    Rearm();
    return false;
}

void qzPointStreamEmitter::Emit(float* elapsedTime, float dt) {
    *elapsedTime += dt;
    Matrix4 m;
    RefreshWorldTransform(&m);
    const float rate = Spread(fields.rate, fields.rateSpread);
    // The rate is drawn anew in each step, while carry links the steps: 1000 per second at dt =
    // 0.0004 makes 0.4 particles a step.
    const uint32_t n = BatchCount(rate * dt, &carry, kMaxBatch);
    if (n == 0) return;
    const Vec3 offset = {fields.offset[0], fields.offset[1], fields.offset[2]};
    const Vec3 point = m.TransformPoint(offset + localPosition);
    const Vec3 direction =
        TransformDirection(m, EmitterDirection(fields.directionMode, fields.directionX, fields.directionY,
                                               fields.angleA, fields.angleB));
    FillBatch(n, point, direction, fields.speed, fields.speedSpread, dt, kZeroVector, fields.lifetime,
              fields.lifetimeSpread);
    qzSpawnScratch& s = qzSpawnScratch::Get();
    // The first argument is an upper bound for the drawn lifetimes when the spread is not
    // negative: the defaults 2 and 1 give 3, while the draws end at 2.49.
    instance->Spawn(fields.lifetime + fields.lifetimeSpread, this, n, s.velocities, s.lifetimes);
}

// Kind 1.

qzConeStreamEmitter::qzConeStreamEmitter(qzParticleEffect* instanceValue)
    : qzParticleEmitterBase(1, instanceValue) {}

uint32_t qzConeStreamEmitter::DescriptionSize() const {
    return sizeof(qzConeStreamDescription);
}

void qzConeStreamEmitter::GetDescription(uint8_t* destination) const {
    qzConeStreamDescription d = fields;
    d.duration = duration;
    std::memcpy(destination, &d, sizeof d);
    // This has to follow the copy, which would otherwise put the prefix from loading time over the
    // current values.
    WritePrefix(destination);
}

bool qzConeStreamEmitter::SetDescription(const uint8_t* d, bool) {
    std::memcpy(&fields, d, sizeof fields);
    ReadPrefix(d);
    duration = fields.duration;
    Rearm();
    return false;
}

void qzConeStreamEmitter::Emit(float* elapsedTime, float dt) {
    *elapsedTime += dt;
    Matrix4 m;
    RefreshWorldTransform(&m);
    const float c = dt * Spread(fields.rate, fields.rateSpread);
    int32_t batches = 0;
    float share = 0.0f;
    // carry is used twice in a step: SplitBatches may add a fraction to it, then BatchCount passes
    // it from batch to batch. With 4 batches and c = 10 the share is 2.5, and the batches get 3,
    // 2, 3 and 2 particles.
    SplitBatches(c, fields.batches, &carry, &batches, &share);
    float lifetime = 0.0f, lifetimeSpread = 0.0f;
    LifetimeOrForever(fields.lifetime, fields.lifetimeSpread, &lifetime, &lifetimeSpread);
    const Vec3 origin = localSpace >= 1 ? worldPosition : kZeroVector;
    qzSpawnScratch& s = qzSpawnScratch::Get();
    for (int32_t b = 0; b < batches; ++b) {
        const uint32_t n = BatchCount(share, &carry, kMaxBatch);
        if (n == 0) continue;
        Vec3 point;
        // The jitter is the full width of a box around the offset, drawn once per batch and axis:
        // a jitter of 10 moves the point by -5 to 4.9. It is applied before the matrix, so the box
        // turns and scales with the emitter.
        for (int i = 0; i < 3; ++i)
            point[i] = fields.offset[i] + fields.jitter[i] * (float(SpreadDraw()) / 100.0f - 0.5f);
        point = m.TransformPoint(point);
        const Vec3 direction = TransformDirection(m, ConeDirection(fields.aim));
        FillBatch(n, point, direction, fields.speed, fields.speedSpread, dt, origin, lifetime,
                  lifetimeSpread);
        instance->Spawn(fields.lifetime + fields.lifetimeSpread, this, n, s.velocities, s.lifetimes);
    }
}

// Kind 2.

qzConeBurstEmitter::qzConeBurstEmitter(qzParticleEffect* instanceValue)
    : qzParticleEmitterBase(2, instanceValue) {}

uint32_t qzConeBurstEmitter::DescriptionSize() const {
    return sizeof(qzConeBurstDescription);
}

void qzConeBurstEmitter::GetDescription(uint8_t* destination) const {
    std::memcpy(destination, &fields, sizeof fields);
    WritePrefix(destination);
}

bool qzConeBurstEmitter::SetDescription(const uint8_t* d, bool) {
    std::memcpy(&fields, d, sizeof fields);
    ReadPrefix(d);
    Rearm();
    return false;
}

void qzConeBurstEmitter::Emit(float* elapsedTime, float dt) {
    // One burst: the emitter is spent until its description is set again.
    *elapsedTime = 1.0f;
    // An elapsed time of 1 lies past this duration. Both are set before the early returns, so a
    // burst with nothing to emit is spent too.
    duration = 0.5f;
    Matrix4 m;
    RefreshWorldTransform(&m);
    const int32_t p = fields.count;
    if (p <= 0) return;
    int32_t batches = fields.batches;
    uint32_t perBatch = 1;
    // The division drops the remainder: 100 particles in 3 batches make 3 times 33. More batches
    // than particles give 0 per batch and emit nothing, and a negative setting leaves no batches.
    // A setting of 0 makes p batches of one particle, each with its own direction.
    if (batches != 0) {
        perBatch = uint32_t(p / std::max(batches, 1));
        batches = std::max(batches, 0);
    } else {
        batches = p;
    }
    // FillBatch writes perBatch entries to the scratch, so this limit keeps it inside the arrays.
    perBatch = std::min(perBatch, qzSpawnScratch::kCapacity);
    if (perBatch == 0) return;
    // Batches past the instance's capacity would only be dropped.
    batches = std::min(batches, std::max(instance->Capacity(), 1));
    float lifetime = 0.0f, lifetimeSpread = 0.0f;
    LifetimeOrForever(fields.lifetime, fields.lifetimeSpread, &lifetime, &lifetimeSpread);
    const Vec3 scaledOffset = Mul({fields.offset[0], fields.offset[1], fields.offset[2]}, worldScale);
    worldPosition = worldPosition + scaledOffset;
    const Vec3 point = worldPosition + scaledOffset;
    const Vec3 origin = localSpace >= 1 ? worldPosition : kZeroVector;
    qzSpawnScratch& s = qzSpawnScratch::Get();
    for (int32_t b = 0; b < batches; ++b) {
        const Vec3 direction = TransformDirection(m, ConeDirection(fields.aim));
        FillBatch(perBatch, point, direction, fields.speed, fields.speedSpread, dt, origin, lifetime,
                  lifetimeSpread);
        instance->Spawn(fields.lifetime + fields.lifetimeSpread, this, perBatch, s.velocities, s.lifetimes);
    }
}

// Kind 3.

qzAnimatedEmitter::qzAnimatedEmitter(qzParticleEffect* instanceValue)
    : qzParticleEmitterBase(3, instanceValue) {}

qzAnimatedEmitter::~qzAnimatedEmitter() {
    FreeRecords();
}

// Only records flagged as owned are freed; the others are just forgotten. Clearing both arrays
// lets SetDescription and the destructor call this in turn without freeing a record twice.
void qzAnimatedEmitter::FreeRecords() {
    for (uint32_t i = 0; i < kKind3RecordCount; ++i) {
        if (owned[i]) FreePropertyTree(records[i]);
        records[i] = nullptr;
        owned[i] = false;
    }
}

// Must agree with what GetDescription writes: the header, twelve records (4 bytes for a missing
// one), the list and 4 bytes for the closing record. Without records or list that is 32 + 48 + 4 =
// 84 bytes. Tree sizes are used here because referenced records take room in the pool.
uint32_t qzAnimatedEmitter::DescriptionSize() const {
    size_t size = sizeof(qzAnimatedDescriptionHeader) + 4;
    for (const qzPropertyRecord* record : records)
        size += record ? PropertyTreeSize(record, record->type) : 4;
    if (renderNode)
        for (uint32_t i = 0; i < renderNode->propertyCount; ++i)
            size += PropertyTreeSize(renderNode->properties[i], renderNode->properties[i]->type);
    return uint32_t(size);
}

void qzAnimatedEmitter::GetDescription(uint8_t* destination) const {
    qzAnimatedDescriptionHeader h = header;
    h.duration = duration;
    std::memcpy(destination, &h, sizeof h);
    WritePrefix(destination);
    // Adds up the records' own parts only, since the pool of referenced records begins right
    // behind them and the closing record. Both cursors then advance together, and a wrong sum
    // would let the own parts run into the pool.
    size_t own = sizeof h + 4;
    for (const qzPropertyRecord* record : records)
        own += record ? PropertyRecordSize(record, record->type) : 4;
    const uint32_t listCount = renderNode ? renderNode->propertyCount : 0;
    for (uint32_t i = 0; i < listCount; ++i)
        own += PropertyRecordSize(renderNode->properties[i], renderNode->properties[i]->type);
    uint8_t* cursor = destination + sizeof h;
    uint8_t* pool = destination + own;
    for (const qzPropertyRecord* record : records) WritePropertyTree(record, &cursor, &pool);
    for (uint32_t i = 0; i < listCount; ++i) WritePropertyTree(renderNode->properties[i], &cursor, &pool);
    WritePropertyTree(nullptr, &cursor, &pool);
}

bool qzAnimatedEmitter::SetDescription(const uint8_t* d, bool copy) {
    std::memcpy(&header, d, sizeof header);
    ReadPrefix(d);
    duration = header.duration;
    // The old records must go before the loop below overwrites their pointers and ownership flags.
    FreeRecords();
    bool created = false;
    const uint8_t* cursor = d + sizeof header;
    for (uint32_t i = 0; i < kKind3RecordCount; ++i) {
        owned[i] = ReadPropertyRecord(&records[i], &cursor, copy);
        created |= copy && owned[i];
    }
    // Emit does not sample a kProp_VectorFixed orientation again, so this is where such a record
    // takes effect.
    const Vec3 angles = SampleVector(records[kOrientation], 0.0f, 0.0f);
    orientation = ParticleQuatFromEuler(angles.x, angles.y, angles.z);
    qzPropertyRecord* list[kMaxListProperties];
    bool listOwned[kMaxListProperties];
    uint32_t count = 0;
    while (count < kMaxListProperties) {
        qzPropertyRecord* record = nullptr;
        // The type is read without moving the cursor, so the closing record ends the list
        // unconsumed. The loop bound keeps a longer list inside the two local arrays.
        const uint32_t type = LoadU32(cursor);
        if (type == kProp_End) break;
        listOwned[count] = ReadPropertyRecord(&record, &cursor, copy);
        created |= copy && listOwned[count];
        list[count++] = record;
    }
    if (renderNode) {
        // The node receives the ownership flags with the records, and this emitter does not free
        // them afterwards. Without a node nobody would take them, so the owned ones are freed
        // here.
        renderNode->SetProperties(list, listOwned, count);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            if (listOwned[i]) FreePropertyTree(list[i]);
    }
    Rearm();
    // Makes the next Emit of an active emitter draw new random numbers for the properties just
    // loaded.
    wasActive = 0;
    // True only when a copy was asked for and at least one record came back owned.
    return copy && created;
}

bool qzAnimatedEmitter::RemoveProperty(uint32_t index) {
    return renderNode && renderNode->RemoveProperty(index);
}

bool qzAnimatedEmitter::MoveProperty(uint32_t index, int32_t delta) {
    if (!renderNode) return false;
    // Worked out in 64 bits so that a step below zero shows as negative instead of wrapping: index
    // 0 with delta -1 is refused.
    const int64_t other = int64_t(index) + delta;
    if (other < 0) return false;
    return renderNode->SwapProperties(index, uint32_t(other));
}

uint32_t qzAnimatedEmitter::PropertyCount() const {
    return renderNode ? renderNode->propertyCount : 0;
}

void qzAnimatedEmitter::Emit(float* elapsedTime, float dt) {
    *elapsedTime += dt;
    const float t = *elapsedTime;
    qzEmitterRenderNode* node = renderNode;
    if (!node) return;
    // Each property gets one random number at the start of a run, not one per step, so that its
    // sampled period or burst time does not jump about. This must precede the loops that read
    // propertyRandom.
    if (active && !wasActive)
        for (uint32_t i = 0; i < node->propertyCount; ++i) node->propertyRandom[i] = Unit();

    const qzPropertyRecord* orientationRecord = records[kOrientation];
    if (!orientationRecord || orientationRecord->type != kProp_VectorFixed) {
        const Vec3 angles = SampleVector(orientationRecord, t, 0.0f);
        orientation = ParticleQuatFromEuler(angles.x, angles.y, angles.z);
    }
    Matrix4 m;
    qzTransformStack::ComposeMatrixFlags(localPosition, Quat::Multiply(orientation, localRotation),
                                         localScale, &worldPosition, &worldRotation, &worldScale,
                                         m_groupMask | qzTransformStack::kPositionNotRotated, &m);
    // m is already composed, so this extra turn reaches only worldRotation, which the offset below
    // uses.
    if (m_groupMask & qzTransformStack::kInheritRotate) {
        Vec3 topPosition, topScale;
        Quat topRotation;
        qzTransformStack::Top(qzTransformStack::kSceneStack, &topPosition, &topRotation, &topScale);
        worldRotation = Quat::Multiply(worldRotation, topRotation);
    }

    // The scale is applied before the rotation, along the emitter's own axes. In rotate mode 2 the
    // offset keeps its world direction.
    Vec3 offset = Mul(SampleVector(records[kOffset], t, 0.0f), worldScale);
    if (rotateMode != 2) offset = worldRotation.Rotate(offset);
    if (!(node->nodeFlags & qzEmitterRenderNode::kNode_FixedTranslation)) {
        const Vec3 at = worldPosition + offset;
        for (int i = 0; i < 3; ++i) node->world.m[i][3] = at[i];
        // The node has just moved, so its cached bounds no longer hold.
        node->flags &= ~qzRenderable::kFlag_BoundsValid;
    }
    node->position = worldPosition;

    const float rate = SampleScalar(records[kRate], t, 0.0f);
    const float rateSpread = SampleScalar(records[kRateSpread], t, 0.0f);
    const float c = dt * Spread(rate, rateSpread);
    const float sampledLifetime = SampleScalar(records[kLifetime], t, 0.0f);
    const float sampledSpread = SampleScalar(records[kLifetimeSpread], t, 0.0f);
    float lifetime = sampledLifetime, lifetimeSpread = sampledSpread;
    // The sampled values are kept apart because Spawn is given their plain sum, while the draws
    // use the adjusted pair.
    if (lifetime <= 0.0f) {
        lifetime = -1.0f;
        lifetimeSpread = 0.0f;
    }
    int32_t batches = 0;
    float share = 0.0f;
    SplitBatches(c, header.batches, &carry, &batches, &share);

    // Bursts fire when the (looped) local time passes their time during this step.
    float localTime = t;
    for (uint32_t i = 0; i < node->propertyCount; ++i) {
        const qzPropertyRecord* p = node->properties[i];
        if (p->type != kProp_LoopPeriod) continue;
        const float period = SampleScalar(PropertyReference(p, 0), t, node->propertyRandom[i]);
        // A period of 0 or less is ignored, as fmod by zero gives no number; among several valid
        // periods the last one wins. At t = 7.3 a period of 2 gives a local time of 1.3.
        if (period > 0.0f) localTime = std::fmod(t, period);
    }
    for (uint32_t i = 0; i < node->propertyCount; ++i) {
        const qzPropertyRecord* p = node->properties[i];
        if (p->type != kProp_Burst) continue;
        const float random = node->propertyRandom[i];
        const float at = SampleScalar(PropertyReference(p, 0), localTime, random);
        // The window excludes its start and includes its end, so a burst on the border of two
        // steps fires in one of them. Its size is divided among the batches: 30 over 3 batches
        // adds 10 to the share. As there is at least one batch, bursts fire at rate 0 too.
        if (localTime - dt < at && at <= localTime)
            share += SampleScalar(PropertyReference(p, 1), localTime, random) / float(std::max(batches, 1));
    }

    const Vec3 jitter = SampleVector(records[kJitter], t, 0.0f);
    Vec3 velocityOffset = SampleVector(records[kVelocityOffset], t, 0.0f);
    if (records[kVelocityOffset] && records[kVelocityOffset]->type == kProp_VectorConstant)
        velocityOffset = velocityOffset * velocityScale;
    const Vec3 velocityJitter = SampleVector(records[kVelocityJitter], t, 0.0f);
    const float speed = SampleScalar(records[kSpeed], t, 0.0f);
    const float speedSpread = SampleScalar(records[kSpeedSpread], t, 0.0f);
    const Vec3 origin = localSpace >= 1 ? worldPosition : kZeroVector;
    qzSpawnScratch& s = qzSpawnScratch::Get();
    for (int32_t b = 0; b < batches; ++b) {
        const uint32_t n = BatchCount(share, &carry, kMaxBatch);
        if (n == 0) continue;
        Vec3 centre;
        for (int i = 0; i < 3; ++i) centre[i] = jitter[i] * (float(SpreadDraw()) / 100.0f - 0.5f);
        Vec3 q, d = kZeroVector;
        SpawnFromShape(records[kShape], t, 0.0f, centre, &q, &d);
        // The offset is already scaled and turned, so it is added after the matrix and not passed
        // through it.
        const Vec3 point = m.TransformPoint(q) + offset;
        const Vec3 direction = TransformDirection(m, d);
        // The base velocity is drawn once per batch, so its jitter moves the batch as a whole.
        Vec3 base;
        for (int i = 0; i < 3; ++i)
            base[i] = velocityOffset[i] + RandomFloatRange(-velocityJitter[i], velocityJitter[i]);
        base = rotateMode == 2 ? Mul(base, worldScale) : TransformDirection(m, base);
        for (uint32_t k = 0; k < n; ++k) {
            // Unlike Spread, this only adds to the speed: 200 with a spread of 50 gives 200 to 250
            // when Unit runs from 0 to 1.
            const Vec3 velocity = base + direction * (speed + speedSpread * Unit());
            s.velocities[k] = velocity;
            s.positions[k] = point + velocity * dt - origin;
            s.lifetimes[k] = Spread(lifetime, lifetimeSpread);
        }
        instance->Spawn(sampledLifetime + sampledSpread, this, n, s.velocities, s.lifetimes);
    }
}
