/*
 * Throws up the water splash as two mirrored bursts of particles, one to each side, sharing one
 * size taken from the entry speed; without a layer nothing is spawned.
 */
#include "game/player/PlayerFormEntity.h"

#include "game/effects/LandingDust.h"
#include "game/world/ParticleEmitter.h"

namespace {

// Row 5, twice the splash's size in drops a side, spread 1 px.
constexpr uint8_t kSplashRow = 5;
constexpr uint16_t kSplashSpread = 1;
constexpr Fixed kSplashSlowest = 819, kSplashFastest = 4096, kSplashLift = 12288, kSplashLiftPerSize = 1228;
constexpr Fixed kSplashSlowestLift = 8192, kSplashFall = 614;

} // namespace

void PlayerFormEntity::Splash(Fixed entrySpeed) {
    const uint8_t size = entrySpeed > 6 * kFixedOne ? 2 : entrySpeed > 4 * kFixedOne ? 3 : 1;
    if (!layer) return;
    for (const bool right : {true, false}) {
        auto* drops = new LandingDust(environment, layer, "water_particle.anm", kSplashRow, right,
                                      uint16_t(2 * size), kSplashSpread);
        Fixed* box = drops->particles->velocityBox;
        // The left burst negates and swaps the bounds, so the lower one stays first: 819 to 4096
        // becomes -4096 to -819.
        box[0] = right ? kSplashSlowest : -kSplashFastest;
        box[2] = right ? kSplashFastest : -kSplashSlowest;
        // Up is negative: size 3 gives -(12288 + 3 * 1228) = -15972, almost 4 px per frame.
        box[1] = -(kSplashLift + size * kSplashLiftPerSize);
        box[3] = -kSplashSlowestLift;
        drops->particles->acceleration = FixedVec2{0, kSplashFall};
        drops->SetPosition(position);
    }
}
