// Clip choices several enemies share.
#pragma once

#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

// The clip from the state's first frame; once it has ended, the fallback.
inline void ShowClipThenFallBack(EnemyBase& enemy, const AnimSequenceDesc* clip,
                                 const AnimSequenceDesc* fallback) {
    if (enemy.framesInState == 0)
        enemy.SetAnimation(clip, false);
    else if (enemy.Sequence() == clip && enemy.Ended())
        enemy.SetAnimation(fallback, false);
}

inline void FlipFacing(EnemyBase& enemy) {
    enemy.SetFlipX((enemy.flags & Entity2D::kFlag_FlipX) == 0);
}

// The turn clip; when it has ended the enemy faces the other way, the state ends and next shows.
inline void ShowTurnClip(EnemyBase& enemy, const AnimSequenceDesc* turn, const AnimSequenceDesc* next) {
    enemy.SetAnimation(turn, false);
    if (!enemy.Ended()) return;
    FlipFacing(enemy);
    if (enemy.ai) enemy.ai->stateTimer = 0;
    enemy.SetAnimation(next, false);
}
