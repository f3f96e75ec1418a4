// The demo data's effect art: small 4-bit sheets for the particle emitters, sparks, impacts, debris,
// the torch and the rock, the colours they take in rows of the master sprite palette, the enemy palette
// scene the bones use and "white.scn", the all-white palette the afterimages are tinted from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_effects {

enum class Origin : uint8_t { kCentre, kBottomMiddle };

struct SheetInfo {
    const char* name;
    uint32_t frames;
    uint32_t paletteRow;
    const char* palette; // the scene it is drawn with
    uint32_t width, height;
    Origin origin;
};

constexpr const char* kMasterPalette = "master_global_palette_1.scn";
constexpr const char* kEnemyPalette = "master_enemy_palette_1.scn";
constexpr const char* kWhitePalette = "white.scn";

// The torch's inks in row 5 of the master palette: its holder, then its flame from red to the core.
constexpr uint8_t kTorchInkFirst = 6, kTorchInkLast = 10;
// The magic sparkles' inks in row 12 of the master palette: the outer glow and the middle (the core is
// white).
constexpr uint32_t kMagicRow = 12;
constexpr uint8_t kMagicOuterInk = 1, kMagicMidInk = 2;

// Every sheet, in a fixed order.
const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Sets the effects' colours into rows 3, 5, 6, 11, 12 and 15 of a 256-colour sprite palette (15-bit).
void AddColors(std::vector<uint16_t>& master);
// The enemy palette's sprite colours: the bones in row 12.
std::vector<uint16_t> EnemyColors();

// (asset name, bytes): every sheet, the enemy palette scene and "white.scn".
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_effects
