/*
 * Plays one of two seven-picture clips once and strikes the heroine on the way, with kDust and
 * kRocks sharing the same step table.
 */
#include "game/bosses/ship/FootfallShock.h"

#include "game/bosses/ship/BossShipCannonball.h"

namespace {
constexpr AnimFrameStep kSteps[] = {{3, 0}, {3, 1}, {3, 2}, {3, 3},
                                    {3, 4}, {3, 5}, {3, 6}, {kAnimStep_End, 0}};
} // namespace

const AnimSequenceDesc FootfallShock::kDust =
    MakeAnimSequence("gs_footfalls.an4", 8, kSteps, std::size(kSteps));
const AnimSequenceDesc FootfallShock::kRocks =
    MakeAnimSequence("gs_footfalls_rocky.an4", 13, kSteps, std::size(kSteps));

FootfallShock::FootfallShock(EntityEnvironment* environment, EntityLayer* layer, bool rocky)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, nullptr) {
    velocity = acceleration = FixedVec2{};
    depthBias = 94;
    PlayAnimation(rocky ? &kRocks : &kDust, true);
}

void FootfallShock::UpdateState() {
    // The strike comes before the end test, so the update that removes the shock still hurts.
    StrikeHeroine(*this);
    if (Ended()) Destroy();
}
