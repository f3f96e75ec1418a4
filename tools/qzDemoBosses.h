// The demo data's sheets for the spy, its vat, the squid with its room parts, the mini squids and the
// meal, cut and boxed like the enemies' sheets (boxes 0-3 a frame, runs of a few drawings), and the two
// palettes they are drawn in: the bosses' palette (the spy's rows 0 and 1, the squid's row 2, the mini
// squids' rows 3 and 5-8) and the vat's own. The meal is drawn with inks the master palette's row 10
// already holds. The spawners show the mini squid's sheet, which they never draw.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzDemoEnemies.h"

namespace demo_bosses {

constexpr const char* kBossPalette = "master_boss_palette_2.scn";
constexpr const char* kVatPalette = "boss_spy_chemvat.scn";

// The rows the sheets are drawn in.
constexpr uint32_t kSpyBodyRow = 0, kSpyCoatRow = 1, kSquidRow = 2, kVatRow = 7, kMealRow = 10;
constexpr uint32_t kMiniSquidRows[] = {3, 5, 6, 7, 8};
// The meal's plate, drawn across its bottom rows in every frame: what shows the meal under the squid.
constexpr uint8_t kMealPlateInk = 6;

const std::vector<demo_enemies::SheetInfo>& Sheets();
const demo_enemies::SheetInfo* FindSheet(const std::string& name);
std::vector<uint8_t> FramePixels(const demo_enemies::SheetInfo& sheet, uint32_t frame);

// The bosses' palette's sprite colours and the vat palette's (15-bit, 256 each).
std::vector<uint16_t> BossColors();
std::vector<uint16_t> VatColors();

// (asset name, bytes) for each sheet, then the two palettes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_bosses
