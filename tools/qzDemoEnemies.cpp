#include "tools/qzDemoEnemies.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "game/bosses/ship/BossShip.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_enemies {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Inks of the enemy palette's rows. The knight's two rows share their inks; the crab and the druid
// share row 9, each with inks of its own and the one edge.
enum KnightInk : uint8_t {
    kKEdge = 1,
    kKArmourDark,
    kKArmour,
    kKArmourLight,
    kKPlume,
    kKShield,
    kKBoss,
    kKVisor
};
enum NagaInk : uint8_t { kNEdge = 1, kNScaleDark, kNScale, kNBelly, kNHair, kNSkin, kNEye };
enum RowNineInk : uint8_t {
    kREdge = 1,
    kCShellDark,
    kCShell,
    kCShellLight,
    kCEye,
    kDRobeDark,
    kDRobe,
    kDRobeLight,
    kDSkin,
    kDBeard,
    kDStaff,
    kDGlow,
    kDCore,
};
// Inks 1-4 are the sleeper's (the script bubble's stand-in drawn as frame 0): rim, hair, skin, fill.
enum MergirlInk : uint8_t { kMEdge = 1, kMHair, kMSkin, kMPale, kMTail, kMTailDark, kMEye };
// Inks the master rows already hold.
enum BatInk : uint8_t { kBBody = 5, kBWing = 6, kBWingLight = 7, kBEdge = 9, kBEye = 11, kBFang = 12 };
enum MummyInk : uint8_t { kUDark = 1, kUShade = 2, kUBandage = 3, kUEdge = 4, kUEye = 12, kULight = 13 };
enum BladeInk : uint8_t { kLEdge = 1, kLSteel = 3, kLHilt = 11, kLShine = 15 };
enum KissInk : uint8_t { kHEdge = 12, kHHeart = 13, kHLight = 14, kHWhite = 15 };
// The orc in the mummy's row: a grey-brown hide, pale tusks and light wings.
enum OrcInk : uint8_t { kOArm = 1, kOHide = 2, kOTusk = 3, kOEdge = 4, kOEye = 12, kOWing = 13 };
enum PincerInk : uint8_t { kPEdge = 1, kPShellDark, kPShell, kPClaw, kPEye };
// Rows 1 and 2 share the scarecrow's inks: the shooter is the same figure in other colours.
enum ScarecrowInk : uint8_t { kSEdge = 1, kSStraw, kSStrawDark, kSCoat, kSHat, kSPost, kSGlow, kSFire };
// Row 12 starts with the bone inks of the shared burst; the skeleton and the slime add theirs after them.
enum RowTwelveInk : uint8_t {
    kBone = 1,
    kBoneEdge,
    kBoneShade,
    kBoneEye,
    kSlEdge,
    kSlBody,
    kSlLight,
    kSlEye,
};
enum BlobInk : uint8_t { kBlEdge = 1, kBlBody, kBlLight };
enum FishInk : uint8_t { kFEdge = 1, kFBack, kFBelly, kFFin, kFEye, kFTooth };

// Pose numbers of the drawings, one set a kind.
enum WalkerPose : uint8_t { kStand, kStepA, kStepB, kArmsUp, kArmsHalf, kWindUp, kStrike, kKneel, kFallen };
enum BatPose : uint8_t { kWingsUp, kWingsMid, kWingsDown, kFolded, kBite, kTumble, kLimp };
enum CrabPose : uint8_t { kLegsA, kLegsB, kClawsUp, kSideOn };
enum NagaPose : uint8_t { kCoiled, kRising, kLeaping, kLanding, kSlitherA, kSlitherB, kTurning };
enum MergirlPose : uint8_t { kUpright, kReach, kBlow, kDiving, kSubmerged, kSinking, kSleeper };
enum OrcPose : uint8_t { kOrcStand, kOrcStepA, kOrcStepB, kOrcWingsUp, kOrcWingsDown, kOrcHit, kOrcTurn };
enum PincerPose : uint8_t { kPinClawsUp, kPinClawsOut, kPinTop, kPinFall, kPinSplashA, kPinSplashB };
enum ScarecrowPose : uint8_t {
    kScStand,
    kScLean,
    kScRise,
    kScAim,
    kScArmsUp,
    kScThrow,
    kScHopA,
    kScHopB,
    kScSlump,
    kScHeap,
    kScBoltA,
    kScBoltB,
    kScBomb,
    kScFlames,
};
enum SkeletonPose : uint8_t {
    kSkStand,
    kSkStepA,
    kSkStepB,
    kSkWindUp,
    kSkAim,
    kSkThrow,
    kSkSlump,
    kSkHeap,
    kSkBoneA,
    kSkBoneB,
    kSkBoneC,
};
enum SlimePose : uint8_t { kSlBoilA, kSlBoilB, kSlSag, kSlPuddle, kSlIdle, kSlStretch, kSlSquash };
enum FishPose : uint8_t { kFishA, kFishB, kFishTurn, kFishBelly, kFishBones };
// The ship's part drawings (frames no part shows are loose boards and bolts the wreck's chunks show).
enum ShipPose : uint8_t {
    kHull,
    kDeck,
    kRail,
    kCabin,
    kSailA,
    kSailB,
    kSailC,
    kFlagA,
    kFlagB,
    kFlagC,
    kFoot,
    kLegRod,
    kCannon,
    kMast,
    kRider,
    kShipBarrel,
    kPlank,
    kBolt,
    kBoard,
    kSmokeA,
    kSmokeB,
    kSmokeC,
    kSmokeD,
    kLink,
    kAnchor,
    kAnchorLeft,
    kAnchorRight,
};
// The cannonball, the ball a grimlet rides in, its two shell halves (right, left).
enum BallPose : uint8_t { kBall, kGrimletBall, kShellRight, kShellLeft };
constexpr uint8_t kBlastPoses = 13, kDustPoses = 7;
enum ShipInk : uint8_t { kShEdge = 1, kShDark, kShMid, kShLight, kShTrim, kShIron, kShGlow, kShWhite };
std::vector<uint8_t> Poses(uint8_t first, uint8_t count) {
    std::vector<uint8_t> poses(count);
    for (uint8_t i = 0; i < count; ++i) poses[i] = uint8_t(first + i);
    return poses;
}
enum SpiderInk : uint8_t { kSpEdge = 1, kSpBody, kSpLight, kSpLeg, kSpEye, kSpThread, kSpSpit };
enum ArcherInk : uint8_t { kAEdge = 1, kATunic, kATunicDark, kASkin, kAHood, kABow, kAString, kAShaft, kAHead };
enum GrimletInk : uint8_t { kGEdge = 1, kGBody, kGBelly, kGEye, kGHorn, kGRock };
// Inks 1-3 of the vine pot's row are the blobs' greens, which the vine shares.
enum VinePotInk : uint8_t { kVClay = 4, kVClayDark, kVClayLight, kVPetal, kVMaw, kVSeed };
// Inks 1-5 of the dragon head's row are the bubble block's.
enum DragonInk : uint8_t { kDrStoneDark = 6, kDrStone, kDrStoneLight, kDrEye, kDrFire, kDrFireCore, kDrEdge };

enum SpiderPose : uint8_t { kSpLegsA, kSpLegsB, kSpSpitting, kSpCurled, kSpGlobA, kSpGlobB };
enum ArcherPose : uint8_t {
    kArStand,
    kArIdle,
    kArDrawing,
    kArDrawn,
    kArLoose,
    kArSlump,
    kArFallen,
    kArHeavyArrow,
    kArLightArrow,
};
enum GrimletPose : uint8_t {
    kGrStand,
    kGrStepA,
    kGrStepB,
    kGrRunA,
    kGrRunB,
    kGrWindUp,
    kGrThrow,
    kGrBlownA,
    kGrBlownB,
    kGrRock,
    // The cannonballs' grimlet: small and squat, four steps of a waddle.
    kGrWaddleA,
    kGrWaddleB,
    kGrWaddleC,
    kGrWaddleD,
};
enum VinePotPose : uint8_t {
    kVpClosed,
    kVpOpening,
    kVpRising,
    kVpWatchA,
    kVpWatchB,
    kVpMaw,
    kVpSpit,
    kVpCracked,
    kVpShards,
    kVpSeedA,
    kVpSeedB,
};
enum DragonPose : uint8_t { kDhShut, kDhHalf, kDhOpen, kDhFireA, kDhFireB };

// Shots: spinning blades, orbs, hearts, in three turns each.
enum ShotPose : uint8_t { kShotA = 20, kShotB, kShotC };

