/*
 * Writes small preload files in memory with qzPreloadTableWriter and checks what PreloadTable
 * makes of them. A pair joins two assets with two flag values; a group lists pairs by index under
 * the index of an asset. AddPair returns the index that AddGroup takes, so pairs are added before
 * the groups that list them. Damage to the file's structure makes Parse return false and leaves
 * the table empty, while an index out of range costs just the entry that uses it and logs a line.
 */
#include "game/core/PreloadTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sys/os/os.h"
#include "tests/support/LogCapture.h"
#include "tools/qzPreloadTableWriter.h"

namespace {

TEST(PreloadTableTest, PairsAndGroupsAreRead) {
    qzPreloadTableWriter writer;
    // Asset 384 "tavinka.anm" with the sprite palette of scene 313 "hud_pal.scn" from row 9; asset 382
    // "mermaid.anm" with a ".pal" from colour 0.
    const uint32_t p0 = writer.AddPair(384, 313, 0x100, 9); // only the low byte of a flag word counts
    const uint32_t p1 = writer.AddPair(382, 313, qzPreloadTableWriter::kFlag_PalFile | 1, 7);
    writer.AddGroup(0, {p0});
    writer.AddGroup(389, {p1, p0});
    const std::vector<uint8_t> bytes = writer.Write();
    PreloadTable table;
    ASSERT_TRUE(table.Parse(bytes.data(), bytes.size()));
    ASSERT_EQ(table.PairCount(), 2u);
    ASSERT_EQ(table.GroupCount(), 2u);
    const PreloadPair& a = table.pairs[0];
    EXPECT_EQ(a.assetA, 384u);
    EXPECT_STREQ(a.nameA, "tavinka.anm");
    EXPECT_STREQ(a.nameB, "hud_pal.scn");
    EXPECT_EQ(a.flagsA, 0);
    EXPECT_FALSE(a.PaletteIsPalFile());
    EXPECT_EQ(a.PaletteRow(), 9u);
    const PreloadPair& b = table.pairs[1];
    EXPECT_TRUE(b.PaletteIsPalFile());
    EXPECT_TRUE(b.PaletteFromColor0());
    // The colour-0 bit makes the row 0, although flagsB keeps the 7 that was written.
    EXPECT_EQ(b.PaletteRow(), 0u);
    EXPECT_EQ(b.flagsB, 7);

    const PreloadGroup* global = table.FindGroup(0);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->pairs, std::vector<uint32_t>{0});
    const PreloadGroup* level = table.FindGroup(389);
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->name, "cave_nbg1.lyr"); // the name of the group's asset
    // The group keeps the order given to AddGroup, here the second pair first.
    EXPECT_EQ(level->pairs, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(table.FindGroup(5), nullptr);
}

TEST(PreloadTableTest, GroupWithoutPairsTakesThreeWords) {
    qzPreloadTableWriter writer;
    const uint32_t pair = writer.AddPair(384, 313, 0, 0);
    // The empty group comes first, so a reader that skipped the wrong number of words after it
    // would misread the asset index and pairs of group 11.
    writer.AddGroup(10, {});
    writer.AddGroup(11, {pair});
    const std::vector<uint8_t> bytes = writer.Write();
    PreloadTable table;
    ASSERT_TRUE(table.Parse(bytes.data(), bytes.size()));
    ASSERT_EQ(table.GroupCount(), 2u);
    EXPECT_TRUE(table.groups[0].pairs.empty());
    EXPECT_EQ(table.groups[1].assetIndex, 11u);
    EXPECT_EQ(table.groups[1].pairs, std::vector<uint32_t>{0});
}

