/*
 * Evaluates qzEasingCurve at its ends, in its middle and at some known points, and compares the
 * results with values worked out separately. Curve gives the tests one set of parameters: with
 * start 2, change 3 and duration 0.5, a curve normally runs from 2 to 5.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/qzEasingCurve.h"

namespace {

qzEasingCurve Curve(int32_t type) {
    qzEasingCurve curve;
    curve.type = type;
    curve.start = 2.0f;
    curve.change = 3.0f;
    curve.duration = 0.5f;
    return curve;
}

TEST(qzEasingCurve, EveryCurveStartsAtStartAndEndsAtItsEndValue) {
    for (int32_t type = 0; type <= qzEasingCurve::kLinear; ++type) {
        const qzEasingCurve curve = Curve(type);
        const float b = curve.start, c = curve.change, d = curve.duration;
        float end = b + c;
        // This form stops 0.001 of the change short, at 2 + 0.999 * 3 = 4.997. The out-in form has
        // that gap in its second half only, so it ends at 4.9985.
        if (type == qzEasingCurve::kExpoIn) end = b + 0.999f * c;
        if (type == qzEasingCurve::kExpoOutIn) end = b + c * 0.5f + 0.999f * c * 0.5f;
        EXPECT_NEAR(curve.Evaluate(0.0f), b, 1e-5f) << "type " << type;
        EXPECT_NEAR(curve.Evaluate(d), end, 1e-5f) << "type " << type;
        // Both halves of the in-out and out-in forms meet in the middle.
        if (type < qzEasingCurve::kTypeCount && type % 4 >= 2) {
            // kExpoInOut passes the middle slightly high, at 2 + 0.50025 * 3 = 3.50075; the others
            // pass it at 3.5.
            const float mid = type == qzEasingCurve::kExpoInOut ? b + 0.50025f * c : b + 0.5f * c;
            EXPECT_NEAR(curve.Evaluate(d * 0.5f), mid, 1e-5f) << "type " << type;
        }
    }
    // These reach their end through an exact end test.
    for (int32_t type :
         {qzEasingCurve::kExpoOut, qzEasingCurve::kExpoInOut, qzEasingCurve::kElasticIn,
          qzEasingCurve::kElasticOut, qzEasingCurve::kElasticInOut, qzEasingCurve::kElasticOutIn}) {
        // Here 0.5 is the full duration, so exactly 2 + 3 is expected, without a tolerance.
        EXPECT_EQ(Curve(type).Evaluate(0.5f), 5.0f) << "type " << type;
    }
}

TEST(qzEasingCurve, ShapesAtKnownPoints) {
    struct Case {
        int32_t type;
        float fraction; // of the duration
        float expected; // of the change
    };
    // Cubic out at half time gives 1 - 0.5 * 0.5 * 0.5 = 0.875. Quad out-in at a quarter is
    // halfway through its first half, 0.5 * 0.75 = 0.375. The types -1 and 1000 name no curve and
    // behave as linear.
    const Case cases[] = {
        {qzEasingCurve::kQuadIn, 0.5f, 0.25f},
        {qzEasingCurve::kQuadOut, 0.5f, 0.75f},
        {qzEasingCurve::kCubicOut, 0.5f, 0.875f},
        {qzEasingCurve::kQuartIn, 0.5f, 0.0625f},
        {qzEasingCurve::kQuintOut, 0.5f, 0.96875f},
        {qzEasingCurve::kSineIn, 0.5f, 1.0f - std::cos(0.7853982f)},
        {qzEasingCurve::kCircOut, 0.5f, std::sqrt(0.75f)},
        {qzEasingCurve::kExpoIn, 0.5f, 1.0f / 32.0f - 0.001f},
        {qzEasingCurve::kBackIn, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f)}, // dips below the start
        {qzEasingCurve::kBounceOut, 0.25f, 7.5625f * 0.0625f},
        {qzEasingCurve::kQuadOutIn, 0.25f, 0.375f}, // quad out over the first half
        {qzEasingCurve::kLinear, 0.25f, 0.25f},
        {-1, 0.25f, 0.25f},
        {1000, 0.75f, 0.75f},
    };
    for (const Case& k : cases) {
        const qzEasingCurve curve = Curve(k.type);
        EXPECT_NEAR(curve.Evaluate(k.fraction * curve.duration), curve.start + k.expected * curve.change,
                    1e-5f)
            << "type " << k.type;
    }
}

TEST(qzEasingCurve, DefaultIsLinearFromZeroToOne) {
    const qzEasingCurve curve;
    EXPECT_EQ(curve.type, 40);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.3f), 0.3f);
}

} // namespace
