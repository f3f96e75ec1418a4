/*
 * Builds the item a defeated enemy leaves and hands that builder to GameEntity through
 * s_createDrop. Install has to run before drops can come from here.
 */
#include "game/pickups/Pickups.h"

#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/MagicRefill.h"
#include "game/world/GameEntity.h"

namespace {

// The item a defeated enemy leaves; DropItem places and files it.
GameEntity* CreateDrop(GameEntity& owner, const DropChoice& choice) {
    // Hearts and magic have no level record, so a zeroed one carries their animation asset. An
    // unlisted kind gives null, meaning no item.
    switch (choice.kind) {
    case DropChoice::kHeart:
        return new HealthPickup(owner.environment, owner.layer, choice.size,
                                Pickup::RecordWithAsset(HealthPickup::kAnimationAsset), nullptr);
    case DropChoice::kMagic:
        return new MagicRefill(owner.environment, owner.layer, choice.size,
                               Pickup::RecordWithAsset(MagicRefill::kAnimationAsset));
    case DropChoice::kGem:
        return Gem::CreateDrop(owner.environment, owner.layer, choice.colour, choice.size);
    default:
        return nullptr;
    }
}

} // namespace

void Pickups::Install() {
    Gem::Install();
    HealthPickup::Install();
    GameEntity::s_createDrop = &CreateDrop;
}
