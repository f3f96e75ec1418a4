// The bubble shot. A friendly one (the mermaid's) pops on the first enemy that takes it; a hostile one
// (the heroine double's) hits the player's form and flies on through her. Both fly straight with the
// speed their creator gave, pop on tiles and solid objects (thin floors let them pass) and go without a
// pop once off screen. Lives on its layer's projectile list.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AttackRecord.h"
#include "game/player/PlayerShot.h"

class PlayerBubble : public PlayerShot {
public:
    static constexpr uint32_t kAnimationAsset = 22; // "player_bubble.anm"
    static constexpr uint32_t kPaletteAsset = 333;
    static constexpr uint32_t kPaletteRow = 6;
    static constexpr Fixed kOffScreenMargin = 61440; // 15 px
    static constexpr Fixed kKnockBack = 12288;
    static constexpr uint32_t kPopAsset = 23; // the popcorn burst
    static constexpr int32_t kSoundPop = 77;

    // unused: what the heroine double hands over; the bubble needs nothing of it.
    PlayerBubble(EntityEnvironment* environment, EntityLayer* layer, uint32_t unused, bool hostile);

    void UpdateState() override;

    // Hostile: the player's form under the bubble takes it. Friendly: the first enemy listed that is
    // shown, accepts it and meets the bubble takes it, and the bubble pops. Whether one was met.
    bool HitTest();
    // The burst where the bubble is, then the bubble goes.
    void Pop();

    static const AnimSequenceDesc& Clip();

    uint8_t hostile = 0;
    AttackRecord attack;

protected:
    void Blocked() override { Pop(); }
};
