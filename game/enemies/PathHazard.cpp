/*
 * Moves a blade along its path and attacks the heroine when they touch. The constructor prepares
 * the tile probe and builds the path; UpdateState then tests for contact, moves, and spins the
 * sprite, in that order.
 */
#include "game/enemies/PathHazard.h"

#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

PathHazard::PathHazard(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                       LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, record, spawn), lastDirection(forward),
      contactAttack(ContactAttack(position)) {
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kFilterValue;
    depthBias = kDepthBias;
    objectType = kObjectType;
    acceleration.y = 0;
    SetHealth(1);
    paletteRow = kPaletteRow;
    BuildPath();
}

void PathHazard::UpdateState() {
    // Contact is tested before the move, so it uses the place reached in the frame before.
    HitPlayer();
    FollowPath();
    if (forward != lastDirection) {
        lastDirection = forward;
        if (IsPointOnScreen(position.x, position.y, kViewMargin, kViewMargin)) PlaySoundEffect(kSoundReverse);
    }
    // Sixteen steps of 4096 make 65536, which wraps to 0 for a full turn. Writing angle after
    // FollowPath makes the spin win.
    spinAngle = uint16_t(spinAngle + kSpinStep);
    angle = spinAngle;
}

void PathHazard::HitPlayer() {
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return;
    CollisionBox herBox, ownBox;
    heroine->GetCollisionBox(herBox, 1);
    GetCollisionBox(ownBox, 2);
    if (!BoxesOverlap(herBox, ownBox)) return;
    // The sound is kept for when she is not blinking, but the attack is delivered either way.
    if (heroine->blinkFrames == 0) PlaySoundEffect(kSoundSlash);
    contactAttack.source = position;
    heroine->ReceiveAttack(contactAttack);
}

GameEntity* PathHazard::Construct(const EntityConstructArgs& args) {
    return new PathHazard(args.environment, args.layer, args.record, args.spawn);
}
