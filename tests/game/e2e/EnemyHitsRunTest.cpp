// End to end: hits and kills in the real program, each run from a save placed beside what she strikes, her
// health raised (seven heart holders) so that the fights do not end the run. In the arena her lash kills
// the mummy, whose drop falls where it died. By the second arena's low wall her lash fells the lying
// skeleton to a heap, which the elephant's charge shatters. In the regulars' room the elephant's charge
// kills the dragon head, which drops a gem ahead of its mouth, and the walking grimlet throws at her as
// it passes over her. In room 11 her jumping lash turns the three eyes that take a hit, and the elephant
// breaks the bash block and the golem statue. In room 14 her jumping lash turns the flipper over and
// halts the halting platform; walking on into the pool she meets the underwater zone, which drifts right
// and makes her the mermaid. Danced into the mermaid by the first arena's pool, her bubbles kill the druid
// that walked into it, for its magic refill, and the mer-girl as she comes up, for her gem; by the second
// arena's pool they kill the biter fish, which drops a gem, and the pincer, which spins off. On the
// harbour's lower quay her lash meets the blade, which refuses every hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/blocks/BashBlock.h"
#include "game/blocks/GolemStatue.h"
#include "game/doors/CombinationEyeball.h"
#include "game/doors/EyeballDoorPair.h"
#include "game/doors/EyeballSwitch.h"
#include "game/enemies/BiterFish.h"
#include "game/enemies/DragonHead.h"
#include "game/enemies/Druid.h"
#include "game/enemies/Grimlets.h"
#include "game/enemies/Mergirl.h"
#include "game/enemies/Mummy.h"
#include "game/enemies/Orc.h"
#include "game/enemies/PathHazard.h"
#include "game/enemies/Pincer.h"
#include "game/enemies/Skeleton.h"
#include "game/level/UnderwaterZone.h"
#include "game/platforms/Flipper.h"
#include "game/platforms/PathPlatform.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHarbour.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

// The animal forms' items, the leap, the stomp and the quick bubbles.
const std::vector<uint8_t> kHitsFormItems = {17, 18, 19, 34, 35, 36};
constexpr int kHitsFloorY = demo_level::kFloorRow * 16 - 1;
// Her form numbers in the probe.
constexpr int kHitsElephant = 2, kHitsMermaid = 3;
// The mummy's record type.
constexpr int kHitsMummy = 30;
// Room 14's arrival.
constexpr uint8_t kHitsRoom14Arrival = 39;
// The dance held long enough for the mermaid, and the frame her change is over.
constexpr int kHitsDance = 10, kHitsMermaidLetGo = 160, kHitsMermaidReady = 250;
// The druid's robe and the magic refill's potion, as the demo's art draws them.
const Rgb kHitsRobe = Drawn(72, 120, 56), kHitsPotion = Drawn(64, 120, 248);
// The pincer's shell.
const Rgb kHitsShell = Drawn(152, 88, 192);

// A save standing at x on the floor of the room whose arrival is door, with seven heart holders full.
SavedRun HitsStandingAt(uint8_t door, int x, bool forms) {
    SavedRun save;
    save.door = door;
    save.at = std::pair{x << 12, kHitsFloorY << 12};
    save.holders = 7, save.health = 40;
    if (forms) save.items = kHitsFormItems;
    return save;
}

// A jump with a lash on the way up and one at its top.
std::string HitsJumpLash(int at) {
    return Hold(at, at + 14, "Z") + Press(at + 10, "X") + Press(at + 22, "X");
}

// The lines of one type on the enemy list, in frame order.
std::vector<EnemyLine> HitsLinesOf(const std::vector<EnemyLine>& lines, int type) {
    std::vector<EnemyLine> out;
    for (const EnemyLine& e : lines)
        if (e.list == 'E' && e.type == type) out.push_back(e);
    return out;
}

// Presses of X from one frame until another, by default every 21 frames (her bubble's cooldown is 20);
// a press while it runs shoots nothing.
std::string HitsBubbles(int from, int until, int every = 21) {
    std::string script;
    for (int frame = from; frame < until; frame += every) script += Press(frame, "X");
    return script;
}

// Each health from one below the first down to 1 was listed: every hit took one point.
void HitsExpectEveryHealth(const std::vector<EnemyLine>& lines, int first) {
    for (int health = first - 1; health >= 1; --health)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const EnemyLine& e) {
            return e.health == health;
        })) << health;
}