const Run RunAt(uint32_t first, uint32_t last, std::vector<uint8_t> poses, const char* palette, uint32_t row,
                uint32_t w, uint32_t h, Origin origin) {
    return Run{first, last, std::move(poses), palette, row, w, h, origin};
}
// The runs of one kind: frames in its palette row, its drawing size and origin.
struct RunMaker {
    const char* palette;
    uint32_t row, width, height;
    Origin origin;
    Run operator()(uint32_t first, uint32_t last, std::vector<uint8_t> poses) const {
        return RunAt(first, last, std::move(poses), palette, row, width, height, origin);
    }
};
constexpr RunMaker Knight{kEnemyPalette, kKnightRow, 32, 48, Origin::kFeet};
constexpr RunMaker Druid{kEnemyPalette, kDruidRow, 32, 48, Origin::kFeet};
constexpr RunMaker Mummy{kMasterPalette, kMummyRow, 32, 48, Origin::kFeet};
constexpr RunMaker Bat{kMasterPalette, kBatRow, 32, 32, Origin::kCentre};
constexpr RunMaker Crab{kEnemyPalette, kCrabRow, 32, 16, Origin::kFeet};
constexpr RunMaker Naga{kEnemyPalette, kNagaRow, 32, 32, Origin::kFeet};
constexpr RunMaker Mergirl{kEnemyPalette, kMergirlRow, 32, 32, Origin::kCentre};
constexpr RunMaker Orc{kMasterPalette, kOrcRow, 32, 48, Origin::kFeet};
constexpr RunMaker Pincer{kEnemyPalette, kPincerRow, 32, 32, Origin::kCentre};
constexpr RunMaker Scarecrow{kEnemyPalette, kScarecrowRow, 32, 48, Origin::kFeet};
constexpr RunMaker ScarecrowShot{kEnemyPalette, kScarecrowRow, 16, 16, Origin::kCentre};
constexpr RunMaker ShooterBolt{kEnemyPalette, kShooterRow, 16, 16, Origin::kCentre};
constexpr RunMaker Skeleton{kEnemyPalette, kSkeletonRow, 32, 48, Origin::kFeet};
constexpr RunMaker Bone{kEnemyPalette, kSkeletonRow, 16, 16, Origin::kCentre};
constexpr RunMaker Slime{kEnemyPalette, kSlimeRow, 32, 32, Origin::kFeet};
constexpr RunMaker Blob{kEnemyPalette, kBlobRow, 16, 16, Origin::kCentre};
constexpr RunMaker Fish{kEnemyPalette, kFishRow, 32, 16, Origin::kCentre};
// The ship's parts are centred on their places in the assembly, in the row of the part showing them.
constexpr RunMaker ShipWide{kBossPalette, 0, 64, 32, Origin::kCentre};
constexpr RunMaker ShipSquare{kBossPalette, 0, 32, 32, Origin::kCentre};
constexpr RunMaker ShipSmall{kBossPalette, 0, 16, 16, Origin::kCentre};
constexpr RunMaker ShipFoot{kBossPalette, 3, 32, 16, Origin::kCentre};
constexpr RunMaker ShipRod{kBossPalette, 4, 16, 32, Origin::kCentre};
// The cannon stands on its mount: its place is the mount's foot, and its barrel rises up and left from
// there to the mouth the ship's volleys leave from.
constexpr RunMaker ShipCannon{kBossPalette, 11, 32, 32, Origin::kFeet};
constexpr RunMaker Ball{kMasterPalette, kCannonballRow, 16, 16, Origin::kCentre};
constexpr RunMaker Blast{kMasterPalette, kBlastRow, 32, 32, Origin::kCentre};
constexpr RunMaker Dust{kBossPalette, kDustRow, 32, 16, Origin::kFeet};
constexpr RunMaker Rocks{kBossPalette, kRocksRow, 32, 16, Origin::kFeet};
constexpr RunMaker BallGrimlet{kEnemyPalette, kBallGrimletRow, 16, 16, Origin::kFeet};
Run In(Run run, uint32_t row) {
    run.row = row;
    return run;
}
constexpr RunMaker SpiderBody{kEnemyPalette, kSpiderRow, 32, 48, Origin::kFeet};
constexpr RunMaker SpiderGlob{kEnemyPalette, kSpiderRow, 16, 16, Origin::kCentre};
constexpr RunMaker ArcherFigure{kEnemyPalette, kArcherRow, 32, 48, Origin::kFeet};
constexpr RunMaker ArrowShot{kEnemyPalette, kArcherRow, 32, 16, Origin::kCentre};
constexpr RunMaker GrimletFigure{kEnemyPalette2, kGrimletRow, 32, 32, Origin::kFeet};
constexpr RunMaker GrimletRock{kEnemyPalette2, kGrimletRow, 16, 16, Origin::kCentre};
constexpr RunMaker VinePotFigure{kEnemyPalette, kVinePotRow, 32, 48, Origin::kFeet};
constexpr RunMaker VineSeed{kEnemyPalette, kVinePotRow, 16, 16, Origin::kCentre};
constexpr RunMaker DragonFace{kEnemyPalette, kDragonRow, 32, 32, Origin::kCentre};
constexpr RunMaker Fireball{kEnemyPalette, kDragonRow, 16, 16, Origin::kCentre};
// The spider's first drop frames, one each, its body raised by as much of its thread as is still in.
std::vector<Run> SpiderDropRuns() {
    constexpr int16_t kThreadIn[] = {48, 44, 40, 36, 26, 19};
    std::vector<Run> runs;
    for (uint32_t f = 0; f < std::size(kThreadIn); ++f) {
        runs.push_back(SpiderBody(f, f, {kSpLegsA}));
        runs.back().raise = kThreadIn[f];
    }
    return runs;
}
std::vector<Run> Joined(std::vector<Run> first, std::vector<Run> then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}
Run Shot(uint32_t first, uint32_t last, const char* palette, uint32_t row) {
    return RunAt(first, last, {kShotA, kShotB, kShotC}, palette, row, 16, 16, Origin::kCentre);
}

// The runs follow the clips' frame ranges; frames no clip shows take their neighbours' drawing.
const std::vector<SheetInfo> kSheets = {
    {"knight.anm",
     95,
     {Shot(0, 5, kMasterPalette, kBladeRow), Knight(6, 19, {kKneel}), Knight(20, 33, {kFallen}),
      Knight(34, 41, {kStand}), Knight(42, 49, {kArmsUp}), Knight(50, 53, {kArmsHalf}),
      Knight(54, 58, {kArmsUp}), Knight(59, 66, {kWindUp}), Knight(67, 76, {kStrike}),
      Knight(77, 94, {kStepA, kStand, kStepB, kStand})}},
    {"boss_spy_attacks.anm", 6, {Shot(0, 5, kMasterPalette, kBladeRow)}},
    {"bat.anm",
     41,
     {Bat(0, 1, {kWingsUp, kWingsDown}), Bat(2, 13, {kBite, kWingsMid}), Bat(14, 15, {kWingsMid, kWingsDown}),
      Bat(16, 23, {kTumble}), Bat(24, 35, {kTumble, kLimp}), Bat(36, 40, {kFolded})}},
    {"crab.anm", 12, {Crab(0, 0, {kClawsUp}), Crab(1, 7, {kSideOn, kLegsA}), Crab(8, 11, {kLegsA, kLegsB})}},
    {"druid.anm",
     73,
     {Shot(0, 12, kEnemyPalette, kDruidRow), Druid(13, 20, {kArmsUp, kArmsHalf}),
      Druid(21, 34, {kKneel, kFallen}), Druid(35, 42, {kStand}), Druid(43, 54, {kArmsHalf, kArmsUp}),
      Druid(55, 72, {kStepA, kStand, kStepB, kStand})}},
    {"mergirl.anm",
     111,
     {Mergirl(0, 0, {kSleeper}), Mergirl(1, 20, {kSinking}), Mergirl(21, 37, {kDiving}),
      Mergirl(38, 48, {kSubmerged, kUpright}), Mergirl(49, 58, {kReach, kBlow}),
      Shot(59, 66, kMasterPalette, kKissRow), Mergirl(67, 77, {kUpright}), Mergirl(78, 97, {kBlow, kReach}),
      Mergirl(98, 101, {kSubmerged}), Mergirl(102, 110, {kSubmerged, kUpright})}},
    {"mummy.anm",
     31,
     {Mummy(0, 8, {kStand}), Mummy(9, 18, {kStepA, kStand, kStepB, kStand}), Mummy(19, 20, {kWindUp}),
      Mummy(21, 25, {kStrike}), Mummy(26, 30, {kStand})}},
    {"naga.anm",
     25,
     {Naga(0, 2, {kCoiled, kRising}), Naga(3, 5, {kLeaping}), Naga(6, 9, {kLanding, kCoiled}),
      Naga(10, 19, {kSlitherA, kSlitherB}), Naga(20, 24, {kTurning, kSlitherA})}},
    {"spider.anm",
     23,
     Joined(SpiderDropRuns(),
            {SpiderBody(6, 14, {kSpLegsA, kSpLegsB}), SpiderBody(15, 18, {kSpLegsB, kSpLegsA}),
             SpiderBody(19, 19, {kSpSpitting}), SpiderGlob(20, 21, {kSpGlobA, kSpGlobB}),
             SpiderBody(22, 22, {kSpCurled})})},
    {"archer.anm",
     56,
     {ArcherFigure(0, 3, {kArDrawing}), ArcherFigure(4, 7, {kArDrawn}), ArrowShot(8, 8, {kArHeavyArrow}),
      ArrowShot(9, 9, {kArLightArrow}), ArcherFigure(10, 21, {kArSlump}), ArcherFigure(22, 35, {kArFallen}),
      ArcherFigure(36, 40, {kArLoose}), ArcherFigure(41, 45, {kArStand}), ArcherFigure(46, 47, {kArDrawn}),
      ArcherFigure(48, 55, {kArStand, kArIdle})}},
    {"grimlet.anm",
     kGrimletFrames,
     {GrimletFigure(0, 6, {kGrBlownA, kGrBlownB}), GrimletFigure(7, 9, {kGrWindUp}),
      GrimletFigure(10, 11, {kGrThrow}), GrimletRock(12, 12, {kGrRock}), GrimletFigure(13, 29, {kGrStand}),
      GrimletFigure(30, 35, {kGrRunA, kGrRunB}),
      BallGrimlet(kBallGrimletFirst, kBallGrimletLast, {kGrWaddleA, kGrWaddleB, kGrWaddleC, kGrWaddleD}),
      GrimletFigure(44, 51, {kGrStepA, kGrStand, kGrStepB, kGrStand})}},
    {"vinepot.anm",
     99,
     {VinePotFigure(0, 10, {kVpCracked}), VinePotFigure(11, 22, {kVpShards}), VinePotFigure(23, 28, {kVpClosed}),
      VinePotFigure(29, 33, {kVpOpening}), VinePotFigure(34, 57, {kVpWatchA, kVpWatchB}),
      VinePotFigure(58, 61, {kVpMaw}), VinePotFigure(62, 65, {kVpSpit}), VinePotFigure(66, 66, {kVpWatchA}),
      VineSeed(67, 74, {kVpSeedA, kVpSeedB}), VinePotFigure(75, 82, {kVpClosed}),
      VinePotFigure(83, 90, {kVpOpening}), VinePotFigure(91, 98, {kVpRising})}},
    {"dragonhead.anm",
     16,
     {DragonFace(0, 1, {kDhHalf}), DragonFace(2, 3, {kDhOpen}), Fireball(4, 11, {kDhFireA, kDhFireB}),
      DragonFace(12, 15, {kDhShut})}},
    {"orc.anm",
     47,
     {Orc(0, 7, {kOrcWingsUp, kOrcWingsDown}), Orc(8, 9, {kOrcHit}), Orc(10, 27, {kOrcStand}),
      Orc(28, 36, {kOrcTurn, kOrcStand}), Orc(37, 46, {kOrcStepA, kOrcStand, kOrcStepB, kOrcStand})}},
    {"pincer.anm",
     16,
     {Pincer(0, 4, {kPinClawsUp, kPinClawsOut}), Pincer(5, 9, {kPinTop}), Pincer(10, 11, {kPinFall}),
      Pincer(12, 15, {kPinSplashA, kPinSplashB})}},
    // The shooter's bolt is drawn in its own row; every other frame in the plain row, which the shooter
    // swaps for its own.
    {"scarecrow.anm",
     111,
     {Scarecrow(0, 6, {kScSlump, kScRise}), Scarecrow(7, 8, {kScAim}), Scarecrow(9, 21, {kScAim, kScLean}),
      ShooterBolt(22, 31, {kScBoltA, kScBoltB}), Scarecrow(32, 43, {kScSlump, kScHeap}),
      Scarecrow(44, 52, {kScStand, kScLean}), ScarecrowShot(53, 60, {kScBomb}),
      ScarecrowShot(61, 67, {kScFlames}), Scarecrow(68, 83, {kScArmsUp}), Scarecrow(84, 92, {kScThrow}),
      Scarecrow(93, 110, {kScHopA, kScHopB})}},
    {"skeleton.anm",
     73,
     {Bone(0, 11, {kSkBoneA, kSkBoneB, kSkBoneC}), Skeleton(12, 22, {kSkSlump}), Skeleton(23, 33, {kSkHeap}),
      Skeleton(34, 37, {kSkAim}), Skeleton(38, 48, {kSkStand}), Skeleton(49, 53, {kSkWindUp}),
      Skeleton(54, 60, {kSkThrow}), Skeleton(61, 72, {kSkStepA, kSkStand, kSkStepB, kSkStand})}},
    {"slime.anm",
     36,
     {Slime(0, 4, {kSlBoilA, kSlBoilB}), Slime(5, 12, {kSlSag}), Slime(13, 20, {kSlPuddle}),
      Slime(21, 26, {kSlIdle, kSlSquash}), Slime(27, 35, {kSlStretch, kSlIdle, kSlSquash})}},
    {"slime_particle.anm", 2, {Blob(0, 1, {kSlBoilA, kSlBoilB})}},
    {"biter_fish.anm",
     32,
     {Fish(0, 6, {kFishBelly}), Fish(7, 12, {kFishBones}), Fish(13, 24, {kFishA, kFishB}),
      Fish(25, 31, {kFishTurn, kFishA})}},
    // The parts' own frames, the sail's, flag's and funnel smoke's cycles, the anchor's swing; the rest
    // loose boards and bolts.
    {"boss_ship.anm",
     87,
     {In(ShipWide(0, 0, {kHull}), 0),
      In(ShipWide(1, 1, {kDeck}), 1),
      In(ShipSquare(2, 2, {kSailA}), 6),
      In(ShipWide(3, 3, {kRail}), 9),
      In(ShipSquare(4, 4, {kCabin}), 2),
      In(ShipSmall(5, 5, {kFlagA}), 6),
      ShipFoot(6, 7, {kFoot}),
      ShipRod(8, 10, {kLegRod}),
      In(ShipSmall(11, 15, {kFlagA, kFlagB, kFlagC}), 6),
      ShipRod(16, 16, {kLegRod}),
      ShipCannon(17, 17, {kCannon}),
      In(ShipSmall(18, 18, {kPlank}), 6),
      In(ShipRod(19, 19, {kMast}), 10),
      In(ShipSquare(20, 20, {kRider}), 13),
      In(ShipSmall(21, 21, {kShipBarrel}), kBarrelRow),
      In(ShipSmall(22, 47, {kPlank, kBolt, kBoard}), 6),
      In(ShipSquare(48, 53, {kSailA, kSailB, kSailC}), 6),
      In(ShipSmall(54, 54, {kPlank}), 6),
      In(ShipSmall(55, 62, {kSmokeA, kSmokeB, kSmokeC, kSmokeD}), 10),
      In(ShipSmall(63, 79, {kPlank, kBolt, kBoard}), 6),
      In(ShipSmall(80, 80, {kLink}), 6),
      In(ShipSquare(81, 86, {kAnchor, kAnchorLeft, kAnchor, kAnchorRight}), 6)}},
    {"cannonball.an4", 4, {Ball(0, 3, {kBall, kGrimletBall, kShellRight, kShellLeft})}},
    {"explode_bombblast.an4", kBlastPoses, {Blast(0, kBlastPoses - 1, Poses(0, kBlastPoses))}},
    {"gs_barrel.an4", 1, {In(ShipSmall(0, 0, {kShipBarrel}), kBarrelRow)}},
    {"gs_footfalls.an4", kDustPoses, {Dust(0, kDustPoses - 1, Poses(0, kDustPoses))}},
    {"gs_footfalls_rocky.an4", kDustPoses, {Rocks(0, kDustPoses - 1, Poses(0, kDustPoses))}},
};

