#include <gtest/gtest.h>

#include <string>

#include "engine/core/qzUtf8.h"

namespace {

TEST(DecodeUtf8Char, DecodesOneSequence) {
    struct Case {
        std::string bytes; // lead byte first
        uint32_t code;
        size_t taken; // continuation bytes consumed
    };
    const Case cases[] = {
        {"\xC3\xA9", 0xE9, 1},
        {"\xE2\x82\xAC", 0x20AC, 2},
        {"\xF0\x9F\x98\x80", 0x1F600, 3},
        {"\xE2\x82\xAC!", 0x20AC, 2},     // stops after its own bytes
        {"\xC3(", (0x3u << 6) | 0x28, 1}, // continuation bytes are not checked
        {"A", 0, 0},                      // not a multi-byte lead
        {"\x80\x80", 0, 0},
        {"\xF8\x80\x80\x80\x80", 0, 0},
        {"\xE2\x82", 0, 1},     // cut short: stops at the end
        {"\xF0\x9F\x98", 0, 2}, // cut short
        {"\xC3", 0, 0},         // cut short with nothing after the lead
    };
    for (const Case& k : cases) {
        const char* begin = k.bytes.data() + 1;
        const char* end = k.bytes.data() + k.bytes.size();
        const char* cursor = begin;
        EXPECT_EQ(DecodeUtf8Char(cursor, end, static_cast<uint8_t>(k.bytes[0])), k.code) << k.bytes;
        EXPECT_EQ(static_cast<size_t>(cursor - begin), k.taken) << k.bytes;
    }
}

} // namespace
