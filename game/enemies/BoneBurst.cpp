/*
 * Spawns one debris effect at the given point and puts the effect and its pieces at the enemy's
 * depth.
 */
#include "game/enemies/BoneBurst.h"

#include "game/effects/DebrisBurst.h"
#include "game/world/GameEntity.h"

namespace {

constexpr uint32_t kPieces = 10;
constexpr uint16_t kPalette = 333; // "master_enemy_palette_1.scn"
constexpr uint8_t kBoneBurstRow = 12;

} // namespace

void BurstIntoBones(GameEntity& enemy, const FixedVec2& at) {
    if (!enemy.layer) return;
    auto* bones = new DebrisBurst(enemy.environment, enemy.layer, "bone.anm", kPieces, kPalette, kBoneBurstRow);
    bones->SetPosition(at);
    bones->previousPosition = at;
    bones->depth = enemy.depth;
    // Equal bounds leave no depth spread; only the low 8 bits of the depth are kept.
    bones->particles->depthKeyMin = bones->particles->depthKeyMax = uint8_t(enemy.depth);
}
