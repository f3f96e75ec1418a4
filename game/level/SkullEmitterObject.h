// An invisible anchor that keeps a cloud of rising skulls going at its place for as long as its layer's
// ambient list keeps it. The factory builds it on the current playfield only.
#pragma once

#include <cstdint>

#include "game/effects/HeldBurst.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

class SkullBurst;
struct EntityConstructArgs;

class SkullEmitterObject : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 26; // "skull.anm"
    static constexpr uint32_t kPaletteAsset = 336;  // "master_global_palette_1.scn"
    static constexpr uint16_t kDepthBias = 2;

    // Record byte 1 is the skulls' width byte.
    SkullEmitterObject(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn);
    // Stops the skulls and queues their emitter for deletion.
    ~SkullEmitterObject() override;
    SkullEmitterObject(const SkullEmitterObject&) = delete;
    SkullEmitterObject& operator=(const SkullEmitterObject&) = delete;

    void Draw(const FixedVec2& camera) override { (void)camera; }
    void TakeHit(AttackRecord& record) override { (void)record; }

    // The factory's constructor (Mines::Install registers it).
    static GameEntity* Construct(const EntityConstructArgs& args);

    HeldBurst<SkullBurst>* burst = nullptr; // cleared by the burst when the level deletes it first
};
