#include "tools/qzDemoEnemies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/enemies/Archer.h"
#include "game/enemies/Bat.h"
#include "game/enemies/BiterFish.h"
#include "game/bosses/ship/BossShip.h"
#include "game/bosses/ship/BossShipBarrel.h"
#include "game/bosses/ship/BossShipCannonball.h"
#include "game/enemies/CannonballGrimlet.h"
#include "game/enemies/Crab.h"
#include "game/enemies/DragonHead.h"
#include "game/bosses/ship/BossShipSequences.h"
#include "game/bosses/ship/FootfallShock.h"
#include "game/enemies/Grimlets.h"
#include "game/enemies/Knight.h"
#include "game/enemies/MultiPartEnemy.h"
#include "game/enemies/Mummy.h"
#include "game/enemies/Naga.h"
#include "game/enemies/Orc.h"
#include "game/enemies/Pincer.h"
#include "game/enemies/Scarecrow.h"
#include "game/enemies/Skeleton.h"
#include "game/enemies/Slime.h"
#include "game/enemies/Spider.h"
#include "game/enemies/VinePot.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/level/InteractiveProp.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityFactory.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/PathFollower.h"
#include "tests/support/DemoFileBytes.h"
#include "tests/tools/DemoSheetChecks.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHarbour.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoScriptObjects.h"

namespace demo_enemies_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_enemies;

// Every sheet under its asset index with as many frames as its kind's highest clip frame asks for, and
// the four boxes of every frame set written as the maker says: none empty, the body and the harm box
// inside the target box, the head box at the drawing's top.
TEST(DemoEnemiesTest, EverySheetHasItsIndexFramesAndFourBoxes) {
    const auto files = FilesByName({Files});
    const struct {
        const char* name;
        int32_t asset;
        uint32_t frames;
    } kCases[] = {{"knight.anm", Knight::kAnimationAsset, 95},
                  {"boss_spy_attacks.anm", Knight::kStrongShotAsset, 6},
                  {"bat.anm", Bat::kAnimationAsset, 41},
                  {"crab.anm", Crab::kAnimationAsset, 12},
                  {"druid.anm", 37, 73},
                  {"mergirl.anm", 39, 111},
                  {"mummy.anm", Mummy::kAnimationAsset, 31},
                  {"naga.anm", Naga::kAnimationAsset, 25},
                  {"orc.anm", Orc::kAnimationAsset, 47},
                  {"pincer.anm", Pincer::kAnimationAsset, 16},
                  {"scarecrow.anm", Scarecrow::kAnimationAsset, 111},
                  {"skeleton.anm", Skeleton::kAnimationAsset, 73},
                  {"slime.anm", Slime::kAnimationAsset, 36},
                  {"slime_particle.anm", 29, 2},
                  {"biter_fish.anm", 34, 32},
                  {"boss_ship.anm", MultiPartEnemy::kAnimationAsset, 87},
                  {"cannonball.an4", BossShipCannonball::kAnimationAsset, 4},
                  {"explode_bombblast.an4", 13, 13},
                  {"gs_barrel.an4", BossShipBarrel::kAnimationAsset, 1},
                  {"gs_footfalls.an4", FootfallShock::kAnimationAsset, 7},
                  {"gs_footfalls_rocky.an4", 124, 7},

                  {"spider.anm", Spider::kAnimationAsset, 23},
                  {"archer.anm", Archer::kAnimationAsset, 56},
                  {"grimlet.anm", GrimletRunner::kAnimationAsset, 52},
                  {"vinepot.anm", VinePot::kAnimationAsset, 99},
                  {"dragonhead.anm", DragonHead::kAnimationAsset, 16}};
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetNameTable::Find(c.name), c.asset);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->frames, c.frames);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), c.frames);
        EXPECT_TRUE(FramePixels(*sheet, c.frames).empty()) << "past the last frame";
        demo_sheet_checks::ExpectFrameBoxes(*sheet, bytes);
    }
}

