/*
 * Carries out a level script's story commands: it ends or jumps the script, directs actors, takes
 * or returns the heroine's control and moves her between rooms. The constructors unpack a level
 * object record, Start resets what a run changes, and Update reports by its status whether to
 * wait, go on, jump or end. Actors are commanded through mailboxes: Event fills an event, Post
 * offers it, and ReplyVisible watches the separate reply bank for the answer. Once an action has
 * set its state to done, further Updates return done without repeating the effect.
 */
#include "game/script/ScriptActionsStory.h"

#include "engine/core/qzLog.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/script/ScriptActionGroups.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/PlayerFormManager.h"

namespace {

// Joins the two bytes of p4, low byte first: 0xF4 and 0x11 give 0x11F4, which is 4596.
uint16_t Word(const LevelObjectRecord& record) {
    return uint16_t(record.params[4] | record.params[5] << 8);
}

GameEntity* ActivePlayerForm(EnvBase* env) {
    return env && env->player ? env->player->form : nullptr;
}

// Form 0 is the human one. The test reads the form she is asked to have, not the live one; with
// any other target her spells are left alone.
void StopHumanSpells(EnvBase* env) {
    if (PlayerTargetForm != 0) return;
    if (GameEntity* form = ActivePlayerForm(env)) PlayerFormManager::Factory().StopSpells(*form);
}

bool ReplyVisible(EnvBase* env, uint8_t id) {
    return env && env->roomFlags.GetVisible(ScriptEvent::kReplyBank, id) != nullptr;
}

// Posts to the mailbox of id unless something was posted there this frame or is still visible.
void Post(EnvBase* env, uint8_t id, const ScriptEvent& event) {
    if (env) event.PostTo(env->roomFlags, id);
}

ScriptEvent Event(uint8_t type, uint8_t show, uint8_t facing, uint8_t state, uint16_t speed = 0,
                  FixedVec2 point = {}) {
    ScriptEvent e;
    e.type = type;
    e.show = show;
    e.facing = facing;
    e.state = state;
    e.speed = speed;
    e.point = point;
    return e;
}

} // namespace

ScriptActionEnd::ScriptActionEnd(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script) {
    (void)record;
}

uint16_t ScriptActionEnd::Update() {
    return kStatus_End;
}

ScriptActionJump::ScriptActionJump(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), keyFrame(record.params[1]) {}

// Does not mark itself done, so every Update asks for the jump again, to the key frame
// GetJumpTarget gives.
uint16_t ScriptActionJump::Update() {
    return kStatus_Jump;
}

// The speed is p4 as it stands, already 20.12, so 4096 is one pixel per frame.
// ScriptActionWalkToActor reads the same word as whole pixels of distance.
ScriptActionMoveActor::ScriptActionMoveActor(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script), mover(record.params[1]), destinationId(record.params[2]),
      moveState(record.params[3]), speed(Word(record)), facing(record.FlipX() ? 1 : 0) {}

// Only remembers and logs a missing destination; Update is what ends the action. The heroine's id
// counts as found here, and her form is looked up in Update.
uint16_t ScriptActionMoveActor::Start() {
    destinationFound = destinationId == kPlayerId || FindActor(destinationId) ? 1 : 0;
    if (!destinationFound)
        qzPrintf("ScriptActionMoveActor(ERROR) : no actor %u to move actor %u to\n", destinationId, mover);
    return ScriptAction::Start();
}

uint16_t ScriptActionMoveActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    const bool reply = ReplyVisible(env, mover);
    // A mover that is gone cannot reply, so the action ends itself. Without a reply this Update
    // still returns running, and the next one returns done.
    if (mover == kPlayerId ? !ActivePlayerForm(env) : !FindActor(mover)) {
        state = kState_Done;
        return reply ? kStatus_Done : kStatus_Running;
    }
    if (reply) {
        state = kState_Done;
        return kStatus_Done;
    }
    // A destination that is gone (or never was) gives no point to walk to: nothing can arrive.
    const GameEntity* destination = nullptr;
    if (destinationFound)
        destination = destinationId == kPlayerId ? ActivePlayerForm(env) : FindActor(destinationId);
    if (!destination) {
        state = kState_Done;
        return kStatus_Done;
    }
    // Offered on each Update until the reply comes, with the destination's position of this frame.
    // As Post leaves an occupied mailbox alone, a newer position gets in only once the earlier
    // event has left.
    Post(env, mover, Event(kScriptEvent_MoveTo, 0, facing, moveState, speed, destination->position));
    return kStatus_Running;
}

ScriptActionActorState::ScriptActionActorState(EnvBase* env, LevelScript* script,
                                               const LevelObjectRecord& record)
    : ScriptAction(env, script), actor(record.params[1]), actorState(record.params[2]),
      keepFacing(record.params[3] ? 1 : 0), facing(record.FlipX() ? 1 : 0) {}

