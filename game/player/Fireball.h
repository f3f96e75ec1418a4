// The heroine's fire shot: it flies straight with the speed it was launched with, leaves a red trail,
// burns the first enemy it touches, bursts on solid tiles and solid objects (thin floors let it pass)
// and fizzles out in water. Lives on its layer's projectile list.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AttackRecord.h"
#include "game/player/PlayerShot.h"

class Fireball : public PlayerShot {
public:
    static constexpr uint32_t kAnimationAsset = 52;
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint32_t kPaletteRow = 5;
    static constexpr Fixed kLaunchSpeed = 16384; // 4 px a frame
    static constexpr int32_t kLaunchAhead = 5;   // px in front of the caster
    static constexpr int32_t kLaunchAbove = 18;  // px above the caster's feet
    static constexpr Fixed kKnockBack = 12288;
    static constexpr uint32_t kImpactAsset = 15;
    static constexpr uint32_t kFizzlePuffs = 10;

    Fireball(EntityEnvironment* environment, EntityLayer* layer);

    // A shot from a caster standing at from: placed in front of her hand, flying her way at the launch
    // speed with vy, drawn just above her and filed on the layer's projectile list. None without a
    // projectile list.
    static Fireball* Launch(EntityEnvironment* environment, EntityLayer* layer, const FixedVec2& from,
                            bool facingLeft, uint32_t casterDepth, Fixed vy = 0);

    void UpdateState() override;

    // Burns the first enemy listed whose box 1 meets the shot's box 2, skipping hidden and dead ones;
    // the shot bursts on it. Whether one was met.
    bool HitTest();
    // The flame splash where the shot is, then the shot goes.
    void Impact();
    // Ten dust puffs scattered about the shot, then the shot goes.
    void Fizzle();

    static const AnimSequenceDesc& Clip();

    AttackRecord attack;

protected:
    void Blocked() override { Impact(); }
};