// The game's clips step only to frames the sheets have, drawn in the rows the sheets colour them in.
TEST(DemoEnemiesTest, TheGamesClipsFindTheirFramesInTheirRows) {
    const AnimSequenceDesc* clips[] = {&Bat::kHover,
                                       &Bat::kFly,
                                       &Bat::kFlap,
                                       &Bat::kBite,
                                       &Bat::kFall,
                                       &Bat::kDie,
                                       &Crab::kWalk,
                                       &Crab::kTurn,
                                       &Crab::kHit,
                                       &Mummy::kIdle,
                                       &Mummy::kWalk,
                                       &Mummy::kWindUp,
                                       &Mummy::kLunge,
                                       &Mummy::kTurn,
                                       &Mummy::kDead,
                                       &Naga::kSlitherSlow,
                                       &Naga::kCoil,
                                       &Naga::kAirborne,
                                       &Naga::kLand,
                                       &Naga::kTurn,
                                       &Knight::ShotClipOf(Knight::kTypePlain),
                                       &Knight::ShotClipOf(Knight::kTypeStrong),
                                       &Orc::kIdle,
                                       &Orc::kWalk,
                                       &Orc::kWings,
                                       &Orc::kHit,
                                       &Orc::kTurn,
                                       &Pincer::kLeap,
                                       &Pincer::kTop,
                                       &Pincer::kFallClip,
                                       &Pincer::kSplash,
                                       &Pincer::kHit,
                                       &Scarecrow::kIdle,
                                       &Scarecrow::kHop,
                                       &Scarecrow::kRise,
                                       &Scarecrow::kAim,
                                       &Scarecrow::kFire,
                                       &Scarecrow::kWindUp,
                                       &Scarecrow::kHold,
                                       &Scarecrow::kThrow,
                                       &Scarecrow::kDeath,
                                       &ScarecrowBolt::kClip,
                                       &ScarecrowBolt::kFlight,
                                       &ScarecrowBomb::kClip,
                                       &ScarecrowBomb::kFlames,
                                       &Skeleton::BoneClip(),
                                       &BiterFish::SwimClip(),
                                       &BiterFish::TurnClip(),
                                       &BiterFish::DeathClip(),
                                       &BossShipCannonball::kBlast,
                                       &FootfallShock::kDust,
                                       &FootfallShock::kRocks,

                                       &Spider::kDrop,
                                       &Spider::kHang,
                                       &Spider::kClimb,
                                       &Spider::kSpit,
                                       &Spider::kDying,
                                       &Spider::kShot,
                                       &Archer::kWait,
                                       &Archer::kDraw,
                                       &Archer::kAim,
                                       &Archer::kShoot,
                                       &Archer::kQuickShoot,
                                       &Archer::kDeath,
                                       &Archer::kHeavyArrow,
                                       &Archer::kLightArrow,
                                       &DragonHead::BreathClip(),
                                       &DragonHead::RestClip(),
                                       &DragonHead::FireClip()};
    std::vector<const AnimSequenceDesc*> all(std::begin(clips), std::end(clips));
    for (uint8_t state = 0; state < 30; ++state) {
        all.push_back(&Knight::ClipOf(state));
        all.push_back(&Skeleton::ClipOf(state));
        all.push_back(&Slime::ClipOf(state));
    }
    for (const AnimSequenceDesc* clip : all) {
        SCOPED_TRACE(clip->fileName);
        const SheetInfo* sheet = FindSheet(clip->fileName);
        ASSERT_NE(sheet, nullptr);
        for (uint32_t i = 0; i < clip->stepCount; ++i) {
            if (clip->steps[i].code < 0) continue;
            const demo_enemies::Run* run = RunOf(*sheet, uint32_t(clip->steps[i].value));
            ASSERT_NE(run, nullptr) << "step " << i << " frame " << clip->steps[i].value;
            EXPECT_EQ(run->row, clip->paletteRow) << "frame " << clip->steps[i].value;
        }
    }
}

// Every drawn frame shows more than one ink, each coloured in the row of the palette its run names;
// within a run the frames show only the run's few drawings, and a run with two drawings shows both.
TEST(DemoEnemiesTest, FramesAreAFewDrawingsInColouredInks) {
    const auto palettes = FilesByName({demo_heroine::Files, demo_effects::Files, Files});
    for (const SheetInfo& sheet : Sheets())
        demo_sheet_checks::ExpectFewColouredDrawings(
            sheet, palettes, [&sheet](uint32_t frame) { return FramePixels(sheet, frame); });
}

