/*
 * Flies the heroine's fire shot and ends it on the first thing that stops it. Launch builds the
 * shot, sets its motion and hands it to the layer's projectile list. UpdateState then tests
 * enemies first, water second and tiles last. An enemy or a block leads to Impact, water to
 * Fizzle, and both finish with Destroy.
 */
#include "game/player/Fireball.h"

#include <iterator>

#include "game/core/GameRandom.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr AnimFrameStep kFlySteps[] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kFly =
    MakeAnimSequence("fireball.an4", Fireball::kPaletteRow, kFlySteps, std::size(kFlySteps));

constexpr uint32_t kTrailColour = 0xFF2222;
// Set before every delivery; these only fill the record until the first hit.
constexpr Fixed kInitialStrength = 16;
// The puffs: palette row, particles each, no spread; scattered up to this many px either way.
constexpr uint8_t kPuffRow = 3;
constexpr uint16_t kPuffParticles = 3;
constexpr int32_t kPuffScatter = 8;

} // namespace

Fireball::Fireball(EntityEnvironment* environment, EntityLayer* layer)
    : PlayerShot(environment, layer, kAnimationAsset, kPaletteAsset, kPaletteRow, kTrailColour),
      attack(AttackRecord::kKind_Fire, 1, position.x, position.y, kFixedOne, 0, kInitialStrength, 0, 0, 0,
             1) {
    solidContacts = 0;
    PlayAnimation(&kFly, false);
    tiltToSlope = 0;
}

const AnimSequenceDesc& Fireball::Clip() {
    return kFly;
}

Fireball* Fireball::Launch(EntityEnvironment* environment, EntityLayer* layer, const FixedVec2& from,
                           bool facingLeft, uint32_t casterDepth, Fixed vy) {
    EntityList2D* projectiles = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    // Checked before the shot is made, so a layer without the list leaves no unowned shot behind.
    if (!projectiles) return nullptr;
    auto* shot = new Fireball(environment, layer);
    const int32_t ahead = facingLeft ? -kLaunchAhead : kLaunchAhead;
    // From feet at (100, 200) px, facing left, the shot starts at (95, 182).
    shot->position = FixedVec2{FixedWrapAdd(from.x, FixedFromInt(ahead)),
                               FixedWrapSub(from.y, FixedFromInt(kLaunchAbove))};
    // Without this the first frame would seem to start from wherever the constructor left the
    // shot.
    shot->previousPosition = shot->position;
    shot->depth = casterDepth + 1;
    shot->velocity = FixedVec2{facingLeft ? -kLaunchSpeed : kLaunchSpeed, vy};
    shot->SetFlipX(facingLeft);
    projectiles->Append(shot);
    return shot;
}

void Fireball::UpdateState() {
    tileContacts = 0;
    // Impact has already destroyed the shot, so it must not go on to fizzle or hit a tile.
    if (HitTest()) return;
    if (ProbeWater()) {
        Fizzle();
        return;
    }
    CollideWithTiles();
    trail.RecordOwner(*this);
}

bool Fireball::HitTest() {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return false;
    CollisionBox flame;
    GetCollisionBox(flame, 2);
    for (Entity2D* e = enemies->head; e; e = e->next) {
        // The list links plain Entity2D objects; the class bit is what makes the cast below valid.
        if (!(e->classFlags & kClassGameEntity) || (e->flags & kFlag_Hidden)) continue;
        auto& target = static_cast<GameEntity&>(*e);
        if (target.state == kState_Dead || !target.OverlapsCollisionBox(1, flame)) continue;
        // One record serves the whole flight, so the fields that depend on place are filled in at
        // the moment of the hit.
        attack.source = position;
        AimKnockback(attack, target, kKnockBack);
        attack.hitPoint =
            FixedVec2{FixedFromInt(FixedToInt(position.x)), FixedFromInt(FixedToInt(position.y))};
        DeliverAttack(target, attack, true);
        Impact();
        // Leaving here also means e->next is not read after the target took the hit.
        return true;
    }
    return false;
}

void Fireball::Impact() {
    LeaveImpact(kImpactAsset, (flags & kFlag_FlipX) != 0);
    Destroy();
}

void Fireball::Fizzle() {
    if (layer) {
        for (uint32_t i = 0; i < kFizzlePuffs; ++i) {
            const bool toRight = (GameRand() & 1) != 0;
            auto* puff =
                new LandingDust(environment, layer, "landing_dust.anm", kPuffRow, toRight, kPuffParticles, 0);
            // Rolls of 0 to 15 give offsets from 8 down to -7 px.
            const int32_t dx = kPuffScatter - GameRand() % 16;
            const int32_t dy = kPuffScatter - GameRand() % 16;
            puff->SetPosition(FixedVec2{FixedWrapAdd(position.x, FixedFromInt(dx)),
                                        FixedWrapAdd(position.y, FixedFromInt(dy))});
        }
    }
    Destroy();
}
