/*
 * Handles a key that must be stood on to be taken. TryCollect checks that the key is at rest and
 * that the player's position lies inside its box, then OnCollect checks her form and footing. The
 * record is marked taken when the presentation starts, but UpdateState adds the key to the count
 * only at its end.
 */
#include "game/pickups/KeyPickup.h"

#include "game/gfx/EntityList2D.h"
#include "game/pickups/ItemPickups.h"
#include "game/world/PlayerFormManager.h"

namespace {

constexpr AnimFrameStep kKeySteps[] = {{10, 0}, {6, 1}, {6, 2}, {6, 1}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kKeySequence = MakeAnimSequence("key.anm", KeyPickup::kPaletteRow, kKeySteps, 5);
constexpr uint32_t kKeyBodyBox = 0;

} // namespace

KeyPickup::KeyPickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, ItemPickups::kPaletteGlobal), record(record) {
    // Far from the view it stays: a key must not be lost.
    flags |= kFlag_Persistent;
    velocity.y = kLaunch;
    depthBias = kDepthBias;
    despawnEnabled = 0;
    PlayAnimation(&kKeySequence, false);
}

// Leaves the list that still holds the key, which would otherwise keep a pointer to a destroyed
// object.
KeyPickup::~KeyPickup() {
    if (ownerList) ownerList->Remove(this);
}

void KeyPickup::EnterState() {
    PlayAnimation(&kKeySequence, false);
}

void KeyPickup::UpdateState() {
    Pickup::UpdateState();
    // Tests for one exact frame so that the key is counted once; a test for that frame or later
    // would add a key on each further update.
    if (state == kState_ItemGet && framesInState == kCountAtFrame) {
        ItemPickups::SetKeys(uint8_t(ItemPickups::Keys() + 1));
        if (PlayerFormManager* manager = PlayerFormManager::Live()) manager->hasKey = 1;
    }
}

void KeyPickup::TryCollect() {
    // Still bouncing: not yet.
    if (state != kState_Collectable || acceleration.y != 0) return;
    GameEntity* player = Player();
    if (!player || player->layer != layer) return;
    CollisionBox box;
    GetCollisionBox(box, kKeyBodyBox);
    // Her position is tested as a single point in whole pixels, edges included. A box at x 100
    // reaching from -8 to 8 accepts 92 to 108.
    const int32_t px = FixedToInt(player->position.x), py = FixedToInt(player->position.y);
    if (px >= box.x + box.left && px <= box.x + box.right && py >= box.y + box.top &&
        py <= box.y + box.bottom)
        OnCollect();
}

void KeyPickup::OnCollect() {
    GameEntity* player = Player();
    // A refusal here changes nothing, so a later TryCollect can succeed once she is human and has
    // footing.
    if (!player || player->objectType != kObjectType_Human) return;
    // The form's own frame has moved the last solid pass's bits to the previous ones by now.
    const uint8_t solid = player->solidContacts | player->solidContactsPrevious;
    if (!((player->tileContacts | solid) & kContact_Bottom)) return;
    ItemPickups::SetTaken(record);
    BeginItemGet(kConversation);
}