// The enemies colour only their own rows of the enemy palette, where nobody else has; the sleeper the
// script bubble shows stays the mer-girl sheet's first frame.
TEST(DemoEnemiesTest, ColoursGoOnlyToTheirRowsAndTheSleeperStays) {
    // The bones' inks of row 12 come first; the skeleton and the slime must leave them be.
    std::vector<uint16_t> before = demo_effects::EnemyColors();
    demo_forms::AddEnemyColors(before);
    demo_blocks::AddEnemyColors(before);
    const auto effects = FilesByName({demo_effects::Files});
    std::vector<uint16_t> after = before;
    AddEnemyColors(after);
    const std::set<uint32_t> rows = {kKnightRow, kStrongKnightRow, kNagaRow,      kCrabRow,
                                     kDruidRow,  kMergirlRow,      kScarecrowRow, kShooterRow,
                                     kFishRow,   kPincerRow,       kBlobRow,      kSkeletonRow,
                                     kArcherRow, kSpiderRow,       kDragonRow,    kVinePotRow,
                                     kBallGrimletRow};
    uint32_t ours = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        if (rows.count(i / 16)) {
            EXPECT_EQ(SceneColour(effects.at(kEnemyPalette), i / 16, i % 16), after[i]) << i;
        }
        if (after[i] == before[i]) continue;
        EXPECT_TRUE(rows.count(i / 16)) << i;
        EXPECT_EQ(before[i], 0) << "ink " << i % 16 << " of row " << i / 16 << " is someone else's";
        ++ours;
    }
    EXPECT_GE(ours, 75u);
    const demo_script_objects::SheetInfo* sleeper = demo_script_objects::FindSheet("mergirl.anm");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_EQ(FramePixels(*FindSheet("mergirl.anm"), 0), demo_script_objects::FramePixels(*sleeper, 0));
}

// The ship is drawn part by part in the boss palette's rows 0-13, each in its own row: every ink its
// drawings use is coloured in every one of those rows, and no row past them is. The cannonball, its
// barrel and footfalls keep the palette rows their entities draw in.
TEST(DemoEnemiesTest, TheShipsInksAreColouredInEveryPartsRow) {
    const auto files = FilesByName({Files});
    const std::vector<uint8_t>& boss = files.at(kBossPalette);
    const SheetInfo* ship = FindSheet("boss_ship.anm");
    ASSERT_NE(ship, nullptr);
    std::set<uint8_t> inks;
    for (uint32_t f = 0; f < ship->frames; ++f)
        for (uint8_t ink : FramePixels(*ship, f)) inks.insert(ink);
    inks.erase(0);
    EXPECT_GE(inks.size(), 6u);
    for (uint32_t row = 0; row < 16; ++row)
        for (uint8_t ink : inks) {
            if (row < kBossRows) {
                EXPECT_NE(SceneColour(boss, row, ink), 0) << "row " << row << " ink " << int(ink);
            } else {
                EXPECT_EQ(SceneColour(boss, row, ink), 0) << "row " << row << " ink " << int(ink);
            }
        }
    // Shades of a row get lighter from the edge up.
    const std::vector<uint16_t> colours = BossColors();
    auto green = [&](uint32_t row, uint32_t ink) { return (colours[row * 16 + ink] >> 5) & 31; };
    for (uint32_t row = 0; row < kBossRows; ++row) {
        EXPECT_LT(green(row, 1), green(row, 3)) << row;
        EXPECT_LT(green(row, 3), green(row, 4)) << row;
    }
    const struct {
        const char* sheet;
        uint32_t row, entityRow;
    } kRows[] = {{"cannonball.an4", kCannonballRow, BossShipCannonball::kPaletteRow},
                 {"gs_barrel.an4", kBarrelRow, BossShipBarrel::kPaletteRow},
                 {"gs_footfalls.an4", kDustRow, FootfallShock::kDust.paletteRow},
                 {"gs_footfalls_rocky.an4", kRocksRow, FootfallShock::kRocks.paletteRow}};
    for (const auto& c : kRows) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(c.row, c.entityRow);
        for (const demo_enemies::Run& run : FindSheet(c.sheet)->runs) EXPECT_EQ(run.row, c.row);
    }
}