// The last frame an enemy line of the type is listed; 0 for none.
int HitsLastListed(const std::vector<EnemyLine>& lines, int type) {
    int last = 0;
    for (const EnemyLine& e : lines)
        if (e.list == 'E' && e.type == type) last = std::max(last, e.frame);
    return last;
}

// A pickup line within reach px of (x, y) on the first frame, from frame from on, that shows more of them
// there than the frame before from did; null for none. What a kill drops appears where it died.
const PickupLine* HitsDropNear(const std::vector<PickupLine>& pickups, int from, int x, int y, int reach) {
    auto near = [&](const PickupLine& p) { return std::abs(p.x - x) <= reach && std::abs(p.y - y) <= reach; };
    auto countAt = [&](int frame) {
        return std::count_if(pickups.begin(), pickups.end(),
                             [&](const PickupLine& p) { return p.frame == frame && near(p); });
    };
    const auto before = countAt(from - 1);
    for (const PickupLine& p : pickups)
        if (p.frame >= from && near(p) && countAt(p.frame) > before) return &p;
    return nullptr;
}

} // namespace

// The probe's pickup lines come back through the parser.
TEST(EnemyHitsRun, PickupLinesComeBackThroughTheParser) {
    const std::vector<PickupLine> lines =
        PickupLinesOf("LevelProbe: frame 3 heroine 1 2\n"
                      "PickupProbe: frame 659 type 88 state 1 x 6060 y 120\n"
                      "EnemyProbe: frame 659 list E type 27 state 22 health 5 "
                      "mode 4 x 100 y 159\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].frame, 659);
    EXPECT_EQ(lines[0].type, 88);
    EXPECT_EQ(lines[0].state, 1);
    EXPECT_EQ(lines[0].x, 6060);
    EXPECT_EQ(lines[0].y, 120);
}

// Between the naga and the druid, lashing right as she steps on: the mummy takes her lashes until its
// health is gone, dies (state 18) where it stands, and its drop appears there (the game's seeded choice
// of drop: on this run a gem).
TEST(EnemyHitsRun, TheLashKillsTheArenaMummyWhoseDropFallsWhereItDied) {
    constexpr int kEnd = 400;
    std::string script = EveryFrame(1, kEnd);
    for (int frame = 5; frame < kEnd - 30;) {
        for (int i = 0; i < 3; ++i, frame += 13) script += Press(frame, "X");
        script += Hold(frame, frame + 8, "Right");
        frame += 12;
    }
    const std::string log =
        RunFromSave("hits-arena", script, kEnd, HitsStandingAt(demo_level::kArenaStart, 1812, false));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kArenaRoom));
    const std::vector<EnemyLine> mummy = HitsLinesOf(enemies, kHitsMummy);
    ASSERT_FALSE(mummy.empty());
    EXPECT_EQ(mummy.front().health, int(Mummy::kHealth));
    const int dying = FirstInState(enemies, kHitsMummy, Mummy::kState_Dying);
    ASSERT_GT(dying, 0) << "the mummy never died";
    const EnemyLine dead = Of(enemies, dying, kHitsMummy).at(0);
    EXPECT_EQ(dead.health, 0);
    // Each lash took one point: it was hit at every health down to none.
    for (int health = int(Mummy::kHealth) - 1; health >= 1; --health)
        EXPECT_TRUE(std::any_of(mummy.begin(), mummy.end(), [&](const EnemyLine& e) {
            return e.health == health;
        })) << health;
    const std::vector<PickupLine> pickups = PickupLinesOf(log);
    const PickupLine* drop = HitsDropNear(pickups, dying, dead.x, dead.y, 16);
    ASSERT_NE(drop, nullptr) << "nothing dropped where the mummy died";
    EXPECT_LT(drop->frame, dying + 60);
}

