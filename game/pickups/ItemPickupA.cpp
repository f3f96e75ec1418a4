/*
 * Gives one of two half keys, chosen by the type byte in the level record. HalfOf turns that byte
 * into an index shared by the table of rewards and the table of sequences, so both must keep the
 * same order. OnCollect writes the progress flag and the item bit to the save, then updates the
 * inventory and starts the matching presentation.
 */
#include "game/pickups/ItemPickupA.h"

#include "game/core/GameSoundPlayer.h"
#include "game/pickups/ItemPickups.h"
#include "game/progress/GameData.h"

namespace {

struct HalfKey {
    uint8_t flag, itemBit;
    uint32_t item, conversation;
};
constexpr HalfKey kHalfKeys[2] = {{27, 37, 37, 10034}, {28, 38, 38, 10036}}; // "halfkey1", "halfkey2"

constexpr AnimFrameStep kFirstSteps[] = {{60, 24}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kSecondSteps[] = {{60, 25}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kSequences[2] = {MakeAnimSequence("you_got_items.anm", 0, kFirstSteps, 2),
                                            MakeAnimSequence("you_got_items.anm", 0, kSecondSteps, 2)};

// Type 8 gives 0, type 9 gives 1 and anything else -1, which callers must check before using it as
// an index.
int HalfOf(uint8_t type) {
    return type == ItemPickupA::kTypeHalfKey1 ? 0 : type == ItemPickupA::kTypeHalfKey2 ? 1 : -1;
}

} // namespace

ItemPickupA::ItemPickupA(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteGlobal),
      itemType(record.params[ItemPickups::kByteObjectType]) {
    // The base class is told the item's type as well, so code that looks at objectType sees 8 or
    // 9.
    objectType = itemType;
    velocity.y = kLaunch;
    bounceCount = kBouncesBeforeRest; // lies still at the first contact
    depthBias = ItemPickups::kDepthBias;
    despawnEnabled = 0;
    // Named with its class because a virtual call from a constructor does not reach a derived
    // override anyway.
    ItemPickupA::EnterState();
}

void ItemPickupA::EnterState() {
    if (const int half = HalfOf(itemType); half >= 0) PlayAnimation(&kSequences[half], false);
}

void ItemPickupA::OnCollect() {
    PlaySoundEffect(ItemPickups::kSoundTaken);
    const int half = HalfOf(itemType);
    // An unknown type leaves the save and the inventory untouched and starts the presentation with
    // conversation 0.
    if (half < 0) {
        BeginItemGet(0);
        return;
    }
    const HalfKey& key = kHalfKeys[half];
    GameData::Get().SetFlag(kFlagList, key.flag, true);
    GameData::Get().SetItemBit(key.itemBit, true);
    ItemPickups::GiveItem(environment, key.item);
    BeginItemGet(key.conversation);
}
