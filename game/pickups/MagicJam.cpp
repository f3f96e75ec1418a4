/*
 * Adds a magic jam to the save and presents it. The constructor picks the direction of launch from
 * the record; OnCollect takes control from the player, updates flag, item bit and count, then
 * informs the inventory and analytics before the presentation begins.
 */
#include "game/pickups/MagicJam.h"

#include "engine/platform/AnalyticsQueue.h"
#include "game/core/GameSoundPlayer.h"
#include "game/pickups/ItemPickups.h"
#include "game/progress/GameData.h"
#include "game/world/PlayerFormManager.h"

namespace {

constexpr AnimFrameStep kJamSteps[] = {{9, 0}, {9, 1}, {9, 2}, {9, 1}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kJamSequence = MakeAnimSequence("magicjam.an4", MagicJam::kPaletteRow, kJamSteps, 5);

} // namespace

MagicJam::MagicJam(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteGlobal), record(record) {
    // Positive y points down. A flags byte of 0x21 contains bit 0x20 and gives 16384, downward;
    // 0x01 gives -16384, upward.
    velocity.y = (record.params[ItemPickups::kByteFlags] & kLaunchDownBit) ? kLaunch : -kLaunch;
    bounceCount = kBouncesBeforeRest - 1;
    depthBias = ItemPickups::kDepthBias;
    despawnEnabled = 0;
    PlayAnimation(&kJamSequence, false);
}

void MagicJam::EnterState() {
    PlayAnimation(&kJamSequence, false);
}

void MagicJam::OnCollect() {
    PlaySoundEffect(ItemPickups::kSoundTaken);
    if (PlayerFormManager* manager = PlayerFormManager::Live()) manager->SetControlEnabled(false);
    GameData& data = GameData::Get();
    data.SetFlag(kFlagList, kFlagFound, true);
    data.SetItemBit(kItemBit, true);
    // Keeps the count within five bits: 4 becomes 5, and 31 becomes 0. The same new value goes to
    // the save and to analytics.
    const uint8_t jams = uint8_t((data.MagicJams() + 1) & kCountMask);
    data.SetMagicJams(jams);
    ItemPickups::GiveItem(environment, kItemMagicJams);
    ItemPickups::SetTaken(record);
    AnalyticsSendEvent("Player", "MagicJams", "Found", jams);
    BeginItemGet(kConversation);
}