// Beside the second arena's low wall, facing the lying skeleton: it gets up and throws, her lashes take
// its health down to the last point and it falls to a heap (state 26), dropping its gem; danced into the
// elephant, her charge shatters the heap (state 27).
TEST(EnemyHitsRun, TheLashFellsTheSkeletonAndTheElephantShattersTheHeap) {
    constexpr int kDance = 300, kDanceTo = 390, kFirstCharge = 470, kEnd = 650;
    std::string script = EveryFrame(1, kEnd) + Press(45, "Left") + Hold(kDance, kDanceTo, "A");
    for (int frame = 50; frame < kDance - 10; frame += 13) script += Press(frame, "X");
    for (int frame = kFirstCharge; frame < kEnd; frame += 45) script += Press(frame, "X");
    const std::string log =
        RunFromSave("hits-skeleton", script, kEnd, HitsStandingAt(demo_level::kSecondArenaStart, 2390, true));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kSecondArenaRoom));
    const int heap = FirstInState(enemies, Skeleton::kTypeLying, Skeleton::kState_Collapsed);
    ASSERT_GT(heap, 0) << "the skeleton never fell";
    EXPECT_LT(heap, kDance) << "her lashes felled it";
    EXPECT_EQ(Of(enemies, heap, Skeleton::kTypeLying).at(0).health, 1) << "a heap keeps its last point";
    const EnemyLine fell = Of(enemies, heap, Skeleton::kTypeLying).at(0);
    const std::vector<PickupLine> pickups = PickupLinesOf(log);
    EXPECT_NE(HitsDropNear(pickups, heap, fell.x, fell.y, 16), nullptr) << "no gem where it fell";
    const int elephant = FirstFrame(probes, kDance, [](const Probe& p) { return p.form == kHitsElephant; });
    ASSERT_GT(elephant, 0);
    const int shattered = FirstInState(enemies, Skeleton::kTypeLying, Skeleton::kState_Shattered, heap);
    ASSERT_GT(shattered, kFirstCharge) << "the charge never shattered the heap";
    EXPECT_EQ(Of(enemies, shattered, Skeleton::kTypeLying).at(0).health, 0);
    EXPECT_EQ(At(probes, shattered).form, kHitsElephant);
}

// Among the second arena's scarecrows, before the orc: her lashes take it down to its last point as it
// flies up and pounds; once she is back on her feet she steps up to where it landed, and her next lash
// kills it (state 11) where it stands; a medium gem appears there as it goes.
TEST(EnemyHitsRun, TheLashKillsTheOrcWhoseGemFallsWhereItDied) {
    constexpr int kStepUp = 425, kEnd = 520;
    std::string script = EveryFrame(1, kEnd) + Hold(kStepUp, kStepUp + 20, "Right");
    for (int frame = 45; frame < 270; frame += 13) script += Press(frame, "X");
    for (int frame = kStepUp + 25; frame < kEnd - 10; frame += 13) script += Press(frame, "X");
    const std::string log =
        RunFromSave("hits-orc", script, kEnd, HitsStandingAt(demo_level::kSecondArenaStart, 2490, false));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const std::vector<EnemyLine> orc = HitsLinesOf(enemies, Orc::kType);
    ASSERT_FALSE(orc.empty());
    EXPECT_EQ(orc.front().health, int(Orc::kHealth));
    for (int health = int(Orc::kHealth) - 1; health >= 1; --health)
        EXPECT_TRUE(std::any_of(orc.begin(), orc.end(), [&](const EnemyLine& e) {
            return e.health == health;
        })) << health;
    const int dead = FirstInState(enemies, Orc::kType, Orc::kState_Dead);
    ASSERT_GT(dead, kStepUp) << "the orc was never killed";
    const EnemyLine fell = Of(enemies, dead, Orc::kType).at(0);
    EXPECT_EQ(fell.health, 0);
    EXPECT_GT(At(probes, dead).x, At(probes, kStepUp).x) << "she stepped up to it";
    const std::vector<PickupLine> pickups = PickupLinesOf(log);
    const PickupLine* gem = HitsDropNear(pickups, dead, fell.x, fell.y, 16);
    ASSERT_NE(gem, nullptr) << "no gem where it died";
    EXPECT_LT(gem->frame, dead + 30);
    EXPECT_GT(HitsLastListed(enemies, Orc::kType), 0);
    EXPECT_LT(HitsLastListed(enemies, Orc::kType), gem->frame) << "gone as its gem appears";
}

