/*
 * Carries a heart from launch to healing. The constructor reduces the requested size to small or
 * large, throws the heart upward and starts its clip; UpdateState then moves it each frame, and
 * OnCollect heals the player, scatters sparkles and removes the heart. The stored size decides the
 * clip, the way of falling, the number of sparkles and the amount healed.
 */
#include "game/pickups/HealthPickup.h"

#include <cmath>

#include "game/core/GameSoundPlayer.h"
#include "game/effects/PickupSparkle.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr AnimFrameStep kLargeHealthSteps[] = {
    {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kSmallHealthSteps[] = {{6, 8}, {6, 9}, {6, 10}, {6, 11}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kLargeHealthClip =
    MakeAnimSequence("health_pickup.anm", HealthPickup::kPaletteRow, kLargeHealthSteps, 9);
constexpr AnimSequenceDesc kSmallHealthClip =
    MakeAnimSequence("health_pickup.anm", HealthPickup::kPaletteRow, kSmallHealthSteps, 5);

} // namespace

// The parameter hides the field of the same name, but SetAnimation reads the field, which SizeOf
// has already reduced to 2 or 4.
HealthPickup::HealthPickup(EntityEnvironment* environment, EntityLayer* layer, int32_t size,
                           const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, kPaletteAsset), size(SizeOf(size)) {
    depthBias = kDepthBias;
    velocity.y = kLaunch;
    SetAnimation();
}

const AnimSequenceDesc& HealthPickup::SequenceOf(int32_t size) {
    return size == kSizeSmall ? kSmallHealthClip : kLargeHealthClip;
}

// A cosine swing of at most 1 px per frame either way, repeating about every 100 frames. Counter 0
// gives 4096; counter 8 gives cos(0.5) * 4096, cut to 3594.
Fixed HealthPickup::SwaySpeed(int32_t counter) {
    // Truncated toward zero, in double precision as the sway has always been computed.
    return Fixed(std::cos(counter * kSwayStep) * 4096.0);
}

void HealthPickup::SetAnimation() {
    PlayAnimation(&SequenceOf(size), false);
}

void HealthPickup::UpdateState() {
    UpdateDespawn();
    TryCollect();
    // While attraction has hold of the heart, tile collision and sway are both skipped, so neither
    // overwrites its velocity.
    if (!UpdateAttraction()) {
        // The plain push-out: a heart does not bounce.
        GameEntity::CollideWithTiles();
        if (tileContacts & kContact_Bottom) velocity = FixedVec2{};
        // A small heart rises from its launch first and sways only once it moves down. Gravity is
        // then switched off to keep the fall even. A floor contact zeroes the velocity just above,
        // so this test fails and the sway stops.
        if (size == kSizeSmall && velocity.y > 0) {
            acceleration.y = 0;
            velocity.y = kSwayFall;
            velocity.x = SwaySpeed(swayCounter);
            ++swayCounter;
        }
    }
    if (framesInState == kFramesBeforeCollect) state = kState_Collectable;
}

void HealthPickup::OnCollect() {
    PlaySoundEffect(kSoundTaken);
    PlaySoundEffect(kSoundHeart);
    const bool small = size == kSizeSmall;
    if (layer) {
        auto* sparkle = new PickupSparkle(environment, layer, "health_pickup.anm",
                                          small ? kSparklesSmall : kSparklesLarge, kPaletteRow);
        // Holds every sparkle on one picture, frame 8 of the heart's own animation, which is also
        // the first frame of the small heart's clip.
        sparkle->particles->animationMode = Particles2D::kAnim_Fixed;
        sparkle->particles->fixedFrame = kSparkleFrame;
    }
    // A large heart passes the whole maximum as the amount, so the cap fills her from any level: 3
    // of 12 plus 12 ends at 12.
    if (GameEntity* player = Player())
        player->AddHealth(small ? kSmallHealth : player->maxHealth); // capped at the maximum
    Destroy();
}

GameEntity* HealthPickup::Construct(const EntityConstructArgs& args) {
    return new HealthPickup(args.environment, args.layer, args.extra[0], args.record, args.spawn);
}

void HealthPickup::Install() {
    EntityFactory::Register("HealthPickup", &HealthPickup::Construct);
}
