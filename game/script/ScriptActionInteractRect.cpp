/*
 * Waits for an interact press inside a rect and then asks for a script to be started. Update tests
 * place, dialogue and press in that order; MakeStartRecord names the script and closes the action.
 */
#include "game/script/ScriptActionInteractRect.h"

#include "engine/core/qzLog.h"
#include "game/script/LevelScript.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelObjectSpawn.h"

ScriptActionInteractRect::ScriptActionInteractRect(EnvBase* env, LevelScript* script,
                                                   const LevelObjectRecord& record)
    : ScriptAction(env, script), scriptId(record.params[2]) {
    runsEverywhere = RunsEverywhere(kType) ? 1 : 0;
    rectValid = ReadRect(record.params[1], &rect) ? 1 : 0;
    if (!rectValid)
        qzPrintf("ScriptActionInteractRect(ERROR) : rect %u is not in the layer's table\n", record.params[1]);
}

uint16_t ScriptActionInteractRect::Update() {
    if (state == kState_Done || !rectValid) return kStatus_Done;
    int32_t x = 0, y = 0;
    if (!PlayerPixelPosition(env, &x, &y) || !rect.Contains(x, y)) return kStatus_Running;
    if (env->dialogue && !env->dialogue->IsIdle()) return kStatus_Running;
    if (!InteractPressed() || !env->player->CanInteract(false)) return kStatus_Running;
    // Consumed only after the other tests have passed, so a press refused here is left for other
    // code.
    ConsumeInteractPress();
    return kStatus_StartScript;
}

// Done is set here and not in Update, so the request stands until the record has been taken.
void ScriptActionInteractRect::MakeStartRecord(ScriptStartRecord& out) {
    state = kState_Done;
    BuildStartRecord(out, scriptId);
}
