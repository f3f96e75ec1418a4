// One call installs what every level builds: a class of each installer is found by the factory once
// it has run, and the level's script, dialogue and HUD makers are in place.
#include <gtest/gtest.h>

#include "game/flow/LevelClasses.h"
#include "game/core/AssetNameTable.h"
#include "game/progress/GameData.h"
#include "game/script/ScriptActionsState.h"
#include "game/ui/SubscreenPanel.h"
#include "game/world/DialogueManager.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/LevelScreens.h"
#include "game/world/ScriptManager.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

// Starts with none of them; the makers other tests installed come back afterwards.
class LevelClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EntityFactory::ClearRegistry();
        ScriptManager::InstallMaker(nullptr);
        DialogueManager::InstallMaker(nullptr);
        LevelScreenRegistry::Get() = {};
    }
    void TearDown() override {
        // A warp panel opened by a test leaves the game paused and a level switch asked for.
        GamePaused = 0;
        GameStateStack::Get().Reset();
        EntityFactory::ClearRegistry();
        ScriptManager::InstallMaker(m_scripts);
        DialogueManager::InstallMaker(m_dialogue);
        LevelScreenRegistry::Get() = m_screens;
    }

private:
    const ScriptManager::Maker m_scripts = ScriptManager::InstalledMaker();
    const DialogueManager::Maker m_dialogue = DialogueManager::InstalledMaker();
    const LevelScreenRegistry m_screens = LevelScreenRegistry::Get();
};

TEST_F(LevelClassesTest, InstallsTheClassesAndMakersOfEveryLevel) {
    // One class of each installer's: effects, level objects, enemies, scripted objects, story people,
    // townsfolk.
    const char* const classes[] = {"Torch", "Jug", "Bat", "CameraBoxActor", "NpcPuppy", "TownsfolkNpc"};
    for (const char* name : classes) EXPECT_EQ(EntityFactory::Find(name), nullptr) << name;
    EXPECT_EQ(ScriptManager::InstalledMaker(), nullptr);
    InstallLevelClasses();
    for (const char* name : classes) EXPECT_NE(EntityFactory::Find(name), nullptr) << name;
    EXPECT_NE(ScriptManager::InstalledMaker(), nullptr);
    EXPECT_NE(DialogueManager::InstalledMaker(), nullptr);
    EXPECT_NE(LevelScreenRegistry::Get().topHud, nullptr);
    EXPECT_NE(LevelScreenRegistry::Get().subscreen, nullptr);
}

// A script layer file's enemy of a record whose byte 1 is clear comes in at once, at its record's place,
// on the requester's layer; one with byte 1 set waits for the camera.
TEST_F(LevelClassesTest, AScriptLayerFilesEnemiesComeInOnceTheLevelClassesAreInstalled) {
    script_test::ScriptLevel level;
    InstallLevelClasses();
    constexpr uint16_t kCrab = 24, kSkeleton = 37;
    qzLayerWriter file = script_test::FakeLayer({{0, 'n', 1}});
    file.AddActionRecord(kCrab, 0, 0, 0, 0, 0, 0, 120, 80);
    file.AddActionRecord(kSkeleton, 0, 0, 0, 0, 0, 0, 160, 80);
    file.AddActionRecord(kCrab, 0, 1, 0, 0, 0, 0, 900, 80);
    level.AddFile("cave_pf_1_s10.lyr", file.Write());
    GameLayer* layer = level.AddPlayfield(
        "cave_pf_1.lyr", script_test::FakeLayer({{0, 'a', 4, script_test::kNoTarget, 0, 10}}).Write());
    ScriptMachine& machine = level.Start();
    machine.Update();
    struct Made {
        uint32_t type;
        int32_t x, y;
        bool operator==(const Made&) const = default;
    };
    std::vector<Made> made;
    for (Entity2D* e = layer->lists[GameLayer::kList_Enemies].head; e; e = e->next) {
        auto* enemy = dynamic_cast<EnemyBase*>(e);
        ASSERT_NE(enemy, nullptr);
        EXPECT_EQ(enemy->layer, layer);
        made.push_back({enemy->objectType, FixedToInt(enemy->position.x), FixedToInt(enemy->position.y)});
    }
    EXPECT_EQ(made, (std::vector<Made>{{kCrab, 120, 80}, {kSkeleton, 160, 80}}));
}

// The warp panel's choice takes the level script to that destination's door: the third entry chosen
// with the keys leaves for script door 2's level, room and playfield.
TEST_F(LevelClassesTest, TheWarpPanelsChoiceTakesTheScriptToThatDestinationsDoor) {
    script_test::ScriptLevel level;
    InstallLevelClasses();
    GameData& data = GameData::Get();
    for (uint8_t entry : {0, 1, 2, 3}) data.SetFlag(GameData::kList_Warp, entry, true);
    using Progress = ScriptActionProgress;
    constexpr uint8_t kChosen = 1, kNotChosen = 5, kFromEntry = 0;
    qzLayerWriter writer(1, 1);
    writer.AddActionRecord(Progress::kType, 0, Progress::kOp_CollectionPanel, kFromEntry, kChosen,
                           kNotChosen);
    writer.AddActionRecord(Progress::kType, kChosen, Progress::kOp_Warp, 0, 0, 0);
    GameLayer* layer = level.AddPlayfield("town_pf_1.lyr", writer.Write());
    level.PlacePlayer(layer, 50, 60);
    Subscreen subscreen;
    ASSERT_NE(LevelScreenRegistry::Get().subscreen, nullptr);
    subscreen.view = LevelScreenRegistry::Get().subscreen(*level.env, subscreen);
    level.env->subscreen = &subscreen;
    ScriptMachine& machine = level.Start();
    machine.Update();
    ASSERT_EQ(subscreen.mode, SubscreenPanel::kMode_Warp);
    // Entry 0 is where she stands: the focus starts on entry 1; down, then interact, chooses entry 2.
    GameTick& tick = GameTick::Get();
    for (uint16_t key : {uint16_t(kButton_Down), uint16_t(kButton_Interact)}) {
        tick.newlyPressed = key;
        subscreen.Update();
        tick.newlyPressed = 0;
        subscreen.Update();
    }
    EXPECT_EQ(data.result, 2);
    ASSERT_EQ(subscreen.collectionClosed, 1);
    ASSERT_EQ(subscreen.collectionChosen, 1);
    machine.Update();
    machine.Update();
    const GameLocation location = data.Location();
    EXPECT_EQ(location.levelIndex, AssetNameTable::Find("ocean0_1.scn")) << "script door 2's level";
    EXPECT_EQ(location.room, 52);
    EXPECT_EQ(location.playfield, 3);
}

} // namespace
