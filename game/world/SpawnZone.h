// An enemy spawn zone of a layer: a key, a rectangle, its counts, and the whole object records the
// layer hands it. Until enemies are built the zone keeps its records and spawns nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/LevelObjectSpawn.h"

class EntityEnvironment;
class EntityLayer;
class EntityList2D;

class SpawnZone {
public:
    // words: the rectangle and counts as three 8-byte words, kept as given.
    SpawnZone(EntityEnvironment* environment, EntityLayer* layer, uint32_t key, const uint64_t words[3]);
    virtual ~SpawnZone() = default;

    void AddRecord(const LevelObjectRecord& record) { records.push_back(record); }
    uint32_t RecordCount() const { return uint32_t(records.size()); }
    // The layer's update of the zone with its lists.
    virtual void Update(EntityList2D* lists) {
        (void)lists;
        ++updates;
    }

    EntityEnvironment* environment;
    EntityLayer* layer;
    uint32_t key;
    uint64_t words[3];
    std::vector<LevelObjectRecord> records;
    uint32_t updates = 0;
    SpawnZone* next = nullptr; // the layer's zone list
};
