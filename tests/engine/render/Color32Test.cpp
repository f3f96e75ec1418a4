// The small math every renderer client uses: packed colours and the matrix operations.
#include "engine/render/Color32.h"

#include <gtest/gtest.h>


namespace {

TEST(Color32, AddSaturateCapsEachChannel) {
    EXPECT_EQ(Color32::AddSaturate({0x10203040u}, {0x01020304u}), Color32{0x11223344u});
    // Three ways to meet the cap: 0x80 + 0x90 = 0x110 and 0xF0 + 0x20 = 0x110 become 0xFF, and
    // 0xFF + 0x01 stays 0xFF. No carry may reach the neighbour: 0x10 + 0x20 is still 0x30.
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
        // Modulate changes the colour in place, so it works on a copy and c.a still holds the
        // input for the message.
        Color32 color{c.a};
        color.Modulate({c.b});
        EXPECT_EQ(color.argb, c.expected) << std::hex << c.a << " x " << c.b;
    }
}

} // namespace
