/*
 * Grants a new form and plays its item-get presentation. A table keyed by object type supplies the
 * form, inventory bit, conversation and picture, and the constructor, EnterState and OnCollect
 * look it up through FormOf.
 */
#include "game/pickups/TransformationPickup.h"

#include "game/core/GameSoundPlayer.h"
#include "game/pickups/ItemPickups.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"

namespace {

struct Form {
    uint16_t type;
    uint8_t form;
    uint8_t itemBit; // also the item given
    uint32_t conversation;
    AnimSequenceDesc sequence;
};
constexpr AnimFrameStep kElephantSteps[] = {{60, 7}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kMonkeySteps[] = {{60, 5}, {kAnimStep_Loop, 0}};
constexpr Form kForms[] = {
    {TransformationPickup::kTypeElephant, GameData::kForm_Elephant, 35, 10028, // "elephant1"
     MakeAnimSequence("you_got_items.anm", 0, kElephantSteps, 2)},
    {TransformationPickup::kTypeMonkey, GameData::kForm_Monkey, 34, 10026, // "monkey1"
     MakeAnimSequence("you_got_items.anm", 0, kMonkeySteps, 2)},
};

// Type 140 finds bit 35 and conversation 10028; a type not in the table gives null, which callers
// must test.
const Form* FormOf(uint32_t type) {
    for (const Form& f : kForms)
        if (f.type == type) return &f;
    return nullptr;
}

} // namespace

TransformationPickup::TransformationPickup(EntityEnvironment* environment, EntityLayer* layer,
                                           const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteBottom) {
    // Has to precede EnterState and FormOf below, as both read objectType.
    if (!spawn) objectType = record.type;
    depthBias = ItemPickups::kDepthBias;
    // Without a spawn the base constructor would let it blink and expire.
    despawnEnabled = 0;
    TransformationPickup::EnterState();
    // Pickup::UpdateState moves only Flying on to Collectable, so an owned one cannot be taken
    // again.
    if (const Form* f = FormOf(objectType); f && GameData::Get().TestList6Bit(f->itemBit))
        state = kState_Owned;
}

void TransformationPickup::EnterState() {
    if (const Form* f = FormOf(objectType)) PlayAnimation(&f->sequence, false);
}

void TransformationPickup::OnCollect() {
    PlaySoundEffect(ItemPickups::kSoundTaken);
    const Form* f = FormOf(objectType);
    if (!f) {
        BeginItemGet(0);
        return;
    }
    // The level and the item are recorded before the presentation starts, so they do not depend on
    // it finishing.
    GameData::Get().SetTransformationLevel(f->form, 1);
    ItemPickups::GiveItem(environment, f->itemBit);
    BeginItemGet(f->conversation);
}

GameEntity* TransformationPickup::Construct(const EntityConstructArgs& args) {
    return new TransformationPickup(args.environment, args.layer, args.record, args.spawn);
}

void TransformationPickup::Install() {
    EntityFactory::Register("TransformationPickup", &TransformationPickup::Construct);
}
