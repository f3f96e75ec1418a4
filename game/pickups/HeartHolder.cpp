/*
 * Raises the player's maximum health for good and fills her up. The constructor launches the
 * holder; OnCollect then updates the saved count, the living player and the form manager, shows
 * the item in the inventory, marks the record taken and starts the presentation. The saved count
 * and the live maximum are stored separately, so both have to be raised together.
 */
#include "game/pickups/HeartHolder.h"

#include "game/core/GameSoundPlayer.h"
#include "game/effects/PickupSparkle.h"
#include "game/pickups/ItemPickups.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/PlayerFormManager.h"

namespace {

constexpr AnimFrameStep kHolderSteps[] = {{8, 0}, {8, 1}, {8, 2}, {8, 1}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kHolderSequence =
    MakeAnimSequence("heart_holder.anm", HeartHolder::kPaletteRow, kHolderSteps, 5);

} // namespace

// The record is kept as a copy because OnCollect needs its flag bytes long after construction.
HeartHolder::HeartHolder(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteGlobal), record(record) {
    velocity.y = kLaunch;
    bounceCount = kBouncesBeforeRest - 1; // one bounce, then it lies still
    depthBias = ItemPickups::kDepthBias;
    despawnEnabled = 0;
    PlayAnimation(&kHolderSequence, false);
}

void HeartHolder::EnterState() {
    PlayAnimation(&kHolderSequence, false);
}

void HeartHolder::OnCollect() {
    PlaySoundEffect(ItemPickups::kSoundTaken);
    // The saved count goes up even when there is no player; the health steps below are then
    // skipped.
    ItemPickups::SetHeartHolders(uint8_t(GameData::Get().HeartHolders() + 1));
    GameEntity* player = Player();
    // The maximum must rise before health is filled further down. With 12 of 12, this gives a
    // maximum of 16 and the fill then reaches 16; the other order would leave her at 12.
    if (player) player->maxHealth = uint16_t(player->maxHealth + kHealthPerHolder);
    // The next form built takes its maximum from the manager.
    if (PlayerFormManager* manager = PlayerFormManager::Live(); manager && player)
        manager->maxHealth = player->maxHealth;
    ItemPickups::GiveItem(environment, kItemHearts);
    if (player) player->health = player->maxHealth;
    if (layer) {
        auto* sparkle = new PickupSparkle(environment, layer, "health_pickup.anm", kSparkles, kSparkleRow);
        sparkle->particles->animationMode = Particles2D::kAnim_Fixed;
        sparkle->particles->fixedFrame = 0;
    }
    // Records the pickup in the save slot through the copied record, so that IsTaken answers true
    // for it afterwards.
    ItemPickups::SetTaken(record);
    BeginItemGet(kConversation);
}

GameEntity* HeartHolder::Construct(const EntityConstructArgs& args) {
    return new HeartHolder(args.environment, args.layer, args.record, args.spawn);
}

void HeartHolder::Install() {
    EntityFactory::Register("HeartHolder", &HeartHolder::Construct);
}
