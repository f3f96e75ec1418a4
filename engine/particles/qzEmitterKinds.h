// The particle-producing emitter kinds: 0 a stream from a point, 1 a stream through a cone, 2 one
// burst through a cone, 3 a stream whose every parameter is a property record animated over the
// emitter's time, from a spawn shape, with timed bursts.
#pragma once

#include <cstdint>

#include "engine/particles/qzEmitterDescriptions.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzParticleEmitterBase.h"

// The start direction (dx, dy, 0) turned by the angles A and B: mode 0 about X by A, then about Y
// by B; mode 1 about Y by A, then about X by B; any other mode gives (0, 0, 0).
Vec3 EmitterDirection(int32_t mode, float dx, float dy, float angleA, float angleB);
// k of the spread draws: the next generator value modulo 100.
int32_t SpreadDraw();
// The batches of a frame count c: with batches b non-zero, b batches of c / b; with b = 0, the
// integer part of c batches of 1 with the fraction added to the carry, or one batch of c below 1.
// At most as many batches as the spawn scratch holds particles.
void SplitBatches(float c, int32_t batches, float* carry, int32_t* count, float* share);
// One batch's particle count from its share and the carry (at most limit, the rest carried); 0
// when nothing is emitted, with a negative carry then reset to 0.
uint32_t BatchCount(float share, float* carry, uint32_t limit);

class qzPointStreamEmitter : public qzParticleEmitterBase {
    QZ_OBJECT_CLASS_SHARED_ID(qzPointStreamEmitter)

public:
    explicit qzPointStreamEmitter(qzParticleEffect* instance);
    uint32_t DescriptionSize() const override;
    void GetDescription(uint8_t* destination) const override;
    bool SetDescription(const uint8_t* description, bool copy) override;
    void Emit(float* elapsed, float dt) override;

    qzPointStreamDescription fields;
};

class qzConeStreamEmitter : public qzParticleEmitterBase {
    QZ_OBJECT_CLASS_SHARED_ID(qzConeStreamEmitter)

public:
    explicit qzConeStreamEmitter(qzParticleEffect* instance);
    uint32_t DescriptionSize() const override;
    void GetDescription(uint8_t* destination) const override;
    bool SetDescription(const uint8_t* description, bool copy) override;
    void Emit(float* elapsed, float dt) override;

    qzConeStreamDescription fields;
};

class qzConeBurstEmitter : public qzParticleEmitterBase {
    QZ_OBJECT_CLASS_SHARED_ID(qzConeBurstEmitter)

public:
    explicit qzConeBurstEmitter(qzParticleEffect* instance);
    uint32_t DescriptionSize() const override;
    void GetDescription(uint8_t* destination) const override;
    bool SetDescription(const uint8_t* description, bool copy) override;
    void Emit(float* elapsed, float dt) override;

    qzConeBurstDescription fields;
};

class qzAnimatedEmitter : public qzParticleEmitterBase {
    QZ_OBJECT_CLASS_SHARED_ID(qzAnimatedEmitter)

public:
    enum Record : uint32_t {
        kOffset,
        kJitter,
        kOrientation,
        kVelocityOffset,
        kVelocityJitter,
        kSpeed,
        kSpeedSpread,
        kShape,
        kRate,
        kRateSpread,
        kLifetime,
        kLifetimeSpread,
    };

    explicit qzAnimatedEmitter(qzParticleEffect* instance);
    ~qzAnimatedEmitter() override;
    uint32_t DescriptionSize() const override;
    void GetDescription(uint8_t* destination) const override;
    // Reads the twelve records and up to 31 list records (a longer list is cut at 31).
    bool SetDescription(const uint8_t* description, bool copy) override;
    bool RemoveProperty(uint32_t index) override;
    bool MoveProperty(uint32_t index, int32_t delta) override;
    uint32_t PropertyCount() const override;
    void Emit(float* elapsed, float dt) override;

    qzAnimatedDescriptionHeader header;
    qzPropertyRecord* records[kKind3RecordCount] = {};
    bool owned[kKind3RecordCount] = {};
    Quat orientation = kIdentityQuat;
    // qzScaleEmitter's factor on a constant velocity offset, kept here so the bank stays unscaled.
    float velocityScale = 1.0f;

private:
    void FreeRecords();
};