// The edge ink around every drawn pixel that touches a clear one from outside.
void Outline(qzPixelCanvas& c, uint8_t edge) {
    c.Outline(edge);
}

void Fill(qzPixelCanvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t ink) {
    c.Fill(x0, y0, x1, y1, ink);
}

// Two legs from the hips to the feet on the bottom row, apart by the stride.
void Legs(qzPixelCanvas& c, double hipX, double hipY, double stride, uint8_t ink) {
    const double foot = c.h - 2;
    for (double dx : {-1.0, 1.0}) {
        c.Line(hipX + dx * 2, hipY, hipX + dx * 2 + stride * dx, foot, ink);
        c.Line(hipX + dx * 3, hipY, hipX + dx * 3 + stride * dx, foot, ink);
    }
}

// A figure on its feet, 48 px high, facing right: the knight (armour, plumed helmet, shield on its
// forearm), the mummy (bandages, glowing eyes) or the druid (a robe, a beard and a staff).
enum class Figure { kKnight, kMummy, kDruid };
void DrawFigure(qzPixelCanvas& c, Figure who, uint8_t pose) {
    const bool down = pose == kKneel || pose == kFallen;
    if (pose == kFallen) {
        // Lying along the floor.
        // Body, head and edge inks of the three.
        const uint8_t inks[3][3] = {
            {kKArmour, kKArmourLight, kKEdge}, {kUBandage, kULight, kUEdge}, {kDRobe, kDSkin, kREdge}};
        const uint8_t* ink = inks[int(who)];
        Fill(c, 5, c.h - 8, 24, c.h - 3, ink[0]);
        c.Disc(27, c.h - 6, 3.5, ink[1]);
        Outline(c, ink[2]);
        return;
    }
    const double lean = pose == kStrike ? 4 : pose == kWindUp ? -2 : 0;
    const double top = down ? 20 : 8, hip = down ? 38 : 32;
    const double stride = pose == kStepA ? 4 : pose == kStepB ? -2 : pose == kStrike ? 5 : 1;
    const double cx = 15.5 + lean;
    if (who == Figure::kKnight) {
        if (!down) Legs(c, 15.5, hip, stride, kKArmourDark);
        Fill(c, int32_t(cx - 6), int32_t(top + 8), int32_t(cx + 5), int32_t(hip), kKArmour);
        Fill(c, int32_t(cx - 6), int32_t(top + 8), int32_t(cx - 4), int32_t(hip), kKArmourLight);
        c.Disc(cx, top + 4, 4.5, kKArmourLight);
        Fill(c, int32_t(cx + 1), int32_t(top + 3), int32_t(cx + 4), int32_t(top + 4), kKVisor);
        c.Line(cx - 1, top - 1, cx - 6, top - 5, kKPlume), c.Line(cx, top - 1, cx - 5, top - 6, kKPlume);
        // The shield: before the chest when raised, at the side when half way, behind on a throw.
        const double shieldX = pose == kArmsUp ? cx + 7 : pose == kArmsHalf ? cx + 4 : cx - 9;
        Fill(c, int32_t(shieldX), int32_t(top + 7), int32_t(shieldX + 3), int32_t(top + 21), kKShield);
        c.Put(int32_t(shieldX + 1), int32_t(top + 13), kKBoss),
            c.Put(int32_t(shieldX + 2), int32_t(top + 14), kKBoss);
        if (pose == kWindUp) c.Line(cx + 2, top + 10, cx + 6, top - 2, kKArmourDark);
        if (pose == kStrike) c.Line(cx + 3, top + 12, cx + 12, top + 10, kKArmourDark);
        Outline(c, kKEdge);
    } else if (who == Figure::kMummy) {
        if (!down) Legs(c, 15.5, hip, stride, kUShade);
        Fill(c, int32_t(cx - 5), int32_t(top + 8), int32_t(cx + 5), int32_t(hip), kUBandage);
        for (int32_t y = int32_t(top + 9); y < int32_t(hip); y += 3)
            c.Line(cx - 5, y, cx + 5, y + 1, kULight);
        c.Disc(cx, top + 4, 4.5, kUBandage);
        c.Line(cx - 4, top + 3, cx + 4, top + 2, kULight);
        c.Put(int32_t(cx + 2), int32_t(top + 4), kUEye), c.Put(int32_t(cx + 3), int32_t(top + 4), kUEye);
        // Arms held out before it; stretched on the lunge.
        const double reach = pose == kStrike ? 14 : pose == kWindUp ? 4 : 8;
        c.Line(cx + 4, top + 11, cx + 4 + reach, top + 12, kUShade);
        c.Line(cx + 4, top + 12, cx + 4 + reach, top + 13, kUDark);
        Outline(c, kUEdge);
    } else {
        // The robe reaches the floor; the steps show as its hem swinging.
        const double hem = c.h - 2;
        for (int32_t y = int32_t(top + 8); y <= int32_t(hem); ++y) {
            const double t = (y - top - 8) / (hem - top - 8), half = 4 + 5 * t;
            const double sway = (pose == kStepA ? 1.5 : pose == kStepB ? -1.5 : 0) * t;
            for (int32_t x = int32_t(cx - half + sway); x <= int32_t(cx + half + sway); ++x)
                c.Put(x, y,
                      x < cx - half / 2 + sway   ? kDRobeLight
                      : x > cx + half / 2 + sway ? kDRobeDark
                                                 : kDRobe);
        }
        c.Disc(cx, top + 4, 4, kDSkin);
        c.Arc(cx, top + 3, 6, kPi * 1.05, kPi * 1.95, 2.5, kDRobeDark); // the hood
        Fill(c, int32_t(cx - 1), int32_t(top + 7), int32_t(cx + 3), int32_t(top + 11), kDBeard);
        // The staff in the right hand: upright, or raised overhead with its glow.
        const bool raised = pose == kArmsUp || pose == kArmsHalf;
        const double staffTop = raised ? top - 6 : top;
        c.Line(cx + 7, staffTop, cx + 7, hem, kDStaff);
        if (raised) {
            c.Disc(cx + 7, staffTop, pose == kArmsUp ? 3.5 : 2.5, kDGlow);
            c.Disc(cx + 7, staffTop, 1.2, kDCore);
        }
        Outline(c, kREdge);
    }
}

void DrawBat(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 15.5, cy = 15.5;
    if (pose == kFolded || pose == kLimp) {
        // Hanging wrapped in its wings, or limp and upside down when dead.
        Fill(c, 12, 8, 19, 22, kBWing);
        Fill(c, 14, 10, 17, 20, kBBody);
        const int32_t eyes = pose == kFolded ? 18 : 11;
        c.Put(14, eyes, kBEye), c.Put(17, eyes, kBEye);
        Outline(c, kBEdge);
        return;
    }
    // Wing tips up, level or down; tumbling tips it over.
    const double tip = pose == kWingsUp ? -10 : pose == kWingsDown ? 8 : pose == kTumble ? 6 : -1;
    for (double side : {-1.0, 1.0}) {
        for (int32_t i = 0; i <= 12; ++i) {
            const double x = cx + side * (4 + i), y = cy + tip * i / 12.0;
            c.Line(x, cy - 1, x, y + 3 - std::abs(i - 6) / 3.0, kBWing);
        }
        c.Line(cx + side * 4, cy - 1, cx + side * 16, cy + tip, kBWingLight);
    }
    c.Disc(cx, cy + 1, 4.5, kBBody);
    c.Disc(cx, cy - 4, 3, kBBody);
    c.Put(int32_t(cx - 1), int32_t(cy - 4), kBEye), c.Put(int32_t(cx + 2), int32_t(cy - 4), kBEye);
    if (pose == kBite)
        c.Put(int32_t(cx), int32_t(cy - 1), kBFang), c.Put(int32_t(cx + 1), int32_t(cy - 1), kBFang);
    Outline(c, kBEdge);
}

void DrawCrab(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 15.5, cy = 9;
    const bool side = pose == kSideOn;
    for (int32_t leg = 0; leg < 3; ++leg) {
        const double lift = (pose == kLegsB) == (leg % 2 == 0) ? 1 : 0;
        for (double dir : {-1.0, 1.0})
            c.Line(cx + dir * (3 + leg * 2), cy + 2, cx + dir * (7 + leg * 2), 14 - lift, kCShellDark);
    }
    c.Disc(cx, cy, side ? 5 : 7, kCShell);
    c.Disc(cx - 2, cy - 2, side ? 2 : 3, kCShellLight);
    // Claws at the sides, held up when it is hit.
    const double clawY = pose == kClawsUp ? 2 : 6;
    if (!side)
        for (double dir : {-1.0, 1.0}) c.Disc(cx + dir * 11, clawY, 2.5, kCShell);
    c.Put(int32_t(cx - 2), int32_t(cy - 6), kCEye), c.Put(int32_t(cx + 2), int32_t(cy - 6), kCEye);
    Outline(c, kREdge);
}

