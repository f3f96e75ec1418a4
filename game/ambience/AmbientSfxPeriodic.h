// An ambience that repeats a short sound (lighthouse bells, seagulls) about every period frames, the
// interval shifted by up to a quarter period drawn from the frame counter; the sound's volume then
// follows the heroine's distance like a loop's.
#pragma once

#include <cstdint>

#include "game/ambience/AmbientSfxEntity.h"

struct EntityConstructArgs;

class AmbientSfxPeriodic : public AmbientSfxEntity {
public:
    enum Kind : uint8_t { kBells = 0, kSeagulls = 1 };
    static constexpr int32_t kSoundBells = 4;        // "EFFECTS_AMBIENCE_LIGHTHOUSE_BELLS"
    static constexpr int32_t kSoundFirstSeagull = 5; // then 6 and 7
    static constexpr uint16_t kDefaultPeriod = 120;
    static constexpr uint16_t kFramesPerPeriodStep = 30;

    // seed: the record's x + y in whole pixels, added in 16 bits.
    AmbientSfxPeriodic(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn, uint8_t kind, uint16_t seed);
    ~AmbientSfxPeriodic() override;

    void UpdateState() override;

    // The sound the next play chooses; -1 for none.
    int32_t ChooseSound() const;
    // The factory's constructor: the row's extras are the kind and the seed.
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint16_t playCount;
    uint8_t kind;
    int16_t jitter;
    uint16_t countdown = 0;
    uint16_t period;

private:
    void PlayAndSchedule();
};
