// What the two ambience objects share: an invisible, unhittable entity whose loudness is its own
// positional emitter's, a volume that ramps up to its maximum, and removal once it has been heard and
// then stayed silent for a second.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

class AmbientSfxEntity : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 101; // "drip.anm", never shown
    static constexpr uint32_t kPaletteAsset = 336;   // "master_global_palette_1.scn"
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint8_t kDefaultVolume = 127;
    static constexpr Fixed kDefaultRange = 8192; // 2 px per volume step
    static constexpr uint16_t kLingerFrames = 60;

    void Draw(const FixedVec2& camera) override { (void)camera; }
    void TakeHit(AttackRecord& record) override { (void)record; }

    // Record byte 1, 0 meaning the default; never above what the emitter can play.
    static uint8_t MaxVolumeOf(uint8_t recordByte);
    // Record byte 2 in 20.12 volume steps, 0 meaning the default.
    static Fixed RangeOf(uint8_t recordByte);

    LevelObjectRecord record;
    uint8_t maxVolume;
    uint8_t currentVolume = 1;
    Fixed range;
    uint16_t lingerTimer = 0;
    uint8_t heard = 0;
    // Names the object in the log: ambience objects counted from program start.
    uint32_t creationNumber;

protected:
    AmbientSfxEntity(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn, uint8_t maxVolume, int32_t minimumVolume);

    // The ramp, the audible test and the removal after the linger.
    void RampAndLinger();

private:
    static uint32_t s_created;
};
