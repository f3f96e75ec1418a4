/*
 * Binds an ambience object to the looping sound of its kind. The base constructor sets the
 * emitter's limits first, then the loop is requested and the emitter started; after that the
 * inherited ramp does the work.
 */
#include "game/ambience/AmbientSfxLoop.h"

#include <algorithm>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityFactory.h"

namespace {

// "EFFECTS_AMBIENCE_LIGHTHOUSE_SURF", "..._CRICKETS", "..._MACHINE_ROOM", "..._SWAMP1", "..._SWAMP2"
constexpr int32_t kSounds[AmbientSfxLoop::kKinds] = {8, 3, 9, 10, 11};

// An unknown kind becomes surf, which keeps the table index in range and also brings surf's
// minimum volume.
uint8_t KnownKind(uint8_t kind) {
    return kind < AmbientSfxLoop::kKinds ? kind : uint8_t(AmbientSfxLoop::kSurf);
}

} // namespace

AmbientSfxLoop::AmbientSfxLoop(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record, LevelObjectSpawn* spawn, uint8_t kind)
    : AmbientSfxEntity(environment, layer, record, spawn, MaxVolumeFor(KnownKind(kind), record.params[1]),
                       KnownKind(kind) == kSurf ? kSurfMinimumVolume : 0),
      kind(KnownKind(kind)) {
    // The sound player counts the users of each loop and starts the cue for the first only.
    bool counted = false;
    // The parameter hides the member and may still hold an unknown kind, hence this->kind.
    const int32_t sound = PlayLoopingSound(SoundOf(this->kind), &counted);
    loopSound.Start(sound, currentVolume, FixedVec2{}, counted);
    qzPrintf("[START %x] AmbientSfxLoop - %d %d %d\n", creationNumber, int(this->kind), int(maxVolume),
             int(range));
}

AmbientSfxLoop::~AmbientSfxLoop() {
    qzPrintf("[END   %x] AmbientSfxLoop\n", creationNumber);
}

int32_t AmbientSfxLoop::SoundOf(uint8_t kind) {
    return kSounds[KnownKind(kind)];
}

uint8_t AmbientSfxLoop::MaxVolumeFor(uint8_t kind, uint8_t recordByte) {
    int32_t volume = recordByte == 0 ? kDefaultVolume : recordByte;
    // Only volumes above 20 are lowered, so the result never reaches 0, which MaxVolumeOf would
    // read as the default: 21 becomes 1, 20 stays 20, and a record byte of 0 gives 127 - 20 = 107.
    if ((kind == kCrickets || kind == kMachineRoom) && volume > kQuietening) volume -= kQuietening;
    return MaxVolumeOf(uint8_t(volume));
}

GameEntity* AmbientSfxLoop::Construct(const EntityConstructArgs& args) {
    return new AmbientSfxLoop(args.environment, args.layer, args.record, args.spawn, uint8_t(args.extra[0]));
}
