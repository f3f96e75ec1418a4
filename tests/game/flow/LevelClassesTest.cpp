// One call installs what every level builds: a class of each installer is found by the factory once
// it has run, and the level's script, dialogue and HUD makers are in place.
#include <gtest/gtest.h>

#include "game/flow/LevelClasses.h"
#include "game/world/DialogueManager.h"
#include "game/world/EntityFactory.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/ScriptManager.h"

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

} // namespace