void DrawNaga(qzPixelCanvas& c, uint8_t pose) {
    // A snake's body along the floor ending in a woman's shape; raised, stretched or coiled.
    const double base = c.h - 4;
    const double rise = pose == kCoiled    ? 8
                        : pose == kRising  ? 16
                        : pose == kLeaping ? 12
                        : pose == kLanding ? 10
                                           : 18;
    const double wave = pose == kSlitherA ? 1.5 : pose == kSlitherB ? -1.5 : 0;
    if (pose == kCoiled || pose == kLanding) {
        c.Disc(14, base - 3, 6, kNScale), c.Disc(14, base - 3, 3, kNScaleDark);
    } else {
        const double len = pose == kLeaping ? 26 : 20;
        for (int32_t i = 0; i < int32_t(len); ++i) {
            const double x = 4 + i, y = base - 1 + wave * std::sin(i * 0.6);
            c.Disc(x, y, 2.2, i % 4 == 0 ? kNScaleDark : kNScale);
            c.Put(int32_t(x), int32_t(y + 1), kNBelly);
        }
    }
    const double headX = pose == kTurning ? 12 : pose == kLeaping ? 27 : 22;
    const double headY = base - rise;
    c.Line(headX - 1, base - 2, headX, headY + 3, kNScale);
    c.Line(headX, base - 2, headX + 1, headY + 3, kNBelly);
    c.Disc(headX, headY + 6, 2.5, kNSkin);
    c.Disc(headX, headY, 3, kNSkin);
    c.Arc(headX, headY, 4, kPi * 0.9, kPi * 2.1, 2, kNHair);
    c.Put(int32_t(headX + 1), int32_t(headY), kNEye);
    Outline(c, kNEdge);
}

void DrawMergirl(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 15.5;
    if (pose == kSubmerged) {
        // Only her head and hair above the water line.
        c.Disc(cx, 24, 4, kMSkin), c.Arc(cx, 24, 5, kPi, kPi * 2, 2.5, kMHair);
        c.Put(int32_t(cx + 2), 24, kMEye);
        Outline(c, kMEdge);
        return;
    }
    const double tilt = pose == kDiving ? 6 : pose == kSinking ? -4 : 0;
    const double headY = pose == kDiving ? 22 : 7;
    const double tailY = pose == kDiving ? 5 : 27;
    // The tail, then the body, head and hair; arms forward to reach or cupped at her lips to blow.
    for (int32_t i = 0; i <= 12; ++i) {
        const double t = i / 12.0, x = cx + tilt * (1 - t) + 2 * std::sin(t * kPi),
                     y = headY + 5 + (tailY - headY - 5) * t;
        c.Disc(x, y, 3.5 - 1.5 * t, i > 8 ? kMTailDark : kMTail);
    }
    c.Line(cx - 4, tailY, cx + 4, tailY + 2, kMTail);
    c.Disc(cx + tilt, headY + 6, 3, kMSkin);
    c.Disc(cx + tilt, headY, 3.5, kMSkin);
    c.Arc(cx + tilt, headY, 4.5, kPi * 0.8, kPi * 2.0, 2.5, kMHair);
    c.Put(int32_t(cx + tilt + 2), int32_t(headY), kMEye);
    if (pose == kReach) c.Line(cx + 2, headY + 6, cx + 9, headY + 5, kMSkin);
    if (pose == kBlow)
        c.Line(cx + 2, headY + 6, cx + 5, headY + 2, kMSkin),
            c.Put(int32_t(cx + 6), int32_t(headY + 1), kMPale);
    Outline(c, kMEdge);
}

// The orc: a squat hide-covered brute with tusks and folded wings, spread to fly.
void DrawOrc(qzPixelCanvas& c, uint8_t pose) {
    const bool flying = pose == kOrcWingsUp || pose == kOrcWingsDown;
    const double cx = pose == kOrcTurn ? 14 : 16, top = pose == kOrcHit ? 14 : 10, hip = 34;
    if (flying) {
        const double tip = pose == kOrcWingsUp ? top - 8 : top + 16;
        for (double side : {-1.0, 1.0}) {
            c.Line(cx + side * 5, top + 10, cx + side * 15, tip, kOWing);
            c.Line(cx + side * 5, top + 12, cx + side * 14, tip + 2, kOWing);
            c.Line(cx + side * 5, top + 14, cx + side * 13, tip + 4, kOWing);
        }
    }
    const double stride = pose == kOrcStepA ? 4 : pose == kOrcStepB ? -3 : flying ? -1 : 1;
    Legs(c, cx, hip, stride, kOArm);
    Fill(c, int32_t(cx - 7), int32_t(top + 8), int32_t(cx + 6), int32_t(hip), kOHide);
    c.Disc(cx, top + 4, 5, kOHide);
    c.Put(int32_t(cx + 2), int32_t(top + 3), kOEye), c.Put(int32_t(cx + 3), int32_t(top + 3), kOEye);
    if (pose != kOrcTurn)
        c.Put(int32_t(cx + 4), int32_t(top + 7), kOTusk), c.Put(int32_t(cx + 4), int32_t(top + 6), kOTusk);
    const double reach = pose == kOrcHit ? -4 : 6;
    c.Line(cx + 5, top + 10, cx + 5 + reach, top + 18, kOArm);
    c.Line(cx - 6, top + 10, cx - 9, top + 18, kOArm);
    Outline(c, kOEdge);
}

// The pincer: a round shell with two big claws, raised as it leaps, spread at the top, tucked in the fall.
void DrawPincer(qzPixelCanvas& c, uint8_t pose) {
    const double cx = 15.5, cy = pose == kPinSplashA || pose == kPinSplashB ? 20 : 16;
    const double clawY = pose == kPinClawsUp ? cy - 10 : pose == kPinFall ? cy + 6 : cy - 4;
    const double spread = pose == kPinTop ? 13 : pose == kPinClawsOut ? 11 : 9;
    for (double side : {-1.0, 1.0}) {
        c.Line(cx + side * 5, cy, cx + side * spread, clawY, kPShellDark);
        c.Disc(cx + side * spread, clawY, 3, kPClaw);
        c.Put(int32_t(cx + side * spread), int32_t(clawY - 2), 0);
    }
    for (int32_t leg = 0; leg < 3; ++leg)
        for (double side : {-1.0, 1.0})
            c.Line(cx + side * (2 + leg * 2), cy + 3, cx + side * (5 + leg * 3), cy + 8, kPShellDark);
    c.Disc(cx, cy, 6, kPShell);
    c.Put(int32_t(cx - 2), int32_t(cy - 5), kPEye), c.Put(int32_t(cx + 2), int32_t(cy - 5), kPEye);
    if (pose == kPinSplashA || pose == kPinSplashB) {
        const int32_t rim = pose == kPinSplashA ? 25 : 27;
        Fill(c, 2, rim, 29, rim + 1, kPClaw);
    }
    Outline(c, kPEdge);
}

// The scarecrow: straw on a post under a hat and a coat; it aims an arm, lifts both to throw, hops on its
// post, slumps to a heap of straw. Its shots: a glowing bolt, a straw bomb, flames.
void DrawScarecrow(qzPixelCanvas& c, uint8_t pose) {
    if (pose == kScBoltA || pose == kScBoltB) {
        const double r = pose == kScBoltA ? 3 : 4;
        c.Disc(7.5, 7.5, r + 1.5, kSFire), c.Disc(7.5, 7.5, r, kSGlow);
        Outline(c, kSEdge);
        return;
    }
    if (pose == kScBomb || pose == kScFlames) {
        if (pose == kScBomb) {
            c.Disc(7.5, 8.5, 5, kSStraw), c.Disc(6, 7, 2, kSStrawDark);
            c.Line(7.5, 3, 10, 0, kSFire);
        } else {
            for (int32_t i = 0; i < 3; ++i) c.Line(3 + 4 * i, 15, 5 + 3 * i, 3 + (i % 2) * 3, kSFire);
            c.Disc(7.5, 12, 3, kSGlow);
        }
        Outline(c, kSEdge);
        return;
    }
    const double cx = 15.5;
    if (pose == kScHeap) {
        Fill(c, 6, c.h - 7, 25, c.h - 2, kSStraw), Fill(c, 10, c.h - 10, 18, c.h - 7, kSCoat);
        c.Line(8, c.h - 4, 22, c.h - 5, kSStrawDark);
        Outline(c, kSEdge);
        return;
    }
    const double sag = pose == kScSlump ? 10 : pose == kScRise ? 5 : 0;
    const double hop = pose == kScHopA ? 6 : 0, lean = pose == kScLean ? 2 : 0;
    const double top = 6 + sag - hop, foot = c.h - 2 - hop;
    c.Line(cx, top + 14, cx, foot, kSPost), c.Line(cx + 1, top + 14, cx + 1, foot, kSPost);
    Fill(c, int32_t(cx - 6 + lean), int32_t(top + 10), int32_t(cx + 6 + lean), int32_t(top + 24), kSCoat);
    c.Disc(cx + lean, top + 5, 4.5, kSStraw);
    c.Put(int32_t(cx + lean + 1), int32_t(top + 5), kSGlow),
        c.Put(int32_t(cx + lean + 3), int32_t(top + 5), kSGlow);
    Fill(c, int32_t(cx - 7 + lean), int32_t(top), int32_t(cx + 7 + lean), int32_t(top + 1), kSHat);
    Fill(c, int32_t(cx - 3 + lean), int32_t(top - 4), int32_t(cx + 3 + lean), int32_t(top), kSHat);
    // Arms of straw: out level, one aimed, both raised, one flung forward.
    const double armY = top + 12;
    if (pose == kScArmsUp) {
        c.Line(cx - 5, armY, cx - 9, armY - 10, kSStrawDark),
            c.Line(cx + 5, armY, cx + 9, armY - 10, kSStrawDark);
    } else if (pose == kScThrow || pose == kScAim) {
        c.Line(cx + 5, armY, cx + 14, armY - (pose == kScThrow ? 6 : 0), kSStrawDark);
        c.Line(cx - 5, armY, cx - 10, armY + 4, kSStrawDark);
    } else {
        c.Line(cx - 14, armY + sag / 2, cx + 14, armY + sag / 2, kSStrawDark);
    }
    if (pose == kScHopB) c.Line(cx - 3, foot, cx + 4, foot, kSStrawDark);
    Outline(c, kSEdge);
}

