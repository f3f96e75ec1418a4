/*
 * Carries out one script event on an entity. HandleScriptEvent takes the entry for the object's id
 * from the room flag table, decodes it and switches on its type; the rules argument selects the
 * boss variants. Replies go back through the same table, in the reply bank, under the same id.
 */
#include "game/world/ScriptEventHandler.h"

#include <cstdlib>

#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/GameEntity.h"

namespace {

// The x box is four speeds wide in all, so a step of one speed cannot jump across it. For a boss
// dy keeps its sign: at speed 10 a dy of 40 arrives, 41 does not, and -1000 does.
bool Arrives(const GameEntity& entity, const ScriptEvent& event, ScriptEventRules rules) {
    const int64_t s = event.speed;
    const int64_t dx = std::llabs(int64_t(entity.position.x) - event.point.x);
    const int64_t dy = int64_t(entity.position.y) - event.point.y;
    if (rules == ScriptEventRules::kBoss) return dx <= 2 * s && dy <= 4 * s;
    return dx <= 2 * s && std::llabs(dy) <= 2 * s;
}

} // namespace

void HandleScriptEvent(GameEntity& entity, ScriptEventRules rules) {
    const bool boss = rules == ScriptEventRules::kBoss;
    if (boss && entity.scriptObjectId == 0) return;
    RoomFlagTable* table = entity.environment ? entity.environment->GetRoomFlagTable() : nullptr;
    RoomFlag* entry = ScriptEvent::TakeFrom(table, entity.scriptObjectId, entity.scriptEventSweep);
    if (!entry) return;
    const ScriptEvent event = ScriptEvent::From(*entry);
    // Copied out of the entry, so the reply does not depend on it once Post writes to the table.
    const uint64_t wordA = entry->GeneralWord(0), wordB = entry->GeneralWord(1);
    auto reply = [&] { table->Post(ScriptEvent::kReplyBank, entity.scriptObjectId, wordA, wordB); };
    auto arrive = [&] {
        reply();
        entity.position = event.point;
        entity.velocity = FixedVec2{};
    };
    switch (event.type) {
    case kScriptEvent_EnterState:
    case kScriptEvent_SetState:
        entity.state = event.state;
        // Only a boss's EnterState forces the state to be entered; for other objects both event
        // types act alike.
        entity.forceEnter = boss && event.type == kScriptEvent_EnterState ? 1 : 0;
        // A facing of 0 leaves the boss as it was turned; it does not turn it back.
        if (boss && event.type == kScriptEvent_SetState && event.facing != 0) entity.SetFlipX(true);
        break;
    case kScriptEvent_MoveTo: {
        if (event.speed == 0 && !boss) {
            entity.SetFlipX(event.facing != 0);
            entity.state = event.state;
            entity.forceEnter = 0;
            arrive();
        } else if (event.speed == 0 || Arrives(entity, event, rules)) {
            // Close enough to arrive this frame (a boss's walk at speed 0 would never arrive: it jumps
            // there); the walk keeps its state and facing.
            arrive();
        } else {
            FixedVec2 direction;
            NormalizeFixed(FixedVec2{FixedWrapSub(event.point.x, entity.position.x),
                                     FixedWrapSub(event.point.y, entity.position.y)},
                           direction);
            // A unit direction times the speed: a point 30 px right and 40 px down at speed 2 px
            // gives (1.2, 1.6) px. No reply is sent yet, and arrival is tested only when another
            // move event is handled.
            ScaleFixed(direction, Fixed(event.speed), entity.velocity);
            entity.state = event.state;
            entity.forceEnter = 0;
            // Facing is relative to the walk: 0 leaves the sprite unflipped going right and flips
            // it going left. A purely vertical walk counts as left.
            entity.SetFlipX(entity.velocity.x > 0 ? event.facing != 0 : event.facing == 0);
        }
        break;
    }
    case kScriptEvent_Show:
        if (event.show)
            entity.flags &= ~Entity2D::kFlag_Hidden;
        else
            entity.flags |= Entity2D::kFlag_Hidden;
        break;
    case kScriptEvent_Ping:
        reply();
        break;
    default:
        break;
    }
}