TEST(PreloadTableTest, BrokenFilesLeaveTheTableEmpty) {
    qzPreloadTableWriter writer;
    const uint32_t pair = writer.AddPair(384, 313, 0, 0);
    writer.AddGroup(0, {pair, pair});
    const std::vector<uint8_t> good = writer.Write();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool logged;
    };
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] ^= 1;
    std::vector<uint8_t> manyPairs = good;
    // Byte 7 is the top byte of the little-endian count at offset 4. A size worked out in 32 bits
    // as the count times a multiple of four bytes would lose the 0x40000000 and look like one
    // pair, so the check must not wrap.
    manyPairs[4 + 3] = 0x40; // pair count 0x40000001
    std::vector<uint8_t> manyGroups = good;
    manyGroups[8] = 3;
    // Ten bytes end inside the 12-byte header (magic, pair count, group count), which fails as
    // silently as a wrong magic; damage found after the header is logged.
    const Case cases[] = {
        {"empty", {}, false},
        {"wrong magic", wrongMagic, false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 10), false},
        {"pairs cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20), true},
        {"group list cut short", std::vector<uint8_t>(good.begin(), good.end() - 4), true},
        {"pair count beyond the file", manyPairs, true},
        {"group count beyond the file", manyGroups, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreloadTable table;
        // Stale pairs from earlier use must be gone after a failed Parse.
        table.pairs.resize(3);
        LogCapture log;
        EXPECT_FALSE(table.Parse(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(table.PairCount(), 0u);
        EXPECT_EQ(table.GroupCount(), 0u);
        EXPECT_EQ(table.magic, PreloadTable::kMagic);
        EXPECT_EQ(log.Contains("PreloadTable(ERROR)"), c.logged);
    }
}

TEST(PreloadTableTest, IndicesOutsideTheirTablesAreLeftOutWithAPanicLine) {
    qzPreloadTableWriter writer;
    const uint32_t good = writer.AddPair(384, 313, 0, 15);
    const uint32_t badAsset = writer.AddPair(744, 313, 0, 0);
    // Rows 0 to 15 are valid here, so the 15 above passes and 16 is the first one refused.
    const uint32_t badRow = writer.AddPair(384, 313, 0, 16);
    const uint32_t rowIgnored = writer.AddPair(384, 313, 1, 200); // from colour 0: flags B unused
    writer.AddGroup(0, {good, badAsset, badRow, 99, rowIgnored});
    writer.AddGroup(5000, {good});
    const std::vector<uint8_t> bytes = writer.Write();
    PreloadTable table;
    LogCapture log;
    ASSERT_TRUE(table.Parse(bytes.data(), bytes.size()));
    EXPECT_TRUE(log.Contains("Panicf preloadsf.bin: preload pair 1 names asset 744"));
    EXPECT_TRUE(log.Contains("Panicf preloadsf.bin: preload pair 2 uses palette row 16"));
    EXPECT_TRUE(log.Contains("Panicf preloadsf.bin: preload group 0 names pair 99"));
    EXPECT_TRUE(log.Contains("Panicf preloadsf.bin: preload group 1 names asset 5000"));
    ASSERT_EQ(table.GroupCount(), 1u);
    // Indices 0 and 3 survive as written: dropping a pair from a group does not renumber the
    // others. Group 1 is left out whole, as its own asset index is bad.
    EXPECT_EQ(table.groups[0].pairs, (std::vector<uint32_t>{good, rowIgnored}));
}

TEST(PreloadTableTest, LoadReadsTheFileAndAMissingFileLeavesTheTableEmpty) {
    const char* tmp = std::getenv("QZ_TEST_TMP");
    const std::string folder = tmp ? tmp : "/tmp";
    ASSERT_TRUE(sys::CreateDirectories(folder.c_str()));
    const std::string path = folder + "/preload_test.bin";
    qzPreloadTableWriter writer;
    writer.AddGroup(3, {writer.AddPair(384, 313, 0, 2)});
    const std::vector<uint8_t> bytes = writer.Write();
    ASSERT_TRUE(sys::WriteWholeFile(path.c_str(), bytes.data(), bytes.size()));
    PreloadTable table;
    EXPECT_TRUE(table.Load(path.c_str()));
    EXPECT_EQ(table.PairCount(), 1u);
    ASSERT_NE(table.FindGroup(3), nullptr);

    LogCapture log;
    // The table still holds the pair of the first load, so this also shows that a failed load
    // empties it. A missing file is not logged.
    EXPECT_FALSE(table.Load((folder + "/no_such_preload.bin").c_str()));
    EXPECT_EQ(table.PairCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
