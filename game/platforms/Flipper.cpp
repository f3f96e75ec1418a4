/*
 * Runs a path platform as a state machine. A hit or a trigger starts a turn, EnterState halts the
 * platform for it, and StepFlip advances the angle and the timers. Its timers use 0 for off and
 * start at 1, so they count whatever the state. CheckTriggers may then change the state before
 * FollowPath moves the platform.
 */
#include "game/platforms/Flipper.h"

#include "game/core/GameSoundPlayer.h"
#include "game/platforms/PathPlatform.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

Flipper::Flipper(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                 LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, path_solid::WithArt(record, kAnimationAsset), spawn),
      flipAttack(ContactAttack(position)) {
    objectType = kObjectType;
    state = kState_Flat;
    angle = 0;
    // StepFlip passes the same solid kind to AddSolid when it restores the platform; keep them
    // equal.
    path_solid::SetUp(*this, path_solid::kSolidTileShaped, true);
}

void Flipper::EnterState() {
    if (state != kState_TurningBack && state != kState_TurningOverAfterHit &&
        state != kState_TurningOverAfterTrigger)
        return;
    PlaySoundEffect(kSoundFlip);
    const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr;
    loopSound.Start(kSoundFlip, 127, listener ? *listener : FixedVec2{});
    haltTimer = 1;
    // A turn begun during a halt restarts the timer but does not call Stop again.
    if (mode != kMode_Stopped) Stop();
}

void Flipper::UpdateState() {
    // Runs before FollowPath, so a halt that ends here lets the platform move in the same update.
    StepFlip();
    CheckTriggers();
    FollowPath();
}

void Flipper::StepFlip() {
    if (solidTimer != 0 && ++solidTimer == kSolidFrames) {
        solidTimer = 0;
        if (layer) layer->AddSolid(this, path_solid::kSolidTileShaped);
    }
    if (haltTimer != 0 && ++haltTimer == kHaltFrames) {
        haltTimer = 0;
        velocity = savedVelocity;
        mode = savedMode;
    }
    switch (state) {
    case kState_Flat:
        // She drops through it while it is off the solid list.
        if (path_solid::StrikeOnContact(*this, kContact_Top, flipAttack)) {
            solidTimer = 1;
            if (layer) layer->RemoveSolid(this);
        }
        break;
    case kState_TurningBack:
        angle = uint16_t(angle - kTurnStep);
        // The exact comparison works because 32768 is 8 steps of 4096, so a turn takes 8 updates.
        if (angle == 0) state = kState_Flat;
        break;
    case kState_UpsideDownAfterHit:
        // Standing on top resets the count, so it turns back only after 120 updates in a row
        // without top contact.
        if (flipTimer == kUpsideDownFrames) state = kState_TurningBack;
        if (solidContacts & kContact_Top)
            flipTimer = 0;
        else
            ++flipTimer;
        path_solid::StrikeOnContact(*this, kContact_Bottom, flipAttack);
        break;
    case kState_TurningOverAfterHit:
    case kState_TurningOverAfterTrigger:
        angle = uint16_t(angle + kTurnStep);
        if (angle == kUpsideDown) {
            state = state == kState_TurningOverAfterHit ? kState_UpsideDownAfterHit
                                                        : kState_UpsideDownAfterTrigger;
            flipTimer = 0;
        }
        break;
    case kState_UpsideDownAfterTrigger:
        path_solid::StrikeOnContact(*this, kContact_Bottom, flipAttack);
        break;
    default:
        break;
    }
}

void Flipper::CheckTriggers() {
    // Without this wait a trigger still under the box would turn it straight back. The state after
    // a hit is exempt.
    if (framesInState <= kTriggerSettleFrames && state != kState_UpsideDownAfterHit) return;
    EntityList2D* objects = layer ? layer->GetObjectList() : nullptr;
    if (!objects) return;
    CollisionBox own;
    GetCollisionBox(own, 2);
    for (Entity2D* e = objects->head; e; e = e->next) {
        if (e->objectType != kTriggerObjectType) continue;
        CollisionBox trigger;
        e->GetCollisionBox(trigger, 1);
        if (!BoxesOverlap(trigger, own)) continue;
        // The turning states match neither branch, so several overlapping triggers cause one turn
        // per pass.
        if (state == kState_Flat)
            state = kState_TurningOverAfterTrigger;
        else if (state == kState_UpsideDownAfterHit || state == kState_UpsideDownAfterTrigger)
            state = kState_TurningBack;
    }
}

void Flipper::TakeHit(AttackRecord& record) {
    (void)record;
    // A hit during a turn or while upside down changes nothing.
    if (state == kState_Flat) state = kState_TurningOverAfterHit;
}

GameEntity* Flipper::Construct(const EntityConstructArgs& args) {
    return new Flipper(args.environment, args.layer, args.record, args.spawn);
}
