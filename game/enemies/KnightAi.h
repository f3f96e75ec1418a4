// The knight's behaviour: it patrols (walk, stand, turn; walls and drop-offs turn it round) until the
// heroine comes near, then faces her behind its shield, guards, lowers the shield, throws and backs
// off or stands, and goes back to patrolling once she has left.
#pragma once

#include <cstdint>

#include "game/world/AiBehavior.h"

class KnightAi : public AiBehavior {
public:
    enum Mode : uint8_t { kMode_Patrol = 0, kMode_Engaged = 4 };
    enum Event : uint32_t { kEvent_Near = 0x08, kEvent_HitWhileIdle = 0x200 };
    enum PlanKind : uint32_t { kPlan_Patrol = 2, kPlan_Engage = 3 };
    static constexpr uint16_t kDeadTimer = 168;

    using AiBehavior::AiBehavior;

    bool HandleEvent(uint32_t events) override;
    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;

private:
    void RunState(uint8_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); }
    // Lower the shield, face her, throw, then back off or stand.
    void QueueAttackTail();
    // Stand, turn and patrol again; answers whether the walk goes on.
    bool TurnBackAtEdges(uint32_t events);
};
