#include "game/flow/LevelProbe.h"

#include "engine/core/qzLog.h"
#include "engine/input/qzScriptedInput.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/progress/GameData.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "game/world/ScriptManager.h"

void LevelProbe::Install() {
    qzScriptedInput::Get().probeHandler = &LevelProbe::Log;
}

EnvBase* LevelProbe::CurrentLevel() {
    auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    return state ? state->World().env.get() : nullptr;
}

const ScriptManager* LevelProbe::CurrentScripts() {
    auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    return state ? state->World().scripts.get() : nullptr;
}

void LevelProbe::Log(uint32_t frame) {
    const EnvBase* env = CurrentLevel();
    if (!env || !env->playerEntity || !env->camera) {
        qzPrintf("LevelProbe: frame %u no level runs\n", frame);
        return;
    }
    const GameEntity& heroine = *env->playerEntity;
    const ScriptManager* scripts = CurrentScripts();
    const PlayerFormManager* player = env->player.get();
    // Her layer's shots and effects: what her spells left in the level.
    auto count = [&](uint32_t role) {
        const EntityList2D* list = heroine.layer ? heroine.layer->GetList(role) : nullptr;
        return list ? unsigned(list->count) : 0u;
    };
    qzPrintf(
        "LevelProbe: frame %u heroine %d %d camera %d %d room %d playfield %u fade %u state %d health %u "
        "magic %u form %u item %u projectiles %u effects %u gems %u dialogue %u conversation %u scripts %u\n",
        frame, FixedToInt(heroine.position.x), FixedToInt(heroine.position.y),
        FixedToInt(env->camera->position.x), FixedToInt(env->camera->position.y), env->currentRoom,
        unsigned(env->currentPlayfield), unsigned(env->fadeState), int(heroine.state),
        unsigned(GameData::Get().Health()), player ? unsigned(player->magic) : 0u, unsigned(PlayerLiveForm),
        player ? unsigned(player->selectedItem) : 0u, count(kEntityList_Projectiles),
        count(kEntityList_Effects), unsigned(GameData::Get().Gems()),
        env->dialogue ? unsigned(env->dialogue->PageState()) : 0u,
        env->dialogue ? unsigned(env->dialogue->lastConversation) : 0u,
        scripts ? scripts->ScriptCount() : 0u);
}