// The skeleton: a walking frame of bones that slumps into a heap; its thrown bone turns in three steps.
void DrawSkeleton(qzPixelCanvas& c, uint8_t pose) {
    if (pose >= kSkBoneA) {
        const double a = kPi * (pose - kSkBoneA) / 3, dx = 5 * std::cos(a), dy = 5 * std::sin(a);
        c.Line(7.5 - dx, 7.5 - dy, 7.5 + dx, 7.5 + dy, kBone);
        c.Disc(7.5 - dx, 7.5 - dy, 1.5, kBone), c.Disc(7.5 + dx, 7.5 + dy, 1.5, kBoneShade);
        Outline(c, kBoneEdge);
        return;
    }
    if (pose == kSkHeap) {
        for (int32_t i = 0; i < 5; ++i) c.Line(5 + 4 * i, c.h - 2, 9 + 3 * i, c.h - 7 + (i % 2) * 2, kBone);
        c.Disc(16, c.h - 8, 3.5, kBone), c.Put(17, c.h - 8, kBoneEye);
        Fill(c, 6, c.h - 3, 26, c.h - 2, kBoneShade);
        Outline(c, kBoneEdge);
        return;
    }
    const double top = pose == kSkSlump ? 20 : 8, hip = pose == kSkSlump ? 38 : 32;
    const double stride = pose == kSkStepA ? 4 : pose == kSkStepB ? -2 : 1;
    const double cx = 15.5 + (pose == kSkThrow ? 3 : pose == kSkWindUp ? -2 : 0);
    Legs(c, 15.5, hip, stride, kBone);
    c.Line(cx, top + 8, cx, hip, kBone);
    for (int32_t rib = 0; rib < 4; ++rib)
        c.Line(cx - 4, top + 10 + rib * 3, cx + 4, top + 10 + rib * 3, kBoneShade);
    c.Disc(cx, top + 4, 4.5, kBone);
    c.Put(int32_t(cx + 1), int32_t(top + 3), kBoneEye), c.Put(int32_t(cx + 3), int32_t(top + 3), kBoneEye);
    const double handX = pose == kSkWindUp  ? cx - 8
                         : pose == kSkThrow ? cx + 12
                         : pose == kSkAim   ? cx + 10
                                            : cx + 5;
    const double handY = pose == kSkWindUp ? top - 2 : pose == kSkAim ? top + 6 : top + 20;
    c.Line(cx + 2, top + 10, handX, handY, kBone);
    Outline(c, kBoneEdge);
}

// The slime: a mound with eyes that boils up, sags to a puddle, stretches and squashes as it crawls.
// Its blobs: small drops in two shapes.
void DrawSlime(qzPixelCanvas& c, uint8_t pose, bool blob) {
    if (blob) {
        c.Disc(7.5, 8, pose == kSlBoilA ? 3 : 4, kBlBody), c.Put(6, 6, kBlLight);
        Outline(c, kBlEdge);
        return;
    }
    const double base = c.h - 2;
    const double w = pose == kSlStretch ? 12 : pose == kSlSquash ? 11 : pose == kSlPuddle ? 13 : 9;
    const double h = pose == kSlStretch  ? 9
                     : pose == kSlSquash ? 6
                     : pose == kSlPuddle ? 3
                     : pose == kSlSag    ? 5
                     : pose == kSlBoilB  ? 12
                                         : 10;
    for (int32_t y = 0; y <= int32_t(h); ++y) {
        const double half = w * std::sqrt(1.0 - (double(y) / (h + 1)) * (double(y) / (h + 1)));
        c.Line(15.5 - half, base - y, 15.5 + half, base - y, kSlBody);
    }
    c.Disc(12, base - h * 0.6, 1.2, kSlLight);
    if (pose == kSlBoilA || pose == kSlBoilB) c.Put(20, int32_t(base - h - 2), kSlLight);
    if (pose != kSlPuddle)
        c.Put(17, int32_t(base - h * 0.5), kSlEye), c.Put(19, int32_t(base - h * 0.5), kSlEye);
    Outline(c, kSlEdge);
}

// The regulars' drawings. The spider hangs from a thread down to its body on the bottom rows; the archer is
// a hooded bowman; the grimlets are small horned imps; the vine pot a clay pot a biting vine grows from;
// the dragon head a stone head seen from the side, its mouth opening to breathe.
// The spider: a round body with eight legs at the bottom of its drawing, its thread from the raised
// frames' anchor row (the drawing's top otherwise) down to it; curled up when dying; its spit a green glob.
void DrawSpider(qzPixelCanvas& c, const Run& run, uint8_t pose) {
    const double cx = 15.5;
    if (pose == kSpGlobA || pose == kSpGlobB) {
        c.Disc(7.5, 7.5, pose == kSpGlobA ? 3.5 : 4.5, kSpSpit);
        c.Put(6, 6, kSpLight);
        Outline(c, kSpEdge);
        return;
    }
    const double cy = c.h - 7.0;
    if (pose != kSpCurled) c.Line(cx, std::min<double>(run.raise, cy - 8), cx, cy - 5, kSpThread);
    const double spread = pose == kSpLegsB ? 2 : 0;
    for (int side : {-1, 1})
        for (int leg = 0; leg < 4; ++leg) {
            const double kneeX = cx + side * (6 + leg), kneeY = cy - 4 + leg * 2 - (pose == kSpCurled ? 2 : 0);
            c.Line(cx, cy, kneeX, kneeY, kSpLeg);
            c.Line(kneeX, kneeY, kneeX + side * (pose == kSpCurled ? -3 : 2 + spread), kneeY + 4, kSpLeg);
        }
    c.Disc(cx, cy, 4.5, kSpBody);
    c.Disc(cx, cy - 4, 3, kSpBody);
    c.Disc(cx - 1.5, cy - 1.5, 1.5, kSpLight);
    if (pose != kSpCurled)
        c.Put(int32_t(cx - 1), int32_t(cy - 4), kSpEye), c.Put(int32_t(cx + 1), int32_t(cy - 4), kSpEye);
    if (pose == kSpSpitting) c.Disc(cx, cy + 5, 1.5, kSpSpit);
    Outline(c, kSpEdge);
}

// The archer: a hooded figure facing right with a bow, drawing, aiming, loosing, slumped and fallen; its
// arrows a shaft with a head, the heavy one longer and broad-headed.
void DrawArcher(qzPixelCanvas& c, uint8_t pose) {
    if (pose == kArHeavyArrow || pose == kArLightArrow) {
        const bool heavy = pose == kArHeavyArrow;
        const double tail = heavy ? 2 : 8, tip = 28, y = 7.5;
        c.Line(tail, y, tip, y, kAShaft);
        c.Line(tail, y - 2, tail + 3, y, kAString), c.Line(tail, y + 2, tail + 3, y, kAString);
        c.Disc(tip, y, heavy ? 2.5 : 1.5, kAHead);
        Outline(c, kAEdge);
        return;
    }
    if (pose == kArFallen) {
        Fill(c, 4, c.h - 6, 26, c.h - 2, kATunic);
        c.Disc(26, c.h - 5, 3, kASkin);
        c.Line(2, c.h - 8, 20, c.h - 8, kABow);
        Outline(c, kAEdge);
        return;
    }
    const double slump = pose == kArSlump ? 10 : 0, cx = 14;
    Legs(c, cx, 32, pose == kArIdle ? 2 : 4, kATunicDark);
    Fill(c, int32_t(cx - 5), int32_t(16 + slump), int32_t(cx + 5), 33, kATunic);
    c.Disc(cx + 1, 11 + slump, 4.5, kAHood);
    c.Disc(cx + 3, 12 + slump, 2, kASkin);
    if (pose != kArSlump) {
        // The bow held out ahead, bent more the further it is drawn.
        const double bend = pose == kArDrawing ? 3 : pose == kArDrawn || pose == kArLoose ? 5 : 1;
        c.Line(cx + 8 + bend, 10, cx + 8 + bend, 30, kABow);
        c.Line(cx + 6, 11, cx + 8 + bend, 10, kABow), c.Line(cx + 6, 29, cx + 8 + bend, 30, kABow);
        const double pull = pose == kArDrawing ? 4 : pose == kArDrawn ? 8 : 0;
        c.Line(cx + 6, 11, cx + 6 - pull, 20, kAString), c.Line(cx + 6 - pull, 20, cx + 6, 29, kAString);
        if (pose == kArDrawn) c.Line(cx + 6 - pull, 20, cx + 14, 20, kAShaft);
        c.Line(cx + 2, 20, cx + 6 + bend, 20, kASkin);
    }
    Outline(c, kAEdge);
}

// A grimlet: a small horned imp on two legs facing right, stepping, running bent forward, winding up and
// throwing its rock, blown back with its limbs flung out; its rock a grey lump.
void DrawWaddle(qzPixelCanvas& c, uint8_t step);
void DrawGrimlet(qzPixelCanvas& c, uint8_t pose) {
    if (pose >= kGrWaddleA) return DrawWaddle(c, uint8_t(pose - kGrWaddleA));
    if (pose == kGrRock) {
        c.Disc(7.5, 7.5, 3.5, kGRock);
        c.Put(6, 6, kGBelly);
        Outline(c, kGEdge);
        return;
    }
    const bool blown = pose == kGrBlownA || pose == kGrBlownB;
    const double lean = pose == kGrRunA || pose == kGrRunB ? 3 : blown ? -3 : 0, cx = 15.5;
    const double stride = pose == kGrStepA || pose == kGrRunA ? 4 : pose == kGrStepB || pose == kGrRunB ? -2 : 1;
    Legs(c, cx, 24, blown ? 5 : stride, kGBody);
    c.Disc(cx + lean * 0.5, 20, 5, kGBody);
    c.Disc(cx + lean * 0.5, 21, 3, kGBelly);
    c.Disc(cx + lean, 12, 4.5, kGBody);
    c.Line(cx + lean - 3, 9, cx + lean - 5, 4, kGHorn), c.Line(cx + lean + 3, 9, cx + lean + 5, 4, kGHorn);
    c.Put(int32_t(cx + lean + 2), 11, kGEye);
    const double armY = pose == kGrWindUp ? 8 : pose == kGrThrow ? 14 : blown ? (pose == kGrBlownA ? 10 : 16) : 20;
    c.Line(cx + lean * 0.5 + 3, 18, cx + lean + 8, armY, kGBody);
    if (pose == kGrWindUp) c.Disc(cx + lean + 8, armY - 2, 2, kGRock);
    Outline(c, kGEdge);
}

// The vine pot: a clay pot on the floor, shut, opening, a vine rising from it and swaying with a flower's
// maw at its end, the maw wide to spit; cracked and in shards when it dies; its seed a green pip.
void DrawVinePot(qzPixelCanvas& c, uint8_t pose) {
    if (pose == kVpSeedA || pose == kVpSeedB) {
        c.Disc(7.5, 7.5, pose == kVpSeedA ? 2.5 : 3.5, kVSeed);
        c.Put(7, 6, kBlLight);
        Outline(c, kBlEdge);
        return;
    }
    const double cx = 15.5, base = c.h - 2;
    if (pose == kVpShards) {
        for (int i = 0; i < 4; ++i)
            Fill(c, 4 + i * 7, int32_t(base - 3 - (i & 1) * 2), 8 + i * 7, int32_t(base), kVClay);
        Outline(c, kBlEdge);
        return;
    }
    for (int32_t y = int32_t(base - 14); y <= int32_t(base); ++y) {
        const double half = 7 - std::abs(y - (base - 7)) * 0.35;
        c.Line(cx - half, y, cx + half, y, kVClay);
        c.Put(int32_t(cx - half), y, kVClayDark);
    }
    Fill(c, int32_t(cx - 8), int32_t(base - 16), int32_t(cx + 8), int32_t(base - 14), kVClayLight);
    if (pose == kVpCracked) c.Line(cx - 2, base - 14, cx + 2, base, kVClayDark);
    const double height = pose == kVpClosed || pose == kVpCracked ? 0
                          : pose == kVpOpening                    ? 6
                          : pose == kVpRising                     ? 18
                                                                  : 28;
    if (height > 0) {
        const double sway = pose == kVpWatchB ? 3 : pose == kVpWatchA ? -3 : 0;
        const double topY = base - 16 - height;
        c.Line(cx, base - 16, cx + sway, topY, kBlBody), c.Line(cx + 1, base - 16, cx + 1 + sway, topY, kBlBody);
        c.Disc(cx - 3, base - 16 - height * 0.4, 2, kBlLight);
        if (height > 6) {
            c.Disc(cx + sway, topY, pose == kVpMaw || pose == kVpSpit ? 5 : 4, kVPetal);
            c.Disc(cx + sway + 1, topY, pose == kVpSpit ? 3 : pose == kVpMaw ? 2 : 1, kVMaw);
        }
    }
    Outline(c, kBlEdge);
}

