/*
 * Takes at most one event per call and turns it into changes of the boss's state, velocity,
 * position or flags. A move only sets the course; the reply goes out once a later move event finds
 * the boss close enough, so the event has to be seen again on the way.
 */
#include "game/enemies/BossScriptEvents.h"

#include <cstdlib>

#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"

void HandleBossScriptEvent(EnemyBase& boss) {
    RoomFlagTable* table = boss.environment ? boss.environment->GetRoomFlagTable() : nullptr;
    if (boss.scriptObjectId == 0) return;
    RoomFlag* entry = ScriptEvent::TakeFrom(table, boss.scriptObjectId, boss.scriptEventSweep);
    if (!entry) return;
    const ScriptEvent event = ScriptEvent::From(*entry);
    // Copied up front so that a reply can return the event's words unchanged.
    const uint64_t wordA = entry->GeneralWord(0), wordB = entry->GeneralWord(1);
    auto reply = [&] { table->Post(ScriptEvent::kReplyBank, boss.scriptObjectId, wordA, wordB); };
    switch (event.type) {
    case kScriptEvent_EnterState:
        boss.state = event.state;
        boss.forceEnter = 1;
        return;
    case kScriptEvent_MoveTo: {
        const int64_t s = event.speed;
        const int64_t dx = std::llabs(int64_t(boss.position.x) - event.point.x);
        // Not absolute: a boss higher than the point passes the height test at any distance. At 1
        // px a frame it must be within 2 px sideways and at most 4 px below.
        const int64_t above = int64_t(boss.position.y) - event.point.y;
        // A walk at speed 0 would never arrive: it jumps there.
        if (s == 0 || (dx <= 2 * s && above <= 4 * s)) {
            reply();
            boss.position = event.point;
            boss.velocity = FixedVec2{};
            return;
        }
        FixedVec2 direction;
        NormalizeFixed(FixedVec2{FixedWrapSub(event.point.x, boss.position.x),
                                 FixedWrapSub(event.point.y, boss.position.y)},
                       direction);
        ScaleFixed(direction, Fixed(s), boss.velocity);
        boss.state = event.state;
        boss.forceEnter = 0;
        // Nonzero facing sets the flip when moving right and clears it otherwise; zero reverses
        // both.
        boss.SetFlipX(boss.velocity.x > 0 ? event.facing != 0 : event.facing == 0);
        return;
    }
    case kScriptEvent_SetState:
        boss.state = event.state;
        boss.forceEnter = 0;
        if (event.facing != 0) boss.SetFlipX(true);
        return;
    case kScriptEvent_Show:
        if (event.show)
            boss.flags &= ~Entity2D::kFlag_Hidden;
        else
            boss.flags |= Entity2D::kFlag_Hidden;
        return;
    case kScriptEvent_Ping:
        reply();
        return;
    default:
        return;
    }
}