// In every key of every sequence the ship plays, its cannon stands on its hull: the mount's pixels lie on
// the hull's, the barrel rises no higher than the deck's rail, and the place a volley leaves from is the
// barrel's mouth, drawn, at its far end from the mount. (A part's turn pivots on its place, the mount.)
TEST(DemoEnemiesTest, TheShipsCannonStandsOnItsHullAndFiresFromItsMouth) {
    const SheetInfo* ship = FindSheet("boss_ship.anm");
    ASSERT_NE(ship, nullptr);
    using Pixels = std::set<std::pair<int, int>>;
    // A part's drawn pixels, from the ship's place, as its pose puts its frame.
    auto placed = [&](const PartPose& pose) {
        Pixels out;
        if (pose.frame < 0) return out;
        const uint32_t frame = uint32_t(pose.frame);
        const qzSpriteFrameSet set =
            FrameSet(*ship, frame, [](qzPixelCanvas&, const demo_enemies::Run&, uint8_t) {});
        const std::vector<uint8_t> pixels = FramePixels(*ship, frame);
        const int w = set.bounds[1] - set.bounds[0];
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != 0)
                out.insert({pose.x + set.bounds[0] + int(i) % w, pose.y + set.bounds[2] + int(i) / w});
        return out;
    };
    auto top = [](const Pixels& p) {
        int y = 1 << 20;
        for (const auto& [px, py] : p) y = std::min(y, py);
        return y;
    };
    const BossShipSequences& q = BossShipDefaultSequences();
    const std::pair<const char*, const AssemblyKey*> sequences[] = {
        {"idle", q.idle},      {"walk", q.walk},
        {"run", q.run},        {"slow walk", q.slowWalk},
        {"glide", q.glide},    {"jump", q.jump},
        {"fall", q.fall},      {"stomp", q.stomp},
        {"grab", q.grab},      {"quick grab", q.quickGrab},
        {"hold", q.hold},      {"throw", q.throwing},
        {"roar", q.roar},      {"leap", q.leap},
        {"drop", q.drop},      {"splash", q.splash},
        {"hurt", q.hurt},      {"sink", q.sink},
        {"anchor", q.anchor},  {"turn 53", q.turn53},
        {"turn 54", q.turn54}, {"turn 55", q.turn55},
        {"turn 56", q.turn56}, {"rest", q.rest}};
    const double length = std::hypot(double(BossShip::kMuzzleX), double(BossShip::kMuzzleY));
    const double ux = BossShip::kMuzzleX / length, uy = BossShip::kMuzzleY / length;
    for (const auto& [name, keys] : sequences) {
        ASSERT_NE(keys, nullptr) << name;
        for (int k = 0;
             k == 0 || (keys[k - 1].code != AssemblyKey::kEnd && keys[k - 1].code != AssemblyKey::kRestart);
             ++k) {
            if (!keys[k].poses) continue;
            SCOPED_TRACE(testing::Message() << name << " key " << k);
            const PartPose& cannonPose = keys[k].poses[BossShip::kPart_Cannon];
            const Pixels hull = placed(keys[k].poses[BossShip::kPart_Hull]);
            const Pixels deck = placed(keys[k].poses[1]);
            const Pixels cannon = placed(cannonPose);
            ASSERT_FALSE(hull.empty() || deck.empty() || cannon.empty());
            int onHull = 0;
            for (const auto& p : cannon) onHull += int(hull.count(p));
            EXPECT_GE(onHull, 30) << "the cannon apart from the hull";
            EXPECT_GE(top(cannon), top(deck)) << "the cannon above the deck's rail";
            const int mouthX = cannonPose.x + BossShip::kMuzzleX, mouthY = cannonPose.y + BossShip::kMuzzleY;
            EXPECT_EQ(cannon.count({mouthX, mouthY}), 1u) << "nothing drawn where the volleys leave";
            double farthest = -1e9;
            for (const auto& [px, py] : cannon)
                farthest = std::max(farthest, (px - cannonPose.x) * ux + (py - cannonPose.y) * uy);
            EXPECT_LE(farthest - length, 3.0) << "the barrel goes on past its mouth";
        }
    }
}

// The regulars' sheets as the game reads them: the spider's body (all its boxes) sits as high above its
// place as a kill in that frame lifts it, and nowhere else off it; the shots the clips name are small
// centred drawings, the figures stand on their place; the grimlets' palette is the second enemy palette,
// under its asset index, coloured in their row only.
TEST(DemoEnemiesTest, RegularsSheetsMatchTheirKinds) {
    const SheetInfo* spider = FindSheet("spider.anm");
    ASSERT_NE(spider, nullptr);
    for (uint32_t f = 0; f < spider->frames; ++f) {
        SCOPED_TRACE(f);
        const demo_enemies::Run* run = RunOf(*spider, f);
        ASSERT_NE(run, nullptr);
        if (run->origin != Origin::kFeet) continue;
        EXPECT_EQ(run->raise, Spider::LiftOfFrame(int32_t(f)));
        EXPECT_EQ(FrameBox(*spider, f, 0).bottom, -Spider::LiftOfFrame(int32_t(f)));
    }
    EXPECT_GT(Spider::LiftOfFrame(0), 0) << "the first drop frame is raised";

    const struct {
        const AnimSequenceDesc* clip;
        Origin origin;
    } kShots[] = {{&Spider::kShot, Origin::kCentre},      {&Archer::kHeavyArrow, Origin::kCentre},
                  {&Archer::kLightArrow, Origin::kCentre}, {&DragonHead::FireClip(), Origin::kCentre},
                  {&Archer::kWait, Origin::kFeet},         {&Spider::kHang, Origin::kFeet},
                  {&DragonHead::RestClip(), Origin::kCentre}};
    for (const auto& c : kShots) {
        SCOPED_TRACE(c.clip->fileName);
        const SheetInfo* sheet = FindSheet(c.clip->fileName);
        ASSERT_NE(sheet, nullptr);
        for (uint32_t i = 0; i < c.clip->stepCount; ++i) {
            if (c.clip->steps[i].code < 0) continue;
            const demo_enemies::Run* run = RunOf(*sheet, uint32_t(c.clip->steps[i].value));
            ASSERT_NE(run, nullptr);
            EXPECT_EQ(run->origin, c.origin) << c.clip->steps[i].value;
        }
    }

    const auto files = FilesByName({Files});
    ASSERT_EQ(files.count(kEnemyPalette2), 1u);
    EXPECT_EQ(AssetNameTable::Find(kEnemyPalette2), int32_t(GrimletRunner::kPaletteAsset));
    const std::vector<uint16_t> colours = SecondEnemyColors();
    uint32_t inks = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(SceneColour(files.at(kEnemyPalette2), i / 16, i % 16), colours[i]) << i;
        if (colours[i] == 0) continue;
        EXPECT_EQ(i / 16, kGrimletRow) << i;
        ++inks;
    }
    EXPECT_GE(inks, 5u);
}

