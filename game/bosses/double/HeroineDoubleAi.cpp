/*
 * Turns a mode into blocks of state-and-frames commands: PlanCommands draws a table row through
 * Pick, and PlanFallback expands a pattern number into pushes onto the queue. Construction starts
 * in kMode_Waiting, and the only mode change made here is from kMode_Start to kMode_PhaseOne.
 * HandleEvent works beside the planning, clearing the queue or adding commands of its own. The
 * bare state numbers are values of HeroineDouble::DoubleState.
 */
#include "game/bosses/double/HeroineDoubleAi.h"

#include "game/core/GameRandom.h"
#include "game/world/EnemyBase.h"

namespace {

// What each pick of a phase runs: a state for some frames, or a pattern (with the ring cleared first).
struct PickAction {
    uint16_t state; // 0: run the pattern
    uint16_t frames;
    uint8_t pattern;
    bool clear;
};
constexpr PickAction kPhaseOne[HeroineDoubleAi::kPicks] = {
    {20, 90, 0, false}, {0, 0, 2, false}, {0, 0, 5, false}, {0, 0, 3, true}, {0, 0, 4, false}, {23, 120, 0, false},
};
// Rows 2, 3 and 4 swap patterns 5, 3 and 4 for 8, 6 and 7; the other rows match phase one.
constexpr PickAction kPhaseTwo[HeroineDoubleAi::kPicks] = {
    {20, 90, 0, false}, {0, 0, 2, false}, {0, 0, 8, false}, {0, 0, 6, true}, {0, 0, 7, false}, {23, 120, 0, false},
};

} // namespace

HeroineDoubleAi::HeroineDoubleAi(EnemyBase* owner) : AiBehavior(owner) {
    mode = kMode_Waiting;
}

bool HeroineDoubleAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || (owner && owner->state == EnemyBase::kState_Dead)) {
        queue.Clear();
        stateTimer = 120;
        return false;
    }
    if (events & kEvent_ClearRing) queue.Clear();
    // Tested after the clear, so an event carrying both bits leaves just these three states
    // queued.
    if (events & kEvent_PhaseChange) {
        Run(45, 180);
        Run(27, 180);
        Run(21, 180);
    }
    return true;
}

uint8_t HeroineDoubleAi::Pick() {
    // Six rows less the two barred leave at least four, so the redraw can end. Both history fields
    // begin at 0, so row 0 cannot be the first pick.
    uint8_t r = uint8_t(GameRand() % int(kPicks));
    if (mode == kMode_PhaseTwo) {
        while (r == lastPick) r = uint8_t(GameRand() % int(kPicks));
        lastPick = r;
        return r;
    }
    while (r == lastPick || r == pickBefore) r = uint8_t(GameRand() % int(kPicks));
    pickBefore = lastPick;
    lastPick = r;
    return r;
}

void HeroineDoubleAi::PlanCommands() {
    RefreshTargetPosition();
    AcquireTarget();
    switch (mode) {
    case kMode_Start:
        PlanFallback(1, true);
        SetMode(kMode_PhaseOne);
        return;
    case kMode_PhaseOne:
    case kMode_PhaseTwo: {
        const PickAction& action = (mode == kMode_PhaseOne ? kPhaseOne : kPhaseTwo)[Pick()];
        if (action.state != 0)
            Run(action.state, action.frames);
        else
            PlanFallback(action.pattern, action.clear);
        return;
    }
    case kMode_Dying:
        Run(46, 360);
        Run(47, kForever);
        return;
    case kMode_Waiting:
        Run(48, kForever);
        return;
    default:
        return;
    }
}

void HeroineDoubleAi::PlanFallback(uint32_t pattern, bool clear) {
    // Numbers above 8 belong to the base class. Pattern 0 reaches the default case and queues
    // nothing, though clear still empties the queue.
    if (pattern > kPatterns) {
        AiBehavior::PlanFallback(pattern, clear);
        return;
    }
    if (clear) queue.Clear();
    switch (pattern) {
    case 1:
        Run(20, 60);
        return;
    case 2:
        Run(22, 30);
        Run(21, 120);
        return;
    case 3:
        Run(25, 128);
        Run(29, 300);
        for (int i = 0; i < 3; ++i) Run(30, 300);
        Run(20, 60);
        return;
    case 6:
        // The drop chain: each 41 moves on one perch.
        Run(25, 64);
        Run(29, 300);
        Run(40, 300);
        for (int i = 0; i < 4; ++i) Run(41, 300);
        Run(20, 60);
        return;
    case 4:
    case 7:
        Run(22, 30);
        Run(21, 180);
        Run(26, pattern == 4 ? 128 : 64);
        Run(32, 300);
        Run(33, pattern == 4 ? 135 : 270);
        Run(34, 300);
        Run(20, 60);
        return;
    case 5:
    case 8: {
        const bool second = pattern == 8;
        Run(22, 30);
        Run(21, 180);
        Run(24, second ? 64 : 128);
        const int climbs = second ? GameRand() % 4 + 3 : 3;
        for (int i = 0; i < climbs; ++i) {
            // Pattern 5 climbs for 90 to 149, then 60 to 119, then 30 to 89 frames; pattern 8 for
            // 10 to 34 each time.
            Run(35, uint16_t(second ? GameRand() % 25 + 10 : GameRand() % 60 + 90 - 30 * i));
            Run(36, 120);
            Run(39, uint16_t(second ? 15 : GameRand() % 10 + 20));
            Run(38, 300);
        }
        Run(37, 120);
        Run(20, 30);
        return;
    }
    default:
        return;
    }
}