// Right of the dragon head, facing it: danced into the elephant, her charge kills it (health 1, gone from
// the list) and it drops a medium gem ahead of its mouth, which she takes. Back in her own form she walks
// on under the walking grimlet, which throws at her (state 18) as it passes over her: a shot is listed.
TEST(EnemyHitsRun, TheChargeKillsTheDragonHeadForItsGemAndTheWalkingGrimletThrows) {
    constexpr int kDance = 50, kDanceTo = 140, kFirstCharge = 220, kBack = 320, kWalk = 360, kWalkTo = 480,
                  kEnd = 750;
    std::string script = EveryFrame(1, kEnd) + Press(45, "Left") + Hold(kDance, kDanceTo, "A") +
                         Press(kFirstCharge, "X") + Press(kFirstCharge + 45, "X") + Press(kBack, "C") +
                         Hold(kWalk, kWalkTo, "Right");
    const std::string log =
        RunFromSave("hits-dragon", script, kEnd, HitsStandingAt(demo_level::kRegularsStart, 2640, true));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kRegularsRoom));
    const std::vector<EnemyLine> head = HitsLinesOf(enemies, DragonHead::kType);
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(head.front().health, 1);
    const int gone = HitsLastListed(enemies, DragonHead::kType) + 1;
    EXPECT_GT(gone, kFirstCharge) << "it was never killed";
    EXPECT_LT(gone, kFirstCharge + 60);
    EXPECT_EQ(At(probes, gone).form, kHitsElephant) << "the charge killed it";
    const std::vector<PickupLine> pickups = PickupLinesOf(log);
    // The gem appears ahead of its mouth (it faces left) and above it.
    const PickupLine* gem =
        HitsDropNear(pickups, gone - 5, demo_level::kDragonHeadX - 10, demo_level::kDragonHeadY - 14, 12);
    ASSERT_NE(gem, nullptr) << "no gem ahead of its mouth";
    const int gemsBefore = At(probes, gem->frame).gems;
    EXPECT_GT(At(probes, kBack).gems, gemsBefore) << "she took the gem";
    EXPECT_EQ(At(probes, kWalk).form, 0);
    // The walking grimlet throws as it comes over her, and its shot is listed.
    const int throws = FirstInState(enemies, GrimletWalker::kType, GrimletWalker::kState_Throw, kWalk);
    ASSERT_GT(throws, 0) << "the walking grimlet never threw";
    const EnemyLine thrower = Of(enemies, throws, GrimletWalker::kType).at(0);
    EXPECT_LE(std::abs(thrower.x - At(probes, throws).x), 8);
    const bool shot = std::any_of(enemies.begin(), enemies.end(), [&](const EnemyLine& e) {
        return e.list == 'P' && e.frame > throws && e.frame < throws + 30 && std::abs(e.x - thrower.x) < 32;
    });
    EXPECT_TRUE(shot) << "no shot after the throw";
}

// Room 11: a jumping lash under each of the three eyes that take a hit turns it from its first setting
// (state 18) to its second; then, danced into the elephant, her charges break the bash block, which stops
// her there until it is gone, and the golem statue behind it.
TEST(EnemyHitsRun, TheJumpingLashTurnsTheEyesAndTheChargeBreaksTheBlockAndTheStatue) {
    constexpr int kDance = 420, kDanceTo = 510, kFirstCharge = 590, kEnd = 900;
    std::string script = EveryFrame(1, kEnd) + Hold(300, 400, "Right") + Hold(kDance, kDanceTo, "A");
    for (int eye = 0, frame = 10; eye < 3; ++eye, frame += 80)
        script += HitsJumpLash(frame) + Hold(frame + 50, frame + 64, "Right");
    for (int frame = kFirstCharge; frame < kEnd; frame += 50) script += Press(frame, "X");
    const std::string log =
        RunFromSave("hits-eyes", script, kEnd, HitsStandingAt(demo_level::kSwitchRoomStart, 4228, true));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kSwitchRoom));
    constexpr int kFirstSetting = 18;
    int lastTurn = 0;
    for (const uint16_t type : {EyeballSwitch::kType, CombinationEyeball::kType, EyeballDoorPair::kType}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const std::vector<EnemyLine> eye = HitsLinesOf(enemies, type);
        ASSERT_FALSE(eye.empty());
        EXPECT_EQ(eye.front().state, kFirstSetting);
        const int turned = FirstInState(enemies, type, kFirstSetting + 1);
        ASSERT_GT(turned, lastTurn) << "never turned, or before the eye left of it";
        // She was in the air under it.
        const Probe& her = At(probes, turned);
        EXPECT_LT(her.y, kHitsFloorY - 30);
        EXPECT_LE(std::abs(her.x - eye.front().x), 40);
        lastTurn = turned;
    }
    const int elephant = FirstFrame(probes, kDance, [](const Probe& p) { return p.form == kHitsElephant; });
    ASSERT_GT(elephant, 0);
    const int blockGone = HitsLastListed(enemies, BashBlock::kTypeBlock) + 1;
    const int statueGone = HitsLastListed(enemies, GolemStatue::kType) + 1;
    EXPECT_GT(blockGone, kFirstCharge) << "the block was never broken";
    EXPECT_LT(blockGone, kEnd);
    EXPECT_GT(statueGone, blockGone) << "the statue stands behind the block";
    EXPECT_LT(statueGone, kEnd);
    // Until it broke the block stopped her short of its place.
    for (const Probe& p : probes) {
        if (p.frame < blockGone) {
            EXPECT_LT(p.x, 4556) << p.frame;
        }
    }
}

