/*
 * Walks an item through hidden, shown and taken, driven by saved flags. The constructor starts it
 * hidden, UpdateState switches the state once the story flag is set, EnterState applies the
 * visibility, and TakeHit ends it. Taking it writes only the level byte; nothing here sets the
 * flag that Gone reads.
 */
#include "game/pickups/FlagItemPickup.h"

#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"

namespace {

constexpr AnimFrameStep kSteps[] = {{6, 23}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kSequence = MakeAnimSequence("you_got_items.anm", 0, kSteps, 2);
constexpr uint16_t kDepthBias = 2;
constexpr uint32_t kFilterMode = 1, kFilterValue = 192;

bool Gone() {
    return GameData::Get().TestFlag(FlagItemPickup::kGoneList, FlagItemPickup::kGoneFlag);
}

} // namespace

FlagItemPickup::FlagItemPickup(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn), itemId(record.params[1]) {
    // Only an item built without a spawn takes its place from the record here; otherwise the
    // position left by the base constructor stands.
    if (!spawn) position = previousPosition = record.Position();
    tileContacts = 0;
    tileProbe.filter.mode = kFilterMode;
    tileProbe.filter.value = kFilterValue;
    depthBias = kDepthBias;
    PlayAnimation(&kSequence, false);
    state = kStateHidden;
}

void FlagItemPickup::EnterState() {
    if (state == kStateHidden) {
        flags |= kFlag_Hidden;
        if (Gone()) Destroy();
    } else if (state == kStateShown) {
        flags &= ~kFlag_Hidden;
    }
}

void FlagItemPickup::UpdateState() {
    // Changes the state alone; the hidden flag is cleared when EnterState runs for the new state.
    if (state == kStateHidden && GameData::Get().TestFlag(kStoryList, kStoryFlagShown)) state = kStateShown;
}

bool FlagItemPickup::CanBeHit(const AttackRecord& record) {
    (void)record;
    return true;
}

bool FlagItemPickup::CanTakeDamage(const AttackRecord& record) {
    (void)record;
    return true;
}

void FlagItemPickup::TakeHit(AttackRecord& record) {
    // Every attack may hit the item, so the sorting happens here: only a puff on a shown item goes
    // on. Gone is asked again because its flag may have been set since the item entered its hidden
    // state.
    if (Gone() || state != kStateShown || record.kind != kPuffAttack) return;
    // In any other kind of environment the item still goes, but no byte is written. With itemId 7,
    // byte 7 of bank 1 becomes 21.
    if (auto* level = dynamic_cast<EnvBase*>(environment))
        level->levelBytes.Set(kLevelByteBank, itemId, kLevelByteTaken);
    // Taken once: a second puff in the same frame finds it leaving.
    state = kState_Destroy;
    Destroy();
}

GameEntity* FlagItemPickup::Construct(const EntityConstructArgs& args) {
    return new FlagItemPickup(args.environment, args.layer, args.record, args.spawn);
}

void FlagItemPickup::Install() {
    EntityFactory::Register("FlagItemPickup", &FlagItemPickup::Construct);
}
