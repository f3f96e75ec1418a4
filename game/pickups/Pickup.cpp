/*
 * Carries a collectable from launch to removal. UpdateState runs a frame in order: ageing, tile
 * collision, the wait before taking, the touch test, the fall cap and the item-get sequence. The
 * state field steers it: Flying becomes Collectable, a derived OnCollect decides what follows, and
 * BeginItemGet switches to the presentation that UpdateItemGet plays. UpdateAttraction is not part
 * of that order; a class that wants the pull calls it before Pickup::UpdateState.
 */
#include "game/pickups/Pickup.h"

#include <cstdlib>
#include <cstring>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/progress/GameData.h"
#include "game/world/DialogueManager.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/TileCollision.h"

namespace {

// The slot's inventory bits are flag list 6.
constexpr uint8_t kItemList = 6;
constexpr Fixed kAttractAbovePlayer = 65536;             // 16 px
constexpr Fixed kHeldAhead = 36864, kHeldAbove = 122880; // 9 px, 30 px
// 192 is 128 + 64, so a pickup under the pull stops testing class bit 64 and keeps bit 128.
constexpr uint32_t kPickupFilterValue = 192, kAttractedFilterValue = 128;
constexpr uint32_t kBodyBox = 0, kTouchBox = 1;

Fixed Clamp(Fixed v, Fixed limit) {
    return v < -limit ? -limit : (v > limit ? limit : v);
}

} // namespace

Pickup::Pickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn, uint32_t paletteAsset)
    : GameEntity(environment, layer, AnimationAssetOf(record), paletteAsset, spawn) {
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kPickupFilterValue;
    SetHealth(1);
    depthBias = 3;
    state = kState_Flying;
    framesInState = 0;
    acceleration.y = kGravity;
    // Up is negative: a non-negative random number gives -20480 to -12289, about 5 to 3 px per
    // frame.
    velocity.y = -20480 + GameRand() % 8192;
    velocity.x = 0;
    ignoreShade = 1;
    // One the level placed lies until she takes it: its spawn is disarmed when it goes, so one that
    // aged out would be lost while the level stays loaded, and a retry puts her right beside it.
    despawnEnabled = spawn ? 0 : 1;
}

// Low byte first: 80 and 1 give 80 + 256 = 336. RecordWithAsset writes the same order, so the two
// must change together.
uint16_t Pickup::AnimationAssetOf(const LevelObjectRecord& record) {
    return uint16_t(record.params[12] | record.params[13] << 8);
}

LevelObjectRecord Pickup::RecordWithAsset(uint16_t animationAsset) {
    LevelObjectRecord record;
    std::memset(&record, 0, sizeof record);
    record.params[12] = uint8_t(animationAsset);
    record.params[13] = uint8_t(animationAsset >> 8);
    return record;
}

GameEntity* Pickup::Player() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    return manager ? manager->form : nullptr;
}

void Pickup::UpdateState() {
    UpdateDespawn();
    CollideWithTiles();
    if (state == kState_Flying && framesInState > kFramesBeforeCollect) state = kState_Collectable;
    TryCollect();
    if (velocity.y > kMaxFall) velocity.y = kMaxFall;
    if (state == kState_ItemGet) UpdateItemGet();
}

void Pickup::UpdateDespawn() {
    if (!despawnEnabled) return;
    ++age;
    if (age <= kBlinkAge) return;
    // From age 481 on, two hidden frames alternate with two shown ones: 482 and 483 hide it, 484
    // and 485 show it.
    if (age % 4 >= 2)
        flags |= kFlag_Hidden;
    else
        flags &= ~kFlag_Hidden;
    if (age > kExpireAge) {
        Destroy();
        // Keeps TryCollect, later in this same update, from handing out an item that is already
        // destroyed.
        state = kState_Removed;
    }
}

// Once the pull has begun, attracted skips the delay, range and item tests; her being on another
// layer merely pauses it.
bool Pickup::UpdateAttraction() {
    // A gem still settling, or out of her range, never needs the slot's item bits.
    if (!attracted && framesInState <= kAttractDelay) return false;
    GameEntity* player = Player();
    if (!player || player->layer != layer) return false;
    if (!attracted) {
        // Widened because the difference of two distant positions can overflow Fixed. The axes are
        // tested separately, so the range is a square reaching 48 px each way.
        const int64_t dx = int64_t(position.x) - player->position.x;
        const int64_t dy = int64_t(position.y) - player->position.y;
        if (std::llabs(dx) > kAttractRange || std::llabs(dy) > kAttractRange) return false;
        if (!GameData::Get().TestFlag(kItemList, kAttractItem)) return false;
    }
    velocity.x = Clamp(velocity.x, kAttractMaxSpeed);
    velocity.y = Clamp(velocity.y, kAttractMaxSpeed);
    attracted = 1;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kAttractedFilterValue;
    // Aims 16 px above her position: with her y at 409600 (100 px) the target is 344064 (84 px).
    const FixedVec2 toward{FixedWrapSub(player->position.x, position.x),
                           FixedWrapSub(FixedWrapSub(player->position.y, kAttractAbovePlayer), position.y)};
    NormalizeFixed(toward, acceleration);
    return true;
}

