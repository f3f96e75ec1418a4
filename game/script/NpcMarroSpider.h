// A spider that unfolds from hiding when a script calls it, dances, and folds away out of sight again.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class NpcMarroSpider : public ScriptedActor {
public:
    static constexpr uint32_t kAnimationAsset = 80; // "npc_marro_spider.anm"
    static constexpr uint16_t kDepthBias = 96;
    static constexpr uint8_t kState_Unfold = 18, kState_Dance = 19, kState_Fold = 20;

    // Hidden until a script unfolds it.
    NpcMarroSpider(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                   LevelObjectSpawn* spawn);

    void ApplyGravity() override;
    void UpdateAnimation() override;

    static const AnimSequenceDesc* SequenceOf(uint8_t state);
    static GameEntity* Construct(const EntityConstructArgs& args);
};
