/*
 * Mirrors one object into a slot of the light table. The descriptor supplies the settings, Start
 * writes the whole light into the slot, and Update rewrites just the colour while there is a
 * period. Position, radius, name and groups are read in Start alone, so later changes to them do
 * not reach the table from here.
 */
#include "engine/object/qzPulsingLight.h"

#include <cmath>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/render/qzLightTable.h"

qzPulsingLight::~qzPulsingLight() {
    if (OwnsSlot()) qzLightTable::Free(m_slot);
    m_slot = -1;
}

void qzPulsingLight::ApplyDescriptor(const void* record) {
    qzWorldObject::ApplyDescriptor(record);
    const auto r = qzReadRecord<qzPulsingLightRecord>(record);
    memcpy(m_groups, r.lightGroups, sizeof m_groups);
    memcpy(m_colour, r.colour, sizeof m_colour);
    m_period = r.period;
    m_minimum = r.minimum;
    m_maximum = r.maximum;
    m_pulseTime = r.startTime;
    memcpy(m_stored, r.stored, sizeof m_stored);
}

void qzPulsingLight::FillDescriptor(void* record) {
    qzWorldObject::FillDescriptor(record);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, lightGroups), m_groups);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, colour), m_colour);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, period), m_period);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, minimum), m_minimum);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, maximum), m_maximum);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, startTime), m_pulseTime);
    qzWriteRecordField(record, offsetof(qzPulsingLightRecord, stored), m_stored);
}

void qzPulsingLight::Start() {
    qzWorldObject::Start();
    SetSphereTestOn(false);
    // A mirrored object has a negative x scale, and the radius must still be positive.
    const float radius = std::fabs(LocalScale().x);
    Vec3 position;
    GetPosition(&position);
    if (!OwnsSlot()) m_slot = qzLightTable::Allocate();
    // With no slot the light stays unlit but usable: Update still works out the intensity and its
    // range check skips the table.
    if (m_slot < 0) return;
    qzLightTable& table = qzLightTable::Get();
    const uint32_t slot = uint32_t(m_slot);
    table.position[slot] = position;
    table.shader[slot].position[3] = radius;
    table.bounds[slot].centre = position;
    table.bounds[slot].half = {radius, radius, radius};
    for (int i = 0; i < 3; ++i) table.shader[slot].color[i] = m_colour[i];
    table.shader[slot].color[3] = 0.0f;
    const char* name = GetName();
    table.nameHash[slot] = HashString(name, strlen(name));
    table.flags[slot] |= qzLightTable::kFlag_On;
    // One bit for each group that is set: {1, 0, 1, 0} gives 1 + 4 = 5, and the default groups
    // give 1.
    uint32_t mask = 0;
    for (uint32_t g = 0; g < 4; ++g) {
        if (m_groups[g]) mask |= 1u << g;
    }
    table.kindMask[slot] = mask;
}

void qzPulsingLight::Update(float step) {
    // A zero period means a steady light: the colour from Start stays, and the division below is
    // avoided.
    if (m_period != 0.0f) {
        // The sine is moved from -1..1 to 0..1. With a period of 4, time 0 is halfway, time 1 the
        // maximum and time 3 the minimum.
        const float wave = std::sin(m_pulseTime * 2.0f * float(M_PI) / m_period) * 0.5f + 0.5f;
        m_intensity = m_minimum + (m_maximum - m_minimum) * wave;
        if (m_slot >= 0 && m_slot < int32_t(qzLightTable::kSlotCount)) {
            for (int i = 0; i < 3; ++i)
                qzLightTable::Get().shader[m_slot].color[i] = m_colour[i] * m_intensity;
        }
    }
    qzWorldObject::Update(step);
    // The time advances after its use, so the first update shows the phase of the start time
    // itself.
    m_pulseTime += step;
}
