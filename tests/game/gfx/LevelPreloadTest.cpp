// Level preloading from written sheets, palettes and preload tables.
#include "game/gfx/LevelPreload.h"

#include <gtest/gtest.h>

#include "game/core/AssetNameTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteGraphicsTestSupport.h"
#include "tools/qzPreloadTableWriter.h"

namespace {

// Checks which texture variants a preload group uploads and which map keeps the result. Each test
// writes a table of sheet and palette pairs, parses it into the PreloadTable singleton and calls
// LoadPreloadGroup, with key 0 for the global group or a level's scene asset number. The call
// returns the number of variants uploaded. Pairs name files by asset number, so the fixture
// registers its files under the names AssetNameTable gives for those numbers.
constexpr uint32_t kArcher = 32;       // "archer.anm"
constexpr uint32_t kBat = 33;          // "bat.anm"
constexpr uint32_t kEnemyScene = 333;  // "master_enemy_palette_1.scn"
constexpr uint32_t kForestPal = 197;   // "forest_bgopt.pal"
constexpr uint32_t kCaveLevel = 188;   // "cave0_0.scn"
constexpr uint32_t kDesertLevel = 189; // "desert0_0.scn"

// Archer has 3 frame sets and bat 2, so a palette new to a sheet adds 3 or 2 to the count
// LoadPreloadGroup returns.
class LevelPreloadTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        Register(AssetNameTable::Name(kArcher), sprite_test::Sheet(3));
        Register(AssetNameTable::Name(kBat), sprite_test::Sheet(2));
        RegisterScene(AssetNameTable::Name(kEnemyScene));
        Register(AssetNameTable::Name(kForestPal), qzPaletteWriter::WritePal(qzPaletteWriter::TestPalette()));
    }

    // Returns nothing because ASSERT_TRUE needs a void function. The bytes are gone once this
    // returns, so the loads that follow rely on the table keeping no pointer into them.
    void UseTable(const qzPreloadTableWriter& writer) {
        const std::vector<uint8_t> bytes = writer.Write();
        ASSERT_TRUE(PreloadTable::Get().Parse(bytes.data(), bytes.size()));
    }

    const uint16_t* SceneRow(uint32_t row) {
        return SceneNode(AssetNameTable::Name(kEnemyScene))->SpriteRow(row);
    }

    // The maps are keyed by sheet node, so the asset number is first turned into a name and then a
    // node. Null means no entry; otherwise the pointer lasts only as long as the map's entry.
    const PreloadEntry* Entry(const PreloadMap& map, uint32_t sheetAsset) {
        const auto found = map.find(SheetNode(AssetNameTable::Name(sheetAsset)));
        return found == map.end() ? nullptr : &found->second;
    }
};

TEST_F(LevelPreloadTest, GlobalGroupPreparesEveryFrameSetWithItsPalette) {
    qzPreloadTableWriter writer;
    // AddPair takes sheet, palette source, flags and palette row; with flags 0 the row comes from
    // the scene's sprite palette.
    writer.AddGroup(0, {writer.AddPair(kArcher, kEnemyScene, 0, 5), writer.AddPair(kBat, kEnemyScene, 0, 2)});
    UseTable(writer);

    EXPECT_EQ(LoadPreloadGroup(0), 5u); // 3 + 2 frame sets, one variant each
    EXPECT_TRUE(LevelPreloadMap().empty());
    ASSERT_EQ(GlobalPreloadMap().size(), 2u);
    const PreloadEntry* archer = Entry(GlobalPreloadMap(), kArcher);
    ASSERT_NE(archer, nullptr);
    EXPECT_EQ(archer->assetName, "archer.anm");
    ASSERT_EQ(archer->sets.size(), 3u);
    for (const TextureSet* set : archer->sets) {
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->variantCount, 1);
        EXPECT_TRUE(set->HasVariant(SceneRow(5)));
    }
    EXPECT_TRUE(Entry(GlobalPreloadMap(), kBat)->sets[1]->HasVariant(SceneRow(2)));
}

TEST_F(LevelPreloadTest, LevelWhoseSheetsTheGlobalGroupPreparedWithTheSamePalettesMakesNoEntries) {
    qzPreloadTableWriter writer;
    const uint32_t pair = writer.AddPair(kArcher, kEnemyScene, 0, 5);
    writer.AddGroup(0, {pair});
    // Same sheet, scene and row as the global pair, so the three sets already have the variant and
    // the level has nothing to upload or keep.
    writer.AddGroup(kCaveLevel, {writer.AddPair(kArcher, kEnemyScene, 0, 5)});
    UseTable(writer);

    EXPECT_EQ(LoadPreloadGroup(0), 3u);
    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 0u);
    EXPECT_TRUE(LevelPreloadMap().empty());
}

