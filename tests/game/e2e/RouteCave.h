// The route's cave run: from the save at the town's crystal, west through the town (the square's
// cutscene on the way, its pages turned with Return while she stands locked in the square) to the town's
// west door, Up into the cave beside its own town door, and east through the cave's rooms 1 to 4 (the
// fireball taken at room 4's pedestal) into the first arena (room 6), where the fireball and her lash
// kill and every kind of the arena comes into her view, and on into the second arena (room 7), where the
// potion heals her, fireballs from the kerb lay the skeleton past the pool low, and every kind there
// comes into her view, and through its end door (the orc in it lashed dead from a jump's length off)
// into the regulars' room (room 8), where every kind comes into her view as she crosses it to its end
// door; through the spawn room (room 9), whose zone makes its crabs and bats, into room 10, where
// Return at the crystal right of its arrival saves. Each room's keys start while she stands at its
// arrival, so that a save a few pixels or frames off the written one plays alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/enemies/Skeleton.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/RouteTown.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoTown.h"

namespace route_cave {

// The save the town's run leaves, as written for this run alone, byte for byte the real one's progress:
// at the crystal (its place in 20.12, on the street's floor, room 3), the gate to the save house open
// (story bit 12), the town's name banner seen (41), the potion bought (its item bit, one in the counter,
// its seen bit) and the gems left after paying for it. Slot 0, selected in a fresh file, is the
// fireball's: the spell she takes in the cave is selected as she takes it.
constexpr uint8_t kFireball = 4, kPotion = 1;
constexpr int kSavedGems = 3;
constexpr uint8_t kTownBannerBit = 41, kPotionSeenBit = 27;
constexpr uint8_t kCrystalRoom = 3;
constexpr int32_t kCrystalX = 870 << 12, kStreetFloorY = (demo_level::kFloorRow * 16 << 12) - 1;
inline game_run::SavedRun TownSave() {
    game_run::SavedRun save;
    save.items = {kPotion};
    save.potions = 1;
    save.gems = kSavedGems;
    save.list4Bits = {demo_town::kReleaseStoryBit, kTownBannerBit};
    save.list1Bits = {6, 7};
    save.list5Bits = {kPotionSeenBit};
    save.door = kCrystalRoom;
    save.at = {{kCrystalX, kStreetFloorY}};
    save.scene = demo_town::kSceneName;
    save.playfield = 0;
    return save;
}

// Level frames of the town's part. Left is held from the start: in the square her control goes for the
// cutscene, whose talk Return turns (she stands locked in the square, away from every rect that Return
// starts a talk in); freed, she walks on to the street's west wall, where Up (well after she passed the
// house's door) takes the town's west door.
constexpr int kWalkWest = 10, kTalkFrom = 200, kTalkTo = 570, kAtWestWall = 850, kWestDoorUntil = 1000;
// By then she stands in the cave's room 1, beside its town door.
constexpr int kInCave = 1100;

inline std::string TownKeys() {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(kWalkWest, kWestDoorUntil, "Left");
    for (int frame = kTalkFrom; frame <= kTalkTo; frame += 20) script += Press(frame, "Return");
    for (int frame = kAtWestWall; frame < kWestDoorUntil; frame += 6) script += Press(frame, "Up");
    return script;
}

// The second arena's lying skeleton, and the health she keeps through the arena at the least.
constexpr int kLyingSkeleton = demo_level::kSecondArenaObjects[4].type, kHealthLeft = 6;
// The health she keeps to room 10's crystal at the least.
constexpr int kHealthAtCrystal = 3;
// The second arena's frames from her arrival there: on the kerb, the fireball chosen again, its casts,
// into the pool, past it, and the arena's end. The last cast's hit lays the skeleton low just before she
// goes into the pool.
constexpr int kOnKerb = 145, kChooseFireball = 175, kFirstFireball = 267, kFireballEvery = 45, kFireballs = 8,
              kLastFireball = kFirstFireball + (kFireballs - 1) * kFireballEvery,
              kIntoPool = kFirstFireball + kFireballs * kFireballEvery + 3, kPastPool = kIntoPool + 130,
              kSecondArenaEnd = kIntoPool + 220;

// The cave's part, each room from a frame at which she stands still at its arrival, whenever the town's
// part let her in: room 1 east through its door; in room 2 over the spikes (one hit: the pit right after
// them takes a jump from their far side) and the pit; in room 3 two long jumps over the pool to the
// wall, Up at its door; in room 4 east to the ledge, a jump onto it and Up at the arena's door. In the
// arena the fireball meets the crab as it comes (cast again should the bat's swoop cut the first cast
// short); she stands lashing while the naga comes near, steps into her lash's reach of it as it holds
// off, then goes east lashing and jumping now and then until every kind has come into her view.
constexpr int kRoomOne = kInCave, kRoomTwo = kRoomOne + 190, kRoomThree = kRoomTwo + 220,
              kRoomFour = kRoomThree + 330, kAtPedestal = kRoomFour + 70, kTab = kRoomFour + 110,
              kOnward = kRoomFour + 210, kArena = kOnward + 272, kCast = kArena + 2, kCastAgain = kArena + 44,
              kStandLashing = kArena + 62, kStepIn = kArena + 196, kArenaWalk = kArena + 300,
              kArenaDone = kArena + 800, kSecondArena = kArenaDone + 320, kDrunk = kSecondArena + 160,
              kRegulars = kDrunk + kSecondArenaEnd + 500;

// Rooms 8 to 10, each from a frame at which she stands at its arrival: in the regulars' room east to the
// wall of id 37, lashing and jumping (the spider and the grimlets fall to her lash), the heavy archer
// lashed dead over the wall, over it onto the floor past it, where her lash kills the light archer and
// the vine pot, and on to the end door; the spawn room crossed east with jumps and lashes to its end
// door; in room 10 a few steps east to the crystal and Return there, the save waited for.
constexpr int kFirstJump = 40, kOverWall = 630, kPastArchers = kOverWall + 330, kCrystalWalk = 28,
              kCrystalPress = 60, kSaveWait = 140;
constexpr int kInSpawnRoom = kRegulars + 1250, kInEndRoom = kInSpawnRoom + 760,
              kCrystalReturn = kInEndRoom + kCrystalPress, kEnd = kCrystalReturn + kSaveWait;

// Frames of Right from room 4's arrival to the pedestal, and to the foot of the ledge.
constexpr int kToPedestal = 58, kToLedge = 134;

// The second arena's keys from a frame at which she stands at its arrival: east, lashing and jumping,
// to the kerb and a hop onto it; from there fireballs over the pool at the lying skeleton on its far
// side (the fireball chosen again in the subscreen: up a row from the potion's, left to the grid's
// first) until it collapses (each hit costs it one of its six; a heap neither hits nor rises, and a few
// casts spare the pincer's leaps), then into the pool, swum with strokes that lift her out on its far
// side, and over the low wall past it with full jumps. Standing at the pool's far wall beside the risen
// skeleton cost her most of her health.
inline std::string SecondArenaKeys(int from, int to) {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(from, from + 140, "Right");
    for (int frame = from; frame < from + 140; frame += 14) script += Press(frame, "X");
    for (int jump : {40, 80}) script += Hold(from + jump, from + jump + 14, "Z");
    script += Hold(from + kOnKerb, from + kOnKerb + 20, "Z") + Hold(from + kOnKerb, from + kOnKerb + 8, "Right");
    script += Press(from + kChooseFireball, "Tab") + Press(from + kChooseFireball + 24, "Up");
    for (int step = 0; step < 3; ++step) script += Press(from + kChooseFireball + 32 + 8 * step, "Left");
    script += Press(from + kChooseFireball + 60, "Space") + Press(from + kChooseFireball + 74, "Tab");
    for (int cast = 0; cast < kFireballs; ++cast) script += Press(from + kFirstFireball + cast * kFireballEvery, "S");
    script += Hold(from + kIntoPool, to, "Right");
    // Strokes pressed often, so that she leaves the water the first time she floats at its surface; then
    // full jumps, the low wall past the pool being higher than a stroke's.
    for (int frame = from + kIntoPool + 20; frame < from + kPastPool; frame += 4) script += Press(frame, "Z");
    for (int frame = from + kPastPool; frame < to; frame += 24) script += Hold(frame, frame + 16, "Z");
    return script;
}

inline std::string CaveKeys() {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(kRoomOne, kRoomOne + 140, "Right");
    script += Hold(kRoomTwo, kRoomTwo + 120, "Right") + Hold(kRoomTwo + 70, kRoomTwo + 92, "Z");
    script += Hold(kRoomThree, kRoomThree + 120, "Right");
    for (int jump : {50, 80}) script += Hold(kRoomThree + jump, kRoomThree + jump + 14, "Z");
    for (int frame = kRoomThree + 130; frame < kRoomThree + 230; frame += 6) script += Press(frame, "Up");
    // Room 4: to the pedestal, Return there (again, in case one press comes early), the fireball chosen in
    // the subscreen (its slot the grid's first: up and left until it stops there), then on to the ledge.
    script += Hold(kRoomFour, kRoomFour + kToPedestal, "Right");
    for (int press = 0; press < 3; ++press) script += Press(kAtPedestal + 10 * press, "Return");
    script += Press(kTab, "Tab");
    for (int step = 0; step < 7; ++step) script += Press(kTab + 14 + 8 * step, step < 2 ? "Up" : "Left");
    script += Press(kTab + 14 + 8 * 7 + 6, "Space") + Press(kTab + 14 + 8 * 7 + 20, "Tab");
    const int ledge = kOnward + kToLedge - kToPedestal;
    script += Hold(kOnward, ledge, "Right") + Hold(ledge, ledge + 30, "Z") + Hold(ledge + 5, ledge + 20, "Right");
    for (int frame = ledge + 10; frame < ledge + 120; frame += 6) script += Press(frame, "Up");
    // Again once the bat's first swoop, should it cut the first cast short, is over.
    script += Press(kCast, "S") + Press(kCastAgain, "S");
    for (int frame = kStandLashing; frame < kArenaDone - 10; frame += 14) script += Press(frame, "X");
    // On the floor short of the pool she stops a while, far enough off that the stronger knight at the
    // end turns back from its door before she comes near, rather than standing in it with its shield up.
    const int holdBack = kArenaWalk + 200, goOn = holdBack + 100;
    script += Hold(kStepIn, kStepIn + 14, "Right") + Hold(kArenaWalk, holdBack, "Right") +
              Hold(goOn, kArenaDone - 10, "Right");
    for (int frame = kArenaWalk + 10; frame < kArenaDone - 10; frame += 90) script += Hold(frame, frame + 12, "Z");
    // Out of the pool at the arena's end into door 18 against its end wall, which takes her on into the
    // second arena. There at once the town's potion: its slot chosen in the subscreen (down a row from
    // the fireball's, right to the end but the map's), drunk with S.
    script += Hold(kArenaDone, kArenaDone + 90, "Right");
    for (int frame = kArenaDone; frame < kArenaDone + 80; frame += 16) script += Hold(frame, frame + 10, "Z");
    script += Press(kSecondArena, "Tab") + Press(kSecondArena + 24, "Down");
    for (int step = 0; step < 3; ++step) script += Press(kSecondArena + 32 + 8 * step, "Right");
    script += Press(kSecondArena + 60, "Space") + Press(kSecondArena + 74, "Tab") + Press(kSecondArena + 100, "S");
    script += SecondArenaKeys(kDrunk, kDrunk + kSecondArenaEnd);
    // The orc stands in the arena's end door and hurts her while she stands on it: a short jump over the
    // shooting scarecrow lands her within her lash's reach of it, where she lashes it dead, then east
    // into the door and Up there, pressed often, its opening cut short by any hit.
    const int arenaEnd = kDrunk + kSecondArenaEnd;
    script += Hold(arenaEnd + 2, arenaEnd + 18, "Right") + Hold(arenaEnd + 2, arenaEnd + 18, "Z");
    for (int frame = arenaEnd + 40; frame < arenaEnd + 250; frame += 12) script += Press(frame, "X");
    script += Hold(arenaEnd + 250, arenaEnd + 275, "Right");
    for (int frame = arenaEnd + 278; frame < arenaEnd + 450; frame += 4) script += Press(frame, "Up");
    return script;
}

// East on the floor, lashing all the way and jumping now and then, from one frame to another.
inline std::string LashingEast(int from, int to, int firstJump, int lashEvery) {
    using game_run::Hold;
    using game_run::Press;
    std::string script = Hold(from, to, "Right");
    for (int frame = from; frame < to - 30; frame += lashEvery) script += Press(frame, "X");
    for (int frame = from + firstJump; frame < to - 30; frame += 45) script += Hold(frame, frame + 16, "Z");
    return script;
}

// Rooms 8 to 10 from her arrival in the regulars' room. At the wall she steps back from it, out of the
// way of the heavy archer's shot that starts inside the wall, and lashes over it until the archer dies;
// over the wall she lands short of the light archer. Up is pressed often near each end door.
inline std::string LastRoomsKeys() {
    using game_run::Hold;
    using game_run::Press;
    const int r = kRegulars;
    std::string script = LashingEast(r, r + 330, kFirstJump, 14);
    script += Hold(r + 340, r + 345, "Left") + Press(r + 356, "Right");
    for (int frame = r + 362; frame < r + 600; frame += 14) script += Press(frame, "X");
    script += Hold(r + 606, r + 618, "Right");
    script += Hold(r + kOverWall, r + kOverWall + 16, "Z") + Hold(r + kOverWall, r + kOverWall + 28, "Right");
    for (int frame = r + kOverWall + 20; frame < r + kPastArchers - 10; frame += 12) script += Press(frame, "X");
    script += Hold(r + kPastArchers, r + kPastArchers + 18, "Right");
    for (int frame = r + kPastArchers + 10; frame < r + kPastArchers + 90; frame += 4) script += Press(frame, "Up");
    // In the spawn room east, jumping the crabs and lashing, then walking on with Up pressed often; should
    // she pass the door to the end wall, she lashes the bats off and steps back into it.
    const int s = kInSpawnRoom;
    script += LashingEast(s + 10, s + 330, 20, 28) + Hold(s + 330, s + 460, "Right");
    for (int frame = s + 330; frame < s + 460; frame += 4) script += Press(frame, "Up");
    // (Through the door by then, she is still walking in at room 10's arrival, where keys do nothing.)
    script += Press(s + 440, "X") + Press(s + 452, "X") + Hold(s + 462, s + 468, "Left");
    for (int frame = s + 472; frame < s + 540; frame += 4) script += Press(frame, "Up");
    script += Hold(kInEndRoom + 10, kInEndRoom + 10 + kCrystalWalk, "Right") + Press(kCrystalReturn, "Return");
    return script;
}

// Probes every few frames from one frame to another, and at the last.
inline std::string ProbesEvery(int step, int from, int to) {
    std::string text;
    for (int frame = from; frame < to; frame += step) text += std::to_string(frame) + " probe\n";
    return text + std::to_string(to) + " probe\n";
}

// The first probe at or after a frame in a scene; 0 for none.
inline int FirstIn(const std::map<int, int>& levels, int from, const char* scene) {
    const int level = AssetNameTable::Find(scene);
    for (auto it = levels.lower_bound(from); it != levels.end(); ++it)
        if (it->second == level) return it->first;
    return 0;
}

// The whole run from the program's start: the title and the file select's keys, then the level's.
// Probes every few frames on the way, every frame in the first arena (its enemies' lines) and in the
// second from the last fireball's cast to the pool (the skeleton's collapse and her way in, a frame apart).
inline std::string Script() {
    std::string level = TownKeys() + CaveKeys() + "1 probe\n" + ProbesEvery(5, 5, kRoomOne - 1);
    level += ProbesEvery(2, kRoomOne, kArena - 1) + game_run::EveryFrame(kArena, kArenaDone);
    const int lastCast = kDrunk + kLastFireball, intoPool = kDrunk + kIntoPool;
    level += LastRoomsKeys() + ProbesEvery(2, kArenaDone + 2, lastCast - 1);
    level += game_run::EveryFrame(lastCast, intoPool) + ProbesEvery(2, intoPool + 2, kCrystalReturn - 6);
    level += game_run::EveryFrame(kCrystalReturn - 5, kEnd);
    return game_run::StartFirstSlot() + game_run::LevelFrames(level);
}

// The arena's enemy kinds, as its records place them; each is met (alive in her view) on the way.
inline std::vector<int> ArenaKinds() {
    std::vector<int> kinds;
    for (const demo_level::Object& enemy : demo_level::kArenaObjects) kinds.push_back(enemy.type);
    kinds.push_back(demo_level::kMainObjects[0].type); // the bat, the main list's first record
    return kinds;
}

// What killed an enemy: her lash, her spell's shot, or nothing of hers.
enum class Killer { kNone, kWhip, kSpell };
constexpr int kWhipState = 27, kCastState = 37, kLashReach = 64;

// The frame and killer of each kind's death in the run: its first line at no health, or the frame after
// its last line when it leaves the list early. Her lash killed it when she swung and it lay within the
// lash's reach; her spell when she was not swinging but casting or had a shot out.
struct Death {
    int frame = 0;
    Killer killer = Killer::kNone;
};
inline std::map<int, Death> DeathsOf(const std::vector<game_run::Probe>& probes,
                                     const std::vector<game_run::EnemyLine>& enemies, int from, int to) {
    std::map<int, game_run::EnemyLine> last;
    std::map<int, Death> deaths;
    for (const game_run::EnemyLine& e : enemies) {
        if (e.list != 'E' || e.frame < from || deaths.count(e.type)) continue;
        if (e.health <= 0) deaths[e.type].frame = e.frame;
        last[e.type] = e;
    }
    for (const auto& [type, e] : last)
        if (!deaths.count(type) && e.frame < to) deaths[type].frame = e.frame + 1;
    for (auto& [type, death] : deaths) {
        const game_run::EnemyLine& e = last[type];
        for (int frame = death.frame - 4; frame <= death.frame && death.killer == Killer::kNone; ++frame) {
            const game_run::Probe* her = game_run::ProbeAt(probes, frame);
            if (!her) continue;
            const int apart = std::abs(e.x - her->x);
            if (her->state == kWhipState && apart <= kLashReach)
                death.killer = Killer::kWhip;
            else if (her->state != kWhipState && (her->state == kCastState || her->projectiles > 0))
                death.killer = Killer::kSpell;
        }
    }
    return deaths;
}

// A door's place: the middle of its rect, as the level stands her at an arrival.
inline int MiddleOf(const demo_level::Door& door) {
    return (door.left + door.right + 1) / 2;
}

// The run's milestones. (It takes no shots: the folder is the joined route's, for the runs that do.)
inline void Check(const std::vector<game_run::Probe>& probes, const std::string& log,
                  const std::string& /*shotFolder*/) {
    using game_run::At;
    const std::map<int, int> levels = game_run::LevelsOf(log);
    const int town = AssetNameTable::Find(demo_town::kSceneName), cave = AssetNameTable::Find(demo_level::kSceneName);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);

