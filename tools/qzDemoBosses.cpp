#include "tools/qzDemoBosses.h"

#include <cmath>
#include <iterator>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"

namespace demo_bosses {

namespace {

using demo_enemies::Origin;
using demo_enemies::Run;
using demo_enemies::SheetInfo;

// The spy's two rows share their inks: the coat row is the spy dressed, the body row also shows the
// small creature under the costume.
enum SpyInk : uint8_t {
    kYEdge = 1,
    kYCoat,
    kYCoatDark,
    kYSkin,
    kYHat,
    kYLens,
    kYLips,
    kYGlow,
    kYCreature,
    kYCreatureLight,
    kYCreatureEye,
};
enum SquidInk : uint8_t {
    kQEdge = 1,
    kQBody,
    kQBodyDark,
    kQBelly,
    kQEye,
    kQPupil,
    kQWater,
    kQFoam,
    kQWarn,
    kQMark
};
// Every mini squid row holds the same inks in its own shell colour.
enum MiniInk : uint8_t { kMiEdge = 1, kMiBody, kMiLight, kMiEye };
enum VatInk : uint8_t { kVaEdge = 1, kVaGlass, kVaBrew, kVaBrewLight, kVaCork };
// Inks the master palette's row 10 already holds (the bat's browns and greys).
enum MealInk : uint8_t {
    kMeMeat = 5,
    kMePlate = kMealPlateInk,
    kMePlateLight = 7,
    kMeEdge = 9,
    kMeBone = 12
};

enum SpyPose : uint8_t {
    kSpStand,
    kSpIdle,
    kSpGlow,
    kSpWindUp,
    kSpThrow,
    kSpPucker,
    kSpBlow,
    kSpFlinch,
    kSpAim,
    kSpPose,
    kSpVanish,
    kSpBurstA,
    kSpBurstB,
    kSpShedA,
    kSpShedB,
    kCrHopA,
    kCrHopB,
};
enum VatPose : uint8_t { kVatUp, kVatTilted };
enum SquidPose : uint8_t {
    kSqUnderA,
    kSqUnderB,
    kSqWarn,
    kSqMark,
    kSqStand,
    kSqStep,
    kSqCrouch,
    kSqLeap,
    kSqFall,
    kSqStomp,
    kSqEatA,
    kSqEatB,
    kSqChargeA,
    kSqChargeB,
};
enum MiniPose : uint8_t { kMsDead, kMsRiseA, kMsRiseB, kMsFall, kMsSquash, kMsStand, kMsStepA, kMsStepB };
enum MealPose : uint8_t { kMealWhole, kMealBitten, kMealBones };

// The runs of one kind: frames in a palette row, its drawing size and origin.
struct Maker {
    const char* palette;
    uint32_t width, height;
    Origin origin;
    Run operator()(uint32_t row, uint32_t first, uint32_t last, std::vector<uint8_t> poses) const {
        return Run{first, last, std::move(poses), palette, row, width, height, origin};
    }
};
constexpr Maker Spy{kBossPalette, 32, 48, Origin::kFeet};
constexpr Maker Creature{kBossPalette, 32, 32, Origin::kFeet};
constexpr Maker Vat{kVatPalette, 16, 16, Origin::kCentre};
constexpr Maker Squid{kBossPalette, 64, 64, Origin::kFeet};
constexpr Maker Marker{kBossPalette, 32, 32, Origin::kFeet};
constexpr Maker Mini{kBossPalette, 32, 32, Origin::kFeet};
constexpr Maker Meal{demo_enemies::kMasterPalette, 32, 16, Origin::kFeet};
constexpr uint32_t kMiniRiseRow = 8, kMiniWalkRow = 3;

// The runs follow the game's clips; frames no clip shows take a standing drawing.
const std::vector<SheetInfo> kSheets = {
    {"boss_spy.anm",
     131,
     {Spy(kSpyBodyRow, 0, 7, {kSpStand, kSpIdle}), Spy(kSpyCoatRow, 8, 20, {kSpGlow, kSpStand}),
      Spy(kSpyCoatRow, 21, 44, {kSpWindUp, kSpThrow}), Spy(kSpyCoatRow, 45, 64, {kSpPucker, kSpBlow}),
      Spy(kSpyCoatRow, 65, 72, {kSpFlinch}), Spy(kSpyCoatRow, 73, 83, {kSpAim}),
      Spy(kSpyCoatRow, 84, 92, {kSpPose}), Spy(kSpyCoatRow, 93, 96, {kSpVanish}),
      Spy(kSpyCoatRow, 97, 104, {kSpBurstA, kSpBurstB}), Spy(kSpyBodyRow, 105, 118, {kSpShedA, kSpShedB}),
      Creature(kSpyBodyRow, 119, 122, {kCrHopA, kCrHopB}), Spy(kSpyBodyRow, 123, 130, {kSpGlow, kSpStand})}},
    {"boss_spy_chemvat.anm", 2, {Vat(kVatRow, 0, 1, {kVatUp, kVatTilted})}},
    {"boss_squid.anm",
     60,
     {Squid(kSquidRow, 0, 3, {kSqUnderA, kSqUnderB}), Marker(kSquidRow, 4, 4, {kSqWarn}),
      Marker(kSquidRow, 5, 5, {kSqMark}), Squid(kSquidRow, 6, 9, {kSqLeap}),
      Squid(kSquidRow, 10, 13, {kSqFall}), Squid(kSquidRow, 14, 17, {kSqStomp, kSqStand}),
      Squid(kSquidRow, 18, 27, {kSqStand}), Squid(kSquidRow, 28, 35, {kSqEatA, kSqEatB}),
      Squid(kSquidRow, 36, 40, {kSqStand, kSqStep}), Squid(kSquidRow, 41, 44, {kSqCrouch}),
      Squid(kSquidRow, 45, 47, {kSqLeap}), Squid(kSquidRow, 48, 51, {kSqCrouch, kSqStand}),
      Squid(kSquidRow, 52, 59, {kSqChargeA, kSqChargeB})}},
    {"mini_squid.anm",
     22,
     {Mini(kMiniWalkRow, 0, 0, {kMsDead}), Mini(kMiniRiseRow, 1, 6, {kMsRiseA, kMsRiseB}),
      Mini(kMiniRiseRow, 7, 9, {kMsFall}), Mini(kMiniRiseRow, 10, 12, {kMsSquash, kMsStand}),
      Mini(kMiniWalkRow, 13, 15, {kMsStepA, kMsStepB}),
      Mini(kMiniWalkRow, 16, 21, {kMsStepB, kMsStand, kMsStepA})}},
    {"tastymeal.an4",
     9,
     {Meal(kMealRow, 0, 2, {kMealWhole}), Meal(kMealRow, 3, 5, {kMealBitten}),
      Meal(kMealRow, 6, 8, {kMealBones})}},
};

// The spy: a slim figure in a long coat and a brimmed hat facing right, dark glasses on; it throws
// overarm, blows a kiss from pursed lips, shimmers as it comes and goes, bursts, and its coat falls
// open over the small round creature that wore it.
void DrawSpy(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 15.5, feet = c.h - 1;
    if (pose == kCrHopA || pose == kCrHopB) {
        const double up = pose == kCrHopA ? 0 : 3;
        c.Disc(cx, feet - 8 - up, 7, kYCreature);
        c.Disc(cx - 2, feet - 11 - up, 2.5, kYCreatureLight);
        c.Put(int32_t(cx + 3), int32_t(feet - 10 - up), kYCreatureEye);
        c.Line(cx - 3, feet - 2 - up, cx - 4, feet, kYCreature),
            c.Line(cx + 3, feet - 2 - up, cx + 4, feet, kYCreature);
        c.Outline(kYEdge);
        return;
    }
    if (pose == kSpVanish) {
        for (int i = 0; i < 6; ++i)
            c.Line(cx - 6 + i * 2.5, 6 + (i % 2) * 6, cx - 6 + i * 2.5, feet - 4, kYGlow);
        c.Disc(cx, 12, 3, kYSkin);
        c.Outline(kYEdge);
        return;
    }
    const bool shed = pose == kSpShedA || pose == kSpShedB;
    const double lean = pose == kSpFlinch ? -3 : pose == kSpThrow || pose == kSpBlow ? 2 : 0;
    // The coat from the shoulders to the shins, its hem parted by the stride.
    const double coatTop = shed ? (pose == kSpShedA ? 20 : 30) : 16;
    for (int32_t y = int32_t(coatTop); y <= int32_t(feet - 5); ++y) {
        const double half = 5 + (y - coatTop) * 0.15;
        c.Line(cx + lean - half, y, cx + lean + half, y, kYCoat);
        c.Put(int32_t(cx + lean - half), y, kYCoatDark);
    }
    c.Line(cx - 2, feet - 5, cx - 3, feet, kYCoatDark), c.Line(cx + 2, feet - 5, cx + 3, feet, kYCoatDark);
    if (shed) {
        c.Disc(cx, feet - 12 - (pose == kSpShedB ? 4 : 0), 6, kYCreature);
        c.Put(int32_t(cx + 3), int32_t(feet - 14 - (pose == kSpShedB ? 4 : 0)), kYCreatureEye);
        c.Outline(kYEdge);
        return;
    }
    c.Disc(cx + lean, 11, 4.5, kYSkin);
    c.Line(cx + lean - 1, 10, cx + lean + 4, 10, kYLens);
    c.Fill(int32_t(cx + lean - 7), 5, int32_t(cx + lean + 7), 6, kYHat);
    c.Fill(int32_t(cx + lean - 4), 2, int32_t(cx + lean + 4), 5, kYHat);
    if (pose == kSpPucker || pose == kSpBlow) c.Disc(cx + lean + 4, 13, 1.2, kYLips);
    if (pose == kSpBlow) c.Disc(cx + lean + 10, 12, 2, kYLips);
    // The arm: down, raised behind for the throw, out ahead to aim, up for the pose.
    const double shoulderX = cx + lean + 2, shoulderY = 18;
    // The idle spy straightens its hat brim.
    const double handX = pose == kSpWindUp                    ? cx - 8
                         : pose == kSpThrow || pose == kSpAim ? cx + 12
                         : pose == kSpPose || pose == kSpIdle ? cx + 6
                                                              : cx + 4;
    const double handY = pose == kSpWindUp                    ? 10
                         : pose == kSpPose                    ? 4
                         : pose == kSpIdle                    ? 7
                         : pose == kSpThrow || pose == kSpAim ? 18
                                                              : 28;
    c.Line(shoulderX, shoulderY, handX, handY, kYCoatDark);
    c.Disc(handX, handY, 1.2, kYSkin);
    if (pose == kSpGlow || pose == kSpBurstA || pose == kSpBurstB) {
        const double r = pose == kSpBurstB ? 14 : 11;
        c.Ring(cx, feet - 22, r, kYGlow);
    }
    c.Outline(kYEdge);
}

// The vat: a round flask of green brew with a cork, upright or tumbling.
void DrawVat(qzPixelCanvas& c, uint8_t pose) {
    const double tilt = pose == kVatTilted ? 2 : 0;
    c.Disc(7.5, 9, 5, kVaGlass);
    c.Disc(7.5, 10, 4, kVaBrew);
    c.Disc(6, 9, 1.2, kVaBrewLight);
    c.Fill(int32_t(6 + tilt), 2, int32_t(9 + tilt), 4, kVaCork);
    c.Outline(kVaEdge);
}

// The squid: a tall domed body on a skirt of tentacles facing right, two big eyes; underwater only the
// dome's top shows over the waves. The room part is a warning sign or a bullseye on the floor.
void DrawSquid(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 31.5, feet = c.h - 1;
    if (pose == kSqWarn) {
        for (int32_t y = 8; y <= 30; ++y) {
            const double half = (y - 8) * 0.55;
            c.Line(15.5 - half, y, 15.5 + half, y, kQWarn);
        }
        c.Fill(15, 14, 16, 24, kQEdge), c.Fill(15, 27, 16, 28, kQEdge);
        c.Outline(kQEdge);
        return;
    }
    if (pose == kSqMark) {
        c.Disc(15.5, 24, 7, kQMark), c.Disc(15.5, 24, 4.5, kQFoam), c.Disc(15.5, 24, 2, kQMark);
        c.Outline(kQEdge);
        return;
    }
    const double crouch = pose == kSqCrouch || pose == kSqStomp ? 8 : 0;
    const double stretch = pose == kSqLeap ? -6 : pose == kSqFall ? 4 : 0;
    const double lean = pose == kSqChargeA || pose == kSqChargeB ? 6 : 0;
    const bool underwater = pose == kSqUnderA || pose == kSqUnderB;
    // Tentacles: eight curls from the skirt to the floor, swinging with the step.
    if (!underwater) {
        const double swing = pose == kSqStep || pose == kSqChargeB ? 3 : pose == kSqChargeA ? -3 : 0;
        for (int t = 0; t < 8; ++t) {
            const double x0 = cx - 14 + t * 4 + lean * 0.5, y0 = feet - 16 + crouch * 0.5 + stretch;
            c.Line(x0, y0, x0 + (t % 2 ? swing : -swing) - 2 + t * 0.5, feet - (pose == kSqLeap ? 6 : 0),
                   kQBodyDark);
        }
    }
    // Underwater, the dome sinks to the floor line so that only its top shows over the water.
    const double domeY = underwater ? feet - 12 : feet - 36 + crouch + stretch;
    c.Disc(cx + lean, domeY, 16 - crouch * 0.25, kQBody);
    c.Disc(cx + lean - 5, domeY - 6, 4, kQBelly);
    c.Disc(cx + lean + 6, domeY + 2, 4, kQEye), c.Disc(cx + lean + 7, domeY + 2, 1.8, kQPupil);
    c.Disc(cx + lean - 4, domeY + 3, 3.5, kQEye), c.Disc(cx + lean - 3, domeY + 3, 1.5, kQPupil);
    if (pose == kSqEatA || pose == kSqEatB)
        c.Disc(cx + lean + 4, domeY + 11, pose == kSqEatA ? 3 : 5, kQPupil);
    if (underwater) {
        // The water hides all below the eyes; the waves' crests alternate.
        const int32_t surface = int32_t(domeY + 6);
        for (int32_t y = surface; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) c.pixels[size_t(y) * size_t(c.w) + size_t(x)] = 0;
        for (int32_t x = 8; x < 56; ++x) {
            const bool crest = ((x / 4) % 2 == 0) == (pose == kSqUnderA);
            c.Put(x, surface + (crest ? 0 : 1), kQWater);
            c.Put(x, surface + 2, crest ? kQFoam : kQWater);
        }
    }
    c.Outline(kQEdge);
}

// A mini squid: a small dome on four legs, rising out of the water, falling, squashed on landing, stepping;
// dead, it lies flat.
void DrawMiniSquid(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 15.5, feet = c.h - 1;
    if (pose == kMsDead) {
        c.Fill(6, int32_t(feet - 4), 25, int32_t(feet), kMiBody);
        c.Line(8, feet - 3, 12, feet - 3, kMiEye);
        c.Outline(kMiEdge);
        return;
    }
    const double squash = pose == kMsSquash ? 3 : 0, rise = pose == kMsRiseB ? 3 : 0;
    const double step = pose == kMsStepA ? 2 : pose == kMsStepB ? -2 : 0;
    const double domeY = feet - 11 + squash - rise;
    for (int leg = 0; leg < 4; ++leg) {
        const double x0 = cx - 5 + leg * 3.3;
        const double spread = pose == kMsFall ? (leg - 1.5) * 2 : (leg % 2 ? step : -step);
        c.Line(x0, domeY + 4, x0 + spread, feet, kMiBody);
    }
    c.Disc(cx, domeY, 7 + squash * 0.5, kMiBody);
    c.Disc(cx - 2.5, domeY - 3, 2, kMiLight);
    c.Put(int32_t(cx + 2), int32_t(domeY), kMiEye), c.Put(int32_t(cx + 4), int32_t(domeY), kMiEye);
    c.Outline(kMiEdge);
}

// The meal: a roast on a plate, bitten into, then bones.
void DrawMeal(qzPixelCanvas& c, uint8_t pose) {
    c.Fill(3, 13, 28, 14, kMePlate);
    c.Fill(6, 12, 25, 12, kMePlateLight);
    if (pose == kMealWhole) c.Disc(15.5, 8, 6, kMeMeat);
    if (pose == kMealBitten) c.Disc(13, 9, 4.5, kMeMeat), c.Disc(19, 5, 3, 0);
    c.Line(18, 10, 27, 4, kMeBone), c.Disc(27, 4, 1.2, kMeBone);
    if (pose == kMealBones) c.Line(8, 11, 16, 7, kMeBone), c.Line(12, 11, 20, 8, kMeBone);
    c.Outline(kMeEdge);
}

// A sprite palette's 256 colours, set by row and ink.
struct Inks {
    std::vector<uint16_t> colors = std::vector<uint16_t>(qzPaletteWriter::kColorCount, 0);
    void operator()(uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        colors[row * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    }
};

demo_enemies::PoseDrawer DrawerOf(const SheetInfo& sheet) {
    const std::string name = sheet.name;
    if (name == "boss_spy.anm") return [](qzPixelCanvas& c, const Run&, uint8_t pose) { DrawSpy(c, pose); };
    if (name == "boss_spy_chemvat.anm")
        return [](qzPixelCanvas& c, const Run&, uint8_t pose) { DrawVat(c, pose); };
    if (name == "boss_squid.anm")
        return [](qzPixelCanvas& c, const Run&, uint8_t pose) { DrawSquid(c, pose); };
    if (name == "mini_squid.anm")
        return [](qzPixelCanvas& c, const Run&, uint8_t pose) { DrawMiniSquid(c, pose); };
    return [](qzPixelCanvas& c, const Run&, uint8_t pose) { DrawMeal(c, pose); };
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    return demo_enemies::FramePixels(sheet, frame, DrawerOf(sheet));
}

std::vector<uint16_t> BossColors() {
    Inks set;
    // A spy in a plum coat and black hat, its teleport glow violet; the creature under it a soft pink.
    for (uint32_t row : {kSpyBodyRow, kSpyCoatRow}) {
        set(row, kYEdge, 24, 16, 32), set(row, kYCoat, 120, 48, 104), set(row, kYCoatDark, 72, 24, 64);
        set(row, kYSkin, 240, 200, 168), set(row, kYHat, 32, 32, 40), set(row, kYLens, 16, 16, 16);
        set(row, kYLips, 232, 48, 96), set(row, kYGlow, 192, 136, 255);
        set(row, kYCreature, 248, 168, 200), set(row, kYCreatureLight, 255, 224, 240);
        set(row, kYCreatureEye, 24, 24, 24);
    }
    // A rust-red squid with a cream belly and yellow eyes, over dark water; the signs yellow and red.
    set(kSquidRow, kQEdge, 40, 8, 8), set(kSquidRow, kQBody, 200, 72, 48),
        set(kSquidRow, kQBodyDark, 136, 40, 32);
    set(kSquidRow, kQBelly, 248, 216, 176), set(kSquidRow, kQEye, 248, 232, 96),
        set(kSquidRow, kQPupil, 16, 8, 8);
    set(kSquidRow, kQWater, 40, 96, 168), set(kSquidRow, kQFoam, 216, 240, 248);
    set(kSquidRow, kQWarn, 248, 200, 32), set(kSquidRow, kQMark, 216, 32, 32);
    // The mini squids in five shells.
    constexpr uint8_t kShells[][3] = {
        {200, 96, 64}, {96, 160, 216}, {120, 200, 96}, {216, 176, 72}, {184, 104, 200}};
    for (size_t i = 0; i < std::size(kMiniSquidRows); ++i) {
        const uint32_t row = kMiniSquidRows[i];
        const uint8_t* shell = kShells[i];
        set(row, kMiEdge, 24, 16, 16), set(row, kMiBody, shell[0], shell[1], shell[2]);
        set(row, kMiLight, 248, 240, 224), set(row, kMiEye, 16, 16, 16);
    }
    return set.colors;
}

std::vector<uint16_t> VatColors() {
    Inks set;
    // A round flask of green brew under a cork.
    set(kVatRow, kVaEdge, 16, 32, 24), set(kVatRow, kVaGlass, 192, 224, 232),
        set(kVatRow, kVaBrew, 96, 224, 64);
    set(kVatRow, kVaBrewLight, 216, 255, 168), set(kVatRow, kVaCork, 168, 112, 64);
    return set.colors;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets)
        files.emplace_back(sheet.name, demo_enemies::MakeSheet(sheet, DrawerOf(sheet)));
    const std::vector<uint16_t> noLayer(qzPaletteWriter::kColorCount, 0);
    files.emplace_back(kBossPalette, qzPaletteWriter::WriteScenePalettes(noLayer, BossColors()));
    files.emplace_back(kVatPalette, qzPaletteWriter::WriteScenePalettes(noLayer, VatColors()));
    return files;
}

} // namespace demo_bosses