// One "grimlet.anm" serves every class that loads it, and only this maker writes it: the regulars'
// grimlets step through figures in the second enemy palette's grimlet row; the cannonballs' grimlet and the
// scripted grimlet prop, in row 15 of the enemy palette, through drawings whose inks that row colours; the
// small waddle sits only where no figure is.
TEST(DemoEnemiesTest, OneGrimletSheetServesEveryClass) {
    uint32_t written = 0;
    for (auto maker : {demo_harbour::Files, Files})
        for (const auto& [name, bytes] : maker()) written += name == "grimlet.anm";
    EXPECT_EQ(written, 1u);
    const SheetInfo* grimlet = FindSheet("grimlet.anm");
    ASSERT_NE(grimlet, nullptr);
    EXPECT_EQ(grimlet->frames, kGrimletFrames);
    for (uint32_t f = 0; f < grimlet->frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const demo_enemies::Run* run = RunOf(*grimlet, f);
        ASSERT_NE(run, nullptr);
        const bool waddle = f >= kBallGrimletFirst && f <= kBallGrimletLast;
        EXPECT_STREQ(run->palette, waddle ? kEnemyPalette : kEnemyPalette2);
        EXPECT_EQ(run->row, waddle ? kBallGrimletRow : kGrimletRow);
        EXPECT_EQ(run->width, waddle ? 16u : f == 12 ? 16u : 32u);
    }
    const auto files = FilesByName({demo_effects::Files, Files});
    const std::vector<uint8_t>& enemy = files.at(kEnemyPalette);
    const struct {
        const AnimSequenceDesc* clip;
        bool small; // the waddle's frames only
    } kClips[] = {{&CannonballGrimlet::kWalk, true},
                  {&CannonballGrimlet::kTumble, true},
                  {&InteractiveProp::AlternateClip(0), false},
                  {&InteractiveProp::AlternateClip(1), false},
                  {&InteractiveProp::AlternateClip(2), false}};
    EXPECT_EQ(InteractiveProp::StartClip(80, 0), kClips[2].clip);
    for (const auto& c : kClips) {
        SCOPED_TRACE(c.clip->fileName);
        ASSERT_STREQ(c.clip->fileName, "grimlet.anm");
        for (uint32_t i = 0; i < c.clip->stepCount; ++i) {
            if (c.clip->steps[i].code < 0) continue;
            const uint32_t frame = uint32_t(c.clip->steps[i].value);
            const demo_enemies::Run* run = RunOf(*grimlet, frame);
            ASSERT_NE(run, nullptr) << "frame " << frame;
            if (c.small) {
                EXPECT_EQ(run->row, c.clip->paletteRow) << "frame " << frame;
            }
            EXPECT_EQ(c.small, run->width == 16 && run->origin == Origin::kFeet) << "frame " << frame;
            const std::vector<uint8_t> pixels = FramePixels(*grimlet, frame);
            for (uint8_t ink : std::set<uint8_t>(pixels.begin(), pixels.end()))
                if (ink) {
                    EXPECT_NE(SceneColour(enemy, c.clip->paletteRow, ink), 0) << "frame " << frame << " ink "
                                                                              << int(ink);
                }
        }
    }
}

