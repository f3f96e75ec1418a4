// Writer of ".pfb" effect banks (the layout is described in engine/particles/qzEffectBank.h) and of
// the property-record trees and emitter descriptions that go into them.
//
// A property tree is kept as the bytes of one contiguous block: the record's own part, then each
// referenced tree right after it, references self-relative (the layout CopyPropertyTree makes).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzEmitterDescriptions.h"
#include "engine/particles/qzLightningEmitter.h"

using qzPropertyBytes = std::vector<uint8_t>;

// Value sources.
qzPropertyBytes PropScalar(float value);
qzPropertyBytes PropScalarRandom(float lo, float hi);
qzPropertyBytes PropVector(float x, float y, float z);
qzPropertyBytes PropVectorRandom(float x0, float y0, float z0, float x1, float y1, float z1);
qzPropertyBytes PropColour(uint32_t argb);
qzPropertyBytes PropColourRandom(uint32_t lo, uint32_t hi);
// A keyed record of a type 6..9, 13..16, 19..22: the period and the curves in the type's order, each
// a list of linear keys (time, value) or of Bezier keys (given as a straight segment from (t0, v0) to
// (t1, v1) with the control points at its thirds, unless full points are given in bezier).
qzPropertyBytes PropLinear(uint32_t type, float period,
                           const std::vector<std::vector<std::pair<float, float>>>& curves);
qzPropertyBytes PropBezier(uint32_t type, float period, const std::vector<std::vector<qzBezierKey>>& curves);
// A straight Bezier key from (t0, v0) to (t1, v1), control points at its thirds.
qzBezierKey StraightBezierKey(float t0, float v0, float t1, float v1);
// A composite record: its type, the words of its own part after the type (reference fields given as
// 0) and the trees its references point at, in field order.
qzPropertyBytes PropComposite(uint32_t type, std::initializer_list<uint32_t> words,
                              const std::vector<qzPropertyBytes>& children);
// The default tree of a type.
qzPropertyBytes PropDefault(uint32_t type);

// Kind 3: the twelve fixed records (offset, position jitter, orientation, velocity offset, velocity
// jitter, speed, speed spread, spawn shape, rate, rate spread, lifetime, lifetime spread) and the
// list records.
struct qzAnimatedEmitterSource {
    qzAnimatedDescriptionHeader header;
    qzPropertyBytes records[kKind3RecordCount];
    std::vector<qzPropertyBytes> list;

    // Offset 0, no jitter, orientation 0, velocity offset 0, speed 100, speed spread 0, a point box
    // of size 0, rate 100, lifetime 1.
    qzAnimatedEmitterSource();
};
std::vector<uint8_t> WriteAnimatedDescription(const qzAnimatedEmitterSource& source);

// Kind 4: the header and the property records, ended by a type 0 record.
std::vector<uint8_t> WriteLightningDescription(const LightningEmitterDesc& header,
                                               const std::vector<qzPropertyBytes>& records);
// A lightning phase marker (type 38).
qzPropertyBytes PropPhase(uint32_t phase, float duration, float blendTime);

template <typename T> std::vector<uint8_t> DescriptionBytes(const T& description) {
    const auto* p = reinterpret_cast<const uint8_t*>(&description);
    return std::vector<uint8_t>(p, p + sizeof(T));
}

struct qzEffectBankTemplate {
    std::string name;
    int32_t groupIndex = -1;
    // Every stream but the per-particle sub-emitters.
    qzEffectSettings settings = {0, 0, 1, 1, 0, 2, 50, 0x17F, {0.0f, 0.0f, 0.0f}, 1.5f, 3.6f, 1.0f};
    qzTemplateTracks tracks = {};
};

struct qzEffectBankGroup {
    int32_t type = 1;
    std::string textureA;
    std::string textureB;
};

struct qzEffectBankEffect {
    std::string name;
    int32_t templateIndex = -1;
    std::vector<uint8_t> description; // starts with the kind word
};

struct qzEffectBankSource {
    std::vector<qzEffectBankTemplate> templates;
    std::vector<qzEffectBankGroup> groups;
    std::vector<qzEffectBankEffect> effects;
};

// The bank's bytes: header, the four offset tables, then the records, each 8-byte aligned.
std::vector<uint8_t> WriteEffectBank(const qzEffectBankSource& source);

// The demo's bank: one template and one effect per emitter kind 0 to 3 ("DemoPointStream",
// "DemoConeStream", "DemoConeBurst", "DemoAnimated") sharing one textured group, and what the main state
// shows: "DemoFountain", "DemoBurst" and the lightning bolt "DemoBolt" in the same group.
qzEffectBankSource MakeDemoEffectBank();
