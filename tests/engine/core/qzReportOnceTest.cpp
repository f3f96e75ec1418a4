#include "engine/core/qzReportOnce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names of their own, so that no other test of the program has said them.
std::string Unique(const char* name) {
    static int count = 0;
    return "report-once-test-" + std::to_string(++count) + ":" + name;
}

TEST(qzReportOnce, EveryReaderOfOneBrokenFileLetsOneLineThroughBetweenThem) {
    const std::string name = Unique("cut.ts4");
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    qzReportOnce first, second;
    EXPECT_TRUE(first.First(name.c_str(), bytes.data(), bytes.size()));
    EXPECT_FALSE(first.First(name.c_str(), bytes.data(), bytes.size()));
    // A second reader of the same file (a cache node made again, another size of a font) stays silent,
    // and so does a plain check of it.
    EXPECT_FALSE(second.First(name.c_str(), bytes.data(), bytes.size()));
    EXPECT_FALSE(qzReportOnce::FirstForFile(name.c_str(), bytes.data(), bytes.size()));
    // Its own offers are still counted.
    EXPECT_EQ(first.Count(), 2u);
    EXPECT_EQ(second.Count(), 1u);
    // The same bytes copied elsewhere are the same file.
    const std::vector<uint8_t> copy = bytes;
    EXPECT_FALSE(qzReportOnce::FirstForFile(name.c_str(), copy.data(), copy.size()));
}

TEST(qzReportOnce, AnotherFileIsSaidAgainWhetherItsNameOrItsBytesDiffer) {
    const std::string name = Unique("sheet.anm");
    const std::string other = Unique("sheet.anm");
    const std::vector<uint8_t> bytes = {9, 9, 9, 9};
    const std::vector<uint8_t> changed = {9, 9, 9, 8};
    const std::vector<uint8_t> shorter = {9, 9, 9};
    ASSERT_TRUE(qzReportOnce::FirstForFile(name.c_str(), bytes.data(), bytes.size()));
    const struct {
        const char* what;
        const std::string& name;
        const std::vector<uint8_t>& bytes;
    } cases[] = {
        {"other bytes under the name", name, changed},
        {"fewer bytes under the name", name, shorter},
        {"the bytes under another name", other, bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(qzReportOnce::FirstForFile(c.name.c_str(), c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(qzReportOnce::FirstForFile(c.name.c_str(), c.bytes.data(), c.bytes.size()));
    }
}

TEST(qzReportOnce, AFileWithoutDataIsSaidOnceByItsName) {
    const std::string name = Unique("absent.otf");
    const uint8_t empty[1] = {0};
    EXPECT_TRUE(qzReportOnce::FirstForFile(name.c_str(), nullptr, 0));
    // No data and empty data are the same fault of the file.
    EXPECT_FALSE(qzReportOnce::FirstForFile(name.c_str(), nullptr, 0));
    EXPECT_FALSE(qzReportOnce::FirstForFile(name.c_str(), empty, 0));
    EXPECT_FALSE(qzReportOnce::FirstForFile(name.c_str(), nullptr, 12));
    EXPECT_TRUE(qzReportOnce::FirstForFile(nullptr, nullptr, 0));
    EXPECT_FALSE(qzReportOnce::FirstForFile("", nullptr, 0));
}

} // namespace