// The dragon head: a stone head facing right, its jaw shut, half open or wide with fire at its lips; its
// fireball in two flickers.
void DrawDragonHead(qzPixelCanvas& c, uint8_t pose) {
    if (pose == kDhFireA || pose == kDhFireB) {
        c.Disc(8.5, 7.5, pose == kDhFireA ? 5 : 4, kDrFire);
        c.Disc(9.5, 7.5, pose == kDhFireA ? 2.5 : 3, kDrFireCore);
        c.Line(2, 7.5, 5, pose == kDhFireA ? 5.5 : 9.5, kDrFire);
        Outline(c, kDrEdge);
        return;
    }
    const double open = pose == kDhOpen ? 6 : pose == kDhHalf ? 3 : 0;
    Fill(c, 1, 4, 20, 27, kDrStone);
    Fill(c, 1, 4, 4, 27, kDrStoneDark);
    // The snout above the mouth, the jaw below it, apart by how wide it opens.
    Fill(c, 18, int32_t(9 - open / 2), 30, int32_t(15 - open / 2), kDrStone);
    Fill(c, 18, int32_t(17 + open / 2), 29, int32_t(22 + open / 2), kDrStoneDark);
    c.Line(8, 6, 18, 6, kDrStoneLight);
    c.Disc(14, 8, 2, kDrEye);
    if (open >= 6) c.Disc(29, 16, 2, kDrFireCore);
    Outline(c, kDrEdge);
}

// The biter fish: a fat fish with teeth, its tail beating; seen head-on as it turns, belly up and as
// bones when it dies.
void DrawFish(qzPixelCanvas& c, uint8_t pose) {
    const double cy = 7.5;
    if (pose == kFishBones) {
        c.Line(6, cy, 24, cy, kFBelly);
        for (int32_t x = 9; x <= 21; x += 3) c.Line(x, cy - 3, x, cy + 3, kFBelly);
        c.Disc(25, cy, 2.5, kFBelly);
        Outline(c, kFEdge);
        return;
    }
    const double half = pose == kFishTurn ? 5 : 10;
    for (int32_t x = int32_t(16 - half); x <= int32_t(16 + half); ++x) {
        const double t = (x - 16) / half, r = 5 * std::sqrt(std::max(0.0, 1 - t * t)) + 0.5;
        c.Line(x, cy - r, x, cy + r, kFBack);
        c.Line(x, cy + r * 0.3, x, cy + r, kFBelly);
    }
    if (pose != kFishTurn) {
        const double beat = pose == kFishB ? 3 : -3;
        c.Line(16 - half, cy, 16 - half - 4, cy - 4 + beat, kFFin),
            c.Line(16 - half, cy, 16 - half - 4, cy + 4 + beat, kFFin);
        c.Put(int32_t(16 + half - 1), int32_t(cy + 1), kFTooth),
            c.Put(int32_t(16 + half - 3), int32_t(cy + 1), kFTooth);
    }
    c.Line(15, cy - 5, 18, cy - 7, kFFin);
    c.Put(int32_t(16 + half * 0.6), int32_t(pose == kFishBelly ? cy + 2 : cy - 2), kFEye);
    Outline(c, kFEdge);
}

// A 16 x 16 shot in one of three turns: a spinning blade, the druid's orb, a heart blown as a kiss.
void DrawShot(qzPixelCanvas& c, const Run& run, uint8_t pose) {
    const double cx = 7.5, cy = 7.5;
    const uint32_t turn = uint32_t(pose - kShotA);
    if (run.row == kKissRow && run.palette == kMasterPalette) {
        const double r = 2.5 + 0.5 * turn;
        c.Disc(cx - r * 0.7, cy - 1, r, kHHeart), c.Disc(cx + r * 0.7, cy - 1, r, kHHeart);
        for (int32_t y = 0; y < 6; ++y) c.Line(cx - r * 1.5 + y, cy + y, cx + r * 1.5 - y, cy + y, kHHeart);
        c.Disc(cx - r * 0.8, cy - 2, 1, kHLight), c.Put(int32_t(cx - 2), int32_t(cy - 3), kHWhite);
        Outline(c, kHEdge);
    } else if (run.palette == kEnemyPalette) {
        c.Disc(cx, cy, 4 + turn, kDGlow);
        c.Disc(cx, cy, 2 + 0.5 * turn, kDCore);
        Outline(c, kREdge);
    } else {
        const double a = kPi * turn / 3;
        const double dx = 6 * std::cos(a), dy = 6 * std::sin(a);
        c.Line(cx - dx, cy - dy, cx + dx, cy + dy, kLSteel);
        c.Line(cx - dx + 1, cy - dy, cx + dx + 1, cy + dy, kLSteel);
        c.Put(int32_t(cx + dx * 0.5), int32_t(cy + dy * 0.5), kLShine);
        c.Disc(cx - dx * 0.8, cy - dy * 0.8, 1.2, kLHilt);
        Outline(c, kLEdge);
    }
}

// A ship part: timbers, iron, canvas, all in its row's shades of one colour.
void DrawShipPart(qzPixelCanvas& c, uint8_t pose) {
    const double cx = (c.w - 1) / 2.0, cy = (c.h - 1) / 2.0;
    switch (pose) {
    case kHull: // a bowl of planks with portholes
        for (int32_t y = 2; y < 30; ++y) {
            const double in = (y - 2) * (y - 2) / 40.0;
            c.Line(2 + in, y, 61 - in, y, y % 6 == 0 ? kShDark : kShMid);
        }
        for (int32_t x = 14; x < 56; x += 14) c.Disc(x, 10, 2.5, kShIron), c.Disc(x, 10, 1, kShGlow);
        c.Line(2, 3, 61, 3, kShLight);
        break;
    case kDeck: // boards with their rail posts
        Fill(c, 1, 18, 62, 27, kShMid);
        for (int32_t x = 4; x < 62; x += 8) c.Line(x, 18, x, 27, kShDark), c.Line(x, 8, x, 17, kShTrim);
        c.Line(1, 8, 62, 8, kShLight);
        break;
    case kRail: // the bow rail over the hull
        c.Line(0, 8, 63, 8, kShLight), c.Line(0, 20, 63, 20, kShMid);
        for (int32_t x = 2; x < 64; x += 6) c.Line(x, 8, x, 20, kShDark);
        break;
    case kCabin:
        Fill(c, 4, 8, 27, 29, kShMid);
        c.Line(2, 8, 16, 1, kShDark), c.Line(16, 1, 29, 8, kShDark);
        Fill(c, 12, 18, 18, 29, kShDark), Fill(c, 6, 12, 10, 15, kShGlow), Fill(c, 21, 12, 25, 15, kShGlow);
        break;
    case kSailA:
    case kSailB:
    case kSailC: { // the sail bulging further in the wind each turn
        const double belly = 2 + 3 * (pose - kSailA);
        for (int32_t y = 2; y < 30; ++y) {
            const double bulge = belly * std::sin(kPi * (y - 2) / 28.0);
            c.Line(6, y, 24 + bulge, y, y % 7 == 0 ? kShLight : kShWhite);
        }
        c.Line(5, 1, 5, 30, kShDark);
        break;
    }
    case kFlagA:
    case kFlagB:
    case kFlagC: {
        c.Line(2, 1, 2, 15, kShDark);
        const double wave = 1.5 * (pose - kFlagB);
        for (int32_t x = 3; x < 14; ++x) {
            const double dy = wave * std::sin(kPi * x / 6.0);
            c.Line(x, 2 + dy, x, 8 + dy - (x - 3) / 3.0, x % 4 ? kShMid : kShLight);
        }
        break;
    }
    case kFoot: // an iron boot with its toe to the left
        Fill(c, 4, 5, 27, 13, kShMid), Fill(c, 10, 1, 21, 5, kShDark), c.Line(4, 13, 27, 13, kShIron);
        c.Disc(6, 9, 3, kShMid);
        break;
    case kLegRod: // a piston with its brass joints
        Fill(c, 5, 2, 10, 29, kShMid), c.Line(6, 2, 6, 29, kShLight);
        c.Disc(7.5, 3, 3, kShTrim), c.Disc(7.5, 28, 3, kShTrim);
        break;
    case kCannon: { // on its mount at the foot (the origin), the barrel up and left to its mouth
        const double footX = c.w / 2.0, footY = c.h;
        const double length = std::hypot(double(BossShip::kMuzzleX), double(BossShip::kMuzzleY));
        const double ux = BossShip::kMuzzleX / length, uy = BossShip::kMuzzleY / length;
        auto along = [&](double t, double across, double* x, double* y) {
            *x = footX + ux * t - uy * across, *y = footY + uy * t + ux * across;
        };
        double x0, y0, x1, y1;
        c.Disc(footX, footY - 5, 4.5, kShDark), c.Disc(footX, footY - 5, 1.5, kShIron);
        for (double t = 6; t <= length - 2; t += 0.5) {
            along(t, 0, &x0, &y0);
            c.Disc(x0, y0, 3.0 - (t - 6) * 0.03, kShMid);
        }
        along(8, 1.6, &x0, &y0), along(length - 4, 1.6, &x1, &y1);
        c.Line(x0, y0, x1, y1, kShLight);
        along(14, 0, &x0, &y0);
        c.Ring(x0, y0, 3.2, kShDark);
        along(length - 2, 0, &x0, &y0);
        c.Disc(x0, y0, 3.5, kShDark);
        along(length, 0, &x0, &y0);
        c.Disc(x0, y0, 1.6, kShEdge);
        break;
    }
    case kMast:
        Fill(c, 6, 0, 9, 31, kShMid), c.Line(7, 0, 7, 31, kShLight), c.Line(1, 6, 14, 6, kShDark);
        break;
    case kRider: // the captain at the wheel
        c.Disc(16, 8, 5, kShLight), c.Line(9, 3, 23, 3, kShDark), Fill(c, 11, 14, 21, 28, kShMid);
        c.Put(14, 8, kShIron), c.Put(18, 8, kShIron), c.Ring(16, 22, 7, kShTrim);
        break;
    case kShipBarrel:
        c.Disc(cx, cy, 6.5, kShMid);
        for (int32_t y : {3, 12}) c.Line(2, y, 13, y, kShIron);
        c.Line(4, 7, 11, 7, kShLight);
        break;
    case kPlank:
        c.Line(1, 5, 14, 10, kShMid), c.Line(1, 6, 14, 11, kShMid), c.Line(1, 7, 14, 12, kShDark);
        break;
    case kBolt:
        c.Disc(cx, cy, 3.5, kShIron), c.Disc(cx - 1, cy - 1, 1.2, kShLight);
        break;
    case kBoard:
        Fill(c, 3, 3, 12, 12, kShMid), c.Line(3, 3, 12, 12, kShDark), c.Put(4, 11, kShIron);
        break;
    case kSmokeA:
    case kSmokeB:
    case kSmokeC:
    case kSmokeD: { // a puff rising and thinning out
        const double t = pose - kSmokeA;
        c.Disc(cx, 12 - 2 * t, 2 + t, t < 3 ? kShMid : kShLight);
        c.Disc(cx - 1, 11 - 2 * t, 1 + t / 2, kShWhite);
        break;
    }
    case kLink:
        c.Ring(cx, cy, 5, kShIron), c.Ring(cx, cy, 4, kShMid);
        break;
    default: { // the anchor, hanging straight or swung aside
        const double a = pose == kAnchorLeft ? -0.4 : pose == kAnchorRight ? 0.4 : 0.0;
        const double dx = std::sin(a), dy = std::cos(a);
        auto at = [&](double along, double across, double* x, double* y) {
            *x = 16 + along * dx + across * dy, *y = 2 + along * dy - across * dx;
        };
        double x0, y0, x1, y1, x2, y2;
        at(0, 0, &x0, &y0), at(24, 0, &x1, &y1);
        c.Line(x0, y0, x1, y1, kShIron), c.Line(x0 + 1, y0, x1 + 1, y1, kShIron);
        at(6, -6, &x0, &y0), at(6, 6, &x2, &y2);
        c.Line(x0, y0, x2, y2, kShDark);
        at(18, -10, &x0, &y0), at(18, 10, &x2, &y2);
        c.Line(x0, y0, x1, y1, kShMid), c.Line(x2, y2, x1, y1, kShMid);
        c.Ring(x0, y0, 1.5, kShLight), c.Ring(x2, y2, 1.5, kShLight);
        at(-0.5, 0, &x0, &y0);
        c.Ring(x0, y0 + 1, 2, kShTrim);
        break;
    }
    }
    Outline(c, kShEdge);
}

