/*
 * Holds qzPropertySampler to the sampling functions of the record itself: for the same time and
 * factor, both must return the same bits. Sources builds records of constant, random, linear and
 * Bezier kinds for scalars and vectors, plus colours and a composite, each with the answer
 * expected from IsConstant. The main test runs a sampler for each of them over a grid of times and
 * factors, through both the scalar and the vector call. The expected samples come from the record
 * functions at run time, so a change to those moves the target as well.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/particles/qzPropertyRecord.h"
#include "engine/particles/qzPropertySampler.h"
#include "tools/qzEffectBankWriter.h"

namespace {

const qzPropertyRecord* SourceRecord(const qzPropertyBytes& bytes) {
    return reinterpret_cast<const qzPropertyRecord*>(bytes.data());
}

// Bit patterns, so that a sign of zero or a NaN counts as a difference too.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

struct Source {
    const char* name;
    // Owns the record, so a pointer from SourceRecord is valid only while these bytes live.
    qzPropertyBytes bytes;
    // The answer expected from IsConstant. It goes by the kind of record, not by its curves: a
    // linear scalar with period 0 is still false, although its u stays at 0.
    bool constant;
};

std::vector<Source> Sources() {
    const std::vector<std::pair<float, float>> rising = {{0.0f, -1.0f}, {0.4f, 3.0f}, {1.0f, 0.5f}};
    // There is no key at either end of the period, so sampling has to hold 5 before 0.25 and 7
    // after 0.5.
    const std::vector<std::pair<float, float>> late = {{0.25f, 5.0f}, {0.5f, 7.0f}};
    // Equal key times leave no span to divide by when interpolating.
    const std::vector<std::pair<float, float>> stepped = {{0.5f, 2.0f}, {0.5f, 6.0f}};
    const std::vector<std::pair<float, float>> one = {{0.3f, 9.0f}};
    return {
        {"scalar constant", PropScalar(-2.5f), true},
        {"scalar random", PropScalarRandom(2.0f, -4.0f), false},
        {"scalar linear", PropLinear(kProp_ScalarLinear, 1.0f, {rising}), false},
        {"scalar linear period 2", PropLinear(kProp_ScalarLinear, 2.0f, {late}), false},
        {"scalar linear period 0", PropLinear(kProp_ScalarLinear, 0.0f, {rising}), false},
        {"scalar linear pair", PropLinear(kProp_ScalarLinearPair, 0.7f, {rising, stepped}), false},
        {"scalar bezier",
         PropBezier(
             kProp_ScalarBezier, 1.0f,
             {{StraightBezierKey(0.0f, 0.0f, 0.5f, 1.0f), StraightBezierKey(0.5f, 1.0f, 1.0f, -2.0f)}}),
         false},
        {"scalar bezier pair",
         PropBezier(
             kProp_ScalarBezierPair, 1.5f,
             {{StraightBezierKey(0.0f, 0.0f, 1.0f, 3.0f)}, {StraightBezierKey(0.2f, 4.0f, 0.9f, -1.0f)}}),
         false},
        {"vector constant", PropVector(1.0f, -2.0f, 3.5f), true},
        {"vector random", PropVectorRandom(-1.0f, 0.0f, 2.0f, 1.0f, 5.0f, -2.0f), false},
        {"vector linear", PropLinear(kProp_VectorLinear, 1.0f, {rising, {}, one}), false},
        {"vector linear period 0.3", PropLinear(kProp_VectorLinear, 0.3f, {late, stepped, rising}), false},
        {"vector linear pair",
         PropLinear(kProp_VectorLinearPair, 1.0f, {rising, late, {}, one, stepped, rising}), false},
        {"vector bezier",
         PropBezier(kProp_VectorBezier, 1.0f,
                    {{StraightBezierKey(0.0f, 0.0f, 1.0f, 1.0f)},
                     {},
                     {StraightBezierKey(0.1f, 2.0f, 0.6f, 4.0f), StraightBezierKey(0.6f, 4.0f, 1.0f, 0.0f)}}),
         false},
        {"vector bezier pair",
         PropBezier(kProp_VectorBezierPair, 2.0f,
                    {{StraightBezierKey(0.0f, 0.0f, 1.0f, 1.0f)},
                     {StraightBezierKey(0.0f, 2.0f, 1.0f, 0.0f)},
                     {},
                     {StraightBezierKey(0.0f, -1.0f, 1.0f, 1.0f)},
                     {StraightBezierKey(0.5f, 3.0f, 1.0f, 3.0f)},
                     {StraightBezierKey(0.0f, 7.0f, 0.25f, 1.0f)}}),
         false},
        // Colours and composites sample as zero through either family.
        {"colour", PropColour(0xFF102030u), true},
        {"colour linear", PropLinear(kProp_ColourLinear, 1.0f, {rising, rising, rising, rising}), true},
        {"attractor", PropDefault(kProp_Attractor), true},
    };
}

TEST(qzPropertySamplerTest, SamplesEveryValueSourceAsTheRecordDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Chosen for the edges: both zeros, times that fall on keys (0.25, 0.4, 0.5), just below and
    // exactly one period, several periods, a negative time, a tiny one and a NaN.
    const float times[] = {0.0f, -0.0f, 0.1f,  0.25f, 0.4f,    0.5f, 0.999f,
                           1.0f, 1.3f,  2.75f, -0.6f, 1.0e-7f, nan};
    const float factors[] = {0.0f, 0.3f, 1.0f, 0.77f};
    // The temporary list lives until the loop ends, so the record pointers taken inside stay
    // valid.
    for (const Source& source : Sources()) {
        const qzPropertySampler sampler(SourceRecord(source.bytes));
        EXPECT_EQ(sampler.IsConstant(), source.constant) << source.name;
        for (float t : times) {
            for (float factor : factors) {
                // Vector sources take the scalar call too, and scalar sources the vector call
                // below, so the zero result for the wrong family is compared as well.
                EXPECT_EQ(Bits(sampler.Scalar(t, factor)),
                          Bits(SampleScalar(SourceRecord(source.bytes), t, factor)))
                    << source.name << " t " << t << " factor " << factor;
                const Vec3 got = sampler.Vector(t, factor);
                const Vec3 want = SampleVector(SourceRecord(source.bytes), t, factor);
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_EQ(Bits(got[axis]), Bits(want[axis]))
                        << source.name << " t " << t << " factor " << factor << " axis " << axis;
            }
        }
    }
}

TEST(qzPropertySamplerTest, NoRecordSamplesZero) {
    // A null record is accepted and behaves as a constant zero in both families.
    const qzPropertySampler sampler(nullptr);
    EXPECT_TRUE(sampler.IsConstant());
    EXPECT_EQ(Bits(sampler.Scalar(0.5f, 0.5f)), Bits(0.0f));
    EXPECT_EQ(sampler.Vector(0.5f, 0.5f), Vec3{});
}

} // namespace
