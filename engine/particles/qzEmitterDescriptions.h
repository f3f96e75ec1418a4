// The stored descriptions of the fixed-layout emitter kinds 0 to 2 and the header of kind 3, as an
// effect record holds them after its name and template index. Little-endian, 4-byte fields.
#pragma once

#include <cstddef>
#include <cstdint>

// The fields kinds 1, 2 and 3 share at the start of their descriptions.
struct qzEmitterPrefix {
    int32_t kind;
    int32_t childPrototype; // effect index, -1 none
    int32_t localSpace;
    int32_t rotateMode;
    int32_t drawMode;
    int32_t drawFlag;
};
static_assert(sizeof(qzEmitterPrefix) == 24);

// Kind 0: a stream from a point (no prefix).
struct qzPointStreamDescription {
    int32_t kind = 0;
    float duration = 0.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    int32_t directionMode = 0;
    float directionX = 0.0f;
    float directionY = 1.0f;
    float reserved = 0.0f;
    float angleA = 0.0f;
    float angleB = 0.0f;
    float rate = 1000.0f;
    float rateSpread = 200.0f;
    float speed = 200.0f;
    float speedSpread = 50.0f;
    float lifetime = 2.0f;
    float lifetimeSpread = 1.0f;
};
static_assert(sizeof(qzPointStreamDescription) == 68);

// The full-width cone angle the kinds 1 and 2 default to (bits 0x3f490e56, a little under pi/4).
inline constexpr float kDefaultConeAngle = 0.785375f;

// Where kinds 1 and 2 aim their cone: the start direction (x, y) turned by the direction mode (see
// EmitterDirection), the cone's full width, and the bases and spreads of the angles A and B.
struct qzConeAim {
    int32_t directionMode = 0;
    float directionX = 0.0f;
    float directionY = 1.0f;
    float reserved = 0.0f;
    float coneAngle = kDefaultConeAngle;
    float angleABase = 0.0f;
    float angleASpread = 0.0f;
    float angleBBase = 0.0f;
    float angleBSpread = 0.0f;
};
static_assert(sizeof(qzConeAim) == 36);

// Kind 1: a stream through a cone.
struct qzConeStreamDescription {
    qzEmitterPrefix prefix = {1, -1, 0, 0, 0, 0};
    float duration = 0.0f;
    int32_t batches = 1;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float jitter[3] = {0.0f, 0.0f, 0.0f};
    qzConeAim aim;
    float rate = 1000.0f;
    float rateSpread = 200.0f;
    float speed = 200.0f;
    float speedSpread = 50.0f;
    float lifetime = 2.0f;
    float lifetimeSpread = 1.0f;
};
static_assert(sizeof(qzConeStreamDescription) == 116);
static_assert(offsetof(qzConeStreamDescription, aim) == 56);

// Kind 2: one burst through a cone.
struct qzConeBurstDescription {
    qzEmitterPrefix prefix = {2, -1, 0, 0, 0, 0};
    int32_t batches = 1;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    qzConeAim aim;
    int32_t count = 100;
    float speed = 200.0f;
    float speedSpread = 50.0f;
    float lifetime = 1.0f;
    float lifetimeSpread = 0.0f;
};
static_assert(sizeof(qzConeBurstDescription) == 96);
static_assert(offsetof(qzConeBurstDescription, aim) == 40);

// Kind 3's header; the own parts of twelve records, the list records, a type 0 record and the pool
// of referenced records follow.
struct qzAnimatedDescriptionHeader {
    qzEmitterPrefix prefix = {3, -1, 0, 0, 0, 0};
    float duration = 0.0f;
    int32_t batches = 1;
};
static_assert(sizeof(qzAnimatedDescriptionHeader) == 32);