// The iron ball, with a grimlet's eyes peering out of its hatch; its halves when it breaks.
void DrawBall(qzPixelCanvas& c, uint8_t pose) {
    if (pose == kShellRight || pose == kShellLeft) {
        const double side = pose == kShellRight ? 1 : -1;
        c.Disc(7.5 + side, 7.5, 5.5, kLSteel);
        for (int32_t y = 0; y < 16; ++y) c.Line(7.5 - side * 8, y, 7.5 - side * 0.5, y, 0);
        c.Put(int32_t(7.5 + side * 3), 5, kLShine);
    } else {
        c.Disc(7.5, 7.5, 5.5, kLSteel), c.Disc(5.5, 5.5, 1.5, kLShine);
        if (pose == kGrimletBall) c.Line(5, 9, 10, 9, kLHilt), c.Put(6, 8, kLShine), c.Put(9, 8, kLShine);
    }
    Outline(c, kLEdge);
}

// The blast swelling to its full size, then breaking up into a ring of smoke.
void DrawBlast(qzPixelCanvas& c, uint8_t pose) {
    const double grow = std::min<double>(pose, 6), r = 3 + 2 * grow;
    if (pose <= 6) {
        c.Disc(15.5, 15.5, r, kBWing), c.Disc(15.5, 15.5, r * 0.7, kBWingLight),
            c.Disc(15.5, 15.5, r * 0.35, kBFang);
    } else {
        const double fade = pose - 6;
        c.Ring(15.5, 15.5, r + fade, kBWing), c.Ring(15.5, 15.5, r + fade - 1, kBBody);
        for (int32_t i = 0; i < 6; ++i) {
            const double a = kPi * i / 3 + fade * 0.2;
            c.Disc(15.5 + (r - fade) * std::cos(a) * 0.6, 15.5 + (r - fade) * std::sin(a) * 0.6, 1.5,
                   kBWingLight);
        }
    }
    Outline(c, kBEdge);
}

// A footfall's cloud spreading out along the ground from under the foot, in dust or in rocks.
void DrawFootfall(qzPixelCanvas& c, uint8_t pose, bool rocky) {
    const double spread = 3 + 2 * pose, rise = 10 - std::abs(pose - 3.0) * 2;
    for (int32_t i = -2; i <= 2; ++i) {
        const double x = 15.5 + i * spread * 0.6, r = rocky ? 2.0 : 2.5 + 0.5 * (2 - std::abs(i));
        const double y = 15 - rise * (1 - std::abs(i) / 3.0);
        c.Disc(x, y, r, rocky ? kShDark : kShMid), c.Put(int32_t(x), int32_t(y - 1), kShLight);
    }
    c.Line(15.5 - spread, 15, 15.5 + spread, 15, kShDark);
    Outline(c, kShEdge);
}

// The cannonballs' grimlet: a squat horned imp, four steps of a waddle.
void DrawWaddle(qzPixelCanvas& c, uint8_t step) {
    const double bob = step % 2 ? 1 : 0, stride = step < 2 ? 2 : -2;
    c.Disc(7.5, 9 + bob, 4.5, kGBody), c.Disc(7.5, 10 + bob, 2.5, kGBelly);
    c.Line(4, 5 + bob, 3, 2 + bob, kGHorn), c.Line(11, 5 + bob, 12, 2 + bob, kGHorn);
    c.Put(6, int32_t(7 + bob), kGEye), c.Put(9, int32_t(7 + bob), kGEye);
    c.Line(6, 13 + bob, 6 - stride, 15, kGBody), c.Line(9, 13 + bob, 9 + stride, 15, kGBody);
    Outline(c, kGEdge);
}

void Draw(qzPixelCanvas& c, const SheetInfo& sheet, const Run& run, uint8_t pose) {
    const std::string name = sheet.name;
    if (name == "boss_ship.anm" || name == "gs_barrel.an4") return DrawShipPart(c, pose);
    if (name == "cannonball.an4") return DrawBall(c, pose);
    if (name == "explode_bombblast.an4") return DrawBlast(c, pose);
    if (name == "gs_footfalls.an4" || name == "gs_footfalls_rocky.an4")
        return DrawFootfall(c, pose, name == "gs_footfalls_rocky.an4");
    if (name == "orc.anm") return DrawOrc(c, pose);
    if (name == "pincer.anm") return DrawPincer(c, pose);
    if (name == "scarecrow.anm") return DrawScarecrow(c, pose);
    if (name == "skeleton.anm") return DrawSkeleton(c, pose);
    if (name == "slime.anm" || name == "slime_particle.anm") return DrawSlime(c, pose, name != "slime.anm");
    if (name == "biter_fish.anm") return DrawFish(c, pose);
    if (name == "spider.anm") return DrawSpider(c, run, pose);
    if (name == "archer.anm") return DrawArcher(c, pose);
    if (name == "grimlet.anm") return DrawGrimlet(c, pose);
    if (name == "vinepot.anm") return DrawVinePot(c, pose);
    if (name == "dragonhead.anm") return DrawDragonHead(c, pose);
    if (pose >= kShotA) return DrawShot(c, run, pose);
    if (name == "knight.anm") return DrawFigure(c, Figure::kKnight, pose);
    if (name == "mummy.anm") return DrawFigure(c, Figure::kMummy, pose);
    if (name == "druid.anm") return DrawFigure(c, Figure::kDruid, pose);
    if (name == "bat.anm") return DrawBat(c, pose);
    if (name == "crab.anm") return DrawCrab(c, pose);
    if (name == "naga.anm") return DrawNaga(c, pose);
    if (pose == kSleeper) {
        // The sleeper the script bubble shows, so that its sheet stays this one.
        const demo_script_objects::SheetInfo* sleeper = demo_script_objects::FindSheet(sheet.name);
        if (sleeper && sleeper->side == uint32_t(c.w))
            c.pixels = demo_script_objects::FramePixels(*sleeper, 0);
        return;
    }
    DrawMergirl(c, pose);
}

int16_t Left(const Run& run) {
    return int16_t(-int32_t(run.width / 2));
}
int16_t Top(const Run& run) {
    return int16_t(run.origin == Origin::kFeet ? -int32_t(run.height) : -int32_t(run.height / 2));
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

const Run* RunOf(const SheetInfo& sheet, uint32_t frame) {
    for (const Run& run : sheet.runs)
        if (frame >= run.first && frame <= run.last) return &run;
    return nullptr;
}

Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t box) {
    const Run* run = RunOf(sheet, frame);
    if (!run || box > 3) return Box{0, 0, 0, 0};
    // Widths a share of the half width; heights from the drawing's top, the body down to the origin's
    // row for kinds on their feet.
    const int32_t half = int32_t(run->width / 2), top = Top(*run), h = int32_t(run->height);
    const bool feet = run->origin == Origin::kFeet;
    const int32_t shares[4] = {5, 6, 4, 3}; // eighths of the half width
    const int32_t insets[4] = {3, 1, 4, 2}; // from the drawing's edges (the bottom of a standing body: none)
    const int32_t w = half * shares[box] / 8, inset = insets[box];
    const int32_t up = run->raise;
    if (box == 3)
        return Box{int16_t(-w), int16_t(w), int16_t(top + inset - up), int16_t(top + inset + h / 4 - up)};
    const int32_t bottom = feet ? (box == 2 ? -2 : 0) : h / 2 - inset;
    int32_t boxTop = top + inset + (feet && box == 0 ? 1 : 0);
    if (feet && box == 1) boxTop = std::min(boxTop, -int32_t(kHitHeight));
    return Box{int16_t(-w), int16_t(w), int16_t(boxTop - up), int16_t(bottom - up)};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    return FramePixels(sheet, frame, [&sheet](qzPixelCanvas& c, const Run& run, uint8_t pose) {
        Draw(c, sheet, run, pose);
    });
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame, const PoseDrawer& draw) {
    const Run* run = RunOf(sheet, frame);
    if (!run || frame >= sheet.frames) return {};
    qzPixelCanvas c(run->width, run->height);
    draw(c, *run, run->poses[(frame - run->first) % run->poses.size()]);
    return c.pixels;
}

qzSpriteFrameSet FrameSet(const SheetInfo& sheet, uint32_t frame, const PoseDrawer& draw) {
    qzSpriteFrameSet set;
    const Run* run = RunOf(sheet, frame);
    if (!run || frame >= sheet.frames) return set;
    const std::vector<uint8_t> pixels = FramePixels(sheet, frame, draw);
    const int16_t left = Left(*run), top = int16_t(Top(*run) - run->raise);
    const uint32_t w = run->width;
    // 32 x 48 is a square over a wide texture; every other drawing one texture of its own shape.
    if (run->height == 48) {
        set.textures.push_back({left, top, 0, 2, {pixels.begin(), pixels.begin() + 32 * w}});
        set.textures.push_back({left, int16_t(top + 32), 1, 2, {pixels.begin() + 32 * w, pixels.end()}});
    } else {
        const uint8_t shape = run->width == run->height ? 0 : run->width > run->height ? 1 : 2;
        uint8_t size = 0;
        for (uint32_t tw = 0, th = 0; size < 3; ++size) {
            qzSpriteSheetWriter::ShapeSize(shape, size, &tw, &th);
            if (tw == run->width && th == run->height) break;
        }
        set.textures.push_back({left, top, shape, size, pixels});
    }
    set.bounds[0] = left, set.bounds[1] = int16_t(left + int16_t(w));
    set.bounds[2] = top, set.bounds[3] = int16_t(top + int16_t(run->height));
    for (uint32_t b = 0; b < 4; ++b) SetFrameBox(set, b, FrameBox(sheet, frame, b));
    return set;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    return MakeSheet(sheet, [&sheet](qzPixelCanvas& c, const Run& run, uint8_t pose) {
        Draw(c, sheet, run, pose);
    });
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet, const PoseDrawer& draw) {
    qzSpriteSheetWriter writer(false);
    // Frames that repeat a drawing share its tiles: the first frame of each pose and its pixels.
    std::map<uint8_t, std::pair<int32_t, std::vector<uint8_t>>> drawnAt;
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        const Run* run = RunOf(sheet, frame);
        if (!run) return {};
        qzSpriteFrameSet set = FrameSet(sheet, frame, draw);
        const std::vector<uint8_t>& pixels =
            set.textures.size() == 1 ? set.textures[0].pixels : FramePixels(sheet, frame, draw);
        const uint8_t pose = run->poses[(frame - run->first) % run->poses.size()];
        const auto [at, fresh] = drawnAt.emplace(pose, std::make_pair(int32_t(frame), pixels));
        if (!fresh && at->second.second == pixels) set.tilesOf = at->second.first;
        writer.Add(set);
    }
    return writer.Write();
}

