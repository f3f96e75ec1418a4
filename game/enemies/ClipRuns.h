// Clips of one run of frames (backwards when last is below first), their steps built once at start-up
// and kept alongside the descriptor.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct ClipRun {
    template <size_t N>
    ClipRun(const char (&name)[N], uint32_t row, int16_t first, int16_t last, int16_t ticks, int16_t tail)
        : steps(first <= last ? MakeAnimRun(first, int16_t(last - first + 1), ticks, tail)
                              : MakeAnimRunDescending(last, int16_t(first - last + 1), ticks, tail)),
          desc(MakeAnimSequence(name, row, steps.data(), steps.size())) {}
    // A clip of steps built elsewhere (markers, uneven runs).
    template <size_t N>
    ClipRun(const char (&name)[N], uint32_t row, std::vector<AnimFrameStep> built)
        : steps(std::move(built)), desc(MakeAnimSequence(name, row, steps.data(), steps.size())) {}
    ClipRun(const ClipRun&) = delete;
    ClipRun& operator=(const ClipRun&) = delete;

    std::vector<AnimFrameStep> steps;
    AnimSequenceDesc desc;
};

// The clip a state shows; states not listed show the fallback.
struct StateClip {
    uint8_t state;
    const ClipRun* clip;
};
template <size_t N>
const AnimSequenceDesc& ClipOfState(const StateClip (&table)[N], uint8_t state, const ClipRun& fallback) {
    for (const StateClip& entry : table)
        if (entry.state == state) return entry.clip->desc;
    return fallback.desc;
}

// A clip that ends the state when it has run out.
inline void PlayClipToEnd(EnemyBase& enemy, const AnimSequenceDesc& clip) {
    enemy.SetAnimation(&clip, false);
    if (enemy.Ended() && enemy.ai) enemy.ai->stateTimer = 0;
}

// The death clip until it has run out; the state then waits for removal.
inline void PlayDeathClip(EnemyBase& enemy, const AnimSequenceDesc& clip) {
    if (enemy.framesInState > 9 && enemy.Sequence() == &clip && enemy.Ended()) return;
    PlayClipToEnd(enemy, clip);
}

// Turned round at once, the state ends, the idle clip shows.
inline void TurnAtOnce(EnemyBase& enemy, const AnimSequenceDesc& idle) {
    enemy.SetFlipX((enemy.flags & Entity2D::kFlag_FlipX) == 0);
    if (enemy.ai) enemy.ai->stateTimer = 0;
    enemy.SetAnimation(&idle, false);
}

// The factory's maker of an enemy class.
template <class T, class Args> GameEntity* ConstructEnemy(const Args& args) {
    return new T(args.environment, args.layer, args.record, args.spawn);
}