// Room 14: jumping lashes under the flipper's ring turn it over (state 3, then upside down); under the
// halting platform's ring they stop it where it is. Walking on into the pool she meets the underwater
// zone: it is made as it comes near the view, she turns into the mermaid, and it drifts right half a
// pixel a frame.
TEST(EnemyHitsRun, TheLashTurnsTheFlipperHaltsThePlatformAndTheZoneMakesHerTheMermaid) {
    constexpr int kEnd = 900;
    std::string script = EveryFrame(1, kEnd);
    int frame = 45;
    for (int i = 0; i < 5; ++i, frame += 50) script += HitsJumpLash(frame);
    const int toPlatform = frame;
    script += Hold(frame, frame + 30, "Right");
    frame += 40;
    const int underPlatform = frame;
    for (int i = 0; i < 5; ++i, frame += 50) script += HitsJumpLash(frame);
    const int intoPool = frame;
    script += Hold(frame, kEnd, "Right");
    const std::string log =
        RunFromSave("hits-rings", script, kEnd, HitsStandingAt(kHitsRoom14Arrival, 5808, false));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kHazardRoom));
    // The flipper: flat until her lash turns it over.
    const int flipper = int(Flipper::kObjectType);
    const std::vector<EnemyLine> flips = HitsLinesOf(enemies, flipper);
    ASSERT_FALSE(flips.empty());
    EXPECT_EQ(flips.front().state, Flipper::kState_Flat);
    const int turned = FirstInState(enemies, flipper, Flipper::kState_TurningOverAfterHit);
    ASSERT_GT(turned, 45) << "the flipper was never turned";
    EXPECT_LT(turned, toPlatform);
    EXPECT_LT(At(probes, turned).y, kHitsFloorY - 30) << "in the air";
    EXPECT_GT(FirstInState(enemies, flipper, Flipper::kState_UpsideDownAfterHit, turned), turned);
    // The halting platform: moving before her lashes; then still for a long while at one place.
    const int platform = int(HaltingPathPlatform::kObjectType);
    const std::vector<EnemyLine> rides = HitsLinesOf(enemies, platform);
    int longest = 0, run = 0, haltedFrom = 0;
    for (size_t i = 1; i < rides.size(); ++i) {
        const bool still = rides[i].x == rides[i - 1].x && rides[i].y == rides[i - 1].y &&
                           rides[i].frame == rides[i - 1].frame + 1;
        run = still ? run + 1 : 0;
        if (run > longest) longest = run, haltedFrom = rides[i].frame - run;
    }
    EXPECT_GT(longest, 120) << "the platform never halted";
    EXPECT_GE(haltedFrom, underPlatform);
    EXPECT_LT(haltedFrom, intoPool);
    // The zone: made once she walks on towards the pool, then drifting right; she becomes the mermaid.
    std::vector<PickupLine> zone;
    for (const PickupLine& p : PickupLinesOf(log))
        if (p.type == UnderwaterZone::kType) zone.push_back(p);
    ASSERT_FALSE(zone.empty()) << "no underwater zone was made";
    const PickupLine first = zone.front();
    EXPECT_GE(first.frame, intoPool);
    EXPECT_EQ(first.x, 6060);
    EXPECT_EQ(first.y, 120);
    EXPECT_LT(At(probes, first.frame - 1).form, kHitsMermaid);
    const int mermaid =
        FirstFrame(probes, first.frame, [](const Probe& p) { return p.form == kHitsMermaid; });
    ASSERT_GT(mermaid, 0) << "the zone never made her the mermaid";
    EXPECT_LT(mermaid, first.frame + 60);
    // Once her change is over and the game runs on, it drifts right half a pixel a frame.
    const PickupLine& last = zone.back();
    EXPECT_EQ(last.frame, kEnd);
    const auto drifting =
        std::find_if(zone.begin(), zone.end(), [&](const PickupLine& p) { return p.frame == kEnd - 120; });
    ASSERT_NE(drifting, zone.end());
    EXPECT_EQ(last.x - drifting->x, 60);
}

