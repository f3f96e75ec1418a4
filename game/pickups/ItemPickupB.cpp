/*
 * Gives the beans or the grinder and records it in the save. The variant is settled once in the
 * constructor and from then on indexes both the sequences and the rewards, so the two tables must
 * stay in variant order. OnCollect sets the saved bit and flag before it updates the inventory and
 * starts the presentation.
 */
#include "game/pickups/ItemPickupB.h"

#include "game/core/GameSoundPlayer.h"
#include "game/pickups/ItemPickups.h"
#include "game/progress/GameData.h"

namespace {

// Here the item bit comes before the flag, the reverse of the half keys' table, and both are
// bytes, so a swapped pair would still compile.
struct Kind {
    uint8_t itemBit, flag;
    uint32_t item, conversation;
};
constexpr Kind kKinds[2] = {{29, 4, 29, 10030}, {30, 5, 30, 10032}}; // "beans", "grinder"

constexpr AnimFrameStep kBeanSteps[] = {{60, 20}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kGrinderSteps[] = {{60, 21}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kItemBSequences[2] = {MakeAnimSequence("you_got_items.anm", 0, kBeanSteps, 2),
                                            MakeAnimSequence("you_got_items.anm", 0, kGrinderSteps, 2)};

} // namespace

ItemPickupB::ItemPickupB(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         uint8_t variant, LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteBottom),
      variant(variant == kVariantBeans ? kVariantBeans : kVariantGrinder) {
    velocity.y = kLaunch;
    bounceCount = kBouncesBeforeRest; // lies still at the first contact
    depthBias = ItemPickups::kDepthBias;
    despawnEnabled = 0;
    // The field is meant, not the parameter that hides it. A raw variant of 7 would index past the
    // two sequences, while the field holds 1.
    PlayAnimation(&kItemBSequences[this->variant], false);
}

void ItemPickupB::EnterState() {
    PlayAnimation(&kItemBSequences[variant], false);
}

void ItemPickupB::OnCollect() {
    PlaySoundEffect(ItemPickups::kSoundTaken);
    const Kind& kind = kKinds[variant];
    GameData::Get().SetItemBit(kind.itemBit, true);
    GameData::Get().SetFlag(kFlagList, kind.flag, true);
    ItemPickups::GiveItem(environment, kind.item);
    BeginItemGet(kind.conversation);
}
