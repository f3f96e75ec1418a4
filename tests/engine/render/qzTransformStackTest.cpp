/*
 * Checks how the transform stacks combine a pushed local transform with the entry below it, and
 * how the two compose calls combine one with the top of stack 2 without pushing it. Flags 0x1, 0x2
 * and 0x4 inherit the parent's position, rotation and scale. 0x8 and 0x10 keep the child's
 * position from being scaled or turned, while 0x20 and 0x40 keep the parent's scale or rotation
 * out of the child's own. The stacks are reached through static calls and outlive a test, so the
 * fixture resets them before and after.
 */
#include "engine/render/qzTransformStack.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using camera_test::ExpectMatrixNear;
using camera_test::ExpectQuatNear;
using camera_test::ExpectVecNear;
using camera_test::Rows;

using TS = qzTransformStack;

// Sine and cosine of 45 degrees, half of the quarter turn, as a unit quaternion needs. Components
// run x, y, z, w.
const float kH = std::sqrt(0.5f);
const Quat kAboutZ = {0.0f, 0.0f, kH, kH}; // a quarter turn about z: (x, y) -> (-y, x)
const Quat kAboutX = {kH, 0.0f, 0.0f, kH};
// The order of the product matters: kAboutX x kAboutZ would have y = -0.5.
const Quat kBoth = {0.5f, 0.5f, 0.5f, 0.5f}; // kAboutZ x kAboutX

// Parent (1, 2, 3), a quarter turn about z, scale (2, 3, 4); child (1, 1, 0), a quarter turn about x,
// scale (1, 2, 1).
const Vec3 kParentPosition = {1.0f, 2.0f, 3.0f};
const Vec3 kParentScale = {2.0f, 3.0f, 4.0f};
const Vec3 kChildPosition = {1.0f, 1.0f, 0.0f};
const Vec3 kChildScale = {1.0f, 2.0f, 1.0f};

// The flags are the input of a case, the rest is the transform they should give.
struct Expected {
    uint32_t flags;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

class qzTransformStackTest : public ::testing::Test {
protected:
    void SetUp() override { TS::Reset(); }
    void TearDown() override { TS::Reset(); }
};

void ExpectTop(int stack, const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Vec3 p, s;
    Quat r;
    TS::Top(stack, &p, &r, &s);
    ExpectVecNear(p, position);
    ExpectQuatNear(r, rotation);
    ExpectVecNear(s, scale);
}

TEST_F(qzTransformStackTest, PushComposesByTheInheritFlags) {
    const Expected cases[] = {
        {0x0, {1, 1, 0}, kAboutX, {1, 2, 1}},
        {0x1, {2, 3, 3}, kAboutX, {1, 2, 1}},
        {0x2, {-1, 1, 0}, kBoth, {1, 2, 1}},
        {0x4, {2, 3, 0}, kAboutX, {2, 6, 4}},
        {0x4 | 0x8, {1, 1, 0}, kAboutX, {2, 6, 4}},
        {0x4 | 0x20, {2, 3, 0}, kAboutX, {1, 2, 1}},
        {0x2 | 0x10, {1, 1, 0}, kBoth, {1, 2, 1}},
        {0x2 | 0x40, {-1, 1, 0}, kAboutX, {1, 2, 1}},
        {0x7, {-2, 4, 3}, kBoth, {2, 6, 4}},       // scaled, turned, then moved
        {0x7 | 0x8, {0, 3, 3}, kBoth, {2, 6, 4}},  // turned and moved
        {0x7 | 0x10, {3, 5, 3}, kBoth, {2, 6, 4}}, // scaled and moved
        {0x8 | 0x10 | 0x20 | 0x40, {1, 1, 0}, kAboutX, {1, 2, 1}},
    };
    // With 0x4 | 0x20 the position is still scaled, (1 * 2, 1 * 3, 0) = (2, 3, 0), while the scale
    // stays the child's (1, 2, 1). With 0x7 the scaled (2, 3, 0) turns into (-3, 2, 0) and moves
    // by (1, 2, 3) to (-2, 4, 3).
    for (const Expected& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << k.flags);
        TS::Reset();
        TS::Push(kParentPosition, kAboutZ, kParentScale, 0, 1);
        TS::Push(kChildPosition, kAboutX, kChildScale, k.flags, 1);
        // Depth is the index of the top entry, not a count: -1 when empty, 1 after two pushes.
        EXPECT_EQ(TS::Depth(1), 1);
        ExpectTop(1, k.position, k.rotation, k.scale);
    }
}

