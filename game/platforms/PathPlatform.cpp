/*
 * Sets up solids that ride a path and moves two kinds of platform along it. The constructors call
 * the shared SetUp once the path follower base exists; it puts the entity on its layer's solid
 * list, then builds the path. From then on UpdateState drives the ride through FollowPath. The
 * halting kind adds a timer: TakeHit stops the ride and starts the count, and UpdateState counts
 * on and puts the saved motion back.
 */
#include "game/platforms/PathPlatform.h"

#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace path_solid {

// The record comes by value, so the caller's copy keeps its own asset. The id goes in low byte
// first: 161 is stored as 161 in byte 12 and 0 in byte 13.
LevelObjectRecord WithArt(LevelObjectRecord record, uint16_t animationAsset) {
    record.params[12] = uint8_t(animationAsset);
    record.params[13] = uint8_t(animationAsset >> 8);
    return record;
}

void SetUp(PathFollower& entity, uint8_t solidMode, bool withHealth) {
    entity.tileContacts = 0;
    entity.tileProbe.filter.mode = TileFilter::kClassMask;
    entity.tileProbe.filter.value = kFilterValue;
    entity.acceleration.y = 0;
    entity.depthBias = kDepthBias;
    entity.paletteRow = kPaletteRow;
    if (withHealth) entity.SetHealth(1);
    if (entity.layer) entity.layer->AddSolid(&entity, solidMode);
    entity.BuildPath();
}

bool StrikeOnContact(GameEntity& solid, uint8_t contact, const AttackRecord& attack) {
    if (!(solid.solidContacts & contact)) return false;
    GameEntity* heroine = solid.environment ? solid.environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != solid.layer || heroine->blinkFrames != 0) return false;
    CollisionBox own, hers;
    solid.GetCollisionBox(own, 0);
    heroine->GetCollisionBox(hers, 1);
    if (!BoxesOverlap(own, hers)) return false;
    solid.DeliverAttack(*heroine, attack, false);
    return true;
}

} // namespace path_solid

PathPlatform::PathPlatform(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                           LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, record, spawn) {
    path_solid::SetUp(*this, path_solid::kSolidTileShaped, true);
}

GameEntity* PathPlatform::Construct(const EntityConstructArgs& args) {
    return new PathPlatform(args.environment, args.layer, args.record, args.spawn);
}

HaltingPathPlatform::HaltingPathPlatform(EntityEnvironment* environment, EntityLayer* layer,
                                         LevelObjectRecord record, LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, record, spawn) {
    objectType = kObjectType;
    path_solid::SetUp(*this, path_solid::kSolidTileShaped, false);
}

void HaltingPathPlatform::TakeHit(AttackRecord& record) {
    (void)record;
    // A second Stop during a halt could save the halted motion over the one to resume.
    if (haltTimer != 0) return;
    Stop();
    haltTimer = 1;
}

void HaltingPathPlatform::UpdateState() {
    // A hit sets the timer to 1 and 299 updates bring it to 300; the next one restores the motion
    // before FollowPath, so the platform rides on in that same update.
    if (haltTimer == kHaltFrames) {
        haltTimer = 0;
        velocity = savedVelocity;
        mode = savedMode;
    }
    if (haltTimer != 0) ++haltTimer;
    FollowPath();
}

GameEntity* HaltingPathPlatform::Construct(const EntityConstructArgs& args) {
    return new HaltingPathPlatform(args.environment, args.layer, args.record, args.spawn);
}
