/*
 * Checks how text between two bars is replaced by the value stored for that key. The tests fill a
 * dictionary through Set, then either run Substitute over whole strings or ask Find, Remove and
 * Count about single keys. A token is replaced only when its key is found with the same case, and
 * other text comes through unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/TextSubstitution.h"

namespace {

// The output starts with old text, so a Substitute that appended to it or left it alone on empty
// input would fail.
TextString Substitute(const TextSubstitution& dictionary, std::string_view text) {
    TextString out = "previous result";
    dictionary.Substitute(out, text);
    return out;
}

TEST(TextSubstitution, ReplacesKnownKeysAndKeepsTheRest) {
    TextSubstitution dictionary;
    ASSERT_TRUE(dictionary.Set("PLAYER", "Tavi"));
    ASSERT_TRUE(dictionary.Set("GOLD", "12"));
    ASSERT_TRUE(dictionary.Set("", "-"));
    struct Case {
        std::string text, result;
    };
    // In "x |NOPE|GOLD| y" the bar that closes the unknown key is not taken as the opening bar of
    // GOLD, so the whole text stays.
    const Case cases[] = {
        {"Hello |PLAYER|!", "Hello Tavi!"},
        {"|GOLD||PLAYER|", "12Tavi"},
        {"|UNKNOWN| stays", "|UNKNOWN| stays"},
        {"a |player| b", "a |player| b"}, // case matters
        {"x |NOPE|GOLD| y", "x |NOPE|GOLD| y"},
        {"x||y", "x-y"}, // the empty key
        {"open |PLAYER", "open |PLAYER"},
        {"|", "|"},
        {"ends with a bar |", "ends with a bar |"},
        {"", ""},
        {"no tokens", "no tokens"},
    };
    for (const Case& k : cases) EXPECT_EQ(Substitute(dictionary, k.text), k.result) << k.text;
}

TEST(TextSubstitution, AnEmptyDictionaryReturnsTheTextByteForByte) {
    const TextSubstitution dictionary;
    // The length is given because the text holds a NUL after its second bar, where a plain C
    // string would end.
    const std::string text("a|b|\0c|", 7);
    EXPECT_EQ(Substitute(dictionary, text), text);
    EXPECT_EQ(Substitute(dictionary, std::string_view()), "");
}

TEST(TextSubstitution, KeepsOneValuePerKeyUpToItsCapacity) {
    TextSubstitution dictionary(3);
    EXPECT_TRUE(dictionary.Set("b", "1"));
    EXPECT_TRUE(dictionary.Set("a", "2"));
    EXPECT_TRUE(dictionary.Set("c", "3"));
    EXPECT_FALSE(dictionary.Set("d", "4"));
    EXPECT_TRUE(dictionary.Set("a", "5")); // a key already there takes the new value
    EXPECT_EQ(dictionary.Count(), 3u);
    EXPECT_STREQ(dictionary.Find("a"), "5");
    EXPECT_STREQ(dictionary.Find("b"), "1");
    EXPECT_STREQ(dictionary.Find("c"), "3");
    EXPECT_EQ(dictionary.Find("d"), nullptr);
    EXPECT_EQ(dictionary.Find("A"), nullptr);
    EXPECT_TRUE(dictionary.Remove("b"));
    EXPECT_FALSE(dictionary.Remove("b"));
    EXPECT_EQ(dictionary.Find("b"), nullptr);
    EXPECT_STREQ(dictionary.Find("c"), "3");
    // There is room for "d" now because removing "b" brought the count below the capacity of
    // three.
    EXPECT_TRUE(dictionary.Set("d", "4"));
}

} // namespace
