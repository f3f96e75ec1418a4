// A gull perched in the scenery: it stands and blinks, flies up with a cry when the heroine moves close
// on its layer or strikes it, circles back down and lands again.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class AmbientGull : public GameEntity {
public:
    enum GullState : uint8_t {
        kState_Perch = 2,
        kState_GlideDown = 18,
        kState_Land = 19,
        kState_FlyOff = 20
    };

    static constexpr uint32_t kAnimationAsset = 73; // "npc_gull.anm"
    static constexpr uint32_t kPaletteAsset = 343;  // "master_npc_palette_2.scn"
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint32_t kStandFrame = 66, kBlinkFrame = 67, kGlideLandingFrame = 54;
    static constexpr int32_t kScaredSounds[2] = {186, 187};
    static constexpr Fixed kNear = FixedFromInt(50);

    AmbientGull(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn);

    void EnterState() override;
    void UpdateState() override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // A perching gull takes fright; nothing else happens to it.
    void TakeHit(AttackRecord& record) override;

    // She stands on the gull's layer within 50 px on both axes.
    bool PlayerNear() const;
    // Her whole-pixel position is not the one remembered.
    bool PlayerMoved() const;
    // A floor or solid tile under either bottom corner of the body box.
    bool OnGround();

    static const AnimSequenceDesc& StandingClip();
    static const AnimSequenceDesc& GlidingClip();
    static const AnimSequenceDesc& FlyingClip();
    static GameEntity* Construct(const EntityConstructArgs& args);

    uint32_t idleCounter = 0;
    uint32_t idlePeriod = 0;
    FixedVec2 spawnPoint;
    FixedVec2 takeOffPoint;
    FixedVec2 rememberedPlayer; // whole pixels
    uint8_t farFromSpawn = 0;
    uint16_t climbHeight = 0; // pixels
    Fixed climbSpeedLimit = 0;
    uint32_t shownFrame = kStandFrame;

private:
    void ShowFrame(uint32_t frame);
    void RememberPlayer();
    const GameEntity* Her() const;
};
