/*
 * Computes eased values by looking up a function in a table indexed by curve type. The functions
 * shape the fraction t / d, scale it by the change and add the start; the out-in curves are put
 * together from a family's out and in curves by a template. No state is kept between calls. Time
 * is not clamped and the duration is a divisor, so the caller must keep it away from zero.
 */
#include "engine/core/qzEasingCurve.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265359f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;
constexpr float kBack = 1.70158f;
// About 2.595. Each half of the in-out curve spans only c / 2, and this larger factor keeps the
// overshoot near a tenth of c, as kBack does over the full change.
constexpr float kBackInOut = kBack * 1.525f;

// Every curve takes (t, b, c, d): time, start, change, duration.
using Curve = float (*)(float t, float b, float c, float d);

float QuadIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t + b;
}
float QuadOut(float t, float b, float c, float d) {
    t /= d;
    // Equals 1 - (1 - t)^2 of the change: halfway gives 0.75.
    return -c * t * (t - 2.0f) + b;
}
float QuadInOut(float t, float b, float c, float d) {
    // Time now runs 0..2, with the halves meeting at 1, where both formulas give c / 2.
    t /= d * 0.5f;
    if (t < 1.0f) return c * 0.5f * t * t + b;
    t -= 1.0f;
    return -c * 0.5f * (t * (t - 2.0f) - 1.0f) + b;
}

float CubicIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t + b;
}
float CubicOut(float t, float b, float c, float d) {
    // The shifted time runs -1..0, so its cube plus 1 runs 0..1; halfway gives 1 - 0.125 = 0.875.
    t = t / d - 1.0f;
    return c * (t * t * t + 1.0f) + b;
}
float CubicInOut(float t, float b, float c, float d) {
    t /= d * 0.5f;
    if (t < 1.0f) return c * 0.5f * t * t * t + b;
    // From here time runs -1..0 and the cube plus 2 runs 1..2, which carries on from c / 2 up to
    // c.
    t -= 2.0f;
    return c * 0.5f * (t * t * t + 2.0f) + b;
}

float QuartIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t + b;
}
float QuartOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    // An even power loses the sign of the shifted time, so the term is subtracted from 1 where the
    // cubic and quintic curves add it.
    return -c * (t * t * t * t - 1.0f) + b;
}
float QuartInOut(float t, float b, float c, float d) {
    t /= d * 0.5f;
    if (t < 1.0f) return c * 0.5f * t * t * t * t + b;
    t -= 2.0f;
    return -c * 0.5f * (t * t * t * t - 2.0f) + b;
}

float QuintIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t * t + b;
}
float QuintOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * (t * t * t * t * t + 1.0f) + b;
}
float QuintInOut(float t, float b, float c, float d) {
    t /= d * 0.5f;
    if (t < 1.0f) return c * 0.5f * t * t * t * t * t + b;
    t -= 2.0f;
    return c * 0.5f * (t * t * t * t * t + 2.0f) + b;
}

float SineIn(float t, float b, float c, float d) {
    // The cosine falls from 1 to 0 over the duration, so the value goes from b to b + c.
    return -c * std::cos(t / d * kHalfPi) + c + b;
}
float SineOut(float t, float b, float c, float d) {
    return c * std::sin(t / d * kHalfPi) + b;
}
float SineInOut(float t, float b, float c, float d) {
    return -c * 0.5f * (std::cos(kPi * t / d) - 1.0f) + b;
}

float CircIn(float t, float b, float c, float d) {
    t /= d;
    // Past the duration 1 - t * t is negative and the root is NaN, so the time must not overrun.
    return -c * (std::sqrt(1.0f - t * t) - 1.0f) + b;
}
float CircOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * std::sqrt(1.0f - t * t) + b;
}
float CircInOut(float t, float b, float c, float d) {
    t /= d * 0.5f;
    if (t < 1.0f) return -c * 0.5f * (std::sqrt(1.0f - t * t) - 1.0f) + b;
    t -= 2.0f;
    return c * 0.5f * (std::sqrt(1.0f - t * t) + 1.0f) + b;
}

// The exponential curves are scaled so that they start and end on the values their end tests give.
float ExpoIn(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    // 2^-10 is about 0.00098, so taking off 0.001 brings the curve close to b just after the
    // start.
    return c * std::pow(2.0f, 10.0f * (t / d - 1.0f)) + b - c * 0.001f;
}
float ExpoOut(float t, float b, float c, float d) {
    if (t == d) return b + c;
    // At the end 1 - 2^-10 is about 0.99902; times 1.001 that is 1.00002, so the exact return at t
    // == d is hardly a step.
    return c * 1.001f * (1.0f - std::pow(2.0f, -10.0f * t / d)) + b;
}
float ExpoInOut(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    if (t == d) return b + c;
    t /= d * 0.5f;
    if (t < 1.0f) return c * 0.5f * std::pow(2.0f, 10.0f * (t - 1.0f)) + b - c * 0.0005f;
    return c * 0.5f * 1.0005f * (2.0f - std::pow(2.0f, -10.0f * (t - 1.0f))) + b;
}

