// The walking ship's cannonball: it flies until it reaches the arena floor height the ship read, then
// bursts in a blast that hurts. A grimlet ball also lets out two grimlets and its two shell halves. On a
// scaled-down background layer the ball draws smaller and darker.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class BossShip;

class BossShipCannonball : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 11; // "cannonball.an4"
    static constexpr uint32_t kPaletteAsset = 336;  // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint16_t kDepthBias = 4;
    static constexpr uint16_t kLandedDepthBias = 98;
    static constexpr Fixed kHalfSize = 2048;
    static constexpr Fixed kGrowth = 33;
    static constexpr int32_t kSoundRocks = 84, kSoundBrief = 77;

    BossShipCannonball(EntityEnvironment* environment, EntityLayer* layer, BossShip* owner, bool grimlets,
                       Fixed floorY, bool fired);

    void UpdateState() override;
    // Scaled by the layer's parallax and its own size; tinted grey behind the playfield.
    void Draw(const FixedVec2& camera) override;
    void ResetTransform() override;

    // The colour a ball on a layer of that parallax scale is drawn in.
    static uint32_t GreyFor(Fixed parallax);

    static const AnimSequenceDesc kBlast;

    uint8_t landed = 0;
    uint8_t grimlets = 0;
    GameEntityHandle owner;
    Fixed ownScale = kFixedOne;
    Fixed floorY = 0;

private:
    void Land();
};

// The two halves of a grimlet ball's shell: they spin and fall, and go once far below the view.
class CannonballShell : public GameEntity {
public:
    static constexpr Fixed kFarBelow = FixedFromInt(250);

    CannonballShell(EntityEnvironment* environment, EntityLayer* layer, bool right);
    void UpdateState() override;

    uint8_t right;
};

class CannonballShellRight : public CannonballShell {
public:
    CannonballShellRight(EntityEnvironment* environment, EntityLayer* layer)
        : CannonballShell(environment, layer, true) {}
};

class CannonballShellLeft : public CannonballShell {
public:
    CannonballShellLeft(EntityEnvironment* environment, EntityLayer* layer)
        : CannonballShell(environment, layer, false) {}
};

// A velocity of tenths of a pixel, rounded to the nearest 20.12 value (halves away from zero).
Fixed TenthsOfPixel(int32_t tenths);
// The entity is more than margin below the bottom of the view.
bool IsFarBelowView(const GameEntity& entity, Fixed margin);
// The heroine stands on the entity's layer with her box 1 inside its box 2.
GameEntity* HeroineInBox2(GameEntity& entity);
// A blow from the entity's place with a fresh id, kind 0, damage 1, held one frame.
void StrikeHeroine(GameEntity& entity);