// The arena's layer: room 6 between two walls; the pit leaves ground 64 px past its edge; the pool is
// deep water; nothing hangs over the floor; its records are one of each enemy kind, the bat moved in.
// The demo level's layer 1 as the game binds it: its tiles over the types, and its rectangles and records.
struct LevelOne {
    std::map<std::string, std::vector<uint8_t>> files;
    Zd::CollisionLayer tiles;
    LayerFile layer;
    bool bound = false;

    LevelOne() {
        for (auto& [name, bytes] : demo_level::Files()) files[name] = bytes;
        const std::vector<uint8_t>& lyr = files["cave_pf_1.lyr"];
        const std::vector<uint8_t>& typ = files["types.typ"];
        bound =
            tiles.Bind(lyr.data(), uint32_t(lyr.size()), typ.data(), uint32_t(typ.size()), "cave_pf_1.lyr") &&
            layer.Open(lyr.data(), uint32_t(lyr.size()), "cave_pf_1.lyr");
    }
    const TileType* TypeAt(int column, int row) const {
        return tiles.GetTileTypeInfoAt(column * 16 + 8, row * 16 + 8);
    }
    uint32_t ClassAt(int column, int row) const {
        const TileType* type = TypeAt(column, row);
        return type ? type->Class() : 0u;
    }
};

TEST(DemoArenaTest, TheArenaHoldsOneOfEachOverItsGround) {
    const LevelOne level;
    ASSERT_TRUE(level.bound);
    const Zd::CollisionLayer& tiles = level.tiles;
    const LayerFile& layer = level.layer;
    auto classAt = [&](int column, int row) { return level.ClassAt(column, row); };
    using namespace demo_level;
    for (int row = 0; row < kFloorRow; ++row) {
        EXPECT_EQ(classAt(kArenaLeft, row), 7u) << row;
        EXPECT_EQ(classAt(kArenaRight, row), 7u) << row;
        for (int c = kArenaLeft + 1; c < kArenaRight; ++c) EXPECT_EQ(classAt(c, row), 0u) << c << "," << row;
    }
    for (int c = kArenaLeft + 1; c < kArenaRight; ++c) {
        SCOPED_TRACE(c);
        const bool pit = c >= kArenaPitLeft && c <= kArenaPitRight;
        const bool pool = c >= kArenaPoolLeft && c <= kArenaPoolRight;
        for (int row = kFloorRow; row <= kArenaDepthBottomRow; ++row)
            EXPECT_EQ(classAt(c, row), pit ? 0u : pool ? 8u : 7u) << row;
        EXPECT_EQ(classAt(c, kArenaDepthBottomRow + 1), 7u);
    }
    // Ground 64 px on from the drop-off's edge, at the floor's height.
    EXPECT_LE((kArenaPitRight - kArenaPitLeft + 1) * 16, 64 - 16);
    EXPECT_EQ(classAt(kArenaPitLeft - 1 + 4, kFloorRow), 7u);

    LayerRect room;
    ASSERT_TRUE(layer.Rect8(kArenaRoom, &room));
    EXPECT_EQ(room.left, FixedFromInt(kArenaLeft * 16));
    EXPECT_EQ(room.right, FixedFromInt((kArenaRight + 1) * 16));
    EXPECT_EQ(room.top, 0);
    const std::multiset<uint16_t> kEnemyTypes = {21, 23, 24, 26, 27, 28, 30, 31};
    std::multiset<uint16_t> kinds;
    for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
        const LevelObjectRecord record = ReadLevelObjectRecord(layer.ObjectRecord(i));
        const bool inArena = FixedFromInt(record.x) >= room.left && FixedFromInt(record.x) <= room.right;
        const std::string cls =
            EntityFactory::Row(record.type).className ? EntityFactory::Row(record.type).className : "";
        const bool enemy = kEnemyTypes.count(record.type) != 0;
        // The rooms past the second arena hold kinds of their own.
        if (record.x < kRegularsLeft * 16) {
            EXPECT_EQ(inArena, enemy) << "record " << i << " type " << record.type;
        }
        if (!inArena) continue;
        kinds.insert(record.type);
        // On the floor or in the water, or flying above it; never inside a wall.
        const TileType* at = tiles.GetTileTypeInfoAt(record.x, record.y);
        EXPECT_NE(at ? at->Class() : 0u, 7u) << "type " << record.type;
        if (record.type == 28) {
            EXPECT_EQ(at ? at->Class() : 0u, 8u) << "the mer-girl swims";
        }
        if (record.y == kArenaFloorY) {
            EXPECT_EQ(classAt(record.x / 16, kFloorRow), 7u) << "type " << record.type;
        }
        EXPECT_FALSE(cls.empty()) << record.type;
    }
    EXPECT_EQ(kinds, kEnemyTypes);
    // The bat keeps its place before the level's other records: records after it keep their indices.
    EXPECT_EQ(kMainObjects[0].type, 21);
    EXPECT_GE(kMainObjects[0].x, kArenaLeft * 16);
}

