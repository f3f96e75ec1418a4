// A shot flying straight with an afterimage trail in its own colours: it ends on solid tiles and solid
// objects (thin floors let it pass) and throws what it hits back along its flight.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/effects/AfterimageTrail.h"
#include "game/world/GameEntity.h"

class PlayerShot : public GameEntity {
public:
    static constexpr uint32_t kSolidTilesOnly = 0x80; // class 7; class-6 thin floors are flown through
    static constexpr uint16_t kDepthBias = 99;

    PlayerShot(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
               uint32_t paletteAsset, uint32_t paletteRow, uint32_t trailColour);
    PlayerShot(const PlayerShot&) = delete;
    PlayerShot& operator=(const PlayerShot&) = delete;

    void Draw(const FixedVec2& camera) override;
    // Tiles met end the shot (Blocked), as do solid objects, which report their contacts in the
    // layer's solid pass of the frame before.
    uint32_t CollideWithTiles() override;

    AfterimageTrail trail;

protected:
    virtual void Blocked() = 0;
    // Knock-back along the flight, and a target coming the other way is thrown back by its own speed
    // too.
    void AimKnockback(AttackRecord& attack, const GameEntity& target, Fixed strength) const;
    // The impact sprite of asset where the shot is, drawn at its depth.
    void LeaveImpact(uint32_t asset, bool flipped);
};
