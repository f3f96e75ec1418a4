/*
 * Builds damage records numbered from a counter; idCopy may read id because id is declared first.
 */
#include "engine/object/qzHitRecord.h"

uint32_t qzHitRecordIdCounter = 0;

qzHitRecord::qzHitRecord() : id(++qzHitRecordIdCounter), idCopy(id) {}

qzHitRecord::qzHitRecord(float d, float guard, float second)
    : id(++qzHitRecordIdCounter), damage(d), secondValue(second), kind(kKind_Valued), guardTime(guard),
      idCopy(id) {}
