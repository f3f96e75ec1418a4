/*
 * Fills a light volume object from its descriptor record, copying the bytes out so that alignment
 * does not matter.
 */
#include "engine/object/qzLightVolumeObject.h"

#include <cstring>

#include "engine/object/qzDescriptorRecords.h"

void qzLightVolumeObject::ApplyDescriptor(const void* record) {
    qzWorldObject::ApplyDescriptor(record);
    qzLightVolumeObjectRecord r;
    std::memcpy(&r, record, sizeof r);
    for (int i = 0; i < 3; ++i) values[i] = r.values[i];
}
