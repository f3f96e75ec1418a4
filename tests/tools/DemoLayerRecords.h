// The object records of a demo layer, read in order, for the tests that look through a level's or a
// town's layers.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/LayerFile.h"
#include "game/world/LevelObjectSpawn.h"

namespace demo_layer_records {

inline std::vector<LevelObjectRecord> Records(const LayerFile& layer) {
    std::vector<LevelObjectRecord> records;
    for (uint32_t i = 0; i < layer.ObjectCount(); ++i)
        records.push_back(ReadLevelObjectRecord(layer.ObjectRecord(i)));
    return records;
}

} // namespace demo_layer_records