void AddEnemyColors(std::vector<uint16_t>& enemy) {
    if (enemy.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&enemy](uint32_t row, uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        enemy[row * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    // Plain steel with a red plume and a blue shield; the stronger knight's row in blackened gold.
    set(kKnightRow, kKEdge, 24, 24, 40), set(kKnightRow, kKArmourDark, 88, 96, 112);
    set(kKnightRow, kKArmour, 144, 152, 168), set(kKnightRow, kKArmourLight, 208, 216, 232);
    set(kKnightRow, kKPlume, 216, 40, 40), set(kKnightRow, kKShield, 40, 72, 168);
    set(kKnightRow, kKBoss, 240, 200, 64), set(kKnightRow, kKVisor, 16, 16, 24);
    set(kStrongKnightRow, kKEdge, 16, 8, 8), set(kStrongKnightRow, kKArmourDark, 72, 48, 24);
    set(kStrongKnightRow, kKArmour, 152, 112, 40), set(kStrongKnightRow, kKArmourLight, 224, 192, 96);
    set(kStrongKnightRow, kKPlume, 40, 40, 48), set(kStrongKnightRow, kKShield, 120, 24, 32);
    set(kStrongKnightRow, kKBoss, 248, 248, 232), set(kStrongKnightRow, kKVisor, 8, 8, 8);
    set(kNagaRow, kNEdge, 16, 40, 24), set(kNagaRow, kNScaleDark, 40, 112, 56);
    set(kNagaRow, kNScale, 80, 168, 80), set(kNagaRow, kNBelly, 208, 216, 136);
    set(kNagaRow, kNHair, 24, 24, 56), set(kNagaRow, kNSkin, 224, 176, 136),
        set(kNagaRow, kNEye, 240, 40, 24);
    set(kCrabRow, kREdge, 40, 16, 16), set(kCrabRow, kCShellDark, 152, 40, 24);
    set(kCrabRow, kCShell, kCrabShell.r, kCrabShell.g, kCrabShell.b),
        set(kCrabRow, kCShellLight, 248, 168, 120), set(kCrabRow, kCEye, 16, 16, 16);
    set(kDruidRow, kDRobeDark, 40, 72, 32), set(kDruidRow, kDRobe, 72, 120, 56);
    set(kDruidRow, kDRobeLight, 120, 168, 88), set(kDruidRow, kDSkin, 232, 184, 144);
    set(kDruidRow, kDBeard, 232, 232, 232), set(kDruidRow, kDStaff, 120, 80, 40);
    set(kDruidRow, kDGlow, 120, 232, 120), set(kDruidRow, kDCore, 248, 255, 216);
    set(kMergirlRow, kMEdge, 24, 32, 64), set(kMergirlRow, kMHair, 216, 72, 48);
    set(kMergirlRow, kMSkin, 248, 208, 176), set(kMergirlRow, kMPale, 200, 232, 248);
    set(kMergirlRow, kMTail, 48, 176, 160), set(kMergirlRow, kMTailDark, 24, 112, 120);
    set(kMergirlRow, kMEye, 24, 48, 120);
    // Straw and sackcloth under a black hat; the shooter in a red coat whose eyes and bolt burn blue.
    for (uint32_t row : {kScarecrowRow, kShooterRow}) {
        const bool shooter = row == kShooterRow;
        set(row, kSEdge, 32, 24, 16), set(row, kSStraw, 224, 192, 88), set(row, kSStrawDark, 168, 128, 48);
        set(row, kSCoat, shooter ? 176 : 104, shooter ? 40 : 88, shooter ? 40 : 64);
        set(row, kSHat, 40, 32, 40), set(row, kSPost, 112, 72, 40);
        set(row, kSGlow, shooter ? 120 : 255, shooter ? 200 : 224, shooter ? 255 : 96);
        set(row, kSFire, shooter ? 64 : 248, shooter ? 96 : 112, shooter ? 240 : 24);
    }
    set(kFishRow, kFEdge, 16, 24, 48), set(kFishRow, kFBack, 56, 96, 168),
        set(kFishRow, kFBelly, 216, 224, 200);
    set(kFishRow, kFFin, 200, 64, 64), set(kFishRow, kFEye, 248, 232, 64),
        set(kFishRow, kFTooth, 255, 255, 255);
    set(kPincerRow, kPEdge, 24, 16, 40), set(kPincerRow, kPShellDark, 88, 40, 120);
    set(kPincerRow, kPShell, 152, 88, 192), set(kPincerRow, kPClaw, 216, 160, 232),
        set(kPincerRow, kPEye, 16, 16, 16);
    set(kBlobRow, kBlEdge, 16, 64, 24), set(kBlobRow, kBlBody, kSlimeBody.r, kSlimeBody.g, kSlimeBody.b),
        set(kBlobRow, kBlLight, 200, 248, 168);
    // Row 12's first inks are the bones' (the shared burst colours them).
    set(kSkeletonRow, kBoneShade, 176, 160, 128), set(kSkeletonRow, kBoneEye, 232, 40, 40);
    set(kSlimeRow, kSlEdge, 16, 64, 24), set(kSlimeRow, kSlBody, kSlimeBody.r, kSlimeBody.g, kSlimeBody.b);
    set(kSlimeRow, kSlLight, 200, 248, 168), set(kSlimeRow, kSlEye, 24, 24, 24);
    // Row 15's grimlets (the cannonballs' and the scripted prop's): purple, with a grey rock.
    set(kBallGrimletRow, kGEdge, 24, 16, 32), set(kBallGrimletRow, kGBody, 120, 72, 160);
    set(kBallGrimletRow, kGBelly, 208, 176, 224), set(kBallGrimletRow, kGEye, 248, 232, 64),
        set(kBallGrimletRow, kGHorn, 232, 224, 200);
    set(kBallGrimletRow, kGRock, 120, 120, 128);
    // The regulars: a black spider with red eyes and a pale thread; the archer in green with a yew bow;
    // the vine pot's clay and its flower beside the blobs' greens; the dragon head's grey stone and fire
    // beside the bubble block's blues.
    set(kSpiderRow, kSpEdge, 8, 8, 16), set(kSpiderRow, kSpBody, 56, 48, 72), set(kSpiderRow, kSpLight, 120, 104, 144);
    set(kSpiderRow, kSpLeg, 40, 32, 48), set(kSpiderRow, kSpEye, 240, 32, 32);
    set(kSpiderRow, kSpThread, 224, 224, 232);
    set(kSpiderRow, kSpSpit, 136, 224, 72);
    set(kArcherRow, kAEdge, 16, 24, 16), set(kArcherRow, kATunic, 64, 128, 56);
    set(kArcherRow, kATunicDark, 40, 80, 40);
    set(kArcherRow, kASkin, 232, 184, 144), set(kArcherRow, kAHood, 96, 64, 40), set(kArcherRow, kABow, 160, 104, 48);
    set(kArcherRow, kAString, 240, 240, 224), set(kArcherRow, kAShaft, 184, 144, 88);
    set(kArcherRow, kAHead, 176, 184, 200);
    set(kVinePotRow, kVClay, 184, 96, 56), set(kVinePotRow, kVClayDark, 120, 56, 32);
    set(kVinePotRow, kVClayLight, 224, 152, 104), set(kVinePotRow, kVPetal, 232, 72, 152);
    set(kVinePotRow, kVMaw, 88, 16, 40), set(kVinePotRow, kVSeed, 168, 200, 48);
    set(kDragonRow, kDrStoneDark, 80, 80, 88), set(kDragonRow, kDrStone, 128, 128, 136);
    set(kDragonRow, kDrStoneLight, 184, 184, 192), set(kDragonRow, kDrEye, 248, 200, 40);
    set(kDragonRow, kDrFire, 248, 96, 24), set(kDragonRow, kDrFireCore, 255, 232, 120);
    set(kDragonRow, kDrEdge, 24, 24, 32);
}

std::vector<uint16_t> SecondEnemyColors() {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    auto set = [&colors](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        colors[kGrimletRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    // A brick-red imp with a pale belly, yellow eyes and bone horns; its rock grey.
    set(kGEdge, 32, 8, 8), set(kGBody, 168, 56, 40), set(kGBelly, 232, 176, 136);
    set(kGEye, 248, 232, 64), set(kGHorn, 232, 224, 200), set(kGRock, 120, 120, 128);
    return colors;
}

std::vector<uint16_t> BossColors() {
    std::vector<uint16_t> boss(qzPaletteWriter::kColorCount, 0);
    // Each row shades one colour; the trim, iron, glow and white inks are the same in every row. The
    // cannon's row (11) is a blued iron no other part and nothing in the arenas shows.
    constexpr Rgb8 kBase[kBossRows] = {{136, 80, 40},   {176, 128, 72}, {168, 48, 40},   {112, 120, 136},
                                       {88, 96, 112},   {200, 160, 64}, {200, 192, 176}, {176, 176, 176},
                                       {200, 176, 128}, {104, 64, 32},  {150, 150, 150}, {72, 80, 112},
                                       {160, 104, 48},  {120, 112, 104}};
    auto scale = [](uint8_t v, double f) { return uint8_t(std::min(255.0, v * f)); };
    auto lift = [](uint8_t v) { return uint8_t(v + (255 - v) / 2); };
    for (uint32_t row = 0; row < kBossRows; ++row) {
        const Rgb8 c = kBase[row];
        uint16_t* ink = &boss[row * 16];
        ink[kShEdge] = qzPaletteWriter::Color15(scale(c.r, 0.2), scale(c.g, 0.2), scale(c.b, 0.2));
        ink[kShDark] = qzPaletteWriter::Color15(scale(c.r, 0.6), scale(c.g, 0.6), scale(c.b, 0.6));
        ink[kShMid] = qzPaletteWriter::Color15(c.r, c.g, c.b);
        ink[kShLight] = qzPaletteWriter::Color15(lift(c.r), lift(c.g), lift(c.b));
        ink[kShTrim] = qzPaletteWriter::Color15(232, 192, 72);
        ink[kShIron] = qzPaletteWriter::Color15(96, 100, 112);
        ink[kShGlow] = qzPaletteWriter::Color15(248, 168, 48);
        ink[kShWhite] = qzPaletteWriter::Color15(240, 240, 232);
    }
    return boss;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    files.emplace_back(kEnemyPalette2, qzPaletteWriter::WriteScenePalettes(layer, SecondEnemyColors()));
    files.emplace_back(kBossPalette, qzPaletteWriter::WriteScenePalettes(layer, BossColors()));
    return files;
}

} // namespace demo_enemies
