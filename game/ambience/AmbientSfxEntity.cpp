/*
 * Gives ambience objects their volume ramp and their removal after silence. The constructor sets
 * up the emitter's limits at volume 1 without starting a sound, and RampAndLinger, called once an
 * update, raises the maximum and reads back lastVolume to decide whether the object stays.
 */
#include "game/ambience/AmbientSfxEntity.h"

#include <algorithm>

#include "game/world/EntityEnvironment.h"

uint32_t AmbientSfxEntity::s_created = 0;

AmbientSfxEntity::AmbientSfxEntity(EntityEnvironment* environment, EntityLayer* layer,
                                   const LevelObjectRecord& record, LevelObjectSpawn* spawn,
                                   uint8_t maxVolume, int32_t minimumVolume)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn), record(record),
      maxVolume(maxVolume), range(RangeOf(record.params[2])), creationNumber(++s_created) {
    PlaceByRecord(record, 0);
    SetHealth(1);
    maxHealth = 1;
    velocity = acceleration = FixedVec2{};
    depthBias = kDepthBias;
    loopSound.maximum = currentVolume;
    loopSound.minimum = minimumVolume;
    loopSound.range = range;
    loopSound.vertical = 1;
}

uint8_t AmbientSfxEntity::MaxVolumeOf(uint8_t recordByte) {
    // The emitter's volume is a signed byte: louder values would wrap to negative.
    return recordByte == 0 ? kDefaultVolume : std::min(recordByte, kDefaultVolume);
}

// A byte of 5 gives 20480, 5 px per volume step.
Fixed AmbientSfxEntity::RangeOf(uint8_t recordByte) {
    return recordByte == 0 ? kDefaultRange : FixedFromInt(recordByte);
}

void AmbientSfxEntity::RampAndLinger() {
    // While the ramp runs the linger count restarts at each call, so a sound still rising is not
    // removed.
    if (currentVolume < maxVolume) {
        loopSound.maximum = ++currentVolume;
        lingerTimer = 0;
    }
    if (loopSound.lastVolume != 0) {
        // Audible: the layer's off-screen removal must not take it; only the silence below does.
        flags |= kFlag_Persistent;
        heard = 1;
        lingerTimer = 0;
        return;
    }
    // An object not yet heard does not time out here, however long it stays silent.
    if (!heard) return;
    if (lingerTimer < kLingerFrames) {
        ++lingerTimer;
        return;
    }
    if (environment) environment->QueueDelete(this);
}
