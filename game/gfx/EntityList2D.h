// An intrusive doubly linked list of 2D entities; the entities point back at the list that holds them.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class Camera2D;
class Entity2D;

class EntityList2D {
public:
    EntityList2D() = default;
    // Deletes every entity still held.
    virtual ~EntityList2D() { DeleteAll(); }
    EntityList2D(const EntityList2D&) = delete;
    EntityList2D& operator=(const EntityList2D&) = delete;

    virtual void Append(Entity2D* entity);
    // The entity must be in this list.
    virtual void Remove(Entity2D* entity);
    virtual void DeleteAll();
    // Each entity's next link is read before its update, so an entity may leave the list meanwhile.
    virtual void UpdateAll();
    virtual void DrawAll(const FixedVec2& camera);

    Entity2D* head = nullptr;
    Entity2D* tail = nullptr;
    uint16_t count = 0;
};

// Draws the list's entities that are not hidden and that are always drawn or that the camera sees.
void DrawVisibleEntities(EntityList2D& list, Camera2D& camera);