// By the first arena's pool, danced into the mermaid: she flops in, and her bubbles meet the druid, which
// has walked into the pool and conjures at its bottom; it takes one point a bubble, and once it has none
// it dies (state 11) and leaves a magic refill where it lies, five frames on. Diving to the mer-girl's
// depth, her bubbles take the mer-girl's points only while she is up (never submerged or diving); she dies
// and a gem appears where she was as she goes. The shots show the druid where it conjures, and at the end
// the refill in its place and the druid gone.
TEST(EnemyHitsRun, TheMermaidsBubblesKillTheDruidForItsRefillAndTheMergirlForHerGem) {
    constexpr int kIntoPool = 260, kDive = 525, kAlive = 450, kEnd = 980;
    const std::string shots = TempDir("hits-pool-shots");
    std::string script = EveryFrame(1, kEnd) + Hold(kHitsDance, kHitsMermaidLetGo, "A") +
                         Hold(kIntoPool, kIntoPool + 70, "Right") + HitsBubbles(300, 520) +
                         Hold(kDive, kDive + 20, "Down") + HitsBubbles(550, kEnd - 10) +
                         TakeShot(shots, kAlive) + TakeShot(shots, kEnd);
    const std::string log =
        RunFromSave("hits-pool", script, kEnd, HitsStandingAt(demo_level::kArenaStart, 1860, true));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kArenaRoom));
    EXPECT_EQ(At(probes, kHitsMermaidReady).form, kHitsMermaid);
    const std::vector<PickupLine> pickups = PickupLinesOf(log);

    // The druid: every point taken by her bubbles, then dead with its refill where it lies.
    const std::vector<EnemyLine> druid = HitsLinesOf(enemies, Druid::kType);
    ASSERT_FALSE(druid.empty());
    EXPECT_EQ(druid.front().health, int(Druid::kHealth));
    HitsExpectEveryHealth(druid, Druid::kHealth);
    for (const EnemyLine& e : druid)
        if (e.health < int(Druid::kHealth)) {
            EXPECT_EQ(At(probes, e.frame).form, kHitsMermaid) << e.frame;
            break;
        }
    const int druidDead = FirstInState(enemies, Druid::kType, Druid::kState_Dead);
    ASSERT_GT(druidDead, kHitsMermaidReady) << "the druid never died";
    const EnemyLine fell = Of(enemies, druidDead, Druid::kType).at(0);
    EXPECT_EQ(fell.health, 0);
    EXPECT_GT(fell.y, kHitsFloorY + 32) << "at the pool's bottom";
    const PickupLine* refill = HitsDropNear(pickups, druidDead, fell.x, fell.y, 8);
    ASSERT_NE(refill, nullptr) << "no refill where the druid died";
    EXPECT_EQ(refill->frame, druidDead + int(Druid::kDeathWorkFrame));

    // The mer-girl: her points go only while she is up, then she dies and her gem appears as she goes.
    const std::vector<EnemyLine> mergirl = HitsLinesOf(enemies, Mergirl::kType);
    ASSERT_FALSE(mergirl.empty());
    EXPECT_EQ(mergirl.front().health, int(Mergirl::kHealth));
    HitsExpectEveryHealth(mergirl, Mergirl::kHealth);
    for (size_t i = 1; i < mergirl.size(); ++i)
        if (mergirl[i].health < mergirl[i - 1].health) {
            EXPECT_NE(mergirl[i - 1].state, Mergirl::kState_Submerged) << mergirl[i].frame;
            EXPECT_NE(mergirl[i - 1].state, Mergirl::kState_Dive) << mergirl[i].frame;
        }
    const int mergirlDead = FirstInState(enemies, Mergirl::kType, Mergirl::kState_Dead);
    ASSERT_GT(mergirlDead, kDive) << "the mer-girl never died";
    const EnemyLine sank = Of(enemies, mergirlDead, Mergirl::kType).at(0);
    EXPECT_EQ(sank.health, 0);
    const PickupLine* gem = HitsDropNear(pickups, mergirlDead, sank.x, sank.y, 16);
    ASSERT_NE(gem, nullptr) << "no gem where the mer-girl was";
    EXPECT_GT(HitsLastListed(enemies, Mergirl::kType), mergirlDead);
    EXPECT_EQ(HitsLastListed(enemies, Mergirl::kType) + 1, gem->frame) << "gone as her gem appears";

    // The shots: the druid's robe where it conjures; at the end none there, and the refill's potion.
    const Probe &aliveView = At(probes, kAlive), &endView = At(probes, kEnd);
    const EnemyLine conjuring = Of(enemies, kAlive, Druid::kType).at(0);
    auto robe = [&](const std::string& shot, const Probe& view) {
        return CountColour(shot, view, conjuring.x - 16, conjuring.x + 16, conjuring.y - 47, conjuring.y,
                           kHitsRobe);
    };
    EXPECT_GT(robe(ShotFile(shots, kAlive), aliveView), 40);
    EXPECT_EQ(robe(ShotFile(shots, kEnd), endView), 0);
    const PickupLine lying = [&] {
        for (const PickupLine& p : pickups)
            if (p.frame == kEnd && std::abs(p.x - fell.x) <= 8) return p;
        return PickupLine{};
    }();
    ASSERT_EQ(lying.frame, kEnd) << "the refill is gone";
    EXPECT_GT(CountColour(ShotFile(shots, kEnd), endView, lying.x - 8, lying.x + 8, lying.y - 16, lying.y,
                          kHitsPotion),
              4);
}

