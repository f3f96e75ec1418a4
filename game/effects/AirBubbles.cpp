/*
 * Emits one burst of bubbles at the player and steers each particle by hand after the emitter's
 * own update. The constructor starts from the shared burst settings and then overrides lifetime,
 * boxes and depth, so its order matters. Each update ends bubbles whose probe point is not in
 * water, and rewrites the x of the others as a sine around the x they were born at.
 */
#include "game/effects/AirBubbles.h"

#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/EffectFamily.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kRow = 5;
constexpr uint16_t kLifetimeMin = 400, kLifetimeMax = 500;
constexpr uint32_t kWaterKind = 8;
constexpr int32_t kProbeAbovePixels = 5;
constexpr int32_t kSwayPixels = 5;
constexpr Fixed kRiseSpeed = -1229, kRiseAcceleration = -82;
constexpr Fixed kFastRise = -8192; // beyond 2 px a frame the push upward stops

// The start-x array holds ten bubbles.
uint32_t KeptBubbles(uint32_t n) {
    // Limits the count before the emitter is built, so capacity, and with it count, stays within
    // startX: 12 asked for gives 10.
    if (n <= AirBubbles::kMaxBubbles) return n;
    qzPrintf("AirBubbles: %u bubbles, kept %u\n", n, AirBubbles::kMaxBubbles);
    return AirBubbles::kMaxBubbles;
}

} // namespace

AirBubbles::AirBubbles(EntityEnvironment* env, EntityLayer* layer, uint32_t n)
    : ParticleEmitter(env, "air_bubbles.anm", uint16_t(KeptBubbles(n)), layer ? layer->GetLayerDepth() : 0,
                      layer),
      count(particles->capacity), env(env) {
    Particles2D& set = *particles;
    // Sets both lifetime bounds to 400, so the upper bound has to be raised after this call.
    EffectFamily::UseBurstAtOnce(*this, kRow, kLifetimeMin);
    set.lifetimeMax = kLifetimeMax;
    set.spawnBox[0] = FixedFromInt(-13), set.spawnBox[1] = FixedFromInt(-10);
    set.spawnBox[2] = FixedFromInt(13), set.spawnBox[3] = FixedFromInt(10);
    set.velocityBox[0] = set.velocityBox[2] = 0;
    set.velocityBox[1] = set.velocityBox[3] = kRiseSpeed;
    set.acceleration = FixedVec2{0, kRiseAcceleration};
    // One group in two gets the player's depth + 1, the other the player's depth - 1.
    if (EffectFamily::Player(env)) EffectFamily::UsePlayerDepth(*this, env, GameRand() % 2 == 0 ? 1 : -1);
    SetPosition(EffectFamily::PlayerPosition(env, position));
    previousPosition = position;
    velocity = FixedVec2{};
    EffectFamily::AppendToEffects(layer, this);
    PlaySoundEffect(kSoundFirst + GameRand() % 3);
}

bool AirBubbles::InWater(const Particle2D& p) const {
    const Zd::CollisionLayer* collision = layer ? layer->GetCollisionLayer() : nullptr;
    if (!collision) return false;
    const int32_t px = FixedToInt(p.position.x), py = FixedToInt(p.position.y) - kProbeAbovePixels;
    const TileType* tile = px > 0 && py > 0 ? collision->GetTileTypeInfoAt(px, py) : collision->TypeRecord(0);
    return tile && tile->Class() == kWaterKind;
}

void AirBubbles::UpdateState() {
    ParticleEmitter::UpdateState();
    for (uint32_t i = 0; i < count; ++i) {
        Particle2D& p = particles->particles[i];
        if (p.lifetime <= 1) continue;
        if (!InWater(p)) {
            p.lifetime = 1; // ends at the next step
            continue;
        }
        // The acceleration belongs to the whole set, so the first bubble past the limit stops the
        // push for all of them. From -1229, 85 steps of -82 reach -8199, just beyond -8192.
        if (p.velocity.y < kFastRise) particles->acceleration = FixedVec2{};
        if (p.age <= 1) {
            startX[i] = p.position.x;
        } else {
            // The distance from the emitter's height is the phase: 8 px is 32768, halved 16384, a
            // quarter of the 65536 in a turn, which puts the bubble 5 px right of its start.
            const Angle16 a = AngleFromInt(std::abs(int64_t(position.y) - p.position.y) / 2);
            p.position.x = startX[i] + kSwayPixels * FixedSin(a);
        }
    }
}
