/*
 * Links entities through their own prev and next fields, so an entity can be in one list at a time
 * and adding it allocates nothing. The walks save the next link before calling into an entity,
 * which lets that entity unlink itself.
 */
#include "game/gfx/EntityList2D.h"

#include "game/gfx/Camera2D.h"
#include "game/gfx/Entity2D.h"

// The entity must not be in a list already, since its links are overwritten.
void EntityList2D::Append(Entity2D* entity) {
    entity->prev = tail;
    entity->next = nullptr;
    if (tail)
        tail->next = entity;
    else
        head = entity;
    tail = entity;
    ++count;
    entity->ownerList = this;
}

void EntityList2D::Remove(Entity2D* entity) {
    if (entity->prev)
        entity->prev->next = entity->next;
    else
        head = entity->next;
    if (entity->next)
        entity->next->prev = entity->prev;
    else
        tail = entity->prev;
    entity->prev = entity->next = nullptr;
    entity->ownerList = nullptr;
    --count;
}

void EntityList2D::DeleteAll() {
    Entity2D* entity = head;
    // The list is emptied and each entity unlinked before its destructor runs, so a destructor
    // sees no owner list.
    head = tail = nullptr;
    count = 0;
    while (entity) {
        Entity2D* next = entity->next;
        entity->prev = entity->next = nullptr;
        entity->ownerList = nullptr;
        delete entity;
        entity = next;
    }
}

void EntityList2D::UpdateAll() {
    for (Entity2D* entity = head; entity;) {
        // The saved entity must outlive this update. One appended while the last entity updates
        // waits for the next pass.
        Entity2D* next = entity->next;
        entity->Update();
        entity = next;
    }
}

void EntityList2D::DrawAll(const FixedVec2& camera) {
    for (Entity2D* entity = head; entity;) {
        Entity2D* next = entity->next;
        entity->Draw(camera);
        entity = next;
    }
}

void DrawVisibleEntities(EntityList2D& list, Camera2D& camera) {
    for (Entity2D* entity = list.head; entity;) {
        Entity2D* next = entity->next;
        if (!(entity->flags & Entity2D::kFlag_Hidden)) {
            // Hidden wins over always drawn, which in turn skips the bounds test.
            bool visible = (entity->flags & Entity2D::kFlag_AlwaysDrawn) != 0;
            if (!visible) {
                Rect bounds;
                entity->GetBounds(bounds);
                visible = camera.Overlaps(bounds);
            }
            if (visible) entity->Draw(camera.position);
        }
        entity = next;
    }
}