TEST_F(LevelPreloadTest, LevelPaletteTheGlobalGroupLacksGetsItsOwnEntryOverTheSharedSets) {
    qzPreloadTableWriter writer;
    writer.AddGroup(0, {writer.AddPair(kArcher, kEnemyScene, 0, 5)});
    writer.AddGroup(kCaveLevel, {writer.AddPair(kArcher, kEnemyScene, 0, 6)});
    UseTable(writer);

    LoadPreloadGroup(0);
    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 3u);
    const PreloadEntry* level = Entry(LevelPreloadMap(), kArcher);
    const PreloadEntry* global = Entry(GlobalPreloadMap(), kArcher);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(global, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(level->sets[i], global->sets[i]) << "one texture set per sheet frame";
        // Row 5 from the global group and row 6 from the level sit side by side in the set.
        EXPECT_EQ(level->sets[i]->variantCount, 2);
        EXPECT_TRUE(level->sets[i]->HasVariant(SceneRow(6)));
    }
    // Loading the level again uploads nothing more.
    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 0u);
}

TEST_F(LevelPreloadTest, PaletteFileFromColourZeroStaysAliveWithTheEntry) {
    qzPreloadTableWriter writer;
    // As a row, 9 would begin at colour 144, 16 colours to a row; with kFlag_FromColor0 the
    // variant begins at colour 0 instead.
    writer.AddGroup(
        kCaveLevel,
        {writer.AddPair(kBat, kForestPal,
                        qzPreloadTableWriter::kFlag_PalFile | qzPreloadTableWriter::kFlag_FromColor0, 9)});
    UseTable(writer);

    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 2u);
    const PreloadEntry* entry = Entry(LevelPreloadMap(), kBat);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->palettes.size(), 1u);
    const PaletteNode* palette = entry->palettes[0];
    EXPECT_EQ(PaletteNode::CacheCount(), 1u);
    EXPECT_TRUE(entry->sets[0]->HasVariant(palette->Colors())) << "colour 0, not row flags B";
    // Read after the first load, so it already includes the entry's reference; a second load that
    // took another would raise it.
    const uint32_t refs = palette->refCount;

    // Every level load holds the same single reference.
    LoadPreloadGroup(kCaveLevel);
    EXPECT_EQ(entry->palettes.size(), 1u);
    EXPECT_EQ(palette->refCount, refs);
}

TEST_F(LevelPreloadTest, KeysWithoutAGroupAndAnEmptyTablePreloadNothing) {
    EXPECT_EQ(LoadPreloadGroup(0), 0u);
    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 0u);

    qzPreloadTableWriter writer;
    writer.AddGroup(kCaveLevel, {writer.AddPair(kArcher, kEnemyScene, 0, 1)});
    UseTable(writer);
    EXPECT_EQ(LoadPreloadGroup(kDesertLevel), 0u);
    EXPECT_EQ(LoadPreloadGroup(0), 0u);
    EXPECT_TRUE(LevelPreloadMap().empty());
    EXPECT_TRUE(GlobalPreloadMap().empty());
    EXPECT_EQ(TextureSet::CacheCount(), 0u);
}

TEST_F(LevelPreloadTest, NinthPaletteOfASetIsNotUploaded) {
    qzPreloadTableWriter writer;
    std::vector<uint32_t> pairs;
    for (uint32_t row = 0; row < 9; ++row) pairs.push_back(writer.AddPair(kBat, kEnemyScene, 0, row));
    writer.AddGroup(kCaveLevel, pairs);
    UseTable(writer);

    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 16u); // 8 variants x 2 frame sets
    const PreloadEntry* entry = Entry(LevelPreloadMap(), kBat);
    ASSERT_NE(entry, nullptr);
    for (const TextureSet* set : entry->sets) {
        EXPECT_EQ(set->variantCount, 8);
        // Rows 0 to 7 fill the 8 places in the order the pairs were added, which leaves row 8 out.
        EXPECT_FALSE(set->HasVariant(SceneRow(8)));
    }
}

TEST_F(LevelPreloadTest, PairsWhoseFilesAreMissingOrBrokenAreSkipped) {
    Register("bone.anm", {1, 2, 3}); // asset 10: too short to be a sheet
    qzPreloadTableWriter writer;
    // The good pair comes last: if loading stopped at the first bad pair, the count would be 0 and
    // not the archer's 3.
    writer.AddGroup(kCaveLevel, {writer.AddPair(10, kEnemyScene, 0, 1), // broken sheet
                                 writer.AddPair(24, kEnemyScene, 0, 1), // "rock.anm": no such file
                                 writer.AddPair(kBat, 336, 0, 1),       // scene not there
                                 writer.AddPair(kArcher, kEnemyScene, 0, 1)});
    UseTable(writer);

    LogCapture log;
    EXPECT_EQ(LoadPreloadGroup(kCaveLevel), 3u);
    // The bat's sheet is good but its scene is missing, and a pair needs both, so the bat gets no
    // entry.
    EXPECT_EQ(LevelPreloadMap().size(), 1u);
    EXPECT_NE(Entry(LevelPreloadMap(), kArcher), nullptr);
    EXPECT_FALSE(log.Lines().empty());
}

} // namespace