uint32_t Pickup::CollideWithTiles() {
    // Cleared again on each call, because a derived update may have just set gravity or the pull.
    if (landed) {
        acceleration = FixedVec2{};
        velocity.y = 0;
        return 0;
    }
    if (!tileProbe.layer) {
        tileContacts = 0;
        return 0;
    }
    TileBody body = BodyBox();
    // Most of a flight is in open air, where every probe below would find nothing.
    if (TileBodyInOpenAir(body, tileProbe, &openAir)) {
        tileContacts = 0;
        return 0;
    }
    const TileBody untouched = body;
    uint32_t contacts = SnapTileBodyToFloor(body, tileProbe, 3);
    contacts |= ResolveTileCollision(body, tileProbe, true);
    tileContacts = uint8_t(contacts);
    if (contacts & (kContact_Top | kContact_Bottom)) {
        // A deep push-out means the body was put inside the wall, not that it reached the floor.
        const int16_t y = std::abs(body.y - untouched.y) <= kMaxLandingPush ? body.y : untouched.y;
        ++bounceCount;
        // Three contacts bounce and the fourth brings it to rest. A bounce keeps three quarters of
        // the speed: 8192 down becomes -6144 up.
        if (bounceCount <= kBouncesBeforeRest) {
            const bool gem = objectType >= kFirstGemType && objectType <= kLastGemType;
            PlaySoundEffect(gem ? kSoundGemBounce : kSoundBounce);
            velocity.y = Fixed(double(velocity.y) * -0.75);
        } else {
            velocity = FixedVec2{};
            acceleration = FixedVec2{};
            landed = 1;
        }
        position.x = FixedFromInt(body.x);
        position.y = FixedFromInt(y);
    }
    if (contacts & (kContact_Left | kContact_Right)) {
        velocity.x = -velocity.x;
        position.x = FixedFromInt(body.x);
    }
    return contacts;
}

void Pickup::TryCollect() {
    // BeginItemGet leaves Collectable, so an item being presented is not taken a second time.
    if (state != kState_Collectable) return;
    GameEntity* player = Player();
    if (!player || player->layer != layer) return;
    CollisionBox body;
    player->GetCollisionBox(body, kBodyBox);
    if (OverlapsCollisionBox(kTouchBox, body)) OnCollect();
}

void Pickup::BeginItemGet(uint32_t conversation) {
    // That list runs while the level is frozen for the conversation.
    EntityList2D* display = layer ? layer->GetList(kEntityList_ItemGet) : nullptr;
    // It leaves its old list before joining the display list; without a display list it stays
    // where it is.
    if (display && ownerList != display) {
        if (ownerList) ownerList->Remove(this);
        display->Append(this);
    }
    if (EnvBase* level = dynamic_cast<EnvBase*>(environment); level && level->dialogue)
        level->dialogue->StartConversation(conversation);
    flags |= kFlag_Hidden;
    state = kState_ItemGet;
}

void Pickup::UpdateItemGet() {
    PlayerFormManager* manager = PlayerFormManager::Live();
    GameEntity* form = manager ? manager->form : nullptr;
    const bool human = form && form->objectType == kObjectType_Human;
    // Steps hang on exact values of framesInState, so setting the counter back is how a step
    // waits.
    switch (framesInState) {
    case 0:
    case 10:
    case 20:
        if (!manager) break;
        // Form 0 is requested again at 10 and 20 while the target is another form; once it is 0,
        // these frames take control away instead.
        if (PlayerTargetForm != 0) {
            manager->StartTransformation(0);
        } else {
            // Control stays with us until the end, not with the conversation.
            manager->SetControlEnabled(false);
            manager->returnControlAfterTalk = 0;
        }
        break;
    case 30:
        if (!human) {
            // Still turning back: look again in 10 frames.
            framesInState -= 10;
            break;
        }
        PlayerFormManager::Factory().SetControlEnabled(*form, false);
        if (manager->host) manager->host->PlayJingle(kJingleItemGet);
        form->state = kHumanStateHoldItem;
        form->forceEnter = 1;
        break;
    case 60:
        if (!human) break;
        // Held 9 px ahead on the side she faces, and shown for the first time since BeginItemGet
        // hid it.
        position.x = FixedWrapAdd(form->position.x, (form->flags & kFlag_FlipX) ? -kHeldAhead : kHeldAhead);
        position.y = FixedWrapSub(form->position.y, kHeldAbove);
        flags &= ~kFlag_Hidden;
        break;
    case 140: {
        const EnvBase* level = dynamic_cast<const EnvBase*>(environment);
        if (level && level->dialogue && !level->dialogue->IsIdle()) {
            // Counted up to 140 again at the end of this frame.
            framesInState = 139;
            break;
        }
        // Putting the item away and returning control wait until the dialogue is idle. Outside
        // human form both are skipped and the item just goes.
        if (human) {
            form->state = kHumanStatePutAway;
            form->forceEnter = 1;
            manager->SetControlEnabled(true);
            flags |= kFlag_Hidden;
        }
        Destroy();
        break;
    }
    default:
        break;
    }
}