TEST_F(qzTransformStackTest, ChildOfATurnedScaledParent) {
    TS::Push({1.0f, 2.0f, 3.0f}, kAboutZ, {2.0f, 2.0f, 2.0f}, 0, 2);
    TS::Push({1.0f, 0.0f, 0.0f}, Quat{}, {1.0f, 1.0f, 1.0f}, 7, 2);
    // (1, 0, 0) doubles to (2, 0, 0), turns to (0, 2, 0), then moves by (1, 2, 3).
    ExpectTop(2, {1.0f, 4.0f, 3.0f}, kAboutZ, {2.0f, 2.0f, 2.0f});
}

TEST_F(qzTransformStackTest, EmptyStackStoresTheTransformUnchanged) {
    // With no parent there is nothing to inherit, so even all seven flag bits together change
    // nothing.
    for (uint32_t flags : {0x0u, 0x7u, 0x7Fu}) {
        TS::Reset();
        TS::Push(kChildPosition, kAboutX, kChildScale, flags, 0);
        ExpectTop(0, kChildPosition, kAboutX, kChildScale);
    }
}

TEST_F(qzTransformStackTest, StacksAreSeparate) {
    TS::Push(kParentPosition, kAboutZ, kParentScale, 0, 0);
    EXPECT_EQ(TS::Depth(0), 0);
    EXPECT_EQ(TS::Depth(1), -1);
    EXPECT_EQ(TS::Depth(2), -1);
    // The flags ask for a parent, but stack 2 has none, and the entry on stack 0 must not stand in
    // for it.
    TS::Push(kChildPosition, kAboutX, kChildScale, 7, 2);
    ExpectTop(2, kChildPosition, kAboutX, kChildScale);
}

TEST_F(qzTransformStackTest, TopOfAnEmptyStack) {
    ExpectTop(2, {0.0f, 0.0f, 0.0f}, Quat{}, {1.0f, 1.0f, 1.0f});
    Matrix4 m;
    // A stray value, so that a call that leaves the matrix untouched on an empty stack fails.
    m.m[0][3] = 9.0f;
    TS::TopMatrix(2, &m);
    ExpectMatrixNear(m, Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), 0.0f);
}

TEST_F(qzTransformStackTest, TopMatrixScalesTurnsAndMoves) {
    TS::Push(kParentPosition, kAboutZ, kParentScale, 0, 1);
    Matrix4 m;
    TS::TopMatrix(1, &m);
    // Translation sits in the last column. The x axis, scaled by 2, turns onto y, and the y axis,
    // scaled by 3, turns onto -x.
    ExpectMatrixNear(m, Rows({{0, -3, 0, 1}, {2, 0, 0, 2}, {0, 0, 4, 3}, {0, 0, 0, 1}}));
}

TEST_F(qzTransformStackTest, PopAndOverflowStayBalanced) {
    LogCapture log;
    TS::Push({}, Quat{}, {1, 1, 1}, 0, 0);
    TS::Push({}, Quat{}, {1, 1, 1}, 0, 0);
    EXPECT_EQ(TS::Depth(0), 1);
    TS::Pop(0);
    TS::Pop(0);
    EXPECT_EQ(TS::Depth(0), -1);
    // One pop too many is logged and must not move the depth below -1.
    TS::Pop(0);
    EXPECT_EQ(TS::Depth(0), -1);
    EXPECT_TRUE(log.Contains("stack 0 is empty"));

    // 34 pushes: the last two are refused, and their pops do not take real entries.
    for (int i = 0; i < TS::kDepth + 2; ++i) TS::Push({float(i), 0.0f, 0.0f}, Quat{}, {1, 1, 1}, 0, 1);
    EXPECT_EQ(TS::Depth(1), TS::kDepth - 1);
    EXPECT_TRUE(log.Contains("stack 1 is full"));
    // The x position carries the push index, so 31 shows that the refused pushes 32 and 33
    // overwrote nothing.
    ExpectTop(1, {31.0f, 0.0f, 0.0f}, Quat{}, {1, 1, 1});
    TS::Pop(1);
    TS::Pop(1);
    EXPECT_EQ(TS::Depth(1), TS::kDepth - 1);
    // The two pops before this one only paid back the refused pushes. This one removes entry 31
    // and uncovers 30.
    TS::Pop(1);
    ExpectTop(1, {30.0f, 0.0f, 0.0f}, Quat{}, {1, 1, 1});

    log.Clear();
    // Valid stacks are 0 to 2, and an index on either side is reported by number.
    TS::Push({}, Quat{}, {}, 0, 3);
    TS::Pop(-1);
    EXPECT_TRUE(log.Contains("no stack 3"));
    EXPECT_TRUE(log.Contains("no stack -1"));
}

