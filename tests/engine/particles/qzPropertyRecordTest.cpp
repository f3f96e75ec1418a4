/*
 * Checks the binary property records of the particle engine: their sizes, their samples, and the
 * copying, writing, reading and bounds checking of whole trees. The tests build bytes with the
 * Prop writers, view them in place as a record through Rec, and compare what the engine functions
 * return with values worked out by hand. A composite record reaches its children through
 * references, so there are two kinds of size: the own part alone, and the tree with its children.
 * Reading reports whether the slot received an allocation, and only then does the slot go to
 * FreePropertyTree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/particles/qzPropertyRecord.h"
#include "tools/qzEffectBankWriter.h"

namespace {

// The result borrows the bytes and is valid only as long as they live. A temporary passed straight
// in, as in Rec(PropScalar(1.0f)), lasts until the end of the full expression, so the sampling
// call around it can still read the record.
const qzPropertyRecord* Rec(const qzPropertyBytes& bytes) {
    return reinterpret_cast<const qzPropertyRecord*>(bytes.data());
}

// One cubic segment from (t0, v0) to (t1, v1) with the control values c1 and c2; the control points'
// times and every third float hold values that sampling must not read.
qzBezierKey CurvedKey(float t0, float v0, float c1, float c2, float t1, float v1) {
    // Each point is a time, a value and a third float. The inner times run backwards, 0.9 then
    // 0.1, so solving the curve for time would miss the expected values, which take the curve
    // parameter as (u - t0) / (t1 - t0).
    return qzBezierKey{{t0, v0, 7.0f}, {0.9f, c1, 7.0f}, {0.1f, c2, 7.0f}, {t1, v1, 7.0f}};
}

// A keyed record of the type with the given key counts per curve (keys all zero).
qzPropertyBytes KeyedWithCounts(uint32_t type, std::vector<uint32_t> counts) {
    // These types store four-point keys. Any other type passed in gets linear keys, so a Bezier
    // type left out of this list would be written in the wrong key format.
    const bool bezier = type == 8 || type == 9 || type == 15 || type == 16 || type == 21 || type == 22;
    if (bezier) {
        std::vector<std::vector<qzBezierKey>> curves;
        // Adds a curve of n equal keys; n = 0 gives an empty curve, which still takes up a count
        // in the record.
        for (uint32_t n : counts) curves.emplace_back(n, qzBezierKey{});
        return PropBezier(type, 1.0f, curves);
    }
    std::vector<std::vector<std::pair<float, float>>> curves;
    for (uint32_t n : counts) curves.emplace_back(n, std::pair<float, float>{0.0f, 0.0f});
    return PropLinear(type, 1.0f, curves);
}

TEST(qzPropertyRecordTest, OwnSizeOfEveryKeyedTypeFollowsItsCounts) {
    struct Case {
        uint32_t type;
        std::vector<uint32_t> counts;
        size_t size;
    };
    // The own size is 8 bytes for type and period, 4 per count, then 8 per linear key or 48 per
    // Bezier key. Type 14 has six counts and 1 + 2 + 0 + 0 + 3 + 1 = 7 linear keys: 8 + 24 + 56 =
    // 88. Uneven and zero counts show that all the counts are added up, not just the first.
    const Case cases[] = {
        {6, {3}, 12 + 24},           {7, {1, 2}, 16 + 24},
        {8, {2}, 12 + 96},           {9, {1, 1}, 16 + 96},
        {13, {1, 0, 2}, 20 + 24},    {14, {1, 2, 0, 0, 3, 1}, 88},
        {15, {1, 1, 1}, 20 + 144},   {16, {0, 0, 0, 0, 0, 1}, 32 + 48},
        {19, {1, 1, 1, 1}, 24 + 32}, {20, {1, 0, 0, 0, 0, 0, 0, 2}, 40 + 24},
        {21, {0, 0, 0, 2}, 24 + 96}, {22, {1, 1, 1, 1, 1, 1, 1, 1}, 40 + 384},
    };
    for (const Case& c : cases) {
        const qzPropertyBytes bytes = KeyedWithCounts(c.type, c.counts);
        EXPECT_EQ(PropertyRecordSize(Rec(bytes), c.type), c.size) << "type " << c.type;
        EXPECT_EQ(bytes.size(), c.size) << "writer of type " << c.type;
    }
}

TEST(qzPropertyRecordTest, NullSizesAreTheEmptyOwnPartAndTheDefaultTree) {
    // type: own size with no keys, default tree size
    const size_t table[41][2] = {{4, 4},   {16, 48}, {16, 48}, {24, 64}, {8, 8},   {12, 12}, {12, 12},
                                 {16, 16}, {12, 12}, {16, 16}, {16, 16}, {28, 28}, {16, 16}, {20, 20},
                                 {32, 32}, {20, 20}, {32, 32}, {8, 8},   {12, 12}, {24, 24}, {40, 40},
                                 {24, 24}, {40, 40}, {12, 28}, {20, 52}, {12, 20}, {16, 24}, {8, 24},
                                 {12, 20}, {8, 24},  {12, 20}, {32, 32}, {8, 24},  {8, 24},  {8, 24},
                                 {8, 16},  {8, 16},  {8, 16},  {16, 16}, {16, 40}, {8, 16}};
    for (uint32_t type = 0; type <= 40; ++type) {
        EXPECT_EQ(PropertyRecordSize(nullptr, type), table[type][0]) << "type " << type;
        EXPECT_EQ(PropertyTreeSize(nullptr, type), table[type][1]) << "type " << type;
        const qzPropertyBytes tree = PropDefault(type);
        // Measuring a default tree that was really built must agree with the size given for null,
        // or space reserved from the null size would not match the tree.
        EXPECT_EQ(PropertyTreeSize(Rec(tree), type), table[type][1]) << "type " << type;
    }
    // 41 is the first number past the table. Its size of 0 can be told from a real record, since
    // the smallest own size is 4.
    EXPECT_EQ(PropertyRecordSize(nullptr, 41), 0u);
}

TEST(qzPropertyRecordTest, DefaultTreesSampleTheirDefaults) {
    EXPECT_EQ(SampleColour(Rec(PropDefault(17)), 0.0f, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(SampleColour(Rec(PropDefault(18)), 0.0f, 0.5f), 0xFFFFFFFFu);
    const qzPropertyBytes keyed = PropDefault(6);
    // Offset 4 holds the period, right after the type. A default of 0 here would pin sampling to u
    // = 0.
    EXPECT_EQ(PropertyFloat(Rec(keyed), 4), 1.0f);
    const qzPropertyBytes sub = PropDefault(kProp_SubEffect);
    EXPECT_EQ(static_cast<int32_t>(PropertyWord(Rec(sub), 24)), -1);
    // A composite's default points at value sources of its family.
    const qzPropertyBytes attractor = PropDefault(kProp_Attractor);
    // The second argument is the index of the child, not a byte offset as it is for PropertyWord
    // and PropertyFloat.
    EXPECT_EQ(PropertyReference(Rec(attractor), 0)->type, uint32_t(kProp_VectorConstant));
    EXPECT_EQ(PropertyReference(Rec(attractor), 2)->type, uint32_t(kProp_ScalarConstant));
    EXPECT_TRUE(PropertyTreeFits(attractor.data(), attractor.data(), attractor.data() + attractor.size()));
}

TEST(qzPropertyRecordTest, SamplingTable) {
    // Time is divided by the period and the whole part dropped: with period 2, t = 2.5 gives 1.25
    // and then u = 0.25, a quarter of the way from 1 to 3, hence 1.5.
    const qzPropertyBytes linear = PropLinear(kProp_ScalarLinear, 2.0f, {{{0.0f, 1.0f}, {1.0f, 3.0f}}});
    const qzPropertyBytes late = PropLinear(kProp_ScalarLinear, 1.0f, {{{0.25f, 5.0f}, {0.5f, 7.0f}}});
    const qzPropertyBytes pair = PropLinear(kProp_ScalarLinearPair, 1.0f, {{{0.0f, 0.0f}}, {{0.0f, 10.0f}}});
    const qzPropertyBytes bezier =
        PropBezier(kProp_ScalarBezier, 1.0f, {{StraightBezierKey(0.0f, 0.0f, 0.5f, 1.0f)}});
    // Three curved segments; the control points' times and third floats take no part.
    const qzPropertyBytes segments = PropBezier(
        kProp_ScalarBezier, 2.0f,
        {{CurvedKey(0.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.0f), CurvedKey(0.25f, 2.0f, 2.0f, 4.0f, 0.75f, 4.0f),
          CurvedKey(0.75f, 4.0f, 8.0f, 4.0f, 1.0f, 4.0f)}});
    const qzPropertyBytes zeroPeriod = PropLinear(kProp_ScalarLinear, 0.0f, {{{0.0f, 4.0f}, {1.0f, 8.0f}}});
    // Interpolating between these keys would divide by 0.5 - 0.5 = 0; at exactly that time the
    // first key's value, 2, is expected.
    const qzPropertyBytes unordered = PropLinear(kProp_ScalarLinear, 1.0f, {{{0.5f, 2.0f}, {0.5f, 6.0f}}});
    struct Case {
        const qzPropertyBytes* record;
        float t, factor, expected;
    };
    // The middle of a cubic segment is (v0 + 3 * c1 + 3 * c2 + v1) / 8, which gives 6 / 8 = 0.75,
    // 24 / 8 = 3 and 44 / 8 = 5.5 for the three segments. At u = 0.25 the first segment ends at 0
    // and the second starts at 2, so the expected 0 tells which one was chosen.
    const Case cases[] = {
        {&linear, 1.0f, 0.0f, 2.0f},     // u = 0.5
        {&linear, 2.5f, 0.0f, 1.5f},     // wraps to u = 0.25
        {&late, 0.1f, 0.0f, 5.0f},       // before the first key
        {&late, 0.9f, 0.0f, 7.0f},       // after the last key
        {&pair, 0.3f, 0.25f, 2.5f},      // curves mixed by the factor
        {&bezier, 0.25f, 0.0f, 0.5f},    // a straight segment is linear in time
        {&bezier, 0.75f, 0.0f, 1.5f},    // extrapolated past the last segment
        {&segments, 0.25f, 0.0f, 0.75f}, // u = 0.125, the middle of the first segment
        {&segments, 0.5f, 0.0f, 0.0f},   // a shared end belongs to the earlier segment
        {&segments, 1.0f, 0.0f, 3.0f},   // the middle of the second
        {&segments, 3.75f, 0.0f, 5.5f},  // wraps to u = 0.875, the middle of the third
        {&zeroPeriod, 0.7f, 0.0f, 4.0f}, // period 0 samples u = 0
        {&unordered, 0.5f, 0.0f, 2.0f},  // equal key times: no division
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SampleScalar(Rec(*c.record), c.t, c.factor), c.expected) << "t " << c.t;
    EXPECT_FLOAT_EQ(SampleScalar(Rec(PropScalarRandom(2.0f, 4.0f)), 0.0f, 0.5f), 3.0f);
    // Another family samples as zero.
    EXPECT_EQ(SampleScalar(Rec(PropVector(1, 2, 3)), 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(SampleVector(Rec(PropScalar(1.0f)), 0.0f, 0.0f), Vec3{});
    EXPECT_EQ(SampleColour(Rec(PropScalar(1.0f)), 0.0f, 0.0f), 0u);
}

TEST(qzPropertyRecordTest, VectorsMixEveryComponentByOneFactor) {
    EXPECT_EQ(SampleVector(Rec(PropVectorRandom(0, 0, 0, 2, 4, 8)), 0.0f, 0.5f), (Vec3{1, 2, 4}));
    // Curves come in pairs per component, x first: x mixes 0 and 1 to 0.5, y mixes 2 and 4 to 3, z
    // mixes -1 and 1 to 0. PropVectorRandom above is ordered differently, with all three
    // components of one end before those of the other.
    const qzPropertyBytes curves = PropLinear(
        kProp_VectorLinearPair, 1.0f,
        {{{0.0f, 0.0f}}, {{0.0f, 1.0f}}, {{0.0f, 2.0f}}, {{0.0f, 4.0f}}, {{0.0f, -1.0f}}, {{0.0f, 1.0f}}});
    EXPECT_EQ(SampleVector(Rec(curves), 0.0f, 0.5f), (Vec3{0.5f, 3.0f, 0.0f}));
}

TEST(qzPropertyRecordTest, ColourChannelsClampAndPackAsArgb) {
    // red above 1, green negative, blue 0.5, alpha 1
    const qzPropertyBytes colour = PropLinear(
        kProp_ColourLinear, 1.0f, {{{0.0f, 2.0f}}, {{0.0f, -1.0f}}, {{0.0f, 0.5f}}, {{0.0f, 1.0f}}});
    // Channels are scaled by 255 and cut off, not rounded: blue 0.5 gives 127.5 and is stored as
    // 127, 0x7F.
    EXPECT_EQ(SampleColour(Rec(colour), 0.0f, 0.0f), 0xFFFF007Fu);
    EXPECT_EQ(SampleColour(Rec(PropColourRandom(0x00000000u, 0xFF804020u)), 0.0f, 0.5f), 0x7F402010u);

    // Bezier channels: red rising, green up and down again in two segments, blue a curved arch,
    // alpha held at 1.
    const qzPropertyBytes bezier =
        PropBezier(kProp_ColourBezier, 1.0f,
                   {{StraightBezierKey(0.0f, 0.0f, 1.0f, 1.0f)},
                    {StraightBezierKey(0.0f, 0.0f, 0.5f, 1.0f), StraightBezierKey(0.5f, 1.0f, 1.0f, 0.0f)},
                    {CurvedKey(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f)},
                    {StraightBezierKey(0.0f, 1.0f, 1.0f, 1.0f)}});
    // The blue arch is (0 + 3 + 3 + 0) / 8 = 0.75 here, and 191.25 becomes 0xBF. Green sits on the
    // shared end of its segments, where both have the value 1.
    EXPECT_EQ(SampleColour(Rec(bezier), 0.5f, 0.0f), 0xFF7FFFBFu);
    // A quarter of the way along, the arch is 3 * 0.25 * 0.5625 + 3 * 0.0625 * 0.75 = 0.5625, and
    // 143.4 becomes 0x8F.
    EXPECT_EQ(SampleColour(Rec(bezier), 0.25f, 0.0f), 0xFF3F7F8Fu);
    // Bezier channel pairs, each mixed by the one factor: red 0 and a rise, green 1 and 0, blue none
    // and 2 (clamped), alpha 0.5 and 0.5.
    const qzPropertyBytes pairs = PropBezier(kProp_ColourBezierPair, 1.0f,
                                             {{StraightBezierKey(0.0f, 0.0f, 1.0f, 0.0f)},
                                              {StraightBezierKey(0.0f, 0.0f, 1.0f, 1.0f)},
                                              {StraightBezierKey(0.0f, 1.0f, 1.0f, 1.0f)},
                                              {StraightBezierKey(0.0f, 0.0f, 1.0f, 0.0f)},
                                              {},
                                              {StraightBezierKey(0.0f, 2.0f, 1.0f, 2.0f)},
                                              {StraightBezierKey(0.0f, 0.5f, 1.0f, 0.5f)},
                                              {StraightBezierKey(0.0f, 0.5f, 1.0f, 0.5f)}});
    // Mixing comes before clamping: blue mixes 0 and 2 to 1 and gives 0xFF, while clamping the 2
    // first would give 0.5 and 0x7F. Red mixes 0 and 0.5 to 0.25, stored as 0x3F.
    EXPECT_EQ(SampleColour(Rec(pairs), 0.5f, 0.5f), 0x7F3F7FFFu);
    // Factor 0 takes the first curve of each pair alone; blue's has no keys and counts as 0.
    EXPECT_EQ(SampleColour(Rec(pairs), 0.5f, 0.0f), 0x7F00FF00u);
}

TEST(qzPropertyRecordTest, NestedTreesRoundTripThroughCopyAndWrite) {
    // The word list covers the fields after the type, including the slots for the references: five
    // words for one plain value and four children. The children all sample differently, so a
    // reference that lands on the wrong one shows up below.
    const qzPropertyBytes cylinder =
        PropComposite(kProp_CylinderShape, {1, 0, 0, 0, 0},
                      {PropScalar(2.0f), PropLinear(kProp_ScalarLinear, 1.0f, {{{0.0f, 1.0f}, {1.0f, 5.0f}}}),
                       PropScalarRandom(3.0f, 5.0f), PropVector(0.1f, 0.2f, 0.3f)});
    const size_t size = PropertyTreeSize(Rec(cylinder), kProp_CylinderShape);
    ASSERT_EQ(size, cylinder.size());

    // The copy lies elsewhere with its references recomputed.
    std::vector<uint8_t> copy(size + 16, 0xCD);
    EXPECT_EQ(CopyPropertyTree(Rec(cylinder), copy.data() + 8), copy.data() + 8 + size);
    const auto* c = reinterpret_cast<const qzPropertyRecord*>(copy.data() + 8);
    EXPECT_TRUE(PropertyTreeFits(copy.data() + 8, copy.data() + 8, copy.data() + 8 + size));
    EXPECT_EQ(PropertyWord(c, 4), 1u);
    EXPECT_FLOAT_EQ(SampleScalar(PropertyReference(c, 0), 0.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(SampleScalar(PropertyReference(c, 1), 0.5f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(SampleScalar(PropertyReference(c, 2), 0.0f, 0.5f), 4.0f);
    EXPECT_EQ(SampleVector(PropertyReference(c, 3), 0.0f, 0.0f), (Vec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(copy[size + 8], 0xCD);

    // Written into a description: the own part at the record cursor, the trees in the pool.
    const qzPropertyBytes attractor = PropComposite(
        kProp_Attractor, {2, 0, 0, 0}, {PropVector(1, 2, 3), PropScalar(4.0f), PropScalar(5.0f)});
    std::vector<uint8_t> description(200, 0);
    uint8_t* cursor = description.data();
    uint8_t* pool = description.data() + 100;
    // Both cursors are moved past what was written. The own part is the type and four words, 20
    // bytes; the pool receives a vector of 16 bytes and two scalars of 8. No end is passed, so the
    // caller must have room for both parts.
    WritePropertyTree(Rec(attractor), &cursor, &pool);
    EXPECT_EQ(cursor - description.data(), 20);
    EXPECT_EQ(pool - description.data(), 100 + 16 + 8 + 8);
    const auto* a = reinterpret_cast<const qzPropertyRecord*>(description.data());
    EXPECT_EQ(PropertyWord(a, 4), 2u);
    EXPECT_EQ(SampleVector(PropertyReference(a, 0), 0.0f, 0.0f), (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(SampleScalar(PropertyReference(a, 2), 0.0f, 0.0f), 5.0f);
    WritePropertyTree(nullptr, &cursor, &pool);
    EXPECT_EQ(PropertyWord(reinterpret_cast<const qzPropertyRecord*>(description.data() + 20), 0), 0u);
}

TEST(qzPropertyRecordTest, ReadingPointsInPlaceCopiesSubEffectsAndDefaultsWithCopy) {
    const qzPropertyBytes scalar = PropScalar(7.0f);
    qzPropertyRecord* slot = nullptr;
    const uint8_t* cursor = scalar.data();
    // False means the slot points into the input: nothing was allocated, the bytes must outlive
    // the slot, and it must not be freed. The cursor still moves past the record.
    EXPECT_FALSE(ReadPropertyRecord(&slot, &cursor, false));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(slot), scalar.data());
    EXPECT_EQ(cursor, scalar.data() + 8);

    qzPropertyBytes sub = PropDefault(kProp_SubEffect);
    cursor = sub.data();
    // A sub-effect is allocated even when no copy is asked for, so the caller has to free it.
    EXPECT_TRUE(ReadPropertyRecord(&slot, &cursor, false));
    EXPECT_NE(reinterpret_cast<const uint8_t*>(slot), sub.data());
    EXPECT_EQ(std::memcmp(slot, sub.data(), 32), 0);
    FreePropertyTree(slot);

    // With copy: a fresh default of the type.
    cursor = scalar.data();
    EXPECT_TRUE(ReadPropertyRecord(&slot, &cursor, true));
    // The input holds 7, so a sample of 0 shows that the type was taken over but not the value.
    EXPECT_EQ(SampleScalar(slot, 0.0f, 0.0f), 0.0f);
    FreePropertyTree(slot);
    const qzPropertyBytes end = PropDefault(kProp_End);
    cursor = end.data();
    // The end record allocates nothing even with copy set, so no free follows.
    EXPECT_FALSE(ReadPropertyRecord(&slot, &cursor, true));
}

TEST(qzPropertyRecordTest, TreesThatLeaveTheirBlockDoNotFit) {
    qzPropertyBytes burst = PropComposite(kProp_Burst, {0, 0}, {PropScalar(1.0f), PropScalar(2.0f)});
    const uint8_t* b = burst.data();
    // The arguments are the record, the start of the block and its end, one past the last byte.
    EXPECT_TRUE(PropertyTreeFits(b, b, b + burst.size()));
    EXPECT_FALSE(PropertyTreeFits(b, b, b + burst.size() - 1)); // the last child is cut
    qzPropertyBytes backwards = burst;
    const int32_t minus = -4;
    // Offset 4 holds the reference to the first child. A negative one leads backwards instead of
    // to a child behind the own part.
    std::memcpy(backwards.data() + 4, &minus, 4);
    EXPECT_FALSE(PropertyTreeFits(backwards.data(), backwards.data(), backwards.data() + backwards.size()));
    // All bytes lie inside the block here; the tree is refused because a burst stands where a
    // value source belongs.
    qzPropertyBytes nested = PropComposite(kProp_Burst, {0, 0}, {burst, PropScalar(2.0f)});
    EXPECT_FALSE(PropertyTreeFits(nested.data(), nested.data(), nested.data() + nested.size()));
    qzPropertyBytes huge = PropLinear(kProp_ScalarLinear, 1.0f, {{{0.0f, 1.0f}}});
    // 0x40000000 keys of 8 bytes are 0x200000000 bytes, whose low 32 bits are zero. A size worked
    // out in 32 bits would wrap to the bare 12-byte header and seem to fit.
    const uint32_t many = 0x40000000u;
    std::memcpy(huge.data() + 8, &many, 4);
    EXPECT_FALSE(PropertyTreeFits(huge.data(), huge.data(), huge.data() + huge.size()));
    qzPropertyBytes badType = PropScalar(1.0f);
    // The type is stored low byte first, so changing this byte alone turns it into 41, one past
    // the last known type.
    badType[0] = 41;
    EXPECT_FALSE(PropertyTreeFits(badType.data(), badType.data(), badType.data() + badType.size()));
}

} // namespace