// By the second arena's pool, danced into the mermaid on the kerb: she drops into the water by the pincer,
// and her bubbles kill the biter fish as it comes round its loop past her (state 18, a gem appearing where
// it was hit) and the pincer as it comes down into the water (only a bubble or lightning touches it): its
// health goes and it spins off (state 22), flung up and away to the right, where the shot shows it.
TEST(EnemyHitsRun, TheMermaidsBubblesKillTheBiterFishForItsGemAndThePincer) {
    constexpr int kIntoPool = 250, kSpinning = 585, kEnd = 620;
    const std::string shots = TempDir("hits-pincer-shots");
    const std::string script = EveryFrame(1, kEnd) + Hold(kHitsDance, kHitsMermaidLetGo, "A") +
                               Hold(kIntoPool, kIntoPool + 12, "Right") + HitsBubbles(295, 380) +
                               HitsBubbles(382, kEnd - 10, 3) + TakeShot(shots, kSpinning);
    const std::string log =
        RunFromSave("hits-pincer", script, kEnd, HitsStandingAt(demo_level::kSecondArenaStart, 2244, true));
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_level::kSecondArenaRoom));
    EXPECT_EQ(At(probes, kHitsMermaidReady).form, kHitsMermaid);
    // The fish: killed by a bubble, its gem where it was hit.
    const int fishDead = FirstInState(enemies, BiterFish::kType, BiterFish::kState_Dead);
    ASSERT_GT(fishDead, kIntoPool) << "the fish was never hit";
    EXPECT_EQ(At(probes, fishDead).form, kHitsMermaid);
    const EnemyLine fish = Of(enemies, fishDead, BiterFish::kType).at(0);
    EXPECT_GT(fish.y, kHitsFloorY) << "in the water";
    const std::vector<PickupLine> pickups = PickupLinesOf(log);
    const PickupLine* gem = HitsDropNear(pickups, fishDead, fish.x, fish.y, 8);
    ASSERT_NE(gem, nullptr) << "nothing dropped where the fish was hit";
    EXPECT_LE(gem->frame, fishDead + 1);
    // The pincer: whole until a bubble meets it, then spinning off, flung right and up.
    const std::vector<EnemyLine> pincer = HitsLinesOf(enemies, Pincer::kType);
    ASSERT_FALSE(pincer.empty());
    EXPECT_EQ(pincer.front().health, 1);
    const int spun = FirstInState(enemies, Pincer::kType, Pincer::kState_SpinOff);
    ASSERT_GT(spun, kHitsMermaidReady) << "the pincer was never killed";
    EXPECT_EQ(At(probes, spun).form, kHitsMermaid);
    const EnemyLine hit = Of(enemies, spun, Pincer::kType).at(0);
    EXPECT_EQ(hit.health, 0);
    EXPECT_GT(hit.y, kHitsFloorY) << "in the water";
    int highest = hit.y, farthest = hit.x;
    for (const EnemyLine& e : pincer)
        if (e.frame > spun) {
            EXPECT_EQ(e.state, Pincer::kState_SpinOff) << e.frame;
            highest = std::min(highest, e.y), farthest = std::max(farthest, e.x);
        }
    EXPECT_LT(highest, hit.y - 32) << "flung up";
    EXPECT_GT(farthest, hit.x + 32) << "and away";
    // The shot shows its shell up in the air where it spins, above the water.
    ASSERT_LT(spun, kSpinning);
    const EnemyLine spinning = Of(enemies, kSpinning, Pincer::kType).at(0);
    EXPECT_EQ(spinning.state, Pincer::kState_SpinOff);
    EXPECT_LT(spinning.y, kHitsFloorY);
    EXPECT_GT(CountColour(ShotFile(shots, kSpinning), At(probes, kSpinning), spinning.x - 16, spinning.x + 16,
                          spinning.y - 16, spinning.y + 16, kHitsShell),
              20);
}

