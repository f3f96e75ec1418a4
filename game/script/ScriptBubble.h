// A bubble that level scripts move about, show and hide. It keeps the speed a move gave it and only
// slows down while held (state 18), when it also changes to its held look.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/ScriptedActor.h"

class EnvBase;
class GameLayer;

class ScriptBubble : public ScriptedActor {
public:
    static constexpr uint16_t kRecordType = 200;
    static constexpr uint32_t kAnimationAsset = 39;
    static constexpr uint32_t kPaletteAsset = 333;
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint16_t kHealth = 3;
    static constexpr uint8_t kState_Held = 18;

    // Hidden unless record byte 1 is set.
    ScriptBubble(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record);

    // The script machine's maker for records of type 200.
    static GameEntity* Make(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record);
    static const AnimSequenceDesc& FloatingClip();
    static const AnimSequenceDesc& HeldClip();

    // Held it damps both speeds; otherwise it glides on at the speed the mailbox gave it.
    void ApplyGravity() override;
    void UpdateAnimation() override;

    // Whatever a script hands the bubble to carry; goes with it.
    std::unique_ptr<Entity2D> carried;
};
