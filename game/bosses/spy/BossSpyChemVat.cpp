/*
 * Flies a thrown vat until its underside touches a tile, then breaks it in one of two ways chosen
 * at construction. One kind raises a plume and stays on, hidden, to burn the heroine after a
 * delay; the other sends a shot to each side and is gone at once. UpdateState tells flight from
 * the delay by fuse, which is zero until Burst sets it.
 */
#include "game/bosses/spy/BossSpyChemVat.h"

#include <cstdlib>

#include "game/core/GameSoundPlayer.h"
#include "game/effects/PopcornExplosion.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"

namespace {
const ClipRun kShot("boss_spy_attacks.anm", BossSpyChemVat::kShotRow, 0, 5, 3, kAnimStep_Loop);
} // namespace

BossSpyChemVat::BossSpyChemVat(EntityEnvironment* environment, EntityLayer* layer, uint8_t kind)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, nullptr), kind(kind),
      burn(AttackRecord::kKind_Fire, kDamage, 0, 0, 0, 0, 0, 0, 0, 0, 1) {
    paletteRow = kPaletteRow;
    SetHealth(1);
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileClasses;
    tileContacts = 0;
    depthBias = kDepthBias;
    velocity = acceleration = FixedVec2{};
}

void BossSpyChemVat::UpdateState() {
    if (fuse != 0) {
        // The fuse starts at 1, so it runs out on update number kFuseFrames after the shatter, and
        // the burn is delivered at most once.
        if (++fuse > kFuseFrames) {
            GameEntity* player = environment ? environment->GetPlayerEntity() : nullptr;
            // Height does not matter: the plume stands over the whole spot.
            if (player && std::llabs(int64_t(player->position.x) - position.x) < kBurnReach)
                DeliverAttack(*player, burn, false);
            Destroy();
        }
        return;
    }
    CollideWithTiles();
    if (!(tileContacts & kContact_Bottom)) return;
    PlaySoundEffect(kSound_Shatter);
    if (kind == kKind_Plume)
        Burst();
    else
        Split();
}

// The vat outlives its picture here: it is stopped and hidden so that UpdateState can count the
// fuse at the same spot.
void BossSpyChemVat::Burst() {
    PlaySoundEffect(kSound_Plume);
    CollisionBox box;
    GetCollisionBox(box, 0);
    auto* plume = new PopcornExplosion(environment, layer, box);
    Particles2D& set = *plume->particles;
    set.rate = kPlumeRate;
    set.acceleration = FixedVec2{};
    for (int i = 0; i < 4; ++i) set.velocityBox[i] = kPlumeVelocity[i];
    plume->SetPosition(position);
    plume->tileCollision = 0;
    set.emissionMode = Particles2D::kEmit_Frames;
    set.emissionCount = kPlumeFrames;
    // Nothing keeps a pointer to the plume, so it has to remove itself when it is done.
    plume->selfDelete = 1;
    fuse = 1;
    velocity = FixedVec2{};
    flags |= kFlag_Hidden;
}

// Sends one shot left and one right at level speed. Without a shot list none is created, but the
// vat is still destroyed.
void BossSpyChemVat::Split() {
    EntityList2D* shots = Projectile::ShotList(*this);
    for (const bool left : {true, false}) {
        if (!shots) break;
        auto* shot = new Projectile(environment, layer, kShotAsset, kShotPalette, &kShot.desc, kShotRow, false);
        shot->AttachTrail(kTrailImages, kTrailInterval, 0);
        shot->position = shot->previousPosition =
            FixedVec2{position.x, FixedWrapAdd(position.y, FixedFromInt(kShotBelow))};
        shot->depth = depth - 1;
        shot->velocity = FixedVec2{left ? -kShotSpeed : kShotSpeed, 0};
        shot->attack->damage = kDamage;
        shot->SetFlipX(left);
        shots->Append(shot);
    }
    Destroy();
}
