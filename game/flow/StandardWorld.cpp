#include "game/flow/StandardWorld.h"

#include "game/world/GameEntity.h"

#include "engine/core/qzLog.h"
#include "engine/input/qzInputMap.h"
#include "game/core/GameSoundPlayer.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelScreenRegistry.h"

StandardWorld::StandardWorld(uint32_t area) : m_area(area) {
    qzPrintf(" Creating TestWorld in StandardWorld::StandardWorld(WorldCreateDesc wcd) \n");
    env = std::make_unique<StandardEnv>(&flags);
    subscreen.player = env->player.get();
    env->subscreen = &subscreen;
    // The subscreen's costume choice starts as the slot's; the player wears it, and so does her human
    // form when she is in it.
    subscreen.costume = GameData::Get().TestFlag(GameData::kList_Costume, 0) ? 1 : 0;
    if (PlayerFormManager* player = env->player.get()) {
        player->SetCostume(subscreen.costume);
        // The item of the save's selected slot, when she owns it.
        if (const uint8_t item = ItemSlots::SelectedItem(GameData::Get())) player->SetSelectedItem(item);
    }
    pauseMenu.player = env->player.get();
    // The drawn panel and menu, when the interface code installed them and the level was built.
    const LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    if (Env()->Built()) {
        if (screens.subscreen) subscreen.view = screens.subscreen(*env, subscreen);
        if (screens.pauseMenu) pauseMenu.view = screens.pauseMenu(*env, pauseMenu);
    }
    scripts = ScriptManager::Create(this, env.get());
}

StandardWorld::~StandardWorld() {
    qzPrintf(" Deleting TestWorld in StandardWorld::~StandardWorld() \n");
    // The panel's sprites and GUI manager belong to the level: they go first.
    pauseMenu.view.reset();
    subscreen.view.reset();
    env.reset();
    GamePaused = 0;
}

void StandardWorld::Update() {
    ++m_updates;
    if (!Env()->Built()) {
        // Nothing to run: once the switch into this world is over, back to the title.
        if (!m_titleRequested && !GameStateStack::Get().busy) {
            qzPrintf("StandardWorld(ERROR) : area %u has no level to run, back to the title\n", m_area);
            GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_ClearAndPush, true, kTitleState,
                                                  true, false);
            m_titleRequested = true;
        }
        return;
    }
    WorldBase::Update();
}

bool StandardWorld::PlayerMayPause() const {
    if (!env->player || !env->player->form) return false;
    const uint8_t state = env->player->form->state;
    if (state == 10 || state == 11) return false;
    if (PlayerLiveForm == 0 && (state == 45 || state == 47 || state == 68)) return false;
    return true;
}

void StandardWorld::UpdateWorld() {
    WorldBase::UpdateWorld();
    if (flags.pauseMode == 1) subscreen.Update();
    if (flags.pauseMode == 2) pauseMenu.Update();
    UpdatePauseToggle();
}

void StandardWorld::UpdatePauseToggle() {
    GameTick& tick = GameTick::Get();
    const qzInputMap* map = tick.InputMap();
    if ((map && map->CaptureMode()) || GameStateStack::Get().busy) return;
    const bool mayPause = PlayerMayPause();
    const bool menuButton = (tick.newlyPressed & (kButton_Pause | kButton_Cancel)) != 0;
    const bool subscreenButton = (tick.newlyPressed & kButton_Inventory) != 0;
    // A pause menu asking a question or showing the options keeps these buttons to itself: the back
    // press that leaves the options must not also resume the game.
    const bool menuHoldsButtons = GamePaused && flags.pauseMode == 2 && pauseMenu.busy;
    if ((menuButton || subscreenButton) && !menuHoldsButtons && env->player && env->player->IsControlEnabled() && mayPause &&
        subscreen.mode != Subscreen::kModeLocked) {
        if (!pauseMenu.busy) {
            PreviousPauseMenuChoice = PauseMenuChoice;
            PauseMenuChoice = menuButton ? 1 : 0;
        }
        if (GamePaused || flags.pauseMode == 0) toggleRequested = 1;
        return;
    }
    if ((!toggleRequested || !mayPause) && !subscreen.closeRequest && !pauseMenu.closeRequest) {
        toggleRequested = 0;
        return;
    }
    if (!GamePaused && flags.pauseMode != 0) return;
    subscreen.closeRequest = 0;
    pauseMenu.closeRequest = 0;
    toggleRequested = 0;
    GamePaused = GamePaused ? 0 : 1;
    flags.pauseMode = GamePaused ? (PauseMenuChoice ? 2 : 1) : 0;
    PlaySoundEffect(kPauseSound);
    ++pauseSounds;
    if (GamePaused) {
        if (flags.pauseMode == 2)
            pauseMenu.Open();
        else
            subscreen.OpenPanel();
    } else {
        pauseMenu.Close();
        subscreen.ClosePanel();
    }
}

void StandardWorld::DrawWorld() {
    // The level stays drawn while paused; the subscreen draws over it.
    env->Draw();
    if (GamePaused && flags.pauseMode == 1) {
        const int32_t w = g_screenWidth, h = g_screenHeight;
        g_screenWidth = 256;
        g_screenHeight = 192;
        subscreen.Draw();
        g_screenWidth = w;
        g_screenHeight = h;
    }
    if (GamePaused && flags.pauseMode == 2) pauseMenu.Draw();
}
