// A button in the floor (type 227): when the heroine steps on it, it sinks out of sight and raises its
// second room-flag entry once, then stays down until its watched entry is seen, when it comes back up
// ready to be pressed again.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

struct EntityConstructArgs;

class FloorButton : public GameEntity {
public:
    static constexpr uint16_t kType = 227;
    static constexpr uint32_t kPaletteAsset = 336; // "master_global_palette_1.scn"
    static constexpr uint16_t kDepthBias = 1;
    static constexpr uint32_t kTileClasses = 192;

    FloorButton(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                LevelObjectSpawn* spawn);

    void UpdateState() override;
    // Out of sight while pressed.
    void Draw(const FixedVec2& camera) override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t pressed = 0;
};