// The second arena: room 7 between two walls over a floor; the pool's near edge a class-1 ledge; water
// all round a closed loop of path cells with four corners; a wall of id 37 standing on the floor and
// nothing else above it; one record of each of its kinds, each on the floor or in the water.
TEST(DemoArenaTest, TheSecondArenaHoldsAPoolALoopAWallAndItsKinds) {
    using namespace demo_level;
    const LevelOne level;
    ASSERT_TRUE(level.bound);
    for (int c = kSecondArenaLeft; c <= kSecondArenaRight; ++c) {
        SCOPED_TRACE(c);
        const bool wall = c == kSecondArenaLeft || c == kSecondArenaRight;
        for (int row = 0; row < kFloorRow; ++row) {
            const bool boltWall = c == kBoltWallColumn && row >= kBoltWallTopRow;
            const bool kerb = c == kKerbColumn && row == kFloorRow - 1;
            EXPECT_EQ(level.ClassAt(c, row), wall || boltWall || kerb ? 7u : 0u) << row;
            if (boltWall) {
                ASSERT_NE(level.TypeAt(c, row), nullptr);
                EXPECT_EQ(level.TypeAt(c, row)->id, 37u) << row;
            }
        }
        const bool pool = c >= kSecondPoolLeft && c <= kSecondPoolRight;
        const bool loop = c >= kLoopLeft && c <= kLoopRight;
        for (int row = kFloorRow; row <= kArenaDepthBottomRow; ++row) {
            const uint8_t type = level.tiles.GetTileType(uint16_t(c * 16 + 8), uint16_t(row * 16 + 8));
            const bool ring = loop && (row != kFloorRow + 1 || c == kLoopLeft || c == kLoopRight);
            if (ring) {
                EXPECT_TRUE(PathTrace::IsPathType(type)) << row;
            } else if (c == kSecondPoolLedge && row == kFloorRow) {
                EXPECT_EQ(level.ClassAt(c, row), uint32_t(Pincer::kLedgeClass));
            } else {
                EXPECT_EQ(level.ClassAt(c, row), pool || c == kSecondPoolLedge ? 8u : 7u) << row;
            }
        }
        EXPECT_EQ(level.ClassAt(c, kArenaDepthBottomRow + 1), 7u);
    }
    // The ledge has the thin floor's faces: landed on from above only.
    const TileType* ledge = level.TypeAt(kSecondPoolLedge, kFloorRow);
    const TileType* thin = level.tiles.TypeRecord(kOneWay);
    ASSERT_NE(ledge, nullptr);
    ASSERT_NE(thin, nullptr);
    for (uint32_t side = 0; side < 4; ++side)
        EXPECT_EQ(ledge->HasSolidFace(side), thin->HasSolidFace(side)) << side;

    // The loop closes on itself through four corners.
    PathTrace trace;
    const TileBody box{-8, 8, -8, 8};
    const FixedVec2 start{FixedFromInt(kLoopLeft * 16 + 8), FixedFromInt(kFloorRow * 16 + 8)};
    EXPECT_EQ(trace.Run(level.tiles, start, box, nullptr, 0), 4u);
    EXPECT_EQ(trace.end, PathTrace::kEnd_Closed);

    LayerRect room;
    ASSERT_TRUE(level.layer.Rect8(kSecondArenaRoom, &room));
    EXPECT_EQ(room.left, FixedFromInt(kSecondArenaLeft * 16));
    EXPECT_EQ(room.right, FixedFromInt((kSecondArenaRight + 1) * 16));
    const std::multiset<uint16_t> kKinds = {BiterFish::kType,
                                            Orc::kType,
                                            Pincer::kType,
                                            Scarecrow::kType_Lobber,
                                            Scarecrow::kType_Shooter,
                                            Scarecrow::kType_Walker,
                                            Skeleton::kTypePatrol,
                                            Skeleton::kTypeLying,
                                            Slime::kType};
    std::multiset<uint16_t> kinds;
    for (uint32_t i = 0; i < level.layer.ObjectCount(); ++i) {
        const LevelObjectRecord record = ReadLevelObjectRecord(level.layer.ObjectRecord(i));
        if (FixedFromInt(record.x) < room.left || FixedFromInt(record.x) >= room.right) continue;
        SCOPED_TRACE("type " + std::to_string(record.type));
        kinds.insert(record.type);
        EXPECT_NE(EntityFactory::Row(record.type).className, nullptr);
        const uint32_t column = uint32_t(record.x / 16), row = uint32_t(record.y / 16);
        if (record.type == Pincer::kType) {
            EXPECT_EQ(level.ClassAt(int(column), int(row)), 8u) << "in the water";
        } else if (record.type == BiterFish::kType) {
            EXPECT_TRUE(
                PathTrace::IsPathType(level.tiles.GetTileType(uint16_t(record.x), uint16_t(record.y))));
            EXPECT_EQ(record.params[12] | record.params[13] << 8, AssetNameTable::Find("biter_fish.anm"));
        } else {
            EXPECT_EQ(record.y, kArenaFloorY);
            EXPECT_EQ(level.ClassAt(int(column), kFloorRow), 7u) << "on the floor";
            EXPECT_EQ(level.ClassAt(int(column), int(row)), 0u);
        }
    }
    EXPECT_EQ(kinds, kKinds);
}

