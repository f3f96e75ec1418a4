/*
 * Gives a counted collectable that remembers which placed record it came from. The constructor
 * marks one already taken as Owned, and the first UpdateState destroys it; otherwise OnCollect
 * updates the slot's data and starts the presentation.
 */
#include "game/pickups/WarpSquid.h"

#include "game/core/GameSoundPlayer.h"
#include "game/pickups/ItemPickups.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr AnimFrameStep kSquidSteps[] = {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {kAnimStep_Loop, 0}};
// The count of 5 includes the loop marker after the four frames.
constexpr AnimSequenceDesc kSquidSequence = MakeAnimSequence("warpsquid.an4", WarpSquid::kPaletteRow, kSquidSteps, 5);

} // namespace

// Keeps a copy of the record, because OnCollect needs it to mark this squid as taken.
WarpSquid::WarpSquid(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteUncommon), record(record) {
    depthBias = ItemPickups::kDepthBias;
    despawnEnabled = 0;
    PlayAnimation(&kSquidSequence, false);
    if (ItemPickups::IsTaken(record)) state = kState_Owned;
}

void WarpSquid::EnterState() {
    PlayAnimation(&kSquidSequence, false);
}

void WarpSquid::UpdateState() {
    Pickup::UpdateState();
    if (state == kState_Owned) Destroy();
}

void WarpSquid::OnCollect() {
    PlaySoundEffect(ItemPickups::kSoundTaken);
    GameData& data = GameData::Get();
    data.SetItemBit(kItemBit, true);
    ItemPickups::SetWarpSquids(uint8_t(ItemPickups::WarpSquids() + 1));
    ItemPickups::GiveItem(environment, kItemWarpSquids);
    ItemPickups::SetTaken(record);
    // Reads the count after the increase: going from 2 to 3 sets the flag.
    if (ItemPickups::WarpSquids() > 2) data.SetFlag(kStoryList, kStoryFlagEnough, true);
    BeginItemGet(kConversation);
}

GameEntity* WarpSquid::Construct(const EntityConstructArgs& args) {
    return new WarpSquid(args.environment, args.layer, args.record, args.spawn);
}

void WarpSquid::Install() {
    EntityFactory::Register("WarpSquid", &WarpSquid::Construct);
}
