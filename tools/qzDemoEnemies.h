// The demo data's enemies: a 4-bit sheet per kind under its asset name (the knight, the bat, the crab,
// the druid, the mer-girl, the mummy, the naga, the orc, the pincer, the scarecrow, the skeleton, the
// slime and its blobs, the biter fish) and the steel blade's sheet. Each sheet is cut into runs
// of frames, one run a clip's frames; a run cycles through a few drawings and is drawn with the palette
// row its clip names. Kinds stand on the middle of their bottom row, flyers and shots are centred.
// The regulars (the spider, the archer and its arrows, the grimlets, the vine pot, the dragon head and
// their shots) are drawn the same way; the grimlets in the second enemy palette, which this maker writes.
// Every frame set carries boxes 0-3: the body against the tiles, where her attacks land, where its touch
// hurts her, and the head (the knight's shield lets hits through there only).
//
// The boss ship's parts, its footfalls and barrel take the boss palette's rows 0-13; the cannonballs and
// their blast use inks the master palette's rows 6 and 10 hold; the cannonballs' grimlet waddles in the
// enemy row 15.
//
// The master palette's rows the clips name are full already, so the bat, the mummy, the orc, the blades
// and the kiss are drawn with inks those rows hold (browns and greys, bandage whites, steel, heart pinks);
// the enemy palette's rows 0-4, 7-9, 13 and 14 and row 12 past the bones' two inks are the enemies' own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzSpriteSheetWriter.h"

class qzPixelCanvas;

namespace demo_enemies {

constexpr const char* kMasterPalette = "master_global_palette_1.scn";
constexpr const char* kEnemyPalette = "master_enemy_palette_1.scn";
constexpr const char* kEnemyPalette2 = "master_enemy_palette_2.scn";
constexpr const char* kBossPalette = "master_boss_palette_1.scn";

// A box as left, right, top, bottom around the origin, in pixels.
struct Box {
    int16_t left, right, top, bottom;
};

enum class Origin : uint8_t { kFeet, kCentre };

// A standing kind's target box reaches at least this high, so that a lash at her waist finds even the
// crab.
constexpr int16_t kHitHeight = 30;

// The crab's shell (8 bits a channel), its main colour.
struct Rgb8 {
    uint8_t r, g, b;
};
constexpr Rgb8 kCrabShell = {224, 88, 48};
// The slime's body (its blobs' too).
constexpr Rgb8 kSlimeBody = {96, 208, 72};

// Frames first..last, drawn in turn with the run's drawings (a kind's own pose numbers), in a row of a
// palette, width x height with the origin given.
struct Run {
    uint32_t first, last;
    std::vector<uint8_t> poses;
    const char* palette;
    uint32_t row;
    uint32_t width, height;
    Origin origin;
    // How far the drawing and its boxes sit above the origin: the spider's body while its thread is
    // partly out.
    int16_t raise = 0;
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    std::vector<Run> runs;
};

// The enemy palette rows this maker colours.
constexpr uint32_t kKnightRow = 3, kStrongKnightRow = 4, kNagaRow = 7, kCrabRow = 9, kDruidRow = 9,
                   kMergirlRow = 13;
// The scarecrows (the shooter in row 2), the fish, the pincer, the slime's blobs; the skeleton and the
// slime share row 12 with the bones of the shared burst.
constexpr uint32_t kScarecrowRow = 1, kShooterRow = 2, kFishRow = 8, kPincerRow = 14, kBlobRow = 0,
                   kSkeletonRow = 12, kSlimeRow = 12;
// The regulars' rows: the archer, the spider, the dragon head (beside the bubble block's inks), the vine
// pot (beside the blobs'); the grimlets in row 0 of the second enemy palette.
constexpr uint32_t kArcherRow = 5, kSpiderRow = 11, kDragonRow = 10, kVinePotRow = 0, kGrimletRow = 0;
// The master palette rows the clips name, whose existing inks the drawings use.
constexpr uint32_t kBatRow = 10, kMummyRow = 6, kBladeRow = 6, kKissRow = 5, kOrcRow = 6;
// The cannonball and its shells, its blast; the grimlet its balls carry (enemy palette).
constexpr uint32_t kCannonballRow = 6, kBlastRow = 10, kBallGrimletRow = 15;
// The boss palette's rows this maker colours: one per part of the ship, the footfalls' dust and rocks.
constexpr uint32_t kBossRows = 14, kDustRow = 8, kRocksRow = 13, kBarrelRow = 12;
// "grimlet.anm" serves the regulars' grimlets, the scripted grimlet prop, the cannonballs' grimlets and
// the mine (which loads it by asset and draws from "mine.anm"): the regulars' frames 0-35 and 44-51, the
// small grimlet's waddle at 36-43, where the regulars' clips never step.
constexpr uint32_t kBallGrimletFirst = 36, kBallGrimletLast = 43, kGrimletFrames = 52;

const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// The run a frame lies in; none past the sheet's end.
const Run* RunOf(const SheetInfo& sheet, uint32_t frame);
// Box 0-3 of a frame (all zero past the sheet's end).
Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Other makers' sheets cut the same way, drawn by their own hand: a pose of a run on a canvas its size.
using PoseDrawer = std::function<void(qzPixelCanvas&, const Run&, uint8_t pose)>;
// The frame set of a frame: its textures, bounds and boxes (tiles of its own).
qzSpriteFrameSet FrameSet(const SheetInfo& sheet, uint32_t frame, const PoseDrawer& draw);
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame, const PoseDrawer& draw);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet, const PoseDrawer& draw);

// The enemies' rows of the enemy palette (15-bit, 256 colours).
void AddEnemyColors(std::vector<uint16_t>& enemy);
// The second enemy palette's colours (15-bit, 256): the grimlets' row.
std::vector<uint16_t> SecondEnemyColors();
// The boss palette's colours (15-bit, 256 colours): rows 0 to kBossRows - 1.
std::vector<uint16_t> BossColors();

// (asset name, bytes) for each sheet, then the second enemy palette and the boss palette.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_enemies
