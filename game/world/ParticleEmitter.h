// The base of the game's particle effects in a level: an emitter entity that does not persist, ends by
// itself once a finite set has finished, and draws through its layer's parallax at a depth taken from
// the layer's priority. Particles that hurt attack through a proxy entity with the emitter's own record.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AttackRecord.h"
#include "game/core/TileBody.h"
#include "game/world/GameEntity.h"
#include "game/world/Q2dEntityEmitter.h"

class EntityLayer;
namespace Zd {
class CollisionLayer;
}

class ParticleEmitter : public Q2dEntityEmitter {
public:
    static constexpr uint32_t kObjectType = 5;
    static constexpr int16_t kDefaultDepthBias = 99;

    // layerPriority is the layer's priority in Fixed units; the emitter and its particles draw at
    // -99 - priority / 4096. The proxy attacker stands on layer.
    ParticleEmitter(Scene2D* scene, const char* animationName, uint16_t count, Fixed layerPriority,
                    EntityLayer* layer = nullptr);
    // Leaves the list that holds it, so that an owner may delete it outright.
    ~ParticleEmitter() override;

    // With tile collision on, tests the particles against the layer's tiles of kinds 6 and 7.
    void UpdateState() override;
    // New particles take the layer's parallax scale; while visible, the particles draw around the
    // emitter's screen position on its layer (position - camera without a layer).
    void Draw(const FixedVec2& camera) override;

    // Calls OnParticleHitEntity for every live particle whose pixel lies in the entity's box n (edges
    // included).
    virtual void CollideWithEntity(GameEntity& entity, uint32_t n);
    // The particle ends by default.
    virtual bool OnParticleHitEntity(GameEntity& entity, Particle2D& particle);
    // Calls OnParticleHitTile for every live particle in a solid part of a tile whose class is in mask;
    // points at or left of / above 0 test the empty tile.
    virtual void CollideWithTiles(uint32_t classMask, const Zd::CollisionLayer* collision);
    virtual bool OnParticleHitTile(Particle2D& particle);
    // The particles draw in row of the named palette (kept as it was when the palette is missing).
    void UsePalette(const char* paletteName, uint8_t row);

    // The attacker and the record of a particle's hit: one id for the emitter's life, so a target's
    // re-hit guard takes many particles as one swing.
    std::unique_ptr<GameEntity> proxyAttacker;
    AttackRecord contactAttack;
    EntityLayer* layer = nullptr;
    uint8_t tileCollision = 0;
    int16_t depthBias = kDefaultDepthBias;
};

// The flames or smoke of a burning entity at position, moving with it at a quarter of its velocity,
// spawned over its hurt box inset by 5 px, in row 12 of the global palette: two particles at once, then
// the emitter ends by itself. The caller files it into its layer's effect list.
ParticleEmitter* CreateBurnEffect(Scene2D* scene, Fixed layerPriority, const FixedVec2& position,
                                  const FixedVec2& velocity, const TileBody& hurtBox,
                                  EntityLayer* layer = nullptr);
// The burn effect of a game entity: at its position and velocity, over its hurt box (box 1), at the depth
// of its layer. Game entities spawn it through their burn-effect factory.
Entity2D* CreateBurnEffectFor(GameEntity& owner);
