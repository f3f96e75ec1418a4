// The route's elephant stretch: from the save at room 10's crystal, up onto its ledge and through rooms
// 11 and 12, where she takes the elephant's token, dances into the elephant and charges the scarecrow
// down; back in her own form on through rooms 13 and 14 to the ledge, down to the ship door and into
// the ship arena, where Return at its crystal saves. Keys lean on walls: she first walks into room 10's
// left wall, so that the jump onto the ledge starts from the same x whatever her saved place, and each
// room's door is walked into from its arrival, left of which it lies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/RouteCave.h"
#include "tests/game/e2e/RouteTown.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"

namespace route_elephant {

// Level frames. Room 10: into its left wall, then right and a jump onto the ledge, Up on it.
constexpr int kWallTo = 70, kRunFrom = 80, kJumpFrom = 134, kJumpTo = 156, kRunTo = 166, kUpFrom = 160,
              kUpTo = 260;
// Into the elephant the level fades to white over 32 frames, she changes at full white and it fades
// back as long; out of her, 8 frames each way. Keys after a change wait for its fades.
constexpr int kWhiteFade = 32, kAfterIntoElephant = 70, kAfterOutOfElephant = 20;
// Each room's keys start while she stands at its arrival.
constexpr int kRoom11 = 330, kRoom12 = 550, kToToken = 86,
              kRoom12Back = 1260 + kAfterIntoElephant + kAfterOutOfElephant,
              kRoom13 = 1700 + kAfterIntoElephant + kAfterOutOfElephant,
              kRoom14 = 1920 + kAfterIntoElephant + kAfterOutOfElephant,
              kLedge = 2140 + kAfterIntoElephant + kAfterOutOfElephant;
// Room 12 once the token's showing is over: a few steps back left, clear of the scarecrow, the dance
// held into its second window (the elephant), a step right to face it once the white is gone, and
// charges right; then back into the heroine (C) for the doors.
constexpr int kStepBack = 880, kStepBackTo = 920, kDance = 930, kDanceTo = 1020,
              kFaceRight = 1035 + kAfterIntoElephant, kFirstCharge = 1050 + kAfterIntoElephant, kChargeEvery = 45,
              kCharges = 3, kBackToHer = 1200 + kAfterIntoElephant;
// From the ledge: right off its end, back left to the ship door under it, Up there.
constexpr int kOffLedgeFor = 40, kBackFrom = 80, kBackFor = 37, kShipUpFrom = 125, kShipUpTo = 170;
// In the arena: a few steps left from its door onto the crystal, Return there, and the save's wait.
constexpr int kArena = 2450 + kAfterIntoElephant + kAfterOutOfElephant, kToCrystal = 7, kReturnAt = 30,
              kEnd = 2600 + kAfterIntoElephant + kAfterOutOfElephant;

// Left from the arrival into the door beside the room's left wall (the walk in takes it), a step back
// and Up, should the walk have stopped short of it.
inline std::string DoorKeys(int at, int leftFor) {
    using game_run::Hold;
    std::string s = Hold(at, at + leftFor, "Left") + Hold(at + leftFor + 4, at + leftFor + 7, "Right");
    for (int up = at + leftFor + 12; up <= at + leftFor + 30; up += 6) s += game_run::Press(up, "Up");
    return s;
}

inline std::string Script() {
    using game_run::Hold;
    using game_run::Press;
    std::string level =
        Hold(1, kWallTo, "Left") + Hold(kRunFrom, kRunTo, "Right") + Hold(kJumpFrom, kJumpTo, "Z");
    for (int up = kUpFrom; up < kUpTo; up += 4) level += Press(up, "Up");
    level += DoorKeys(kRoom11, 40);
    level += Hold(kRoom12, kRoom12 + kToToken, "Right");
    level += Hold(kStepBack, kStepBackTo, "Left") + Hold(kDance, kDanceTo, "A") +
             Hold(kFaceRight, kFaceRight + 3, "Right");
    for (int charge = 0; charge < kCharges; ++charge)
        level += Press(kFirstCharge + charge * kChargeEvery, "X");
    level += Press(kBackToHer, "C");
    level += DoorKeys(kRoom12Back, 240) + DoorKeys(kRoom13, 40) + DoorKeys(kRoom14, 40);
    level += Hold(kLedge, kLedge + kOffLedgeFor, "Right") +
             Hold(kLedge + kBackFrom, kLedge + kBackFrom + kBackFor, "Left");
    for (int up = kLedge + kShipUpFrom; up < kLedge + kShipUpTo; up += 5) level += Press(up, "Up");
    level += Hold(kArena, kArena + kToCrystal, "Left") + Press(kArena + kReturnAt, "Return");
    level += game_run::EveryFrame(1, kEnd);
    return game_run::StartFirstSlot() + game_run::LevelFrames(level);
}

// Where the elephant token's record stands.
inline const demo_level::Object& Token() {
    for (const demo_level::Object& o : demo_level::kCaveRoomObjects)
        if (o.type == 140) return o;
    return demo_level::kCaveRoomObjects[0];
}

inline void Check(const std::vector<game_run::Probe>& probes, const std::string& log,
                  const std::string& /*shotFolder*/) {
    using game_run::At;
    const std::map<int, int> levels = game_run::LevelsOf(log);
    const int cave = AssetNameTable::Find(demo_level::kSceneName),
              arena = AssetNameTable::Find(demo_ship_arena::kSceneName);
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    // Loaded at room 10's crystal.
    const game_run::Probe& first = At(probes, 1);
    EXPECT_EQ(levels.count(1) ? levels.at(1) : -1, cave);
    EXPECT_EQ(first.room, int(demo_level::kEndRoom));
    EXPECT_GE(first.x, demo_level::kCaveSaveArea.left);
    EXPECT_LE(first.x, demo_level::kCaveSaveArea.right);
    for (const game_run::Probe& p : probes) ASSERT_GT(p.health, 0) << "died at frame " << p.frame;

    // Each room's keys start with her standing at its arrival (the odd rects of the rooms' doors, the
    // last one on room 10's ledge), still for the ten frames before.
    const int starts[] = {kRoom11, kRoom12, kRoom13, kRoom14, kLedge};
    const uint32_t roomOf[] = {demo_level::kSwitchRoom, demo_level::kTreasureRoom, demo_level::kFolkRoom,
                               demo_level::kHazardRoom, demo_level::kEndRoom};
    for (size_t i = 0; i < std::size(starts); ++i) {
        const demo_level::Door& arrival = demo_level::kCaveRoomDoors[2 * i + 1].door;
        for (int frame = starts[i] - 10; frame <= starts[i]; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const game_run::Probe& p = At(probes, frame);
            ASSERT_EQ(levels.count(frame) ? levels.at(frame) : -1, cave);
            EXPECT_EQ(p.room, int(roomOf[i]));
            EXPECT_EQ(p.x, route_cave::MiddleOf(arrival));
            EXPECT_EQ(p.y, arrival.bottom);
        }
    }

    // The token taken in room 12 on her walk to it: its item bit and the elephant's level set.
    const std::vector<route_town::Block> blocks = route_town::BlocksOf(log);
    const route_town::Block* taken = nullptr;
    for (const route_town::Block& b : blocks)
        if (!taken && b.bytes.size() == GameData::kBlockSize &&
            (b.bytes[GameData::kList6Offset + demo_level::kTokenItemBit / 8] >> (demo_level::kTokenItemBit % 8) & 1))
            taken = &b;
    ASSERT_NE(taken, nullptr) << "the token was never taken";
    EXPECT_GT(taken->frame, kRoom12);
    EXPECT_LT(taken->frame, kRoom12 + kToToken + 4);
    EXPECT_NEAR(At(probes, taken->frame).x, Token().x, 24);
    GameData& data = GameData::Get();
    data.MakeFresh();
    std::memcpy(data.Block(), taken->bytes.data(), GameData::kBlockSize);
    ASSERT_TRUE(data.SetCurrentSlot(0));
    EXPECT_EQ(data.TransformationLevel(GameData::kForm_Elephant), 1);
    // The dance is taught once the token is taken (its showing may hold the scripts): the form's own item.
    constexpr uint8_t kFormItem = demo_level::kElephantFormItem;
    const route_town::Block* taught = nullptr;
    for (const route_town::Block& b : blocks)
        if (!taught && b.bytes.size() == GameData::kBlockSize &&
            (b.bytes[GameData::kList6Offset + kFormItem / 8] >> (kFormItem % 8) & 1))
            taught = &b;
    ASSERT_NE(taught, nullptr) << "the dance was never taught";
    EXPECT_GE(taught->frame, taken->frame);
    EXPECT_LT(taught->frame, kDance) << "taught after the dance began";

    // The dance's second window makes her the elephant; her charge lays the scarecrow low (its line at no
    // health while she charges beside it); she is the heroine again before room 12's door.
    constexpr int kElephant = 2, kChargeState = 22, kChargeReach = 48;
    const int kScarecrow = demo_level::kChargeScarecrow.type;
    const int elephant =
        game_run::FirstFrame(probes, kDance, [](const game_run::Probe& p) { return p.form == kElephant; });
    EXPECT_GE(elephant, kDanceTo + kWhiteFade) << "she changes once the level is white";
    EXPECT_LE(elephant, kDanceTo + kWhiteFade + 6);
    EXPECT_EQ(At(probes, elephant).overlay, 31) << "full white at the change";
    EXPECT_GE(At(probes, kDanceTo + kWhiteFade / 2).overlay, 12) << "half white halfway";
    EXPECT_LE(At(probes, kDanceTo + kWhiteFade / 2).overlay, 18) << "half white halfway";
    EXPECT_EQ(At(probes, kFaceRight).overlay, 0) << "clear again before she charges";
    const int heroine = game_run::FirstFrame(probes, kBackToHer, [](const game_run::Probe& p) { return p.form == 0; });
    EXPECT_GE(heroine, kBackToHer + 8) << "out of the elephant after its own short fade";
    EXPECT_EQ(At(probes, heroine).overlay, 31);
    int killed = 0, killedX = 0;
    bool aliveBefore = false;
    for (const game_run::EnemyLine& e : game_run::EnemyLinesOf(log)) {
        if (e.list != 'E' || e.type != kScarecrow || e.frame < kRoom12) continue;
        aliveBefore = aliveBefore || (e.frame < kFirstCharge && e.health > 0);
        if (!killed && e.health <= 0) killed = e.frame, killedX = e.x;
    }
    EXPECT_TRUE(aliveBefore) << "no scarecrow in room 12 before the charge";
    ASSERT_GT(killed, kFirstCharge) << "the scarecrow never fell";
    EXPECT_LT(killed, kBackToHer);
    bool byCharge = false;
    for (int frame = killed - 3; frame <= killed; ++frame) {
        const game_run::Probe& her = At(probes, frame);
        byCharge = byCharge || (her.form == kElephant && her.state == kChargeState &&
                                std::abs(her.x - killedX) <= kChargeReach);
    }
    EXPECT_TRUE(byCharge) << "not the elephant's charge, frame " << killed;
    EXPECT_EQ(At(probes, kRoom12Back).form, 0) << "still the elephant at room 12's door";

    // Into the ship arena by its door under the ledge, and onto its crystal, with health for the fight.
    const game_run::Probe& inArena = At(probes, kArena);
    EXPECT_EQ(levels.count(kArena) ? levels.at(kArena) : -1, arena);
    EXPECT_EQ(inArena.room, int(demo_ship_arena::kArenaRoom));
    EXPECT_EQ(At(probes, kArena - 10).x, inArena.x) << "still moving when the arena's keys start";
    const game_run::Probe& last = At(probes, kEnd);
    EXPECT_GE(last.x, demo_ship_arena::kSaveArea.left);
    EXPECT_LE(last.x, demo_ship_arena::kSaveArea.right);
    EXPECT_GE(last.health, 4) << "too weak for the ship";
}

// The save the arena's crystal wrote: sound, in the arena where she stood at the end, the block the
// game held then (time aside).
inline void CheckSave(const std::vector<game_run::Probe>& probes, const std::string& log,
                      const std::string& home) {
    route_town::CheckSavedWhereSheStood(probes, log, home, demo_ship_arena::kSceneName, 0, kEnd);
}

} // namespace route_elephant
