#include "tools/qzDemoBosses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/AssetNameTable.h"
#include "game/bosses/spy/BossSpy.h"
#include "game/bosses/spy/BossSpyChemVat.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/gfx/SpriteSheetNode.h"
#include "tests/support/DemoFileBytes.h"
#include "tests/tools/DemoSheetChecks.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"

namespace demo_bosses_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_enemies::Origin;
using demo_enemies::SheetInfo;
using namespace demo_bosses;

// Each sheet under the asset index its class loads, with as many frames as the highest frame its clips
// step to, and the four boxes of every frame as the maker says; the bodies that stand (the spy, the
// squid, its room parts, the mini squids, the meal) stand on their origin, the vat is centred on it.
TEST(DemoBossesTest, EverySheetHasItsIndexFramesAndFourBoxes) {
    const auto files = FilesByName({Files});
    const struct {
        const char* name;
        uint32_t asset;
        uint32_t frames;
        Origin origin;
    } kCases[] = {{"boss_spy.anm", BossSpy::kAnimationAsset, 131, Origin::kFeet},
                  {"boss_spy_chemvat.anm", BossSpyChemVat::kAnimationAsset, 2, Origin::kCentre},
                  {"boss_squid.anm", SquidBoss::kAnimationAsset, 60, Origin::kFeet},
                  {"mini_squid.anm", MiniSquid::kAnimationAsset, 22, Origin::kFeet},
                  {"tastymeal.an4", TastyMeal::kAnimationAsset, 9, Origin::kFeet}};
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetNameTable::Find(c.name), int32_t(c.asset));
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->frames, c.frames);
        ASSERT_EQ(files.count(c.name), 1u);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), c.frames);
        EXPECT_TRUE(demo_bosses::FramePixels(*sheet, c.frames).empty()) << "past the last frame";
        for (const demo_enemies::Run& run : sheet->runs) EXPECT_EQ(run.origin, c.origin) << run.first;
        demo_sheet_checks::ExpectFrameBoxes(*sheet, bytes);
    }
}

// The clips the classes name step only to frames their sheets have, in the rows the sheets colour them
// in: the squid's in every state, its room parts' signs, the meal's, the mini squids' walks and wait.
TEST(DemoBossesTest, TheGamesClipsFindTheirFramesInTheirRows) {
    std::vector<const AnimSequenceDesc*> clips = {
        &SquidBossRoomPart::WarningClip(), &SquidBossRoomPart::ChosenClip(), &TastyMeal::Clip(),
        &MiniSquid::WalkClip(0),           &MiniSquid::WalkClip(1),          &MiniSquid::WaitClip()};
    for (uint8_t state = 0; state < 40; ++state) clips.push_back(&SquidBoss::ClipOf(state));
    uint32_t steps = 0;
    for (const AnimSequenceDesc* clip : clips) {
        SCOPED_TRACE(clip->fileName);
        const SheetInfo* sheet = FindSheet(clip->fileName);
        ASSERT_NE(sheet, nullptr);
        for (uint32_t i = 0; i < clip->stepCount; ++i) {
            if (clip->steps[i].code < 0) continue;
            const demo_enemies::Run* run = RunOf(*sheet, uint32_t(clip->steps[i].value));
            ASSERT_NE(run, nullptr) << "step " << i << " frame " << clip->steps[i].value;
            EXPECT_EQ(run->row, clip->paletteRow) << "frame " << clip->steps[i].value;
            ++steps;
        }
    }
    EXPECT_GT(steps, clips.size());
    // The room parts show their signs in the squid's row, overriding the clip's.
    EXPECT_EQ(SquidBossRoomPart::kPaletteRow, kSquidRow);
    EXPECT_EQ(SquidBoss::kPaletteRow, kSquidRow);
}

