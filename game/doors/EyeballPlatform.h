// An eyeball the heroine can ride (type 174): idle, it looks round a quarter turn every second; stepped
// on, it flies off the way it looks until it meets a wall or squeezes her against the tiles, then
// vanishes in dust and comes back home 121 frames later.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class EyeballPlatform : public GameEntity {
public:
    static constexpr uint16_t kType = 174;
    static constexpr uint32_t kAnimationAsset = 157, kPaletteAsset = 336;
    static constexpr uint8_t kPaletteRow = 6;
    // 18-21 fly up, right, down, left; 22 idle at home; 23 gone.
    enum State : uint8_t {
        kState_FlyUp = 18,
        kState_FlyRight = 19,
        kState_FlyDown = 20,
        kState_FlyLeft = 21,
        kState_Home = 22,
        kState_Gone = 23,
    };
    static constexpr uint32_t kTurnFrames = 60, kGoneFrames = 120;
    static constexpr uint8_t kSolidFloor = 2;
    static constexpr uint8_t kDoorWalkState = 45; // the heroine walking into a door
    static constexpr int32_t kSoundReappear = 89, kSoundVanish = 90;
    static constexpr uint32_t kDustPuffs = 20;
    static constexpr uint8_t kDustRow = 3;

    EyeballPlatform(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                    LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;
    // Hits land and change nothing.
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void TakeHit(AttackRecord& record) override { (void)record; }

    // Hundredths of a pixel per frame as Fixed; 0 is 1 px per frame.
    static Fixed SpeedOf(uint16_t hundredths);
    // Back home, hidden and off the solid list.
    void Vanish();
    // Twenty puffs around the bottom of the eye.
    void DustBurst();

    static GameEntity* Construct(const EntityConstructArgs& args);

    Fixed homeX = 0, homeY = 0;
    uint8_t armed = 1;
    uint8_t direction = 0; // 0 up, 1 right, 2 down, 3 left
    Fixed speed = kFixedOne;
};
