/*
 * Holds a script back until a condition is met, or has it start another script: the player is in
 * or out of an area, interacts there, a level byte takes a value, time runs out or a room is
 * entered. Conditions are polled, so an Update returns running until its test holds. Waiting
 * actions then mark themselves done. Those that start a script return kStatus_StartScript, and the
 * caller must follow with MakeStartRecord, which fills in the script id and, except for the room
 * entry action, marks the action done. Two base classes share the rect and actor box tests.
 */
#include "game/script/ScriptActionsTriggers.h"

#include <memory>

#include "engine/core/qzLog.h"
#include "game/script/LevelScript.h"
#include "game/script/ScriptActionGroups.h"
#include "game/world/CountdownTimer.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"
#include "game/world/LevelObjectSpawn.h"

namespace {

int16_t P2(const LevelObjectRecord& record) {
    return int16_t(record.params[2]);
}

uint16_t TriggerP4(const LevelObjectRecord& record) {
    return uint16_t(record.params[4] | record.params[5] << 8);
}

} // namespace

// The derived class passes its own type, which decides whether the action runs everywhere, and its
// name for the log. A rect index outside the table is logged once, here, and leaves rectValid at
// 0.
ScriptRectTrigger::ScriptRectTrigger(EnvBase* env, LevelScript* script, const LevelObjectRecord& record,
                                     uint16_t type, const char* name)
    : ScriptAction(env, script) {
    runsEverywhere = RunsEverywhere(type) ? 1 : 0;
    rectValid = ReadRect(record.params[1], &rect) ? 1 : 0;
    if (!rectValid) qzPrintf("%s(ERROR) : rect %u is not in the layer's table\n", name, record.params[1]);
}

// Also false when the player has no position, so a caller cannot tell a missing player from one
// outside. ScriptActionWaitOutsideRect asks for the position itself to keep the two apart.
bool ScriptRectTrigger::PlayerInside() const {
    int32_t x = 0, y = 0;
    return PlayerPixelPosition(env, &x, &y) && rect.Contains(x, y);
}

ScriptActorBoxTrigger::ScriptActorBoxTrigger(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record, uint16_t type)
    : ScriptAction(env, script), actorId(record.params[1]),
      halfWidth(record.params[2] ? record.params[2] : kDefaultHalfWidth),
      halfHeight(record.params[3] ? record.params[3] : kDefaultHalfHeight) {
    runsEverywhere = RunsEverywhere(type) ? 1 : 0;
}

// Scripted objects are searched before NPCs, so if both lists hold the id the scripted one is
// used. An id found in neither leaves actor null, and the box test then fails.
uint16_t ScriptActorBoxTrigger::Start() {
    actor = nullptr;
    if (actorId == kPlayerId) {
        actor = env && env->player ? env->player->form : nullptr;
    } else if (GameLayer* layer = script ? script->layer : nullptr) {
        // Enemies are not searched here.
        actor = FindActorById(layer->lists[GameLayer::kList_Scripted], actorId);
        if (!actor) actor = FindActorById(layer->lists[GameLayer::kList_Npcs], actorId);
    }
    return ScriptAction::Start();
}

bool ScriptActorBoxTrigger::PlayerInsideBox() {
    // Looks the actor up again for this test, so the pointer is not one kept from an earlier
    // Update, and an actor that has come or gone since is noticed.
    Start();
    int32_t x = 0, y = 0;
    if (!actor || !PlayerPixelPosition(env, &x, &y)) return false;
    const int32_t ax = PixelOf(actor->position.x), ay = PixelOf(actor->position.y);
    // The box is centred on the actor's position and its edges count as inside: a half width of 16
    // around x 100 covers 84 to 116.
    return x >= ax - halfWidth && x <= ax + halfWidth && y >= ay - halfHeight && y <= ay + halfHeight;
}

ScriptActionStartScript::ScriptActionStartScript(EnvBase* env, LevelScript* script,
                                                 const LevelObjectRecord& record)
    : ScriptAction(env, script), scriptId(P2(record)) {}

// Asks on each Update until MakeStartRecord is called; asking alone does not finish the action.
uint16_t ScriptActionStartScript::Update() {
    return state == kState_Done ? kStatus_Done : kStatus_StartScript;
}

void ScriptActionStartScript::MakeStartRecord(ScriptStartRecord& out) {
    state = kState_Done;
    BuildStartRecord(out, scriptId);
}

