// What main installs: every hook, maker and registry the game's lower folders read is set by the
// program's own installation, and the engine callbacks it installs set up the state manager's hooks.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/qzEngine.h"
#include "engine/app/qzGameCallbacks.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzScriptedInput.h"
#include "engine/object/qzClassIds.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzWorld.h"
#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/qzProfile.h"
#include "engine/state/qzProfileActivationState.h"
#include "engine/state/qzStateManager.h"
#include "engine/text/TextTagRegistry.h"
#include "game/flow/GameInstallation.h"
#include "game/flow/GameStateFactory.h"
#include "game/platforms/PositionMarker.h"
#include "game/player/PlayerForms.h"
#include "game/script/ChefNpc.h"
#include "game/script/ScriptBubble.h"
#include "game/script/ScriptMachine.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/EndingPage.h"
#include "game/ui/FileMenu.h"
#include "game/ui/GameOverMenu.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/ModeSelectScreen.h"
#include "game/ui/OptionsMenu.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/TitleScreen.h"
#include "game/world/DialogueManager.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/ScriptManager.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace {

// One row of a check table. The flag is worked out when the table is built, so a table has to
// stand after the call whose effect it reads; the text names the row when it fails.
struct Check {
    const char* what;
    bool set;
};

// The next test of the program starts as bare as the ones before.
class GameInstallationTest : public ::testing::Test {
protected:
    // Google Test runs this even after a failed ASSERT has left the body.
    // ForgetProgramInstallation takes back the log, save hooks, forms, effects, menu screens and
    // scripted handlers; the registries and makers below are not among them and are cleared here.
    void TearDown() override {
        flow_test::ForgetProgramInstallation();
        EntityFactory::ClearRegistry();
        ScriptMachine::ClearRegistry();
        ui::PauseMenu::SetOptionsMaker(nullptr);
        ScriptManager::InstallMaker(nullptr);
        DialogueManager::InstallMaker(nullptr);
        // Put back rather than emptied: the registry is one shared object behind Get(), so the
        // test's changes are overwritten with the copy taken at construction.
        LevelScreenRegistry::Get() = m_screens;
    }

private:
    // Google Test constructs a new fixture for each test, before its body, so this holds the
    // screens as they were before InstallGame. It has to be a copy: a reference would follow the
    // changes and restore nothing.
    const LevelScreenRegistry m_screens = LevelScreenRegistry::Get();
};

// Runs InstallGame once and reads back what it set in four passes: single hooks and makers, menu
// screens by type, entity classes named in the type table, and item classes outside it.
TEST_F(GameInstallationTest, EveryHookMakerAndRegistryTheGameReadsIsSet) {
    // Bare before: what an earlier test of the program installed cannot stand in.
    EntityFactory::ClearRegistry();
    ScriptMachine::ClearRegistry();
    ui::PauseMenu::SetOptionsMaker(nullptr);
    InstallGame();
    const qzEngineServices& services = qzEngineServices::Get();
    const GameSaveHooks& save = InstalledGameSaveHooks();
    const LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    const FormManagerEffects& form = PlayerFormManager::s_effects;
    const qzScriptedInput& scripted = qzScriptedInput::Get();
    // Most rows only ask for something non-null. Where the exact function matters the row compares
    // its address, and the forms row uses dynamic_cast, so a factory of another class fails it
    // too.
    const Check checks[] = {
        {"print hook", qzGetPrintHook() != nullptr},
        {"state factory", qzStateManager::StateFactory() == &CreateGameStateByKind},
        {"services: input manager", services.inputManager != nullptr},
        {"services: pointer position", services.pointerPosition != nullptr},
        {"services: allocators", services.allocators != nullptr},
        {"services: dynamic buffers", services.dynamicBuffers != nullptr},
        {"services: frame step", services.frameStep != nullptr},
        {"services: quit request", services.requestQuit != nullptr},
        {"services: main window", services.mainWindow != nullptr},
        {"services: task pool", services.taskPool != nullptr},
        {"services: typed object factory", services.createObjectByTypeHash == &CreateObjectByTypeHash},
        {"world state maker", InstalledWorldStateMaker() != nullptr},
        {"menu state maker", InstalledMenuStateMaker() != nullptr},
        {"save hooks: init", save.init != nullptr},
        {"save hooks: load request", save.requestLoad != nullptr},
        {"save hooks: loaded", save.loaded != nullptr},
        {"save hooks: frame", save.frame != nullptr},
        {"save hooks: shutdown", save.shutdown != nullptr},
        {"the heroine's forms", dynamic_cast<PlayerForms*>(&PlayerFormManager::Factory()) != nullptr},
        {"form effects: sparkles", form.transformSparkles != nullptr},
        {"form effects: sparkle frames", form.sparkleFrames != nullptr},
        {"form effects: death burst", form.deathBurst != nullptr},
        {"drops", GameEntity::s_createDrop != nullptr},
        {"burn effect", GameEntity::s_createBurnEffect != nullptr},
        {"slash impacts", GameEntity::s_createSlashImpacts != nullptr},
        {"script manager maker", ScriptManager::InstalledMaker() != nullptr},
        {"dialogue manager maker", DialogueManager::InstalledMaker() != nullptr},
        {"level screens: top HUD", screens.topHud != nullptr},
        {"level screens: letterbox", screens.letterbox != nullptr},
        {"level screens: subscreen", screens.subscreen != nullptr},
        {"level screens: pause menu", screens.pauseMenu != nullptr},
        {"scripted run: probe", scripted.probeHandler != nullptr},
        {"scripted run: state hash", scripted.hashHandler != nullptr},
        {"pause menu: options", ui::PauseMenu::InstalledOptionsMaker() != nullptr},
        {"script actor: chef", ScriptMachine::ActorMakerOf(ChefNpc::kRecordType) != nullptr},
        {"script actor: bubble", ScriptMachine::ActorMakerOf(ScriptBubble::kRecordType) != nullptr},
        {"script actor: position marker",
         ScriptMachine::ActorMakerOf(PositionMarker::kRecordType) != nullptr},
    };
    // EXPECT rather than ASSERT, so one run names all the missing pieces.
    for (const Check& check : checks) EXPECT_TRUE(check.set) << check.what;

    // Every menu screen a state or a screen can switch to has its maker.
    const uint8_t menuScreens[] = {
        TitleScreen::kScreenType, FileMenu::kScreenType,         GameOverMenu::kScreenType,
        OptionsMenu::kScreenType, ModeSelectScreen::kScreenType, MagicModeScreen::kScreenType,
        ConfigMenu::kScreenType,  CreditsScreen::kScreenType,    EndingPage::kScreenType};
    // The type is a uint8_t, which a stream would print as a character; the cast makes the message
    // show the number.
    for (uint8_t type : menuScreens)
        EXPECT_NE(MenuEngine::ScreenMakerOf(type), nullptr) << "screen " << int(type);

    // Every level object type that names a class finds the class's constructor.
    size_t named = 0;
    // The bound is inclusive, so the row of kMaxType is looked up as well.
    for (uint32_t type = 0; type <= EntityFactory::kMaxType; ++type) {
        const char* name = EntityFactory::Row(type).className;
        // A row without a class name has no constructor to look for; it is passed over and not
        // counted.
        if (!name) continue;
        ++named;
        EXPECT_NE(EntityFactory::Find(name), nullptr) << "type " << type << " " << name;
    }
    // Without this floor a table whose names were all null would skip each row and pass the loop
    // with nothing checked.
    EXPECT_GT(named, 100u);

    // The items only a chest makes, found by class name and named by no level object type.
    for (const char* name : {"HeartHolder", "KeyPickup", "MagicJam", "ItemPickupA", "ItemPickupB"})
        EXPECT_NE(EntityFactory::Find(name), nullptr) << name;
}

