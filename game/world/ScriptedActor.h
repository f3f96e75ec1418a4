// The base of every level object that level scripts command: NPCs, props, doors, chests, markers. It
// is built from its 20-byte level record, is addressed by scripts through the record's script object
// id, and each frame reads its mailbox, runs its behaviour step, picks its animation and finishes.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

class ScriptedActor : public GameEntity {
public:
    static constexpr uint32_t kDefaultAuxWord = 0x08000300;
    static constexpr uint16_t kNoRoom = 0xFFFF;
    static constexpr uint16_t kDepthBias = 9;

    // Derived kinds construct the base first, then set their gravity, animation and the rest.
    ScriptedActor(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                  uint32_t animationAsset = 0, uint32_t paletteAsset = 0, LevelObjectSpawn* spawn = nullptr);

    // The mailbox, the behaviour step, the animation choice and the last step, in that order.
    void UpdateState() override;

    // Acts on the mailbox event once, in the frame after it was posted.
    virtual void HandleScriptEvent();
    // The base behaviour step: the gravity field as the y acceleration and friction on x. Hides the
    // entity's water-aware gravity; a kind that wants it calls GameEntity::ApplyGravity.
    virtual void ApplyGravity();
    virtual void ReservedHook() {}
    // Kinds choose their clip by state here.
    virtual void UpdateAnimation() {}
    virtual void PostUpdate() {}
    // A quarter of the speed plus 1/32 px is lost each frame, to a stop below 1/8 px.
    virtual void DampVelocityX();
    virtual void DampVelocityY();

    static Fixed Damp(Fixed v);

    uint32_t auxWord = kDefaultAuxWord; // kinds' own use, a child object for some
    uint16_t gravity = 0;               // 20.12 per frame per frame
    uint16_t spareHalf = 0;
    uint16_t room = kNoRoom; // the level room of the spawn position
    LevelObjectRecord record;
    uint32_t spare = 0;
};