uint16_t ScriptActionActorState::Update() {
    if (state == kState_Done) return kStatus_Done;
    // Posted once: the action is done whether or not the mailbox took the event, unlike
    // ScriptActionMoveActor, which repeats. kKeepFacing goes out in place of 0 or 1 when the
    // actor's facing is to stay.
    Post(env, actor, Event(kScriptEvent_SetState, 0, keepFacing ? kKeepFacing : facing, actorState));
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionShowActor::ScriptActionShowActor(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script), actor(record.params[1]), show(record.params[2] ? 1 : 0) {}

uint16_t ScriptActionShowActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    Post(env, actor, Event(kScriptEvent_Show, show, 0, 0));
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionPingActor::ScriptActionPingActor(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script), actor(record.params[1]) {}

uint16_t ScriptActionPingActor::Start() {
    // Starting at 4 shortens the wait for an actor that does not answer: 13 Updates reach 17,
    // against 17 Updates from the 0 that a reply sets.
    counter = kStartCount;
    return ScriptAction::Start();
}

uint16_t ScriptActionPingActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    ++counter;
    if (ReplyVisible(env, actor)) counter = 0;
    // With no reply the first ping goes out on the fourth Update, at count 8. Counts 9 and 10 post
    // nothing, then 11 to 17 post on each Update, the last in the same Update that ends the
    // action. After a reply the next ping is eight Updates away.
    if (counter == 8 || counter > 10) Post(env, actor, Event(kScriptEvent_Ping, 0, 0, 0));
    if (counter > 16) {
        state = kState_Done;
        return kStatus_Done;
    }
    return kStatus_Running;
}

ScriptActionControlLock::ScriptActionControlLock(EnvBase* env, LevelScript* script,
                                                 const LevelObjectRecord& record)
    : ScriptAction(env, script), enable(record.params[1] ? 1 : 0), letterboxOut(record.params[2] ? 1 : 0),
      keepForm(record.params[3] ? 1 : 0) {}

uint16_t ScriptActionControlLock::Update() {
    if (state == kState_Done) return kStatus_Done;
    PlayerFormManager* player = env ? env->player.get() : nullptr;
    // Repeated on each Update while the change of form goes on, so control is already set before
    // she is human and before the letterbox moves.
    if (player) player->SetControlEnabled(enable != 0);
    if (!keepForm && player && player->form) {
        // Until she is human in fact, not only asked to be: the letterbox waits for the change to end.
        if (PlayerTargetForm != 0 || PlayerLiveForm != 0) {
            player->StartTransformation(0);
            return kStatus_Running;
        }
    }
    StopHumanSpells(env);
    if (env) {
        // Giving control hides the letterbox whatever p2 says; it is shown only when p1 and p2 are
        // both 0.
        if (letterboxOut || enable)
            env->letterbox.Hide();
        else
            env->letterbox.Show();
    }
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWalkToActor::ScriptActionWalkToActor(EnvBase* env, LevelScript* script,
                                                 const LevelObjectRecord& record)
    : ScriptAction(env, script), actor(record.params[1]), returnControl(record.params[2] ? 1 : 0),
      mode(record.params[3]), distance(Word(record) ? Fixed(Word(record)) * kFixedOne : kDefaultDistance) {}

uint8_t ScriptActionWalkToActor::ChooseSide(const GameEntity& actor, const GameEntity* player, uint8_t mode,
                                            Fixed distance) {
    const bool flipped = (actor.flags & Entity2D::kFlag_FlipX) != 0;
    const Fixed playerX = player ? player->position.x : actor.position.x;
    uint8_t side = kSide_Left;
    // With the actor at x 200, her at 150 and a distance of 30, mode 0 stays on her own side
    // (left, target 170) and mode 3 takes the far side (right, target 230). Mode 1 and the default
    // go by the actor's flip bit and are each other's opposite. At equal x, or with no player,
    // mode 0 gives right and mode 3 left.
    switch (mode) {
    case 0:
        side = actor.position.x <= playerX ? kSide_Right : kSide_Left;
        break;
    case 1:
        side = flipped ? kSide_Left : kSide_Right;
        break;
    case 3:
        side = actor.position.x > playerX ? kSide_Right : kSide_Left;
        break;
    default:
        side = flipped ? kSide_Right : kSide_Left;
        break;
    }
    const int32_t way = side == kSide_Right ? 1 : -1;
    const Fixed targetX = side == kSide_Right ? FixedWrapAdd(actor.position.x, distance)
                                              : FixedWrapSub(actor.position.x, distance);
    const int32_t x = PixelOf(targetX), y = PixelOf(actor.position.y);
    // The second probe looks 8 pixels further out on the chosen side: 238 for a right target at
    // 230, 162 for a left one at 170.
    if (actor.TileClassAt(x, y) == kWallKind || actor.TileClassAt(x + way * kWallProbe, y) == kWallKind)
        side ^= 1;
    const uint32_t floor = actor.TileClassAt(x, y + kFloorProbe);
    if (floor == 0 || floor == 2) side ^= 1;
    return side;
}

uint16_t ScriptActionWalkToActor::Start() {
    ScriptAction::Start();
    phase = 0;
    counter = 0;
    const GameEntity* target = FindActor(actor);
    PlayerFormManager* player = env ? env->player.get() : nullptr;
    if (!target || !player) {
        // Nowhere to walk to: nothing changes, control included.
        qzPrintf("ScriptActionWalkToActor(ERROR) : no actor %u to walk to\n", actor);
        state = kState_Done;
        status = kStatus_Done;
        return kStatus_Done;
    }
    player->SetControlEnabled(false);
    player->returnControlAfterTalk = returnControl;
    StopHumanSpells(env);
    actorX = target->position.x;
    // The side is picked once per run, from where both stand now. Update follows the actor's x but
    // keeps the side, so she is not sent round to the other side halfway.
    side = ChooseSide(*target, player->form, mode, distance);
    return kStatus_Running;
}

void ScriptActionWalkToActor::PostToPlayer(uint8_t type, uint8_t facing, uint8_t pose, uint16_t speed,
                                           const FixedVec2& point) {
    Post(env, kPlayerId, Event(type, 0, facing, pose, speed, point));
}

uint16_t ScriptActionWalkToActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    ++counter;
    const GameEntity* target = FindActor(actor);
    if (target) actorX = target->position.x;
    GameEntity* form = ActivePlayerForm(env);
    switch (phase) {
    case 0:
        // The first three Updates neither look for a reply nor post, so an answer still visible
        // from an earlier command is ignored for that long.
        if (counter <= 3) return kStatus_Running;
        if (ReplyVisible(env, kPlayerId)) {
            phase = 1;
            counter = 0;
            return kStatus_Running;
        }
        if (form)
            PostToPlayer(kScriptEvent_MoveTo, 0, kWalkState, kWalkSpeed,
                         FixedVec2{TargetX(), form->position.y});
        return kStatus_Running;
    case 1:
        if (counter <= 3) return kStatus_Running;
        if (form) {
            // Flipped means facing left, so she turns towards the actor. If the actor is gone she
            // keeps her facing, and the event below carries whichever facing she now has.
            if (target) form->SetFlipX(target->position.x < form->position.x);
            PostToPlayer(kScriptEvent_SetState, (form->flags & Entity2D::kFlag_FlipX) ? 1 : 0, kStandState, 0,
                         FixedVec2{});
        }
        phase = 2;
        counter = 0;
        return kStatus_Running;
    default:
        if (counter <= 6) return kStatus_Running;
        state = kState_Done;
        return kStatus_Done;
    }
}