    // Loaded from the file select where the save stands her: at the town's crystal.
    ASSERT_EQ(levels.count(1), 1u);
    EXPECT_EQ(levels.at(1), town);
    EXPECT_GE(At(probes, 1).x, demo_town::kCrystalArea.left);
    EXPECT_LE(At(probes, 1).x, demo_town::kCrystalArea.right);

    // From the cave's first probe to the last she stays in the cave, alive: a death there would reload the
    // save in the town.
    const int inCave = FirstIn(levels, 1, demo_level::kSceneName);
    ASSERT_GT(inCave, 0) << "never reached the cave";
    for (const game_run::Probe& p : probes) {
        if (p.frame < inCave || p.frame > kEnd) continue;
        EXPECT_EQ(levels.count(p.frame) ? levels.at(p.frame) : -1, cave) << "left the cave at frame " << p.frame;
        ASSERT_GT(p.health, 0) << "died at frame " << p.frame;
    }

    // Into the cave before its keys start, and each room's keys start with her standing at its arrival.
    EXPECT_LT(inCave, kRoomOne) << "the cave's keys start before she is there";
    const struct {
        int frame;
        uint32_t room;
        demo_level::Door arrival;
    } rooms[] = {
        {kRoomOne, 1, demo_level::kTownArrivalArea},
        {kRoomTwo, 2, demo_level::kMainDoors[2]},
        {kRoomThree, 3, demo_level::kDeepDoors[1].door},
        {kRoomFour, 4, demo_level::kDeepDoors[3].door},
        {kArena, demo_level::kArenaRoom, demo_level::kArenaDoors[1].door},
        {kSecondArena, demo_level::kSecondArenaRoom, demo_level::kSecondArenaDoors[1].door},
        {kRegulars, demo_level::kRegularsRoom, demo_level::kRegularsDoors[1].door},
        {kInSpawnRoom, demo_level::kSpawnRoom, demo_level::kSpawnRoomDoors[1].door},
        {kInEndRoom, demo_level::kEndRoom, demo_level::kSpawnRoomDoors[3].door},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        const game_run::Probe& at = At(probes, r.frame);
        EXPECT_EQ(levels.count(r.frame) ? levels.at(r.frame) : -1, cave);
        EXPECT_EQ(at.room, int(r.room));
        EXPECT_EQ(at.x, MiddleOf(r.arrival));
        EXPECT_EQ(At(probes, r.frame - 10).x, at.x) << "still moving when the room's keys start";
    }
    // No spell from the town; the pedestal's gives the fireball at her Return, selected in its slot (the
    // probe's item is 0 without its bit), and cast in the arena.
    const std::vector<route_town::Block> blocks = route_town::BlocksOf(log);
    const auto bitOf = [](const route_town::Block& b, size_t offset, int bit) {
        return b.bytes.size() == GameData::kBlockSize && (b.bytes[offset + size_t(bit / 8)] >> (bit % 8) & 1);
    };
    const route_town::Block* given = nullptr;
    for (const route_town::Block& b : blocks)
        if (!given && bitOf(b, GameData::kList6Offset, kFireball)) given = &b;
    ASSERT_NE(given, nullptr) << "never given";
    EXPECT_GE(given->frame, kAtPedestal) << "given before her Return";
    EXPECT_LT(given->frame, kTab);
    EXPECT_TRUE(bitOf(*given, GameData::kList4Offset, demo_level::kSpellGivenBit)) << "given, not remembered";
    EXPECT_GE(At(probes, given->frame).x, demo_level::kPedestalArea.left);
    EXPECT_LE(At(probes, given->frame).x, demo_level::kPedestalArea.right);
    EXPECT_EQ(At(probes, kTab).item, 0) << "selected before the subscreen";
    EXPECT_EQ(At(probes, kOnward).item, kFireball) << "not selected in the subscreen";
    EXPECT_EQ(At(probes, kArena).item, kFireball);
    EXPECT_LT(At(probes, kStandLashing).magic, At(probes, kArena).magic) << "the fireball was never cast";

