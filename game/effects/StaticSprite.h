// A placed level object that only shows frame 0 of the animation its record names (bytes 12-13), in
// row 6 of the global palette; it has no behaviour and lives as long as its level object.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class StaticSprite : public GameEntity {
public:
    static constexpr uint32_t kObjectType = 14;
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint8_t kPaletteRow = 6;
    static constexpr uint32_t kTileKinds = 192; // kinds 6 and 7

    explicit StaticSprite(const EntityConstructArgs& args);
    StaticSprite(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn);

    // The animation asset a record names.
    static uint16_t AnimationAsset(const LevelObjectRecord& record);
    static GameEntity* Construct(const EntityConstructArgs& args);

protected:
    // With an animation of the class's own instead of the record's.
    StaticSprite(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn, uint32_t animationAsset);
};
