/*
 * Gives script actions their default behaviour and the helpers they share for finding actors,
 * reading rects, starting other scripts and using the interact press. An action that overrides
 * nothing reports running from Start and done from its first Update. The helpers reach the level
 * through the script's layer and give an empty result when there is none.
 */
#include "game/script/ScriptAction.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qzLog.h"
#include "game/script/LevelScript.h"
#include "game/script/ScriptRect.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

uint16_t ScriptAction::Start() {
    state = kState_Started;
    // Stored as well as returned, because GetStatus and the default UpdateOffLayer answer from the
    // field.
    status = kStatus_Running;
    return kStatus_Running;
}

uint16_t ScriptAction::Update() {
    state = kState_Done;
    status = kStatus_Done;
    return kStatus_Done;
}

void ScriptAction::MakeStartRecord(ScriptStartRecord& out) {
    out = ScriptStartRecord{};
}

void ScriptAction::BuildStartRecord(ScriptStartRecord& out, int16_t scriptId) const {
    out = ScriptStartRecord{};
    out.layer = script ? script->layer : nullptr;
    out.scriptId = scriptId;
    const char* name = out.layer ? out.layer->name.c_str() : "";
    const size_t length = std::strlen(name);
    // Only a plain ".lyr" name of at most 32 characters before it names a script file; anything else
    // leaves the name empty, which starts nothing.
    const bool lyr = length > 4 && std::strcmp(name + length - 4, ".lyr") == 0;
    // The suffix test goes first: it fails for names of four characters or fewer, so length - 4 is
    // not worked out below zero, where an unsigned value would wrap.
    if (!lyr || length - 4 > ScriptStartRecord::kNameMax || std::strchr(name, '/') ||
        std::strchr(name, '\\') || std::strstr(name, "..")) {
        qzPrintf("ScriptAction(ERROR) : layer \"%s\" names no script file\n", name);
        return;
    }
    // Copies the name without its suffix: "town.lyr" has 8 characters, so 4 are copied and the end
    // mark goes to index 4.
    std::memcpy(out.layerName, name, length - 4);
    out.layerName[length - 4] = 0;
}

GameEntity* ScriptAction::FindActorById(EntityList2D& list, uint8_t id) {
    for (Entity2D* entity = list.head; entity; entity = entity->next) {
        // Entities of other types in the list are passed over.
        GameEntity* actor = dynamic_cast<GameEntity*>(entity);
        if (actor && actor->scriptObjectId == id) return actor;
    }
    return nullptr;
}

GameEntity* ScriptAction::FindActor(uint8_t id) const {
    GameLayer* layer = script ? script->layer : nullptr;
    if (!layer) return nullptr;
    // The order matters when an id occurs twice: the earlier list wins.
    for (uint32_t list : {GameLayer::kList_Scripted, GameLayer::kList_Npcs, GameLayer::kList_Enemies})
        if (GameEntity* actor = FindActorById(layer->lists[list], id)) return actor;
    return nullptr;
}

bool ScriptAction::ReadRect(uint32_t index, ScriptRect* out) const {
    GameLayer* layer = script ? script->layer : nullptr;
    return layer && ScriptRect::Read(layer->tileLayer.File(), index, out);
}

bool ScriptAction::RunsEverywhere(uint16_t type) {
    switch (type) {
    case 210:
    case 212:
    case 214:
    case 215:
    case 216:
    case 217:
    case 219:
    case 222:
        return false;
    // A new action type runs everywhere unless it is added to the cases above.
    default:
        return true;
    }
}

bool ScriptAction::PlayerPixelPosition(const EnvBase* env, int32_t* x, int32_t* y) {
    const GameEntity* form = env && env->player ? env->player->form : nullptr;
    // On false, x and y keep what the caller had in them.
    if (!form) return false;
    *x = PixelOf(form->position.x);
    *y = PixelOf(form->position.y);
    return true;
}

bool ScriptAction::InteractPressed() {
    return (GameTick::Get().newlyPressed & kButton_Interact) != 0;
}

void ScriptAction::ConsumeInteractPress() {
    // Clears the bits of 0x4046 and keeps the rest: 0x4041 becomes 0x0001. Test InteractPressed
    // before calling this.
    GameTick::Get().newlyPressed = uint16_t(GameTick::Get().newlyPressed & ~kInteractConsumeMask);
}
