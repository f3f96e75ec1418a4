// A locked lab doorway in a real level, with the real heroine and the demo's sheets: Up in front of it
// spends her key, the key rises, the door opens and she walks through it into the next room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/AttackRecord.h"
#include "game/core/GameBits.h"
#include "game/doors/Door.h"
#include "game/player/PlayerForms.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/GameTick.h"
#include "tests/support/OneLayerLevel.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzLayerWriter.h"

namespace door_walk_in_test {

constexpr int32_t kFloorY = 207, kDoorX = 100;
constexpr uint8_t kId = 12;
// The playfield's door list: the start marker, the doorway's passage (out of the touch test), and the
// passage it leads to in the right-hand room.
constexpr uint8_t kPassage = 1, kArrival = 2;
constexpr int32_t kArrivalCentre = 388;

class DoorWalkInTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_test::ResetForLevel(12);
        PlayerForms::Install();
        // Two 256 x 256 px rooms side by side with a floor from y 208.
        qzLayerWriter main = level_test::PlayfieldWriter(2, 1);
        const uint16_t floor = main.AddBlock(level_test::FloorBlock(main));
        main.SetCell(0, 0, floor);
        main.SetCell(1, 0, floor);
        main.AddRect8({0, 0, 511, 255});
        main.AddRect8({0, 0, 255, 255});
        main.AddRect8({256, 0, 511, 255});
        main.AddRect16({56, 192, 71, 207, EnvBase::kDoor_Marker, 0, 0, 0});
        main.AddRect16({92, 176, 107, 207, EnvBase::kDoor_Room, kArrival, 0, 2});
        main.AddRect16({380, 176, 395, 207, EnvBase::kDoor_Room, kPassage, 0, 2});
        level_test::AddLevel(resources, main.Write());
        for (const auto& [name, bytes] : demo_heroine::Files()) resources.Add(name, bytes);
        for (const auto& [name, bytes] : demo_script_objects::Files()) resources.Add(name, bytes);
        for (const auto& [name, bytes] : demo_doors::Files()) resources.Add(name, bytes);
    }
    void TearDown() override {
        env.reset();
        GameTick::Get().held = GameTick::Get().newlyPressed = 0;
        PlayerFormManager::InstallFactory(nullptr);
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }
    void Tick(uint16_t held = 0, uint16_t pressed = 0) {
        GameTick::Get().held = held;
        GameTick::Get().newlyPressed = pressed;
        level_test::Tick(*env);
    }
    GameEntity& Her() { return *env->player->form; }
    // The level running, and her standing on its floor at x.
    void Start(int32_t x) {
        env = std::make_unique<EnvBase>(&flags, &music);
        env->AddScenes("lab1_");
        ASSERT_TRUE(env->BuildRoomsAndRegions());
        for (int i = 0; i < 60 && env->fadeState != EnvBase::kFade_Idle; ++i) Tick();
        Her().position = Her().previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(kFloorY)};
        for (int i = 0; i < 8; ++i) Tick();
        ASSERT_EQ(Her().state, 2);
    }
    // A lab doorway on the floor at kDoorX leading through the passage, taken flag (list 1, flagIndex).
    Door* PlaceDoor(uint8_t recordState, uint8_t flagIndex) {
        GameLayer* playfield = env->GetCurrentPlayfield();
        EXPECT_NE(playfield, nullptr);
        LevelObjectRecord record{};
        record.params[0] = kId;
        record.params[1] = kPassage;
        record.params[2] = recordState;
        record.params[3] = flagIndex;
        record.params[4] = 1;
        const uint32_t asset = AssetNameTable::Find("lab_doorway.anm");
        record.params[12] = uint8_t(asset), record.params[13] = uint8_t(asset >> 8);
        record.type = Door::kType_LabDoorway;
        record.x = kDoorX, record.y = kFloorY;
        auto* door = new Door(env.get(), playfield, record);
        playfield->lists[GameLayer::kList_Pickups].Append(door);
        return door;
    }
    // Frames until the save slot's room is the arrival's, at most limit.
    int RunToArrival(int limit = 120) {
        int frames = 0;
        while (GameData::Get().Location().room != kArrival && frames < limit) Tick(), ++frames;
        return frames;
    }

    sprite_test::ResourceService resources;
    level_test::SilentMusic music;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> env;
};