// The regulars' room: room 8 between two walls over a floor, nothing above it but a wall of id 37 three
// tiles high; one record of each regular. The figures stand on the floor, the spider hangs above it, the
// dragon head rests on it; the archers and the pot are past the wall, facing it, everything else before it.
TEST(DemoArenaTest, TheRegularsRoomHoldsEachRegularAndTheArrowWall) {
    using namespace demo_level;
    const LevelOne level;
    ASSERT_TRUE(level.bound);
    for (int c = kRegularsLeft; c <= kRegularsRight; ++c) {
        SCOPED_TRACE(c);
        const bool wall = c == kRegularsLeft || c == kRegularsRight;
        for (int row = 0; row < kFloorRow; ++row) {
            const bool arrowWall = c == kArrowWallColumn && row >= kArrowWallTopRow;
            EXPECT_EQ(level.ClassAt(c, row), wall || arrowWall ? 7u : 0u) << row;
            if (arrowWall) {
                ASSERT_NE(level.TypeAt(c, row), nullptr);
                EXPECT_EQ(level.TypeAt(c, row)->id, ArcherArrow::kStickTileId) << row;
            }
        }
        for (int row = kFloorRow; row < 16; ++row) EXPECT_EQ(level.ClassAt(c, row), 7u) << row;
    }
    LayerRect room;
    ASSERT_TRUE(level.layer.Rect8(kRegularsRoom, &room));
    EXPECT_EQ(room.left, FixedFromInt(kRegularsLeft * 16));
    EXPECT_EQ(room.right, FixedFromInt((kRegularsRight + 1) * 16));
    const std::multiset<uint16_t> kKinds = {Archer::kType_Heavy, Archer::kType_Light, DragonHead::kType, 40,
                                            GrimletRunner::kType, GrimletWalker::kType, VinePot::kType};
    const SheetInfo* dragon = FindSheet("dragonhead.anm");
    ASSERT_NE(dragon, nullptr);
    const int floorTop = kFloorRow * 16;
    std::multiset<uint16_t> kinds;
    for (uint32_t i = 0; i < level.layer.ObjectCount(); ++i) {
        const LevelObjectRecord record = ReadLevelObjectRecord(level.layer.ObjectRecord(i));
        if (FixedFromInt(record.x) < room.left || FixedFromInt(record.x) >= room.right) continue;
        SCOPED_TRACE("type " + std::to_string(record.type));
        kinds.insert(record.type);
        EXPECT_NE(EntityFactory::Row(record.type).className, nullptr);
        const bool pastWall = record.x >= (kArrowWallColumn + 1) * 16;
        const bool shoots = record.type == Archer::kType_Heavy || record.type == Archer::kType_Light ||
                            record.type == VinePot::kType;
        EXPECT_EQ(pastWall, shoots);
        if (shoots) {
            EXPECT_NE(record.params[6] & 0x10, 0) << "faces the wall";
        }
        if (record.type == DragonHead::kType) {
            // Its body's bottom on the floor's top row.
            EXPECT_EQ(record.y + FrameBox(*dragon, 12, 0).bottom, floorTop - 1);
        } else if (record.type == 40) {
            EXPECT_LT(record.y, floorTop - 16) << "hung above the floor";
            EXPECT_EQ(level.ClassAt(record.x / 16, record.y / 16), 0u);
        } else {
            EXPECT_EQ(record.y, floorTop - 1) << "on the floor";
        }
    }
    EXPECT_EQ(kinds, kKinds);
}

} // namespace demo_enemies_test
