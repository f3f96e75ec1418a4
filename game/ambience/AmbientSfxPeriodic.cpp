/*
 * Counts down frames and, whenever the countdown is 0 at the start of an update, plays a sound,
 * hands it to the looping emitter and draws the next wait. The countdown starts at 0, so the first
 * update plays at once. The play count decides both which seagull is heard and how the next wait
 * is drawn, and the seed gives ambiences at different places different sequences.
 */
#include "game/ambience/AmbientSfxPeriodic.h"

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"

namespace {

// Byte 4 gives 120 frames, the same as the default for 0; the largest byte, 255, gives 7650 and
// fits 16 bits.
uint16_t PeriodOf(uint8_t recordByte) {
    return recordByte == 0 ? AmbientSfxPeriodic::kDefaultPeriod
                           : uint16_t(recordByte * AmbientSfxPeriodic::kFramesPerPeriodStep);
}

} // namespace

AmbientSfxPeriodic::AmbientSfxPeriodic(EntityEnvironment* environment, EntityLayer* layer,
                                       const LevelObjectRecord& record, LevelObjectSpawn* spawn, uint8_t kind,
                                       uint16_t seed)
    : AmbientSfxEntity(environment, layer, record, spawn, MaxVolumeOf(record.params[1]), 0), playCount(seed),
      kind(kind), period(PeriodOf(record.params[3])) {
    // This first jitter affects just the choice of the first sound; PlayAndSchedule replaces it
    // before a wait is computed.
    jitter = int16_t(int16_t(playCount) % (period / 2) - period / 4);
    qzPrintf("[START %x] AmbientSfxPeriodic - %d %d %d\n", creationNumber, int(kind), int(maxVolume),
             int(range));
}

AmbientSfxPeriodic::~AmbientSfxPeriodic() {
    qzPrintf("[END   %x] AmbientSfxPeriodic - %d\n", creationNumber, int(kind));
}

int32_t AmbientSfxPeriodic::ChooseSound() const {
    if (kind == kBells) return kSoundBells;
    if (kind != kSeagulls) return -1;
    const int32_t pick = (period / 4 + jitter + playCount) % 3;
    return pick >= 0 ? kSoundFirstSeagull + pick : -1;
}

void AmbientSfxPeriodic::PlayAndSchedule() {
    const int32_t sound = ChooseSound();
    if (sound >= 0) {
        PlaySoundEffect(sound);
        // Handed to the emitter so that the distance sets its volume from the next frame on.
        loopSound.Start(sound, currentVolume, FixedVec2{});
    }
    // With period 120, frame 1000 and count 300: 1000 % 300 = 100, 100 % 60 = 40, less 30 is 10,
    // so the wait is 130 frames.
    const uint32_t half = period / 2u;
    const int32_t quarter = period / 4;
    // A count of 0 leaves no remainder to draw from: the wait is the period itself.
    jitter = playCount == 0 ? int16_t(0)
                            : int16_t(int32_t((GameTick::Get().frameCounter % playCount) % half) - quarter);
    ++playCount;
    countdown = uint16_t(period + jitter);
}

void AmbientSfxPeriodic::UpdateState() {
    if (countdown == 0) PlayAndSchedule();
    --countdown;
    RampAndLinger();
}

GameEntity* AmbientSfxPeriodic::Construct(const EntityConstructArgs& args) {
    return new AmbientSfxPeriodic(args.environment, args.layer, args.record, args.spawn,
                                  uint8_t(args.extra[0]), uint16_t(args.extra[1]));
}