TEST_F(qzTransformStackTest, ComposeMatrixUnderTheSceneStack) {
    Matrix4 m;
    // Empty: the local transform with its rotation normalised.
    TS::ComposeMatrix({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, &m);
    ExpectMatrixNear(m, Rows({{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}));

    // Stacks 0 and 1 do not count; under stack 2 the positions add without turning or scaling.
    TS::Push({50.0f, 0.0f, 0.0f}, Quat{}, {9.0f, 9.0f, 9.0f}, 0, 0);
    TS::Push(kParentPosition, kAboutZ, kParentScale, 0, 2);
    TS::ComposeMatrix(kChildPosition, kAboutX, kChildScale, &m);
    Matrix4 expected;
    // The position is the plain sum (1, 1, 0) + (1, 2, 3). Push with flags 0x7 would give (-2, 4,
    // 3) instead.
    qzTransform{{2.0f, 3.0f, 3.0f}, kBoth, {2.0f, 6.0f, 4.0f}}.ToMatrix(expected);
    ExpectMatrixNear(m, expected);
}

TEST_F(qzTransformStackTest, ComposeMatrixFlagsByTheInheritFlags) {
    const Expected cases[] = {
        {0x0, {1, 1, 0}, kAboutX, {1, 2, 1}},
        {0x1, {2, 3, 3}, kAboutX, {1, 2, 1}},
        {0x2, {-1, 1, 0}, kBoth, {1, 2, 1}},
        {0x4, {1, 1, 0}, kAboutX, {2, 6, 4}}, // the position is never scaled here
        {0x4 | 0x8, {1, 1, 0}, kAboutX, {2, 6, 4}},
        {0x4 | 0x20, {1, 1, 0}, kAboutX, {1, 2, 1}},
        {0x2 | 0x10, {1, 1, 0}, kBoth, {1, 2, 1}},
        {0x2 | 0x40, {-1, 1, 0}, kAboutX, {1, 2, 1}},
        {0x7, {0, 3, 3}, kBoth, {2, 6, 4}},
        {0x7 | 0x10, {2, 3, 3}, kBoth, {2, 6, 4}},
    };
    // Pushed once for the whole table: each case relies on the call leaving stack 2 as it was.
    TS::Push(kParentPosition, kAboutZ, kParentScale, 0, 2);
    for (const Expected& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << k.flags);
        Vec3 position, scale;
        Quat rotation;
        Matrix4 m;
        TS::ComposeMatrixFlags(kChildPosition, kAboutX, kChildScale, &position, &rotation, &scale, k.flags,
                               &m);
        ExpectVecNear(position, k.position);
        ExpectQuatNear(rotation, k.rotation);
        ExpectVecNear(scale, k.scale);
        Matrix4 expected;
        // The matrix has to agree with the three separate outputs of the same call.
        qzTransform{k.position, k.rotation, k.scale}.ToMatrix(expected);
        ExpectMatrixNear(m, expected);
    }
    // The outputs are optional.
    Matrix4 m;
    TS::ComposeMatrixFlags(kChildPosition, kAboutX, kChildScale, nullptr, nullptr, nullptr, 0x7, &m);
    // The y translation under 0x7: the turn takes (1, 1, 0) to (-1, 1, 0), and the parent's 2
    // makes 3.
    EXPECT_NEAR(m.m[1][3], 3.0f, 1e-5f);
}

} // namespace
