// What game entities, spawns and the factory need of the level that holds them: the scene they are
// deleted through, the player, the camera, the room flags and the playfield order. The level
// environment implements it; defaults answer as a level without those parts.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/gfx/Scene2D.h"

class Camera2D;
class EntityLayer;
class GameEntity;
class RegionGroup2D;
class RoomFlagTable;
struct LevelObjectRecord;

class EntityEnvironment : public Scene2D {
public:
    // The current player form's position, none without a player.
    virtual const FixedVec2* GetPlayerPosition() const { return nullptr; }
    virtual GameEntity* GetPlayerEntity() { return nullptr; }
    virtual const Camera2D* GetCamera() const { return nullptr; }
    virtual RoomFlagTable* GetRoomFlagTable() { return nullptr; }
    // The region group that holds the active spawns.
    virtual RegionGroup2D* GetRegionGroup() { return nullptr; }
    // Files a spawn of the record with the layer's pending spawns, to be made when the camera reaches
    // it; false (nothing made) where the layer has none.
    virtual bool AddPendingSpawn(EntityLayer* layer, const LevelObjectRecord& record) {
        (void)layer, (void)record;
        return false;
    }
    // The playfield after (before) layer; none at the ends or for a layer that is not a playfield.
    virtual EntityLayer* GetNextPlayfield(EntityLayer* layer) {
        (void)layer;
        return nullptr;
    }
    virtual EntityLayer* GetPreviousPlayfield(EntityLayer* layer) {
        (void)layer;
        return nullptr;
    }
    // The playfield layer the player is on.
    virtual EntityLayer* GetCurrentPlayfield() const { return nullptr; }
    // Told when an entity moved to another playfield.
    virtual void OnPlayfieldChanged(EntityLayer* layer) { (void)layer; }
    // What the drop table compares the save slot's health and magic with: the current form's maximum
    // health and the magic the form manager began the level with.
    virtual uint8_t PlayerMaxHealth() const { return 0; }
    virtual uint8_t PlayerMaxMagic() const { return 0; }
};
