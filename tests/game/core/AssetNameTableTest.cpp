/*
 * Checks the fixed table of asset file names: its size and padding, the number of names of each
 * kind, lookups from index to name and back, and the refusal of bad input. Index 0 is a
 * placeholder for no file, so real names run from 1 to 743.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "tests/support/LogCapture.h"

TEST(AssetNameTable, HoldsSevenHundredFortyFourZeroPaddedNames) {
    ASSERT_EQ(AssetNameTable::kCount, 744u);
    std::set<std::string> seen;
    for (uint32_t i = 0; i < AssetNameTable::kCount; ++i) {
        const char* entry = AssetNameTable::Entries()[i];
        // The bounded length lets an entry without a terminator fail the next check instead of
        // being read past its end.
        const size_t length = strnlen(entry, AssetNameTable::kNameSize);
        ASSERT_LT(length, AssetNameTable::kNameSize) << i;
        ASSERT_GT(length, 0u) << i;
        for (size_t b = length; b < AssetNameTable::kNameSize; ++b) ASSERT_EQ(entry[b], 0) << i;
        EXPECT_TRUE(seen.insert(entry).second) << "duplicate " << entry;
    }
}

TEST(AssetNameTable, EntriesByKindAddUpToTheTable) {
    std::map<std::string, int> kinds;
    // Starts at 1 because the placeholder has no suffix. The counts below add up to 743.
    for (uint32_t i = 1; i < AssetNameTable::kCount; ++i) {
        const std::string name = AssetNameTable::Name(i);
        const size_t dot = name.rfind('.');
        ASSERT_NE(dot, std::string::npos) << name;
        kinds[name.substr(dot)]++;
    }
    EXPECT_EQ(kinds[".anm"] + kinds[".an4"] + kinds[".an8"], 230);
    EXPECT_EQ(kinds[".scn"], 118);
    EXPECT_EQ(kinds[".lyr"], 339);
    EXPECT_EQ(kinds[".ts4"] + kinds[".ts8"], 54);
    EXPECT_EQ(kinds[".pal"], 1);
    EXPECT_EQ(kinds[".typ"], 1);
    // Looking up an absent suffix above would add it with a count of 0, so a size of nine shows
    // that no tenth kind exists.
    EXPECT_EQ(kinds.size(), 9u);
}

TEST(AssetNameTable, NamesByIndex) {
    const struct {
        uint32_t index;
        const char* name;
    } cases[] = {
        {0, "no file"},
        {1, "ambient_sfx.an4"},
        {113, "magicfurnace.an4"},
        {197, "forest_bgopt.pal"},
        {331, "master_enemies_palette_1.an4"},
        {336, "master_global_palette_1.scn"},
        {384, "tavinka.anm"},
        {385, "summer_tavinka.anm"},
        {386, "types.typ"},
        {645, "intro_ambush_nbg3.lyr"},
        {653, "ocean_entrance_opt.ts8"},
        {688, "sunshine_opt2.ts8"},
        {743, "brindleport_pf3_s80.lyr"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(AssetNameTable::Name(c.index), c.name) << c.index;
        EXPECT_EQ(AssetNameTable::Find(c.name), static_cast<int32_t>(c.index)) << c.name;
    }
}

TEST(AssetNameTable, IndexZeroAndIndicesOutsideTheTableAreNoFile) {
    EXPECT_TRUE(AssetNameTable::IsNoFile(0));
    EXPECT_FALSE(AssetNameTable::IsNoFile(1));
    EXPECT_TRUE(AssetNameTable::IsNoFile(744));

    // The capture must exist before the calls whose messages it is to hold.
    LogCapture log;
    EXPECT_EQ(AssetNameTable::Name(744), nullptr);
    EXPECT_EQ(AssetNameTable::Name(0xFFFF), nullptr);
    EXPECT_TRUE(log.Contains("Panicf asset index 744"));
    EXPECT_TRUE(log.Contains("Panicf asset index 65535"));
}

TEST(AssetNameTable, FindRefusesUnknownAndOverlongNames) {
    EXPECT_EQ(AssetNameTable::Find("nothere.anm"), -1);
    EXPECT_EQ(AssetNameTable::Find(nullptr), -1);
    EXPECT_EQ(AssetNameTable::Find("tavinka.anm_and_a_name_far_too_long_for_it"), -1);
    // The lookup is case-sensitive: the same name in lower case is found at 384.
    EXPECT_EQ(AssetNameTable::Find("TAVINKA.ANM"), -1);
}
