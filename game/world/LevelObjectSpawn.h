// Object records of the level's layer files and the spawns that turn them into entities: a spawn waits
// in its playfield's grid until the camera's spawn rectangle reaches it, creates its entity once, and
// creates it again only after the entity has gone and the spawn has left the re-arm rectangle.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/gfx/Entity2D.h"
#include "game/world/Region2D.h"

class EntityEnvironment;
class EntityLayer;

// 20 bytes as stored in the layer file.
struct LevelObjectRecord {
    uint8_t params[14]; // byte 0: script object id; byte 6: bit 4 flip X, bit 5 flip Y
    uint16_t type;      // 1..227
    int16_t x;          // pixels, layer space
    int16_t y;

    FixedVec2 Position() const { return FixedVec2{FixedFromInt(x), FixedFromInt(y)}; }
    bool FlipX() const { return (params[6] & 0x10) != 0; }
    bool FlipY() const { return (params[6] & 0x20) != 0; }
};
static_assert(sizeof(LevelObjectRecord) == 20);

// Reads a record from 20 bytes, little-endian whatever the host.
LevelObjectRecord ReadLevelObjectRecord(const uint8_t* bytes);

class LevelObjectSpawn : public Region2D, public SpawnRecord2D {
public:
    // Creates the spawn's entity; true when one was made.
    using CreateFn = bool (*)(LevelObjectSpawn& spawn, EntityEnvironment* environment, EntityLayer* layer);

    LevelObjectSpawn(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record);

    // Creates the entity when neither spawned nor alive.
    void Update() override;
    void Enter() override;
    void Leave() override;
    void Slot4() override { EntityGone(); }
    void EntityGone() { alive = 0; }
    void OnEntityGone() override { EntityGone(); }

    EntityEnvironment* environment;
    CreateFn create;
    LevelObjectRecord record;
    EntityLayer* layer;
    uint8_t spawned = 0;
    uint8_t alive = 0;
    uint8_t rearm = 1; // copied into armed on Leave
};