// What the program's static set-up installs before main, so that no installation call is needed.
TEST_F(GameInstallationTest, StaticSetUpInstallsTheEngineClassesAndHooks) {
    // The first and last rows compare addresses, so another function in the hook fails them; the
    // rest accept whatever non-null maker or class is found.
    const Check checks[] = {
        {"markup tags at the game allocators", GameAllocatorsHook() == &TextTagRegistry::Install},
        {"particle managers of worlds", qzWorld::InstalledEffectHooks().create != nullptr},
        {"emitter class", qzFindObjectClass(qzClassId::qzParticleEmitterBase) != nullptr},
        {"scripted component class", qzFindObjectClass(qzClassId::qzScriptedComponent) != nullptr},
        {"script trigger class", qzFindObjectClass(qzClassId::qzScriptTrigger) != nullptr},
        {"interface classes", qzFindObjectClass(qzClassId::qzUIDynamicButton) != nullptr},
        {"engine states: wait", qzFindObjectClass(qzClassId::qzWaitState) != nullptr},
        {"engine states: quit screen", qzFindObjectClass(qzClassId::qzQuitScreen) != nullptr},
        {"engine states: standard world", qzFindObjectClass(qzClassId::qzStdWorld) != nullptr},
        {"game state factory", qzStateManager::StateFactory() == &CreateGameStateByKind},
    };
    for (const Check& check : checks) EXPECT_TRUE(check.set) << check.what;
}

// Works in two stages: InstallGameCallbacks fills the engine's function pointers, and the state
// manager's hooks are read after engine.init() has run.
TEST_F(GameInstallationTest, TheEngineCallbacksSetUpTheStateManagersHooksAtInit) {
    qzEngine engine;
    InstallGameCallbacks(engine);
    // The step is compared for exact equality, which holds when both sides come from the same
    // float division, 1.0f / 60.0f; a step written as 0.0167f would fail.
    const Check callbacks[] = {{"init", engine.init == &GameInit},
                               {"frame", engine.frame != nullptr},
                               {"shutdown", engine.shutdown != nullptr},
                               {"fixed step", engine.GetFrameStep() == 1.0f / 60.0f}};
    for (const Check& check : callbacks) EXPECT_TRUE(check.set) << check.what;

    // The manager is initialised before engine.init() so that the hooks land on a fresh one.
    qzStateManager::Init();
    // The table above goes on after a failure, so the pointer is tested again with ASSERT before
    // it is called.
    ASSERT_NE(engine.init, nullptr);
    engine.init();
    const Check hooks[] = {
        {"state manager: pre-update", qzStateManager::PreUpdateHook() != nullptr},
        {"state manager: on request", qzStateManager::OnRequestHook() != nullptr},
        {"state manager: post-update", qzStateManager::PostUpdateHook() != nullptr},
        {"state manager: after destroy", qzStateManager::AfterDestroyHook() != nullptr},
        {"state manager: transition", qzStateManager::Transition() != nullptr},
        {"profile readiness", qzProfileActivationState::GetProfileHook() == &IsGameDataReady},
        {"achievement names", AchievementNames() == &GetAchievementName},
        {"achievement count", AchievementCount() == kGameAchievementCount},
    };
    for (const Check& check : hooks) EXPECT_TRUE(check.set) << check.what;
    ASSERT_NE(engine.shutdown, nullptr);
    // The engine is a local that TearDown can't reach, so the shutdown has to run here, after the
    // hooks were read and before the profile and state managers are wound down.
    engine.shutdown();
    qzProfileManager::Shutdown();
    qzStateManager::Init();
}

} // namespace
