#include "game/world/SpawnZone.h"

SpawnZone::SpawnZone(EntityEnvironment* environment, EntityLayer* layer, uint32_t key,
                     const uint64_t zoneWords[3])
    : environment(environment), layer(layer), key(key), words{zoneWords[0], zoneWords[1], zoneWords[2]} {}
