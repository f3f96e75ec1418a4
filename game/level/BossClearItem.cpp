/*
 * Runs the seal pickup from waiting to reward. The level script sets the armed state; from then on
 * ApplyGravity tests for a touch once per call, and CheckTouch plays the music, grants the seal,
 * removes the object and reports back through the level bytes. Update and ApplyGravity both stop
 * while the world is frozen, so the seal cannot be taken during that time.
 */
#include "game/level/BossClearItem.h"

#include <iterator>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/pickups/ItemPickups.h"
#include "game/level/WarpAltar.h"
#include "game/progress/GameData.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"

namespace {

constexpr uint32_t kFormBox = 0, kTouchBox = 1;

constexpr AnimFrameStep kSteps[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kClip =
    MakeAnimSequence("boss_clear_item.anm", BossClearItem::kPaletteRow, kSteps, std::size(kSteps));

} // namespace

// The spawn stays with the factory: a taken seal must not come back while the level runs.
BossClearItem::BossClearItem(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record)
    : ScriptedActor(environment, layer, record, kAnimationAsset, kPaletteAsset, nullptr),
      flagGated(record.params[1] != 0 ? 1 : 0) {
    depthBias = kDepthBias;
    velocity = acceleration = FixedVec2{};
    gravity = 0;
    spareHalf = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    state = kState_Inert;
    SetAnimation(&kClip, false);
}

const AnimSequenceDesc& BossClearItem::Clip() {
    return kClip;
}

GameEntity* BossClearItem::Construct(const EntityConstructArgs& args) {
    return new BossClearItem(args.environment, args.layer, args.record);
}

void BossClearItem::Install() {
    EntityFactory::Register("BossClearItem", &BossClearItem::Construct);
    EntityFactory::Register("WarpAltar", &WarpAltar::Construct);
}

bool BossClearItem::WorldFrozen() const {
    return IsWorldFrozen(environment);
}

void BossClearItem::Update() {
    if (WorldFrozen()) return;
    GameEntity::Update();
}

void BossClearItem::ApplyGravity() {
    if (WorldFrozen()) return;
    acceleration.y = gravity;
    DampVelocityX();
    // Gravity is 0, so the seal hangs in place and this step mainly serves the touch test.
    if (state == kState_Armed) CheckTouch();
}

void BossClearItem::UpdateAnimation() {
    SetAnimation(&kClip, false);
}

// Needs a live human form on the seal's own layer; another form passes through without effect. If
// the environment is not an EnvBase, the reward is still given, but the area music and the script
// mark are skipped. Destroy must leave the object readable, since scriptObjectId is used after it.
void BossClearItem::CheckTouch() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    GameEntity* form = manager ? manager->form : nullptr;
    if (!form || form->objectType != kObjectType_Human || form->layer != layer) return;
    CollisionBox body;
    form->GetCollisionBox(body, kFormBox);
    if (!OverlapsCollisionBox(kTouchBox, body)) return;

    auto* level = dynamic_cast<EnvBase*>(environment);
    MusicFadeOutOrStop(0);
    PlayMusic(kMusicFanfare);
    if (level) level->SetAreaMusic(kAreaMusicAfter);
    PlaySoundEffect(kSoundTaken);
    PlayerFormManager::Factory().StopSpells(*form);
    GrantSeal(*form);
    Destroy();
    form->acceleration = FixedVec2{};
    form->state = kFormStateAfter;
    if (level) level->levelBytes.Set(kTakenBank, scriptObjectId, 1);
}

// A gated seal whose flag is set gives nothing, not even health; the flag is only tested here, not
// set. Otherwise both kinds heal fully and add one seal, but only the ungated kind sets the item
// bit and hands over the inventory item. Its count wraps: 2 becomes 3, and 3 becomes 0.
void BossClearItem::GrantSeal(GameEntity& form) {
    GameData& data = GameData::Get();
    if (flagGated) {
        if (data.TestFlag(kGateList, kGateBit)) return;
        form.AddHealth(form.maxHealth);
        data.SetMagicSeals(uint8_t(data.MagicSeals() + 1));
        return;
    }
    form.AddHealth(form.maxHealth);
    // The count has two bits: a fifth seal reads as none.
    const uint8_t seals = uint8_t((data.MagicSeals() + 1) & 3);
    data.SetMagicSeals(seals);
    data.SetItemBit(kItemSeal, true);
    ItemPickups::GiveItem(environment, kItemSeal);
    qzPrintf("magic seals: %u\n", unsigned(seals));
}