ScriptActionEnterRect::ScriptActionEnterRect(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptRectTrigger(env, script, record, kType, "ScriptActionEnterRect"), scriptId(P2(record)) {}

uint16_t ScriptActionEnterRect::Update() {
    if (Finished()) return kStatus_Done;
    // She need not cross an edge: standing in the rect on the first Update already triggers.
    if (!PlayerInside()) return kStatus_Running;
    qzPrintf(" *Player has entered rect   Starting Script ID:%d -Script Triggered!!!!!\n", scriptId);
    return kStatus_StartScript;
}

void ScriptActionEnterRect::MakeStartRecord(ScriptStartRecord& out) {
    state = kState_Done;
    BuildStartRecord(out, scriptId);
}

ScriptActionLeaveRect::ScriptActionLeaveRect(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptRectTrigger(env, script, record, kType, "ScriptActionLeaveRect"), scriptId(P2(record)) {}

uint16_t ScriptActionLeaveRect::Start() {
    entered = 0;
    return ScriptAction::Start();
}

uint16_t ScriptActionLeaveRect::Update() {
    if (Finished()) return kStatus_Done;
    const bool inside = PlayerInside();
    // Fires only after she has been seen inside since Start: outside, inside, outside gives
    // running, then running with entered set, then the start request. If she is back inside before
    // MakeStartRecord is called, Update returns running again and the wait goes on.
    if (entered && !inside) return kStatus_StartScript;
    if (!entered && inside) entered = 1;
    return kStatus_Running;
}

void ScriptActionLeaveRect::MakeStartRecord(ScriptStartRecord& out) {
    state = kState_Done;
    BuildStartRecord(out, scriptId);
}

ScriptActionInteractActor::ScriptActionInteractActor(EnvBase* env, LevelScript* script,
                                                     const LevelObjectRecord& record)
    : ScriptActorBoxTrigger(env, script, record, kType) {}

uint16_t ScriptActionInteractActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    const bool inside = PlayerInsideBox();
    // The box test comes first, so env->player is reached only when PlayerPixelPosition has found
    // a position. A press refused here or by a busy dialogue is not consumed, and the action keeps
    // waiting.
    if (!inside || !InteractPressed() || !env->player->CanInteract(false)) return kStatus_Running;
    if (env->dialogue && !env->dialogue->IsIdle()) return kStatus_Running;
    ConsumeInteractPress();
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitInteractRect::ScriptActionWaitInteractRect(EnvBase* env, LevelScript* script,
                                                           const LevelObjectRecord& record)
    : ScriptRectTrigger(env, script, record, kType, "ScriptActionWaitInteractRect") {}

uint16_t ScriptActionWaitInteractRect::Update() {
    if (Finished()) return kStatus_Done;
    if (!InteractPressed() || !PlayerInside() || !env->player->CanInteract(false)) return kStatus_Running;
    ConsumeInteractPress();
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitNearActor::ScriptActionWaitNearActor(EnvBase* env, LevelScript* script,
                                                     const LevelObjectRecord& record)
    : ScriptActorBoxTrigger(env, script, record, kType) {}

uint16_t ScriptActionWaitNearActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    if (!PlayerInsideBox()) return kStatus_Running;
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitInRect::ScriptActionWaitInRect(EnvBase* env, LevelScript* script,
                                               const LevelObjectRecord& record)
    : ScriptRectTrigger(env, script, record, kType, "ScriptActionWaitInRect") {}

uint16_t ScriptActionWaitInRect::Update() {
    if (Finished()) return kStatus_Done;
    if (!PlayerInside()) return kStatus_Running;
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitOutsideRect::ScriptActionWaitOutsideRect(EnvBase* env, LevelScript* script,
                                                         const LevelObjectRecord& record)
    : ScriptRectTrigger(env, script, record, kType, "ScriptActionWaitOutsideRect") {}

uint16_t ScriptActionWaitOutsideRect::Start() {
    entered = 1;
    return ScriptAction::Start();
}

// She need not have been inside before: being outside on the first Update completes the wait,
// unlike ScriptActionLeaveRect, which has to see her inside first.
uint16_t ScriptActionWaitOutsideRect::Update() {
    if (Finished()) return kStatus_Done;
    int32_t x = 0, y = 0;
    // Without a player there is nobody outside either.
    if (!PlayerPixelPosition(env, &x, &y) || rect.Contains(x, y)) return kStatus_Running;
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitLevelByte::ScriptActionWaitLevelByte(EnvBase* env, LevelScript* script,
                                                     const LevelObjectRecord& record)
    : ScriptAction(env, script), index(record.params[1]), value(record.params[2]) {}

uint16_t ScriptActionWaitLevelByte::Update() {
    if (state == kState_Done) return kStatus_Done;
    // Only an exact match in bank 0 ends the wait; a byte that already holds the value ends it on
    // the first Update.
    if (!env || env->levelBytes.Get(0, index) != value) return kStatus_Running;
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitTimer::ScriptActionWaitTimer(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script), finishAtOnce(record.params[1] ? 1 : 0), frames(TriggerP4(record)) {}

uint16_t ScriptActionWaitTimer::Start() {
    counter = 0;
    return ScriptAction::Start();
}

// With p4 at 60 the counter climbs to 59 over 59 Updates and the 60th completes. A non-zero p1
// completes on the first Update whatever p4 says.
uint16_t ScriptActionWaitTimer::Update() {
    if (state == kState_Done) return kStatus_Done;
    if (finishAtOnce) {
        state = kState_Done;
        qzPrintf(" *ScriptActionWaitTimer Goal Reached:%d\n", counter);
        return kStatus_Done;
    }
    // Signed: a count of 0 completes on the first Update, as 1 does.
    if (int32_t(counter) < int32_t(frames) - 1) {
        ++counter;
        return kStatus_Running;
    }
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWaitUpInRect::ScriptActionWaitUpInRect(EnvBase* env, LevelScript* script,
                                                   const LevelObjectRecord& record)
    : ScriptRectTrigger(env, script, record, kType, "ScriptActionWaitUpInRect"),
      keepPlayerState(record.params[2] ? 1 : 0) {}

uint16_t ScriptActionWaitUpInRect::Update() {
    if (Finished()) return kStatus_Done;
    GameEntity* form = env && env->player ? env->player->form : nullptr;
    if (!form || !(GameTick::Get().newlyPressed & kButton_Up)) return kStatus_Running;
    // In either door walk state a press of Up is ignored, so a walk already under way is not
    // started over.
    if (form->state == kDoorWalkState || form->state == kDoorWalkEndState) return kStatus_Running;
    // Standing: neither moving up or down herself nor carried by a moving platform.
    if (form->velocity.y != 0 || form->carryOffset.y != 0 || !PlayerInside()) return kStatus_Running;
    state = kState_Done;
    // With p2 at 0 the trigger itself puts her into the door walk; otherwise it only completes and
    // leaves her state alone.
    if (!keepPlayerState) {
        form->state = kDoorWalkState;
        form->forceEnter = 0;
    }
    return kStatus_Done;
}

ScriptActionCountdown::ScriptActionCountdown(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script), frames(TriggerP4(record)) {}

uint16_t ScriptActionCountdown::Update() {
    if (state == kState_Done) return kStatus_Done;
    if (state == kState_Started) {
        // The level has one countdown: a running one gives way to the new one.
        env->countdown = std::make_unique<CountdownTimer>(env, frames, kScreenX, kScreenY, &env->challenge);
        state = kState_Second;
        return kStatus_Running;
    }
    // Reads the level's current timer, which need not be the one created here: if another action
    // has replaced it, this one waits for the new one. A timer that no longer exists counts as run
    // out. Control is taken in the same Update that completes.
    if (env->countdown && env->countdown->framesLeft > 0) return kStatus_Running;
    if (env->player) env->player->SetControlEnabled(false);
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionRoomEntryScript::ScriptActionRoomEntryScript(EnvBase* env, LevelScript* script,
                                                         const LevelObjectRecord& record)
    : ScriptAction(env, script), scriptId(int16_t(record.params[1])) {}

uint16_t ScriptActionRoomEntryScript::Update() {
    const uint8_t transition = env ? env->fadeState : uint8_t(EnvBase::kFade_Idle);
    // Armed by a room switch; fires once the new room fades in from black, or on the next frame of a
    // switch to white.
    const bool fires = transition == EnvBase::kFade_InFromBlack || transition == EnvBase::kFade_RoomToWhite;
    const bool switching =
        transition == EnvBase::kFade_RoomToBlack || transition == EnvBase::kFade_RoomToWhite;
    // The firing test comes before the arming below, so a switch to white arms on one Update and
    // fires on the next. Through black it arms during kFade_RoomToBlack and fires at
    // kFade_InFromBlack. A fade in from black with no switch seen before it finds the action
    // unarmed and starts nothing.
    if (armed && fires) {
        // Disarmed as the request goes out, so one arming gives one request; the other script
        // starters repeat theirs until MakeStartRecord.
        armed = 0;
        return kStatus_StartScript;
    }
    if (!armed && switching) armed = 1;
    return kStatus_Running;
}

void ScriptActionRoomEntryScript::MakeStartRecord(ScriptStartRecord& out) {
    // Ready for the next room: the script keeps running.
    status = kStatus_Running;
    BuildStartRecord(out, scriptId);
}

// A new trigger action needs its own line here to join this group in the table.
void AddTriggerActions(ScriptActionTable& table) {
    AddScriptAction<ScriptActionCountdown>(table);
    AddScriptAction<ScriptActionRoomEntryScript>(table);
    AddScriptAction<ScriptActionStartScript>(table);
    AddScriptAction<ScriptActionEnterRect>(table);
    AddScriptAction<ScriptActionLeaveRect>(table);
    AddScriptAction<ScriptActionInteractActor>(table);
    AddScriptAction<ScriptActionWaitInteractRect>(table);
    AddScriptAction<ScriptActionWaitNearActor>(table);
    AddScriptAction<ScriptActionWaitInRect>(table);
    AddScriptAction<ScriptActionWaitOutsideRect>(table);
    AddScriptAction<ScriptActionWaitLevelByte>(table);
    AddScriptAction<ScriptActionWaitTimer>(table);
    AddScriptAction<ScriptActionWaitUpInRect>(table);
}
