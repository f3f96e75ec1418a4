// A 2D scene: a fixed pipeline of stages per frame, and the one place where entities are deleted, its
// delete queue, processed at stage 8 of the update.
#pragma once

#include <cstdint>

#include "game/gfx/EntityList2D.h"

class Scene2D {
public:
    Scene2D() = default;
    // Deletes every entity still in the delete queue.
    virtual ~Scene2D();
    Scene2D(const Scene2D&) = delete;
    Scene2D& operator=(const Scene2D&) = delete;

    // Stages 2 to 8 and 10 to 12 in order.
    virtual void Update();
    virtual void UpdateRegions() {}
    virtual void UpdateLayers() {}
    virtual void UpdateCamera() {}
    virtual void UpdateRegionsLate() {}
    virtual void UpdateActivation() {}
    virtual void DespawnOutside() {}
    virtual void ProcessDeleteQueue();
    virtual void OnEntityDeleted(uint32_t objectType) { (void)objectType; }
    virtual void ApplyCameraShake() {}
    virtual void UpdateLate() {}
    virtual void EndFrame() { ++frameCounter; }
    virtual void Draw();
    virtual void DrawLayers() {}
    virtual void DrawSprites() {}
    virtual void EndDraw() {}
    // Tells the entity's spawn, takes it out of its list and queues it.
    virtual void QueueDelete(Entity2D* entity);
    virtual bool DespawnEntity(Entity2D* entity);

    uint32_t frameCounter = 0;
    EntityList2D deleteQueue;
};
