// The base of everything the heroine collects by touching it: a short launch, bounces on landing, a
// delay before it can be taken, the optional pull toward her (the attract item), blinking and removal
// when a dropped one lies too long (one the level placed stays), the touch test against her body, and the item-get presentation in which she
// holds a one-of-a-kind item over her head while its conversation plays.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/TileCollision.h"

class Pickup : public GameEntity {
public:
    enum PickupState : uint8_t {
        kState_Flying = 0,
        kState_Collectable = 1,
        kState_Removed = 11,
        kState_Owned = 13,
        kState_HiddenScripted = 18,
        kState_ItemGet = 19,
    };
    static constexpr uint16_t kFramesBeforeCollect = 30;
    static constexpr uint16_t kBlinkAge = 480, kExpireAge = 720;
    static constexpr Fixed kMaxFall = 18432; // 4.5 px per frame
    static constexpr Fixed kGravity = 1024;
    static constexpr Fixed kAttractRange = 196608; // 48 px
    static constexpr Fixed kAttractMaxSpeed = 16384;
    static constexpr uint16_t kAttractDelay = 15;
    static constexpr uint8_t kAttractItem = 20; // "attractmagic"
    static constexpr uint8_t kBouncesBeforeRest = 3;
    static constexpr int32_t kMaxLandingPush = 8; // px
    static constexpr int32_t kSoundGemBounce = 150, kSoundBounce = 123;
    static constexpr uint16_t kFirstGemType = 141, kLastGemType = 155;
    static constexpr uint8_t kJingleItemGet = 10;
    static constexpr uint8_t kHumanStateHoldItem = 53, kHumanStatePutAway = 54;

    // The animation asset is the record's word at byte 12; code that makes a pickup without a level
    // record passes a zeroed record with its asset there.
    Pickup(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn, uint32_t paletteAsset);
    ~Pickup() override = default;

    void UpdateState() override;
    uint32_t CollideWithTiles() override;

    // The touch test; runs OnCollect when it succeeds.
    virtual void TryCollect();
    // What taking it does; every kind overrides it.
    virtual void OnCollect() {}

    void UpdateDespawn();
    // True while the pull toward the player acts.
    bool UpdateAttraction();
    // The item-get presentation, one frame of it (state 19).
    void UpdateItemGet();
    // Enters the presentation: moves to the layer's item display list, starts the conversation, hides.
    void BeginItemGet(uint32_t conversation);

    // The animation asset of a record (its word at byte 12).
    static uint16_t AnimationAssetOf(const LevelObjectRecord& record);
    // A zeroed record carrying an animation asset, for pickups made by code.
    static LevelObjectRecord RecordWithAsset(uint16_t animationAsset);

    // The current form of the live form manager; none without one.
    static GameEntity* Player();

    uint8_t attracted = 0;
    uint8_t despawnEnabled = 1; // cleared for a placed one
    uint16_t age = 0;
    uint8_t bounceCount = 0;
    uint8_t landed = 0;
    OpenAirMemo openAir; // where its flight last passed through open air
};
