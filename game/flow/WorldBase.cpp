/*
 * Steps a level world and its fade once per tick. Update calls UpdateWorld and DrawWorld
 * virtually, so a derived world can extend either.
 */
#include "game/flow/WorldBase.h"

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/platform/GameSuspend.h"
#include "game/progress/GameData.h"
#include "game/world/GameStateStack.h"

WorldBase::WorldBase() {
    startPlayfield = GameData::Get().Location().playfield;
    qzPrintf("WorldBase preloads...\n");
    qzPrintf("Preloads complete...\n");
}

WorldBase::~WorldBase() {
    scripts.reset();
    qzPrintf("World deallocated...\n");
}

void WorldBase::Update() {
    const bool active = WindowHasFocus();
    if (active && !IsGameSuspended()) {
        // Ticks with a dialogue open are not counted.
        if (!env || env->dialogue->IsIdle()) ++frameCount;
        UpdateWorld();
    }
    DrawWorld();
    if (active) GameStateStack::Get().UpdateFade();
}

void WorldBase::UpdateWorld() {
    // Pause and freeze stop the scripts here, while the environment is still updated.
    if (scripts && !flags.pauseMode && !flags.frozen) scripts->Update();
    if (env) env->Update();
}

void WorldBase::DrawWorld() {
    if (env) env->Draw();
}