// Every drawn frame shows a few inks, all coloured in its run's palette row; the palettes the classes
// load are written under their asset indices (the meal's is the master palette).
TEST(DemoBossesTest, FramesAreAFewDrawingsInColouredInks) {
    const auto palettes = FilesByName({demo_heroine::Files, demo_effects::Files, Files});
    for (const SheetInfo& sheet : Sheets())
        demo_sheet_checks::ExpectFewColouredDrawings(
            sheet, palettes, [&sheet](uint32_t frame) { return demo_bosses::FramePixels(sheet, frame); });
    const struct {
        const char* palette;
        uint32_t asset;
    } kPalettes[] = {{kBossPalette, BossSpy::kPaletteAsset},
                     {kBossPalette, SquidBoss::kPaletteAsset},
                     {kBossPalette, MiniSquid::kPaletteAsset},
                     {kBossPalette, SquidBossRoomPart::kPaletteAsset},
                     {kVatPalette, BossSpyChemVat::kPaletteAsset},
                     {demo_enemies::kMasterPalette, TastyMeal::kPaletteAsset}};
    for (const auto& p : kPalettes) {
        EXPECT_EQ(AssetNameTable::Find(p.palette), int32_t(p.asset)) << p.palette;
        EXPECT_EQ(palettes.count(p.palette), 1u) << p.palette;
    }
    EXPECT_EQ(kVatRow, uint32_t(BossSpyChemVat::kPaletteRow));
    EXPECT_EQ(kMealRow, uint32_t(TastyMeal::kPaletteRow));
}

// A mini squid dropped by a hit draws itself in one of four rows of its own choosing: each holds every
// ink the mini squid's frames use, as do the rows its clips name; the palettes colour nothing else.
TEST(DemoBossesTest, EveryRowAMiniSquidMayTakeIsColoured) {
    const SheetInfo* mini = FindSheet("mini_squid.anm");
    ASSERT_NE(mini, nullptr);
    std::set<uint8_t> inks;
    for (uint32_t f = 0; f < mini->frames; ++f)
        for (uint8_t ink : demo_bosses::FramePixels(*mini, f))
            if (ink) inks.insert(ink);
    ASSERT_GE(inks.size(), 3u);
    const std::vector<uint16_t> colours = BossColors();
    std::set<uint32_t> rows;
    for (uint32_t row = MiniSquid::kFirstDropRow;
         row < uint32_t(MiniSquid::kFirstDropRow + MiniSquid::kDropRows); ++row)
        rows.insert(row);
    for (const demo_enemies::Run& run : mini->runs) rows.insert(run.row);
    for (uint32_t row : rows)
        for (uint8_t ink : inks)
            EXPECT_NE(colours[row * 16 + ink], 0) << "row " << row << " ink " << int(ink);

    const std::set<uint32_t> ours = {kSpyBodyRow, kSpyCoatRow, kSquidRow, 3, 5, 6, 7, 8};
    for (uint32_t i = 0; i < 256; ++i) {
        if (!ours.count(i / 16)) {
            EXPECT_EQ(colours[i], 0) << "row " << i / 16 << " ink " << i % 16;
        }
    }
    const std::vector<uint16_t> vat = VatColors();
    uint32_t vatInks = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        if (vat[i] == 0) continue;
        EXPECT_EQ(i / 16, kVatRow) << i;
        ++vatInks;
    }
    EXPECT_GE(vatInks, 4u);
    const auto files = FilesByName({Files});
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(SceneColour(files.at(kBossPalette), i / 16, i % 16), colours[i]) << i;
        EXPECT_EQ(SceneColour(files.at(kVatPalette), i / 16, i % 16), vat[i]) << i;
    }
}

// The meal shows under the squid by its plate: every frame, whole to bones, draws the plate's ink along
// its bottom rows, in a colour of the master palette's meal row that the squid's own rows never use.
TEST(DemoBossesTest, EveryMealFrameShowsItsPlateInAColourOfItsOwn) {
    const SheetInfo* meal = FindSheet("tastymeal.an4");
    ASSERT_NE(meal, nullptr);
    uint32_t frames = 0;
    for (const demo_enemies::Run& run : meal->runs)
        for (uint32_t f = run.first; f <= run.last; ++f, ++frames) {
            const std::vector<uint8_t> pixels = demo_bosses::FramePixels(*meal, f);
            ASSERT_EQ(pixels.size(), size_t(run.width) * run.height);
            size_t plate = 0;
            for (uint32_t y = run.height - 4; y < run.height; ++y)
                for (uint32_t x = 0; x < run.width; ++x) plate += pixels[y * run.width + x] == kMealPlateInk;
            EXPECT_GE(plate, 20u) << "frame " << f;
        }
    EXPECT_EQ(frames, meal->frames);
    const uint16_t colour = demo_heroine::MasterColors()[kMealRow * 16 + kMealPlateInk];
    EXPECT_NE(colour, 0);
    const std::vector<uint16_t> boss = BossColors();
    for (uint32_t ink = 0; ink < 16; ++ink) EXPECT_NE(boss[kSquidRow * 16 + ink], colour) << "ink " << ink;
}

} // namespace demo_bosses_test
