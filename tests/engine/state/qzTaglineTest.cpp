/*
 * Checks the random number helper, the word lists and the finished lines that are built from them.
 * The sizes of the lists are pinned to exact numbers, so adding or removing a word means changing
 * the tables here as well. The results are random, so the tests draw many times and check the
 * properties that each result must have.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/state/qzTagline.h"

namespace {

bool StartsWith(const std::string& text, const char* start) {
    return text.compare(0, strlen(start), start) == 0;
}

TEST(qzTagline, RandomIntUpToStaysWithinItsRange) {
    // The upper bound is included in the range, so a bound of 0 leaves 0 as the one possible
    // result.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(RandomIntUpTo(0), 0);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = RandomIntUpTo(6);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 6);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 7u) << "every value of 0..6 comes up";
    EXPECT_EQ(RandomIntUpTo(-3), 0);
}

TEST(qzTagline, TheWordListsHaveTheirShapes) {
    // Rows are themes and columns are the parts of a pitch.
    const size_t pitch[kTaglineThemeCount][kTaglinePartCount] = {
        {4, 53, 76, 176}, {4, 47, 57, 17}, {5, 21, 31, 51},
        {6, 27, 40, 14},  {3, 26, 73, 35}, {4, 112, 166, 109},
    };
    for (int theme = 0; theme < kTaglineThemeCount; ++theme)
        for (int part = 0; part < kTaglinePartCount; ++part) {
            SCOPED_TRACE(std::to_string(theme) + "/" + std::to_string(part));
            const qzTaglineList list = TaglinePitchList(theme, part);
            ASSERT_EQ(list.count, pitch[theme][part]);
            std::set<std::string> words;
            for (size_t i = 0; i < list.count; ++i) {
                ASSERT_NE(list.words[i], nullptr);
                EXPECT_GT(strlen(list.words[i]), 0u);
                words.insert(list.words[i]);
            }
            EXPECT_EQ(words.size(), list.count) << "no word twice";
        }
    const size_t feature[3] = {94, 92, 93};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TaglineFeatureList(i).count, feature[i]);
    // Index 6 for a theme and 3 for a feature list are the first ones past the end; they must give
    // an empty list.
    EXPECT_EQ(TaglinePitchList(6, 0).count, 0u);
    EXPECT_EQ(TaglineFeatureList(3).count, 0u);
}

TEST(qzTagline, EveryLineIsAPitchOrAFeatureLineEndingInAnExclamationMark) {
    const char* pitch = "Our current super top secret project:\n";
    int pitches = 0, features = 0;
    for (int i = 0; i < 500; ++i) {
        BuildRandomTagline();
        const std::string line = TaglineBuffer();
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '!') << line;
        if (StartsWith(line, pitch)) {
            ++pitches;
            EXPECT_NE(line.find(" where you "), std::string::npos) << line;
            // The prefix ends in its own line break at index strlen(pitch) - 1, and find returns
            // the first break, so none may come earlier.
            EXPECT_EQ(line.find('\n'), strlen(pitch) - 1) << "one line break, after the colon";
        } else {
            ASSERT_TRUE(StartsWith(line, "Now with ")) << line;
            ++features;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
    // Without these two counts the loop would also pass if one kind of line were never built.
    EXPECT_GT(pitches, 0);
    EXPECT_GT(features, 0);
}

} // namespace
