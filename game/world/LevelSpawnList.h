// The level's spawn cycle: one grid of object spawns per playfield, queried in the playfield's own
// space with rectangles that follow the camera, and a wider re-arm rectangle an active spawn must leave
// before it may create its entity again.
#pragma once

#include <cstdint>

#include "game/world/Region2D.h"

class Camera2D;
class EntityLayer;
class LevelObjectSpawn;

// A rectangle of screen space: the camera's view grown by a margin on every side.
class CameraMarginRect : public RegionRect2D {
public:
    static constexpr int32_t kSpawnMargin = 64;
    static constexpr int32_t kRearmMargin = 80;

    CameraMarginRect(const Camera2D* camera, int32_t marginPixels) : camera(camera), margin(marginPixels) {}
    void Update() override;

    const Camera2D* camera;
    int32_t margin;
};

// A playfield's spawns; queries take screen rectangles and convert them into the layer's space.
class LevelSpawnGrid : public SpatialGrid2D {
public:
    LevelSpawnGrid(EntityLayer* layer, const Camera2D* camera) : layer(layer), camera(camera) {}
    void Query(const Rect& screenRect, RegionGroup2D& group) override;

    EntityLayer* layer;
    const Camera2D* camera;
};

class LevelSpawnList : public RegionSpawnList2D {
public:
    // Builds one spawn rectangle and the re-arm rectangle around the camera.
    LevelSpawnList(RegionGroup2D* group, const Camera2D* camera);

    // The rectangles follow the camera, active spawns outside the re-arm rectangle leave, then every
    // grid is queried with every spawn rectangle.
    void Update() override;
    void ReleaseOutside() override;

    const Camera2D* camera;
    CameraMarginRect rearm;
};

// The once-per-frame cycle: active spawns create their entities, then the spawn list runs.
void RunSpawnCycle(RegionGroup2D& group);
