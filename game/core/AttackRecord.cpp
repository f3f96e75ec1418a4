/*
 * Builds attack records, each stamped with an id from one shared counter.
 */
#include "game/core/AttackRecord.h"

namespace {
uint16_t s_attackIdCounter = 0;
} // namespace

// Returns the value before counting up: 0, 1 and so on to 65535, then 0 again, so ids repeat
// eventually.
uint16_t AttackRecord::NextId() {
    return s_attackIdCounter++;
}

AttackRecord::AttackRecord(uint32_t kind, uint16_t damage, Fixed sourceX, Fixed sourceY, Fixed knockX,
                           Fixed knockY, Fixed strength, uint8_t guardFrames, Fixed hitX, Fixed hitY,
                           uint32_t flags)
    : flags(flags), attackId(NextId()), kind(kind),
      damage(damage), source{sourceX, sourceY}, hitPoint{hitX, hitY}, knockDirection{knockX, knockY},
      knockStrength(strength), guardFrames(guardFrames) {}
