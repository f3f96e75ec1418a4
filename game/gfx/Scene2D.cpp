/*
 * Runs the frame's stages in a fixed order and defers deletion: a queued entity leaves its list at
 * once but is freed only in the delete stage or by the destructor.
 */
#include "game/gfx/Scene2D.h"

#include "game/gfx/Entity2D.h"

Scene2D::~Scene2D() {
    deleteQueue.DeleteAll();
}

void Scene2D::Update() {
    UpdateRegions();
    UpdateLayers();
    UpdateCamera();
    UpdateRegionsLate();
    UpdateActivation();
    DespawnOutside();
    ProcessDeleteQueue();
    ApplyCameraShake();
    UpdateLate();
    EndFrame();
}

void Scene2D::Draw() {
    DrawLayers();
    DrawSprites();
    EndDraw();
}

void Scene2D::QueueDelete(Entity2D* entity) {
    // An entity already queued is ignored, so its spawn record is not told twice.
    if (!entity || entity->ownerList == &deleteQueue) return;
    entity->NotifySpawnRecord();
    if (entity->ownerList) entity->ownerList->Remove(entity);
    deleteQueue.Append(entity);
}

bool Scene2D::DespawnEntity(Entity2D* entity) {
    entity->OnDeactivate();
    QueueDelete(entity);
    return true;
}

void Scene2D::ProcessDeleteQueue() {
    while (Entity2D* entity = deleteQueue.head) {
        deleteQueue.Remove(entity);
        entity->OnBeforeDelete();
        // Read before the delete, because OnEntityDeleted needs it when the entity is gone.
        const uint32_t type = entity->objectType;
        delete entity;
        OnEntityDeleted(type);
    }
}