ScriptActionPlayerTransition::ScriptActionPlayerTransition(EnvBase* env, LevelScript* script,
                                                           const LevelObjectRecord& record)
    : ScriptAction(env, script), doorRect(record.params[1]), variant(record.params[2]),
      room(record.params[3]), jump(Word(record) ? 1 : 0) {
    const int keyFrame = record.params[0];
    qzPrintf("*ScriptAction Player Transition ctor -KeyFrame:%d  rectID:%d  (optional)TransportToRect:%d\n",
             keyFrame, int(doorRect), int(room));
    if (jump)
        qzPrintf(
            "*ScriptAction Player Transition ctor -KeyFrame:%d  rectID:%d  (optional)TransportToRect:%d\n",
            keyFrame, int(doorRect), int(room));
}

uint16_t ScriptActionPlayerTransition::Update() {
    if (state == kState_Done) return kStatus_Done;
    if (env) {
        if (room) {
            env->SwitchRoom(room, env->screenEffects.alpha > kInstantOverlayLevel);
        } else {
            qzPrintf(" Transporting Player based on data from rectID:%d\n", int(doorRect));
            env->UseDoor(doorRect, variant == 0, false);
        }
    }
    // With the jump the request repeats until the key frame jumps; the level ignores it meanwhile.
    if (jump) return kStatus_Jump;
    state = kState_Done;
    // The Update that makes the request still reports running; the next one reports done.
    return kStatus_Running;
}

void AddStoryActions(ScriptActionTable& table) {
    AddScriptAction<ScriptActionEnd>(table);
    AddScriptAction<ScriptActionJump>(table);
    AddScriptAction<ScriptActionMoveActor>(table);
    AddScriptAction<ScriptActionActorState>(table);
    AddScriptAction<ScriptActionShowActor>(table);
    AddScriptAction<ScriptActionPingActor>(table);
    AddScriptAction<ScriptActionControlLock>(table);
    AddScriptAction<ScriptActionWalkToActor>(table);
    AddScriptAction<ScriptActionPlayerTransition>(table);
}
