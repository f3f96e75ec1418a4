// A heart: a small one restores 4 health and floats down swaying, a large one refills her and falls
// straight. Placed by level records (types 156 large, 157 small), dropped by enemies, jugs and chests.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/pickups/Pickup.h"

struct EntityConstructArgs;

class HealthPickup : public Pickup {
public:
    static constexpr uint16_t kTypeLarge = 156, kTypeSmall = 157;
    static constexpr uint32_t kAnimationAsset = 144; // "health_pickup.anm"
    static constexpr uint32_t kPaletteAsset = 336;   // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 5;
    static constexpr int32_t kSizeSmall = 2, kSizeLarge = 4;
    static constexpr uint16_t kDepthBias = 4;
    static constexpr Fixed kLaunch = -16384;    // 4 px per frame up
    static constexpr Fixed kSwayFall = 1024;    // 0.25 px per frame
    static constexpr double kSwayStep = 0.0625; // radians a frame
    static constexpr uint16_t kSmallHealth = 4;
    static constexpr int32_t kSoundTaken = 2, kSoundHeart = 109;
    static constexpr uint16_t kSparklesSmall = 2, kSparklesLarge = 4;
    static constexpr uint8_t kSparkleFrame = 8;

    // size 0 or 2 makes a small heart, anything else a large one.
    HealthPickup(EntityEnvironment* environment, EntityLayer* layer, int32_t size,
                 const LevelObjectRecord& record, LevelObjectSpawn* spawn);

    void EnterState() override { SetAnimation(); }
    void UpdateState() override;
    void OnCollect() override;
    // Binds the sequence of the size unless it is already the current one.
    void SetAnimation();

    static int32_t SizeOf(int32_t argument) {
        return argument == 0 || argument == 2 ? kSizeSmall : kSizeLarge;
    }
    // The small heart's sideways speed after swaying for counter frames.
    static Fixed SwaySpeed(int32_t counter);
    static const AnimSequenceDesc& SequenceOf(int32_t size);
    // Registers the class with the entity factory.
    static void Install();
    static GameEntity* Construct(const EntityConstructArgs& args);

    int32_t size;
    int32_t swayCounter = 0;
};
