// The small math every renderer client uses: packed colours and the matrix operations.
#include "engine/render/Color32.h"

#include <gtest/gtest.h>

#include "engine/core/qzMath.h"

namespace {

TEST(Color32, AddSaturateCapsEachChannel) {
    EXPECT_EQ(Color32::AddSaturate({0x10203040u}, {0x01020304u}), Color32{0x11223344u});
    EXPECT_EQ(Color32::AddSaturate({0x80FF10F0u}, {0x90012020u}), Color32{0xFFFF30FFu});
}

TEST(Color32, ModulateMultipliesChannelsAndTruncates) {
    struct Case {
        uint32_t a, b, expected;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFF808080u, 0xFF808080u, 0xFF404040u}, // 128 x 128 / 255 = 64.25
        {0x00FF00FFu, 0xFFFFFFFFu, 0x00FF00FFu},
        {0x12345678u, 0x00000000u, 0x00000000u},
        {0xFF0A0B0Cu, 0x80FFFFFFu, 0x800A0B0Cu},
    };
    for (const Case& c : cases) {
        Color32 color{c.a};
        color.Modulate({c.b});
        EXPECT_EQ(color.argb, c.expected) << std::hex << c.a << " x " << c.b;
    }
}

TEST(Matrix4, MultiplyIsRowByColumn) {
    Matrix4 a, b, out;
    for (int i = 0; i < 16; ++i) {
        a.m[i / 4][i % 4] = float(i + 1);
        b.m[i / 4][i % 4] = float(16 - i);
    }
    Matrix4::Multiply(out, a, b);
    // Row 0 of a is 1 2 3 4; column 0 of b is 16 12 8 4.
    EXPECT_FLOAT_EQ(out.m[0][0], 1 * 16 + 2 * 12 + 3 * 8 + 4 * 4);
    // Row 3 of a is 13..16; column 2 of b is 14 10 6 2.
    EXPECT_FLOAT_EQ(out.m[3][2], 13 * 14 + 14 * 10 + 15 * 6 + 16 * 2);
    Matrix4 identity;
    Matrix4::Multiply(out, identity.InitIdentity(), a);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i / 4][i % 4], a.m[i / 4][i % 4]);
    Matrix4::Multiply(a, a, identity); // out may be an input
    EXPECT_EQ(a.m[2][1], 10.0f);
}

TEST(Matrix4, ScaleScalesTheFirstThreeColumnsOfTheFirstThreeRows) {
    float words[16];
    for (int i = 0; i < 16; ++i) words[i] = float(i + 1);
    Matrix4 m, out;
    m.Set(words);
    Matrix4::Scale(out, m, 2.0f, 3.0f, 4.0f);
    const float expected[16] = {2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 13, 14, 15, 16};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i / 4][i % 4], expected[i]) << i;
}

} // namespace