    // The town's potion, chosen and drunk in the second arena, heals her to the full.
    const int drunk = game_run::FirstFrame(probes, kSecondArena, [](const game_run::Probe& p) { return p.health == 12; });
    EXPECT_GT(drunk, kSecondArena) << "the potion was never drunk";
    EXPECT_LT(drunk, kDrunk);
    EXPECT_EQ(At(probes, kDrunk).item, kPotion);

    // Every kind of each arena met: alive in her view at some frame after her arrival there.
    const std::vector<game_run::EnemyLine> enemies = game_run::EnemyLinesOf(log);
    std::vector<int> secondKinds, regularKinds;
    for (const demo_level::Object& enemy : demo_level::kSecondArenaObjects) secondKinds.push_back(enemy.type);
    for (const demo_level::RegularObject& enemy : demo_level::kRegularsObjects)
        regularKinds.push_back(enemy.object.type);
    for (const auto& [kinds, from] : {std::pair{ArenaKinds(), kArena}, std::pair{secondKinds, kSecondArena},
                                      std::pair{regularKinds, kRegulars}})
        for (const int kind : kinds) {
            bool met = false;
            for (const game_run::EnemyLine& e : enemies) {
                const game_run::Probe* her = game_run::ProbeAt(probes, e.frame);
                met = met || (e.list == 'E' && e.type == kind && e.health > 0 && e.frame >= from && her &&
                              e.x >= her->cameraX && e.x < her->cameraX + 256);
            }
            EXPECT_TRUE(met) << "kind " << kind << " never came into her view";
        }
    // One killed by her spell's shot, one by her lash.
    const std::map<int, Death> deaths = DeathsOf(probes, enemies, kArena, kArenaDone);
    int bySpell = 0, byWhip = 0;
    for (const auto& [type, death] : deaths) {
        bySpell += death.killer == Killer::kSpell ? 1 : 0;
        byWhip += death.killer == Killer::kWhip ? 1 : 0;
    }
    EXPECT_GE(bySpell, 1) << "nothing died of the fireball";
    EXPECT_GE(byWhip, 1) << "nothing died of her lash";
    // The lying skeleton past the pool lies collapsed by the fireballs before she goes into the pool, and
    // she comes out of the arena with health to spare for the rooms ahead.
    const int intoPool = kDrunk + kIntoPool;
    int collapsed = 0;
    for (const game_run::EnemyLine& e : enemies)
        if (!collapsed && e.list == 'E' && e.type == kLyingSkeleton && e.frame >= kDrunk &&
            e.state == Skeleton::kState_Collapsed)
            collapsed = e.frame;
    EXPECT_GT(collapsed, kDrunk) << "the skeleton past the pool never collapsed";
    EXPECT_LT(collapsed, intoPool) << "collapsed only after she went into the pool";
    EXPECT_GE(At(probes, kDrunk + kSecondArenaEnd).health, kHealthLeft);

