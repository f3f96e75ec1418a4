// What a game entity needs of the level layer it stands on. The level's layer class implements it;
// the entities, the spawns and the factory see only this.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class Entity2D;
class EntityList2D;
class GameEntity;

namespace Zd {
class CollisionLayer;
}

class EntityLayer {
public:
    virtual ~EntityLayer() = default;

    // None for a layer without collision.
    virtual const Zd::CollisionLayer* GetCollisionLayer() const { return nullptr; }
    virtual FixedVec2 GetParallaxScale() const { return FixedVec2{kFixedOne, kFixedOne}; }
    // The layer's offset plus its three scroll offsets.
    virtual FixedVec2 GetScrollOffset() const { return FixedVec2{}; }
    // The override value, or the depth mapped from the depth key.
    virtual int32_t GetLayerDepth() const { return 0; }
    // 0xRRGGBB.
    virtual uint32_t GetTintColour() const { return 0xFFFFFF; }
    virtual const char* GetName() const { return ""; }
    // The objects standing on the layer (enemies, props, pickups) and its effects.
    virtual EntityList2D* GetObjectList() { return nullptr; }
    // The list of a role, 1..8: enemies, effects, pickups and props, background, scripted, NPCs,
    // projectiles, item-get displays. By default every role shares the object list.
    virtual EntityList2D* GetList(uint32_t role) {
        (void)role;
        return GetObjectList();
    }
    virtual void AppendObject(Entity2D* entity);
    virtual void AppendEffect(Entity2D* entity);
    // mode 1 box, 2 floor-only box; an entity that already has a mode keeps it.
    virtual void AddSolid(GameEntity* entity, uint8_t mode) { (void)entity, (void)mode; }
    virtual void RemoveSolid(GameEntity* entity) { (void)entity; }

    // Layer space to screen space for a camera position and back (exact inverse).
    FixedVec2 LayerToScreen(const FixedVec2& point, const FixedVec2& camera) const;
    FixedVec2 ScreenToLayer(const FixedVec2& point, const FixedVec2& camera) const;
};
