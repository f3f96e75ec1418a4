// The spirit of the dance: a script-driven glow that appears with a fountain of sparkles, floats while
// shown and vanishes in a ring of light with a chime.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/effects/HeldBurst.h"
#include "game/world/ScriptedActor.h"

class MagicSparkleBurst;
struct EntityConstructArgs;

class DanceSpirit : public ScriptedActor {
public:
    enum SpiritState : uint8_t {
        kState_Hidden = 18,
        kState_Sparkling = 19,
        kState_Shown = 20,
        kState_Vanish = 21
    };

    static constexpr uint32_t kAnimationAsset = 99; // "dance_spirit.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kDepthBias = 99;
    static constexpr int32_t kVanishSound = 202;
    static constexpr int32_t kAbove = 25; // pixels over the spirit where its effects appear

    DanceSpirit(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn);
    // Stops the kept sparkles and lets the level delete them.
    ~DanceSpirit() override;
    DanceSpirit(const DanceSpirit&) = delete;
    DanceSpirit& operator=(const DanceSpirit&) = delete;

    void EnterState() override;
    // Keeps the sparkles over the spirit and floats it while shown.
    void ApplyGravity() override;

    static const AnimSequenceDesc& Clip();
    static GameEntity* Construct(const EntityConstructArgs& args);

    HeldBurst<MagicSparkleBurst>* burst = nullptr; // cleared by the burst when the level deletes it first
    FixedVec2 home;

private:
    // The kept sparkles stop spawning and are left to run out in the effect list.
    void ReleaseBurst();
    FixedVec2 Above() const;
};
