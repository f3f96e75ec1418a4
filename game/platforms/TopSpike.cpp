/*
 * Moves a solid block along its path and strikes the heroine through the shared contact rule while
 * the block holds a top contact.
 */
#include "game/platforms/TopSpike.h"

#include "game/platforms/PathPlatform.h"
#include "game/world/EntityFactory.h"

TopSpike::TopSpike(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                   LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, path_solid::WithArt(record, kAnimationAsset), spawn),
      spikeAttack(ContactAttack(position)) {
    path_solid::SetUp(*this, path_solid::kSolidBox, true);
}

void TopSpike::UpdateState() {
    // Tested before the ride moves the block, so its box is still where this update found it.
    path_solid::StrikeOnContact(*this, kContact_Top, spikeAttack);
    FollowPath();
}

GameEntity* TopSpike::Construct(const EntityConstructArgs& args) {
    return new TopSpike(args.environment, args.layer, args.record, args.spawn);
}