// On the harbour's lower quay, left of the blade's loop and out of its reach, lashing right every 30
// frames: as the blade comes round the loop's left side her lash's box meets its box, and the blade
// refuses the hit: nothing holds her (every lash lasts as long as one that meets nothing), and the blade
// goes on round its loop, two pixels a frame, and stays on the list.
TEST(EnemyHitsRun, HerLashMeetsTheHarboursBladeWhichRefusesTheHit) {
    constexpr int kFirstLash = 30, kLashEvery = 30, kEnd = 210, kWhipState = 27;
    // Her lash's box (box 2 of the whip's frames) ahead of her feet; the blade's box about its place.
    constexpr int kWhip[4] = {8, 40, -30, -22};
    const auto& blade = demo_harbour::kBladeBox;
    std::string script = EveryFrame(1, kEnd);
    for (int frame = kFirstLash; frame < kEnd - 20; frame += kLashEvery) script += Press(frame, "X");
    SavedRun save{{}, 0, 12, 0, demo_town::kHarbourStart, uint8_t(demo_town::kArea), demo_town::kSceneName,
                  0};
    constexpr int kQuayX = 2060;
    save.at = std::pair{kQuayX << 12, kHitsFloorY << 12};
    const std::string log = RunFromSave("hits-blade", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    EXPECT_EQ(At(probes, 1).room, int(demo_town::kHarbourRoom));
    // Each lash's length, and whether its box met the blade's on one of its frames.
    std::vector<int> lengths;
    int met = 0, missed = 0, length = 0;
    bool meets = false;
    EnemyLine last;
    for (int frame = 1; frame <= kEnd; ++frame) {
        const Probe& her = At(probes, frame);
        const std::vector<EnemyLine> cutter = Of(enemies, frame, int(PathHazard::kObjectType));
        ASSERT_EQ(cutter.size(), 1u) << frame;
        const EnemyLine b = cutter[0];
        if (last.frame > 0) {
            EXPECT_EQ(std::abs(b.x - last.x) + std::abs(b.y - last.y), 2) << frame;
        }
        EXPECT_EQ(b.health, 1) << frame;
        last = b;
        EXPECT_EQ(her.x, kQuayX) << frame;
        EXPECT_EQ(her.health, 12) << "out of its reach";
        if (her.state == kWhipState) {
            ++length;
            meets = meets || (her.x + kWhip[0] <= b.x + blade[1] && her.x + kWhip[1] >= b.x + blade[0] &&
                              her.y + kWhip[2] <= b.y + blade[3] && her.y + kWhip[3] >= b.y + blade[2]);
        } else if (length > 0) {
            lengths.push_back(length);
            (meets ? met : missed) += 1;
            length = 0, meets = false;
        }
    }
    EXPECT_GE(met, 2) << "her lash never met the blade";
    EXPECT_GE(missed, 1);
    ASSERT_EQ(lengths.size(), size_t(met + missed));
    for (const int l : lengths) EXPECT_EQ(l, lengths.front()) << "a lash held by a hit";
}
