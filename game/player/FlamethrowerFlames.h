// The heroine's flame spray: a particle emitter whose flames burn the enemies they touch (one fire
// attack per flame), bounce off solid tiles with a random loss of speed, slide along ceilings and curl
// up once past a ceiling's edge. She keeps it beside her and opens and closes the spray.
#pragma once

#include <array>
#include <cstdint>

#include "game/world/ParticleEmitter.h"

class EntityEnvironment;
class EntityLayer;
namespace Zd {
class CollisionLayer;
}

class FlamethrowerFlames : public ParticleEmitter {
public:
    static constexpr uint16_t kCount = 35;
    static constexpr uint8_t kPaletteRow = 12;
    static constexpr uint32_t kSolidClass = 7;
    // Spawn rate while she sprays: one flame a frame.
    static constexpr Fixed kSprayRate = kFixedOne;
    // The emitter sits this far above her position.
    static constexpr int32_t kHandHeight = 20;
    // Entity tests run on game frames that divide by this.
    static constexpr uint32_t kEntityTestPeriod = 5;

    struct FlameState {
        Fixed savedVy = 0; // the speed it rose into the ceiling with
        uint8_t underCeiling = 0;
        uint8_t hasHit = 0;
    };

    // Row 12 of the global palette; tile collision on. Spraying, placement and filing into a list are the
    // owner's.
    FlamethrowerFlames(EntityEnvironment* env, EntityLayer* layer);

    // Steps the flames, tests them against the layer's enemies on every fifth game frame, and lets
    // flames that slid past a ceiling's edge rise again.
    void Update() override;
    // Tests every second flame (the half alternates each update) against the entity's box n widened by
    // 5 px on the sides and 10 px above and below; the first flame inside that has not burnt yet burns it.
    void CollideWithEntity(GameEntity& entity, uint32_t n) override;
    // A fire attack at the flame, which then flies back off at a random speed and soon dies; false for a
    // flame that already burnt something.
    bool OnParticleHitEntity(GameEntity& entity, Particle2D& particle) override;
    // A flame that burnt something dies on a tile (true). Else it goes back to where its last move entered
    // a solid tile and bounces off a wall, floor or ceiling it met at that tile's edge; false.
    bool OnParticleHitTile(Particle2D& particle) override;
    // Clears the state of flames just started; a flame under a ceiling whose tile 16 px above is empty
    // rises again with its saved speed and keeps a quarter to three quarters of its horizontal speed.
    void ReleaseFromCeiling();

    // The spray as the heroine sets it up: off (rate 0, 120 left), flames of 34 or 35 frames that spin and
    // rise slowly from within 2 px of the emitter; placed and aimed as by FollowHeroine.
    void SetUpSpray(const FixedVec2& heroine, bool facingLeft);
    // The emitter 20 px above her position; new flames leave at 2 to 3 px a frame the way she faces.
    void FollowHeroine(const FixedVec2& heroine, bool facingLeft);
    void SetSpawnRate(Fixed rate) { particles->rate = rate; }
    bool IsSpraying() const { return particles->rate != 0; }
    // Her end: no more flames; once those in the air have gone the emitter deletes itself.
    void BurnOut();
    // Leaves its list for the new layer's effects; the flames' hits come from that layer (none: only
    // leaves the old one).
    void MoveToLayer(EntityLayer* newLayer);

    // Where the flame's last move, from (x - vx, y - vy) to (x, y), first entered a solid tile: sampled
    // every half pixel, then again in whole pixels from the sample before the first hit, never past the
    // move's end. False without a velocity or without such a point.
    bool FindEntryPoint(const Particle2D& particle, FixedVec2& entry) const;
    // The state of a flame of this emitter's set; none for any other particle.
    FlameState* StateOf(const Particle2D& particle);

    std::array<FlameState, kCount> states{};
    uint32_t frameCounter = 0;

private:
    bool SolidAt(const Zd::CollisionLayer* collision, const FixedVec2& point) const;
    // The horizontal and vertical bounce; false when the entry lies inside its tile's rows.
    void BounceOffWall(Particle2D& p, const FixedVec2& entry, Angle16 angle);
    bool BounceOffFloorOrCeiling(Particle2D& p, FlameState& state, const FixedVec2& entry, Angle16 angle);
};
