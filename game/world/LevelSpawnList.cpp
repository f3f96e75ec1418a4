/*
 * Moves regions in and out of the active list as the camera moves. Each update places the re-arm
 * rectangle, releases active regions outside it and then queries the grids. Spawns with a layer
 * lie in layer space while the rectangles are in screen space, so Query takes the rectangle into
 * the layer and ReleaseOutside takes the spawn onto the screen.
 */
#include "game/world/LevelSpawnList.h"

#include <algorithm>

#include "game/gfx/Camera2D.h"
#include "game/world/EntityLayer.h"
#include "game/world/LevelObjectSpawn.h"

void CameraMarginRect::Update() {
    const FixedVec2 at = camera ? camera->position : FixedVec2{};
    const Fixed m = FixedFromInt(margin);
    rect.left = FixedWrapSub(at.x, m);
    rect.top = FixedWrapSub(at.y, m);
    rect.right = FixedWrapAdd(FixedWrapAdd(at.x, FixedFromInt(g_screenWidth)), m);
    rect.bottom = FixedWrapAdd(FixedWrapAdd(at.y, FixedFromInt(g_screenHeight)), m);
}

void LevelSpawnGrid::Query(const Rect& screenRect, RegionGroup2D& group) {
    if (!layer) {
        SpatialGrid2D::Query(screenRect, group);
        return;
    }
    const FixedVec2 cam = camera ? camera->position : FixedVec2{};
    const FixedVec2 a = layer->ScreenToLayer(FixedVec2{screenRect.left, screenRect.top}, cam);
    const FixedVec2 b = layer->ScreenToLayer(FixedVec2{screenRect.right, screenRect.bottom}, cam);
    // Keeps left <= right and top <= bottom whatever order the conversion leaves the corners in.
    SpatialGrid2D::Query(Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                         group);
}

LevelSpawnList::LevelSpawnList(RegionGroup2D* group, const Camera2D* camera)
    : RegionSpawnList2D(group), camera(camera), rearm(camera, CameraMarginRect::kRearmMargin) {
    Append(new CameraMarginRect(camera, CameraMarginRect::kSpawnMargin));
}

void LevelSpawnList::Update() {
    UpdateAll();
    rearm.Update();
    // Needs the re-arm rectangle of this frame. The 16 pixels between the margins of 64 and 80
    // keep a spawn at the edge from leaving and entering in turn.
    ReleaseOutside();
    if (!group) return;
    for (RegionRect2D* r = head; r; r = r->next)
        for (SpatialGrid2D* grid : group->grids)
            if (grid) grid->Query(r->rect, *group);
}

void LevelSpawnList::ReleaseOutside() {
    if (!group) return;
    const FixedVec2 cam = camera ? camera->position : FixedVec2{};
    for (Region2D* region = group->activeHead; region;) {
        // Read first, since RemoveActive takes the region out of this list.
        Region2D* next = region->activeNext;
        if (region->armed && region->inside) {
            FixedVec2 screen = region->position;
            if (auto* spawn = dynamic_cast<LevelObjectSpawn*>(region); spawn && spawn->layer)
                screen = spawn->layer->LayerToScreen(region->position, cam);
            if (!rearm.rect.Contains(screen)) group->RemoveActive(region);
        }
        region = next;
    }
}

// A spawn found by this frame's query creates its entity in the next frame's cycle.
void RunSpawnCycle(RegionGroup2D& group) {
    group.UpdateActive();
    group.UpdateSpawnList();
}
