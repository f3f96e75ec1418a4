// End to end: the town's leg of the route from the title with no save (route_town), and the file it
// saves loaded by a second run from the file select, which puts her where she saved with the same
// progress.
#include <gtest/gtest.h>

#include <filesystem>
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

class RouteTownRun : public ::testing::Test {
protected:
    // The leg runs once for both tests: its log and the user folder holding its save.
    static void SetUpTestSuite() {
        shots = TempDir("route-town-shots");
        log = RunProgram("route-town", route_town::Script(shots),
                         "LevelProbe: frame " + std::to_string(route_town::kEnd) + " ",
                         [](const std::string& folder) { home = folder; });
    }
    static inline std::string shots, log, home;
};

TEST_F(RouteTownRun, ANewFileTalksBuysAPotionAndSavesAtTheCrystal) {
    const std::vector<Probe> probes = ProbesOf(log);
    route_town::Check(probes, log, shots);
    route_town::CheckSave(probes, log, home);
}

// The saved file, copied into a new user folder, loaded from the file select: she stands where she
// saved, in the town, and the block the game holds is the saved one, time aside.
TEST_F(RouteTownRun, TheSavedFileLoadsWhereItWasSaved) {
    const std::string saveFile = route_town::SavePath(home);
    const std::vector<uint8_t> saved = route_town::SavedBlock(saveFile);
    ASSERT_EQ(saved.size(), GameData::kBlockSize) << "run A left no sound save";
    const std::string again =
        RunProgram("route-town-again", StartFirstSlot() + LevelFrames(EveryFrame(1, 60)),
                   "LevelProbe: frame 60 ", [&](const std::string& folder) {
                       std::filesystem::create_directories(folder + "/Corvane/gorvosgambit");
                       std::filesystem::copy_file(saveFile, route_town::SavePath(folder));
                   });
    const std::vector<Probe> probes = ProbesOf(again);
    ASSERT_FALSE(probes.empty()) << again.substr(0, 4000);
    const std::vector<route_town::Tail> tails = route_town::TailsOf(again);
    ASSERT_FALSE(tails.empty());
    EXPECT_EQ(tails.front().level, AssetNameTable::Find(demo_town::kSceneName));
    const GameLocation at = route_town::LocationOf(saved);
    for (int frame : {1, 60}) {
        const Probe& p = At(probes, frame);
        EXPECT_EQ(p.playfield, at.playfield) << frame;
        EXPECT_EQ(p.x, FixedToInt(at.x)) << frame;
        EXPECT_EQ(p.y, FixedToInt(at.y)) << frame;
    }
    const std::vector<route_town::Block> blocks = route_town::BlocksOf(again);
    const route_town::Block* loaded = route_town::BlockAt(blocks, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(route_town::BlockDifferences(saved, loaded->bytes), std::vector<size_t>{});
    EXPECT_EQ(route_town::BlockDifferences(saved, route_town::BlockAt(blocks, 60)->bytes),
              std::vector<size_t>{});
}

} // namespace