    // The spawn room's zone makes its kinds while she crosses the room.
    int made = 0;
    for (const game_run::EnemyLine& e : enemies) {
        const game_run::Probe* her = game_run::ProbeAt(probes, e.frame);
        for (const demo_level::WeightedObject& kind : demo_level::kSpawnZoneObjects)
            if (e.list == 'E' && e.type == kind.object.type && her && her->room == int(demo_level::kSpawnRoom))
                ++made;
    }
    EXPECT_GT(made, 0) << "the spawn room's zone made nothing";

    // Return at room 10's crystal, standing in its rect: the block takes her place there only after it
    // (the arrival before set the door's), and she stands there to the end with health to go on with.
    const game_run::Probe& crystal = At(probes, kCrystalReturn);
    EXPECT_EQ(crystal.room, int(demo_level::kEndRoom));
    EXPECT_GE(crystal.x, demo_level::kCaveSaveArea.left);
    EXPECT_LE(crystal.x, demo_level::kCaveSaveArea.right);
    EXPECT_EQ(At(probes, kEnd).x, crystal.x);
    EXPECT_GE(At(probes, kEnd).health, kHealthAtCrystal);
    const route_town::Block* placed = nullptr;
    for (const route_town::Block& b : blocks) {
        if (placed || b.bytes.size() != GameData::kBlockSize) continue;
        const GameLocation at = route_town::LocationOf(b.bytes);
        if (at.levelIndex == cave && FixedToInt(at.x) == crystal.x && FixedToInt(at.y) == crystal.y)
            placed = &b;
    }
    ASSERT_NE(placed, nullptr) << "her place at the crystal never saved";
    EXPECT_GT(placed->frame, kCrystalReturn) << "saved before her Return";
    EXPECT_LE(placed->frame, kEnd);
}

// The save the cave's crystal wrote: sound, at her place in room 10, the block the game held when the
// run ended (time aside).
inline void CheckSave(const std::vector<game_run::Probe>& probes, const std::string& log,
                      const std::string& home) {
    route_town::CheckSavedWhereSheStood(probes, log, home, demo_level::kSceneName, 1, kEnd);
    const game_run::Probe& crystal = game_run::At(probes, kEnd);
    EXPECT_GE(crystal.x, demo_level::kCaveSaveArea.left);
    EXPECT_LE(crystal.x, demo_level::kCaveSaveArea.right);
}

} // namespace route_cave
