/*
 * Feeds argument lists to qzCommandLine and reads back the table of name and value entries it
 * builds. An argument that starts with a dash opens an option, and the words after it become its
 * values. Parse replaces what an earlier call stored, so the tests can share the one static table
 * without clearing it between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qzCommandLine.h"

namespace {

struct ParseCase {
    std::vector<const char*> arguments;
    std::vector<std::pair<std::string, std::string>> entries; // name, value ("(none)" for no value)
};

// A missing value is null in the table and cannot go into a std::string, so it is shown as
// "(none)".
std::vector<std::pair<std::string, std::string>> Entries() {
    std::vector<std::pair<std::string, std::string>> out;
    for (uint32_t i = 0; i < qzCommandLine::Count(); ++i) {
        qzCommandLine::Entry entry = qzCommandLine::At(i);
        out.emplace_back(entry.name, entry.value ? entry.value : "(none)");
    }
    return out;
}

} // namespace

TEST(qzCommandLine, ParsesOptionsAndTheirWords) {
    const ParseCase cases[] = {
        {{"-w"}, {{"w", "(none)"}}},
        {{"-width", "800", "-height", "600"}, {{"width", "800"}, {"height", "600"}}},
        // A second word repeats the option; a word before any option has an empty name.
        {{"stray", "-x", "a", "b"}, {{"", "stray"}, {"x", "a"}, {"x", "b"}}},
        // A lone "-" is a word, not an option.
        {{"-v", "-"}, {{"v", "-"}}},
        {{}, {}},
    };
    for (const ParseCase& c : cases) {
        qzCommandLine::Parse(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(Entries(), c.entries) << "first argument: " << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST(qzCommandLine, NamesAreComparedWithoutCase) {
    const char* arguments[] = {"-W", "-Width", "1024", "-480P"};
    qzCommandLine::Parse(4, arguments);
    EXPECT_TRUE(qzCommandLine::HasFlag("w"));
    // The argument was written as an option, -480P, and HasWord still finds it.
    EXPECT_TRUE(qzCommandLine::HasWord("480p"));
    EXPECT_FALSE(qzCommandLine::HasWord("720p"));
    EXPECT_STREQ(qzCommandLine::GetValue("WIDTH"), "1024");
    // -W is followed by another option, so it has an entry without a value, while height has no
    // entry; both give null.
    EXPECT_EQ(qzCommandLine::GetValue("w"), nullptr);
    EXPECT_EQ(qzCommandLine::GetValue("height"), nullptr);
}

TEST(qzCommandLine, NumbersReadOnlyWhenTheWordIsAWholeNumber) {
    struct Case {
        std::vector<const char*> arguments;
        bool found;
        int32_t value;
    } cases[] = {
        {{"-width", "1280"}, true, 1280},
        {{"-width", "-5"}, false, 0}, // "-5" is an option of its own
        {{"-width"}, false, 0},
        {{"-width", "12px"}, false, 0},
        {{"-width", "99999999999"}, false, 0},
        {{"-height", "720"}, false, 0},
    };
    // A number is read whole or not at all: "12px" does not give 12, and 99999999999 is beyond the
    // range of int32_t.
    for (const Case& c : cases) {
        qzCommandLine::Parse(static_cast<int>(c.arguments.size()), c.arguments.data());
        int32_t value = 0;
        EXPECT_EQ(qzCommandLine::TryGetInt("width", &value), c.found) << c.arguments.back();
        // After a failed read the output is still 0, and GetInt returns its fallback of 77.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(qzCommandLine::GetInt("width", 77), c.found ? c.value : 77);
    }
}

TEST(qzCommandLine, TheTableKeepsTheLast32Entries) {
    std::vector<std::string> texts;
    // The texts are completed before any pointer is taken: growing the vector moves the strings,
    // and short ones may carry their characters inside the object.
    for (int i = 0; i < 34; ++i) texts.push_back("-o" + std::to_string(i));
    std::vector<const char*> arguments;
    for (const std::string& text : texts) arguments.push_back(text.c_str());
    qzCommandLine::Parse(static_cast<int>(arguments.size()), arguments.data());
    EXPECT_EQ(qzCommandLine::Count(), qzCommandLine::kMaxEntries);
    // 34 options for 32 places push out the two oldest, o0 and o1, so o2 becomes entry 0.
    EXPECT_FALSE(qzCommandLine::HasFlag("o0"));
    EXPECT_FALSE(qzCommandLine::HasFlag("o1"));
    EXPECT_TRUE(qzCommandLine::HasFlag("o2"));
    EXPECT_TRUE(qzCommandLine::HasFlag("o33"));
    EXPECT_STREQ(qzCommandLine::At(0).name, "o2");
    qzCommandLine::Clear();
    EXPECT_EQ(qzCommandLine::Count(), 0u);
}
