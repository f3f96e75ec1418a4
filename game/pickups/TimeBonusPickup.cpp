/*
 * Adds time to a running level countdown when touched. The constructor fixes the bonus from the
 * record, UpdateState chooses between the pull and a plain fall, and OnCollect pays out and spawns
 * the digits.
 */
#include "game/pickups/TimeBonusPickup.h"

#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/pickups/TimeBonusDigits.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"

TimeBonusPickup::TimeBonusPickup(EntityEnvironment* environment, EntityLayer* layer,
                                 const LevelObjectRecord& record)
    : Pickup(environment, layer, record, nullptr, kPaletteAsset), record(record),
      bonusFrames(record.params[1] != 0 ? kFramesLarge : kFramesSmall) {
    paletteRow = kPaletteRow;
    depthBias = kDepthBias;
    flags &= ~kFlag_Persistent;
    // A fixed launch instead of the random one.
    velocity.y = kLaunch;
    despawnEnabled = 1;
}

TimeBonusPickup::~TimeBonusPickup() {
    // Unlinks itself so that the list is not left pointing at a deleted entity.
    if (ownerList) ownerList->Remove(this);
}

void TimeBonusPickup::UpdateState() {
    // Must come before Pickup::UpdateState, which clears the gravity set here once the pickup has
    // landed.
    if (!UpdateAttraction()) {
        velocity.x = 0;
        acceleration.y = kGravity;
    }
    Pickup::UpdateState();
}

void TimeBonusPickup::OnCollect() {
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && level->countdown) {
        PlaySoundEffect(kSoundTaken);
        level->countdown->framesLeft += uint32_t(bonusFrames);
        GameEntity* player = Player();
        // The digits live in the layer's ambient list, updated after the objects the same frame.
        EntityList2D* ambient = layer ? layer->GetList(kEntityList_Background) : nullptr;
        // Checked before the digits are created, so they are made only when there is a list to
        // hold them.
        if (player && ambient) {
            auto* digits = new TimeBonusDigits(environment, layer, bonusFrames > kFramesSmall);
            const FixedVec2 at{player->position.x, player->position.y - kDigitsAbove};
            digits->SetPosition(at);
            digits->previousPosition = at;
            ambient->Append(digits);
        }
    }
    Destroy();
}