// Elastic: amplitude c, so the phase is a quarter period.
float ElasticIn(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    t /= d;
    if (t == 1.0f) return b + c;
    const float p = d * 0.3f;
    const float s = p * 0.25f;
    t -= 1.0f;
    // The sine stands at -pi/2 when the shifted time reaches 0, so the leading minus makes the
    // curve arrive at +c.
    return -(c * std::pow(2.0f, 10.0f * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
}
float ElasticOut(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    t /= d;
    if (t == 1.0f) return b + c;
    const float p = d * 0.3f;
    const float s = p * 0.25f;
    return c * std::pow(2.0f, -10.0f * t) * std::sin((t * d - s) * kTwoPi / p) + c + b;
}
float ElasticInOut(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    t /= d * 0.5f;
    // Time was divided by half the duration, so the end is 2 here, not 1.
    if (t == 2.0f) return b + c;
    const float p = d * 0.45f;
    const float s = p * 0.25f;
    t -= 1.0f;
    if (t < 0.0f) return -0.5f * (c * std::pow(2.0f, 10.0f * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
    return c * std::pow(2.0f, -10.0f * t) * std::sin((t * d - s) * kTwoPi / p) * 0.5f + c + b;
}

float BackIn(float t, float b, float c, float d) {
    t /= d;
    // Negative until t is about 0.63 (1.70158 / 2.70158): the value first backs away from the
    // target by up to a tenth of c.
    return c * t * t * ((kBack + 1.0f) * t - kBack) + b;
}
float BackOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * (t * t * ((kBack + 1.0f) * t + kBack) + 1.0f) + b;
}
float BackInOut(float t, float b, float c, float d) {
    t /= d * 0.5f;
    if (t < 1.0f) return c * 0.5f * (t * t * ((kBackInOut + 1.0f) * t - kBackInOut)) + b;
    t -= 2.0f;
    return c * 0.5f * (t * t * ((kBackInOut + 1.0f) * t + kBackInOut) + 2.0f) + b;
}

// Four parabola arcs. 7.5625 is 2.75 squared, so the first reaches 1 at t = 1 / 2.75; the later
// ones dip to 0.75, 0.9375 and 0.984375 and return to 1 at their ends.
float BounceOut(float t, float b, float c, float d) {
    t /= d;
    if (t < 1.0f / 2.75f) return c * (7.5625f * t * t) + b;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f) + b;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f) + b;
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f) + b;
}
float BounceIn(float t, float b, float c, float d) {
    // The out curve mirrored in time and value; it is run from 0 so that b is added only once.
    return c - BounceOut(d - t, 0.0f, c, d) + b;
}
float BounceInOut(float t, float b, float c, float d) {
    if (t < d * 0.5f) return BounceIn(t * 2.0f, 0.0f, c, d) * 0.5f + b;
    return BounceOut(t * 2.0f - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

// The out curve to the midpoint, then the in curve from it.
template <Curve Out, Curve In> float OutIn(float t, float b, float c, float d) {
    // With b 0, c 10 and d 1, quad out-in gives 3.75 at t = 0.25 and 6.25 at t = 0.75.
    if (t < d * 0.5f) return Out(t * 2.0f, b, c * 0.5f, d);
    return In(t * 2.0f - d, b + c * 0.5f, c * 0.5f, d);
}

// The order must match the enum's in, out, in-out, out-in; the template takes the out curve first.
#define QZ_EASING_FAMILY(In, Out, InOut) In, Out, InOut, OutIn<Out, In>

// Indexed by Type, so families must stand in enum order: kCubicOut is 5 and finds CubicOut.
constexpr Curve kCurves[qzEasingCurve::kTypeCount] = {
    QZ_EASING_FAMILY(QuadIn, QuadOut, QuadInOut),    QZ_EASING_FAMILY(CubicIn, CubicOut, CubicInOut),
    QZ_EASING_FAMILY(QuartIn, QuartOut, QuartInOut), QZ_EASING_FAMILY(QuintIn, QuintOut, QuintInOut),
    QZ_EASING_FAMILY(SineIn, SineOut, SineInOut),    QZ_EASING_FAMILY(CircIn, CircOut, CircInOut),
    QZ_EASING_FAMILY(ExpoIn, ExpoOut, ExpoInOut),    QZ_EASING_FAMILY(ElasticIn, ElasticOut, ElasticInOut),
    QZ_EASING_FAMILY(BackIn, BackOut, BackInOut),    QZ_EASING_FAMILY(BounceIn, BounceOut, BounceInOut),
};

#undef QZ_EASING_FAMILY

} // namespace

float qzEasingCurve::Evaluate(float t) const {
    // kLinear equals kTypeCount, so it fails this test and takes the straight line below, as do
    // negative types.
    if (type >= 0 && type < kTypeCount) return kCurves[type](t, start, change, duration);
    return change * t / duration + start;
}
