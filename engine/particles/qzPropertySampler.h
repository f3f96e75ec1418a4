// A value source read once and then sampled many times, as an instance does once per particle and
// frame: the record's type, period and curve keys are looked up at construction instead of at every
// sample. Samples are the same as SampleScalar / SampleVector of the record. The record must outlive
// the sampler. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/particles/qzPropertyRecord.h"

class qzPropertySampler {
public:
    qzPropertySampler() = default;
    explicit qzPropertySampler(const qzPropertyRecord* record);

    // True when the samples depend neither on t nor on the random factor.
    bool IsConstant() const { return m_scalarForm <= kConstant && m_vectorForm <= kConstant; }
    float Scalar(float t, float factor) const;
    Vec3 Vector(float t, float factor) const;

private:
    enum Form : uint8_t { kZero, kConstant, kRandom, kCurves, kCurvePairs };
    struct Curve {
        const uint8_t* keys = nullptr;
        uint32_t count = 0;
    };

    float SampleCurve(uint32_t curve, float u) const;

    Form m_scalarForm = kZero;
    Form m_vectorForm = kZero;
    bool m_bezier = false;
    float m_period = 0.0f;
    // The constant in low; a random range from low to high.
    float m_low[3] = {};
    float m_high[3] = {};
    Curve m_curves[6];
};

// Inline: they run once per particle and property.
inline float qzPropertySampler::SampleCurve(uint32_t curve, float u) const {
    const Curve& c = m_curves[curve];
    return m_bezier ? SampleBezierKeys(c.keys, c.count, u) : SampleLinearKeys(c.keys, c.count, u);
}

inline float qzPropertySampler::Scalar(float t, float factor) const {
    switch (m_scalarForm) {
    case kConstant:
        return m_low[0];
    case kRandom:
        return m_low[0] + (m_high[0] - m_low[0]) * factor;
    case kCurves:
        return SampleCurve(0, CurveFraction(m_period, t));
    case kCurvePairs: {
        const float u = CurveFraction(m_period, t);
        const float a = SampleCurve(0, u), b = SampleCurve(1, u);
        return a + (b - a) * factor;
    }
    default:
        return 0.0f;
    }
}

inline Vec3 qzPropertySampler::Vector(float t, float factor) const {
    switch (m_vectorForm) {
    case kConstant:
        return {m_low[0], m_low[1], m_low[2]};
    case kRandom: {
        Vec3 out;
        for (int i = 0; i < 3; ++i) out[i] = m_low[i] + (m_high[i] - m_low[i]) * factor;
        return out;
    }
    case kCurves: {
        const float u = CurveFraction(m_period, t);
        return {SampleCurve(0, u), SampleCurve(1, u), SampleCurve(2, u)};
    }
    case kCurvePairs: {
        const float u = CurveFraction(m_period, t);
        Vec3 out;
        for (uint32_t i = 0; i < 3; ++i) {
            const float a = SampleCurve(2 * i, u), b = SampleCurve(2 * i + 1, u);
            out[int(i)] = a + (b - a) * factor;
        }
        return out;
    }
    default:
        return {};
    }
}
