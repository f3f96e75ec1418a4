#include "game/world/ScriptEventHandler.h"

#include <cstdlib>

#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/GameEntity.h"

void HandleScriptEvent(GameEntity& entity) {
    RoomFlagTable* table = entity.environment ? entity.environment->GetRoomFlagTable() : nullptr;
    RoomFlag* entry = table ? table->GetVisible(ScriptEvent::kMailboxBank, entity.scriptObjectId) : nullptr;
    if (!entry) return;
    const ScriptEvent event = ScriptEvent::From(*entry);
    const uint64_t wordA = entry->GeneralWord(0), wordB = entry->GeneralWord(1);
    auto reply = [&] { table->Post(ScriptEvent::kReplyBank, entity.scriptObjectId, wordA, wordB); };
    switch (event.type) {
    case kScriptEvent_EnterState:
    case kScriptEvent_SetState:
        entity.state = event.state;
        entity.forceEnter = 0;
        break;
    case kScriptEvent_MoveTo: {
        const int64_t s = event.speed;
        if (s == 0) {
            entity.SetFlipX(event.facing != 0);
            entity.state = event.state;
            entity.forceEnter = 0;
            reply();
            entity.position = event.point;
            entity.velocity = FixedVec2{};
        } else if (std::llabs(int64_t(entity.position.x) - event.point.x) <= 2 * s &&
                   std::llabs(int64_t(entity.position.y) - event.point.y) <= 2 * s) {
            // Close enough to arrive this frame; the walk keeps its state and facing.
            reply();
            entity.position = event.point;
            entity.velocity = FixedVec2{};
        } else {
            FixedVec2 direction;
            NormalizeFixed(FixedVec2{FixedWrapSub(event.point.x, entity.position.x),
                                     FixedWrapSub(event.point.y, entity.position.y)},
                           direction);
            ScaleFixed(direction, Fixed(s), entity.velocity);
            entity.state = event.state;
            entity.forceEnter = 0;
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
