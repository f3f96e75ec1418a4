// The chef of the story scenes, made by the level script from its script layer. He stands at his
// counter and works; scripts switch him between his two poses.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/ScriptedActor.h"

class EnvBase;
class GameLayer;

class ChefNpc : public ScriptedActor {
public:
    static constexpr uint16_t kRecordType = 55;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint8_t kState_Busy = 18;

    // The animation asset is the record's u16 at bytes 12-13.
    ChefNpc(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);

    // The script machine's maker for records of type 55.
    static GameEntity* Make(EnvBase* env, GameLayer* layer, const LevelObjectRecord& record);
    static const AnimSequenceDesc* SequenceOf(uint8_t state);

    void UpdateAnimation() override;

    // Whatever a script hands the chef to hold; goes with him.
    std::unique_ptr<Entity2D> held;
};
