/*
 * Throws shards that loop through a range of frames, bounce a limited number of times and then
 * end. The constructor sets up the emitter, and UpdateState then applies the floor and wall rules
 * to each living shard, using the tile helpers of DebrisBurst. Unlike the shared count there,
 * landed keeps one count per shard, so shards end independently.
 */
#include "game/effects/JugShards.h"

#include <algorithm>

#include "game/effects/DebrisBurst.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {
constexpr const char* kAnimation = "jug_shard.anm";
constexpr const char* kPalette = "master_global_palette_1.scn";
constexpr Fixed kJugShardsGravity = 819;
constexpr Fixed kBounce = -3072; // three quarters back up, per whole pixel of fall
} // namespace

JugShards::JugShards(EntityEnvironment* env, EntityLayer* layer, uint8_t firstFrame, uint8_t lastFrame)
    : ParticleEmitter(env, kAnimation, 1, layer ? layer->GetLayerDepth() : 0, layer), env(env) {
    Particles2D& set = *particles;
    // One counter per shard, at 0 before the first update; the loop there also stops at the size
    // of this list.
    landed.assign(shardCount, 0);
    UsePalette(kPalette, kPaletteRow);
    set.animationMode = Particles2D::kAnim_LoopRange;
    set.firstFrame = firstFrame;
    set.lastFrame = lastFrame;
    set.frameTicks = 4;
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = 1;
    set.rate = kFixedOne;
    set.lifetimeMin = set.lifetimeMax = kLifetime;
    for (int i = 0; i < 4; ++i) set.velocityBox[i] = velocityBox[i];
    set.acceleration = FixedVec2{0, kJugShardsGravity};
}

void JugShards::UpdateState() {
    if (Finished()) return;
    const uint32_t n = std::min<uint32_t>(shardCount, uint32_t(particles->particles.size()));
    for (uint32_t i = 0; i < n && i < landed.size(); ++i) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime == 0) continue;
        if (TestFloor(p) & kFloorBit) {
            // The first kBounces floor contacts bounce; the next one ends the shard.
            if (landed[i] >= kBounces) {
                p.lifetime = 1;
            } else {
                ++landed[i];
                // Whole pixels only: a shard slower than 1 px a frame stops bouncing.
                p.velocity.y = (p.velocity.y / kFixedOne) * kBounce;
            }
        } else if (DebrisBurst::WallBeside(layer ? layer->GetCollisionLayer() : nullptr, p)) {
            p.velocity.x = -p.velocity.x;
        }
    }
}

// A floor is a solid tile or an id within the first and last floor ids, both included, 1 px below
// the shard. There is no ledge or ceiling case as in DebrisBurst.
uint32_t JugShards::TestFloor(const Particle2D& p) {
    const int32_t px = p.position.x >> 12, py = p.position.y >> 12;
    const TileType* below = DebrisBurst::TileAt(layer ? layer->GetCollisionLayer() : nullptr, px, py + 1);
    probe = FixedVec2{p.position.x, p.position.y + kFixedOne};
    if (below && (below->Class() == DebrisBurst::kSolidKind ||
                  (below->id >= kFloorIdFirst && below->id <= kFloorIdLast)))
        return kFloorBit;
    return 0;
}