TEST_F(DoorWalkInTest, UpAtTheLockedDoorwaySpendsTheKeyAndSheWalksIntoTheNextRoom) {
    Start(kDoorX - 3);
    Door* door = PlaceDoor(0, 5); // the taken flag: list 1, bit 5
    ASSERT_EQ(door->state, Door::kState_Locked);
    // The sheet's use box, read back from the loaded frame: she stands in it.
    EXPECT_TRUE(door->IsPlayerAtDoor());

    uint8_t& keys = GameData::Get().Block()[GameData::kKeysOffset + GameData::Get().CurrentSlot()];
    keys = 1;
    env->player->hasKey = 1;
    Tick(kButton_Up, kButton_Up);
    EXPECT_EQ(door->state, Door::kState_Unlocking);
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(env->levelBytes.Get(Door::kStateBank, kId), Door::kState_Unlocking);
    EXPECT_EQ(Her().state, 52);

    int frames = 0;
    while (door->state == Door::kState_Unlocking && frames < 60) Tick(), ++frames;
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(door->state, Door::kState_Open);
    EXPECT_EQ(Her().state, 45);

    // Her walk-in takes the passage and the room changes.
    RunToArrival();
    EXPECT_EQ(GameData::Get().Location().room, kArrival);
    for (int i = 0; i < 120 && env->fadeState != EnvBase::kFade_Idle; ++i) Tick();
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_LE(std::abs(FixedToInt(Her().position.x) - kArrivalCentre), 1);
}

TEST_F(DoorWalkInTest, UpAtAnOpenDoorwayLinesHerUpAndWalksHerThrough) {
    Start(kDoorX + 4);
    Door* door = PlaceDoor(Door::kState_Open, 0);
    ASSERT_EQ(door->state, Door::kState_Open);
    Tick();
    EXPECT_EQ(Her().state, 2) << "no Up, no walk";

    Tick(kButton_Up, kButton_Up);
    EXPECT_EQ(Her().state, 45);
    int frames = 0;
    while (door->walkInPending && frames < 20) Tick(), ++frames;
    EXPECT_EQ(door->walkInPending, 0);
    EXPECT_LE(std::abs(FixedToInt(Her().position.x) - kDoorX), 1);
    EXPECT_EQ(Her().state, 45);
    RunToArrival();
    EXPECT_EQ(GameData::Get().Location().room, kArrival);
}

// A hit in her walk through a door: one that lands before the door takes her counts as any other (a
// killing one kills her there, one she survives hurts her and ends the walk); the hits that reach her
// as the room switches, after a walk-in or at a door taken at once, are dropped, so she never arrives in
// the next room at 0 health.
TEST_F(DoorWalkInTest, AHitCountsBeforeTheDoorTakesHerAndIsDroppedAsTheRoomSwitches) {
    enum When { kInTheWalk, kAsTheWalkEnds, kAtADoorTakenAtOnce };
    struct Case {
        const char* name;
        When when;
        uint16_t damage;
        uint16_t health; // after it
        uint8_t state;   // in the frame after it
        bool through;    // she arrives in the next room
    } const cases[] = {
        {"a killing hit in the walk", kInTheWalk, 3, 0, 11, false},
        {"a hit she survives in the walk", kInTheWalk, 1, 2, 9, false},
        {"a killing hit as the walk ends", kAsTheWalkEnds, 3, 3, 45, true},
        {"a hit she survives as the walk ends", kAsTheWalkEnds, 1, 3, 45, true},
        {"a killing hit as a door takes her at once", kAtADoorTakenAtOnce, 3, 3,
         PlayerFormManager::kStateRoomTransition, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.reset();
        level_test::ResetForLevel(12);
        Start(kDoorX);
        Her().health = 3;
        if (c.when == kAtADoorTakenAtOnce) {
            ASSERT_TRUE(env->UseDoor(kPassage, false, false));
        } else {
            Her().state = 45;
            ASSERT_TRUE(PlayerFormManager::Factory().WalkIntoDoor(Her(), kPassage));
            int frames = 0;
            if (c.when == kAsTheWalkEnds) {
                while (env->fadeState == EnvBase::kFade_Idle && frames < 100) Tick(), ++frames;
                ASSERT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack) << "the door took her";
            } else {
                while (frames < 30) Tick(), ++frames;
                ASSERT_EQ(Her().state, 45);
            }
        }
        // As an enemy's contact later in the same frame would deliver it.
        AttackRecord hit(kAttack_EnemyContact, c.damage, Her().position.x, Her().position.y, 0, 0, 0, 30, 0, 0,
                         1);
        ASSERT_TRUE(Her().ReceiveAttack(hit));
        Tick();
        EXPECT_EQ(Her().health, c.health);
        EXPECT_EQ(Her().state, c.state);
        EXPECT_EQ(env->player->phase == PlayerFormManager::kPhase_Death, c.health == 0);
        for (int i = 0; i < 200 && env->fadeState != EnvBase::kFade_Idle; ++i) Tick();
        for (int i = 0; i < 60; ++i) Tick();
        EXPECT_EQ(GameData::Get().Location().room == kArrival, c.through);
        EXPECT_EQ(Her().health, c.health);
        if (c.through) {
            EXPECT_EQ(Her().state, 2) << "through the door and standing";
            EXPECT_LE(std::abs(FixedToInt(Her().position.x) - kArrivalCentre), 1);
        } else if (c.health == 0) {
            EXPECT_EQ(Her().state, 11);
            EXPECT_EQ(env->player->phase, PlayerFormManager::kPhase_Death);
        }
    }
}

} // namespace door_walk_in_test
