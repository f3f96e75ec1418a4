// The progress line the route's runs compare blocks by (the runs themselves play in FullRouteRun).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/LevelProbe.h"
#include "tests/game/e2e/RouteTown.h"

using namespace game_run;

namespace {

// The progress line's bytes come back through the parser; a block counts as changed by any byte but the
// checksum's and the play time's.
TEST(RouteTownProbe, TheProgressLineReadsBackAndOnlyTimeLeavesItUnchanged) {
    std::vector<uint8_t> block(GameData::kBlockSize);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + 3);
    const std::vector<route_town::Block> read =
        route_town::BlocksOf("noise\n" + LevelProbe::ProgressLine(42, block.data(), block.size()));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].frame, 42);
    EXPECT_EQ(read[0].bytes, block);
    const struct {
        size_t byte;
        bool changed;
    } cases[] = {{0, false},
                 {3, false},
                 {4, true},
                 {GameData::kPlayTimeOffset - 1, true},
                 {GameData::kPlayTimeOffset, false},
                 {GameData::kPlayTimeOffset + 4 * GameData::kSlotCount - 1, false},
                 {GameData::kPlayTimeOffset + 4 * GameData::kSlotCount, true},
                 {GameData::kBlockSize - 1, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> other = block;
        other[c.byte] ^= 0x10;
        EXPECT_EQ(LevelProbe::ProgressChanged(block.data(), other.data(), block.size()), c.changed) << c.byte;
        EXPECT_EQ(route_town::BlockDifferences(block, other).empty(), !c.changed) << c.byte;
    }
    EXPECT_FALSE(LevelProbe::ProgressChanged(block.data(), block.data(), block.size()));
}

} // namespace
