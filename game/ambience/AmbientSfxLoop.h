// An ambience loop (surf, crickets, machine room, swamps): it holds one reference to its kind's shared
// looping sound, so objects of one kind share a single running cue, and steers that cue's volume by its
// distance to the heroine. Surf never falls below an audible floor and so stays for the level's life.
#pragma once

#include <cstdint>

#include "game/ambience/AmbientSfxEntity.h"

struct EntityConstructArgs;

class AmbientSfxLoop : public AmbientSfxEntity {
public:
    enum Kind : uint8_t { kSurf = 0, kCrickets = 1, kMachineRoom = 2, kSwamp1 = 3, kSwamp2 = 4 };
    static constexpr int32_t kKinds = 5;
    // Kinds lowered by this much from record volumes above it.
    static constexpr uint8_t kQuietening = 20;
    static constexpr int32_t kSurfMinimumVolume = 65;

    AmbientSfxLoop(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn, uint8_t kind);
    ~AmbientSfxLoop() override;

    void UpdateState() override { RampAndLinger(); }

    // The sound id of a kind; an unknown kind plays the surf's.
    static int32_t SoundOf(uint8_t kind);
    static uint8_t MaxVolumeFor(uint8_t kind, uint8_t recordByte);
    // The factory's constructor: the row's first extra is the kind.
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t kind;
};
