/*
 * Decodes object records and runs their spawns: spawned and alive are set together when the entity
 * is made, and spawned outlasts the entity, blocking a second one until Enter.
 */
#include "game/world/LevelObjectSpawn.h"

#include <cstring>

#include "engine/core/qzByteRead.h"
#include "game/world/EntityFactory.h"

LevelObjectRecord ReadLevelObjectRecord(const uint8_t* bytes) {
    LevelObjectRecord record{};
    std::memcpy(record.params, bytes, sizeof(record.params));
    record.type = LoadU16(bytes + 14);
    record.x = LoadS16(bytes + 16);
    record.y = LoadS16(bytes + 18);
    return record;
}

LevelObjectSpawn::LevelObjectSpawn(EntityEnvironment* environment, EntityLayer* layer,
                                   const LevelObjectRecord& record)
    : environment(environment), create(&EntityFactory::CreateFromSpawn), record(record), layer(layer) {
    position = record.Position();
}

void LevelObjectSpawn::Update() {
    if (spawned || alive || !create) return;
    // A failed create leaves both flags 0, so the next Update tries again.
    if (create(*this, environment, layer)) spawned = alive = 1;
}

void LevelObjectSpawn::Enter() {
    inside = 1;
    // Drops spawned if the entity has gone and keeps it while the entity lives on.
    spawned = alive;
}

void LevelObjectSpawn::Leave() {
    inside = 0;
    armed = rearm;
}
