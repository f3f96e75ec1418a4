// A slime that oozes to and fro; every other plan or so it stops, faces the heroine and boils, spitting
// four sticky blobs that hurt her where they lie. One hit ends it.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"

struct EntityConstructArgs;
class SlimeParticles;

class SlimeAi : public AiBehavior {
public:
    enum Plan : uint32_t { kPlan_Patrol = 0, kPlan_Boil = 1 };
    static constexpr uint16_t kBoilFrames = 90;

    using AiBehavior::AiBehavior;

    void PlanCommands() override;
    void PlanFallback(uint32_t kind, bool clear) override;
};

class Slime : public EnemyBase {
public:
    static constexpr uint16_t kType = 39;
    static constexpr uint32_t kAnimationAsset = 47; // "slime.anm"
    static constexpr uint32_t kPaletteAsset = 333;  // "master_enemy_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 12;
    static constexpr uint16_t kHealth = 1;
    static constexpr uint16_t kWalkSpeed = 3276;
    static constexpr int32_t kLedgeProbeBelow = 8; // px

    static constexpr uint32_t kSpitFrame = 15;
    static constexpr int32_t kSpitAbove = 8; // px
    // The walk clip's ninth and the boil clip's fifth step come round every 36 and 20 frames.
    static constexpr uint32_t kWalkSoundPeriod = 36, kWalkSoundFrame = 16;
    static constexpr uint32_t kBoilSoundPeriod = 20;
    static constexpr uint32_t kDeathSoundFrame = 1;

    static constexpr int32_t kSound_Boil = 71;
    static constexpr int32_t kSound_Die = 72;
    static constexpr int32_t kSound_Walk = 73;

    enum State : uint8_t { kState_Boil = 20 };

    Slime(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
          LevelObjectSpawn* spawn);
    ~Slime() override;
    Slime(const Slime&) = delete;
    Slime& operator=(const Slime&) = delete;

    // The generic drop, then removal.
    void Destroy() override;
    // Probes 8 px below the point rather than 3.
    bool IsLedgeAt(Fixed x, Fixed y, int32_t n, bool toLeft) override;
    void RunState() override;
    void UpdateAnimation() override;

    // The blobs, 8 px above it, on its layer's effect list; none without a layer.
    SlimeParticles* Spit();

    static const AnimSequenceDesc& ClipOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);

private:
    // Only heard while it is on screen.
    void PlayOnScreen(int32_t sound);
};
