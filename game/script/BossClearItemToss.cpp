/*
 * Runs the toss as a cycle of timed states: UpdateState decides when a phase is over and writes
 * the next state, while EnterState does the work of entering it. Wait leads to Rise, Hang, Fall
 * and back to Wait, and Launch, run on entering Rise, is where the cycle ends. arcX and arcY carry
 * the speed of the rise across the hang, so Fall has to be entered from Hang.
 */
#include "game/script/BossClearItemToss.h"

#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/level/BossClearItem.h"
#include "game/script/ScriptAction.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

BossClearItemToss::BossClearItemToss(EntityEnvironment* env, EntityLayer* layer,
                                     const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : ScriptedActor(env, layer, record, kAnimationAsset, kPaletteAsset, spawn), targetId(record.params[1]) {
    depthBias = kDepthBias;
    flags |= kFlag_Hidden;
    // Zero in the record keeps the state the base class starts with.
    if (record.params[2] != 0) state = record.params[2];
    paletteRowOverride = kRow;
    SetAnimation(&Clip(), true);
}

GameEntity* BossClearItemToss::Construct(const EntityConstructArgs& args) {
    return new BossClearItemToss(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& BossClearItemToss::Clip() {
    return BossClearItem::Clip(); // the seal's own turning clip
}

// The 7 added before dividing by 15 rounds the magnitude to the nearest unit and the sign is put
// back afterwards: 22 gives 29 / 15 = 1, 23 gives 30 / 15 = 2, -23 gives -2.
Fixed BossClearItemToss::StepToward(Fixed start, Fixed midpoint) {
    const int64_t d = int64_t(midpoint) - start;
    const int64_t magnitude = (std::llabs(d) + 7) / 15;
    return Fixed(d < 0 ? -magnitude : magnitude);
}

void BossClearItemToss::EnterState() {
    switch (state) {
    case kState_Idle:
        flags |= kFlag_Hidden;
        break;
    case kState_Wait:
        velocity = FixedVec2{};
        qzPrintf("hit up wait\n");
        flags |= kFlag_Hidden;
        break;
    case kState_Rise:
        qzPrintf("hit up flyup\n");
        Launch();
        break;
    case kState_Hang:
        // The vertical speed is turned round, so the fall drops as far as the item rose and covers
        // the same width again.
        arcX = velocity.x;
        arcY = -velocity.y;
        velocity = acceleration = FixedVec2{};
        break;
    case kState_Fall:
        velocity = FixedVec2{arcX, arcY};
        break;
    default:
        break;
    }
}

void BossClearItemToss::Launch() {
    // Tested on entering Rise, so after the third landing the item still waits out one hidden
    // phase before it goes.
    if (tossCount >= kTosses) {
        Destroy();
        return;
    }
    const FixedVec2* player = environment ? environment->GetPlayerPosition() : nullptr;
    EntityList2D* scripted = layer ? layer->GetList(kEntityList_Scripted) : nullptr;
    GameEntity* target = scripted ? ScriptAction::FindActorById(*scripted, targetId) : nullptr;
    // Without both ends the arc has nowhere to go.
    if (!player || !target) {
        Destroy();
        return;
    }
    PlaySoundEffect(kLaunchSound);
    const FixedVec2 from = *player;
    SetPosition(FixedVec2{from.x, from.y - kRaise});
    previousPosition = position;
    // The rise covers this half of the way in 15 frames and the fall the other: from 100 to 200
    // the midpoint is 150.
    arcX = Fixed((int64_t(target->position.x) + from.x) >> 1);
    arcY = from.y - kApexRise;
    qzPrintf("targetx %u, playerx %u, midpointx %u\n", uint32_t(target->position.x >> 12),
             uint32_t(from.x >> 12), uint32_t(arcX >> 12));
    flags &= ~uint32_t(kFlag_Hidden);
    ++tossCount;
    velocity = FixedVec2{StepToward(from.x, arcX), kRiseSpeed};
}

void BossClearItemToss::UpdateState() {
    ScriptedActor::UpdateState();
    // This frame is the last of the phase.
    if (framesInState + 1 < kPhaseFrames) return;
    // With framesInState at 13 the test above still returns; at 14 the phase moves on.
    switch (state) {
    case kState_Wait:
        state = kState_Rise;
        break;
    case kState_Rise:
        state = kState_Hang;
        break;
    case kState_Hang:
        state = kState_Fall;
        break;
    case kState_Fall:
        PlaySoundEffect(kLandSound);
        state = kState_Wait;
        break;
    default:
        break;
    }
}
