// A placed point light: one slot of the light table at the object's position, its radius the object's
// x scale, its intensity pulsing between a minimum and a maximum when it has a period.
#pragma once

#include <cstdint>

#include "engine/object/qzWorldObject.h"

class qzPulsingLight : public qzWorldObject {
    QZ_OBJECT_CLASS(qzPulsingLight, qzWorldObject, qzClassId::qzPulsingLight)

public:
    qzPulsingLight() = default;
    // Frees its slot unless the slot is borrowed.
    ~qzPulsingLight() override;

    // Slot 2: the world object's record, then groups, colour and pulse (qzPulsingLightRecord).
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes them back.
    void FillDescriptor(void* record) override;
    // Slot 7: takes a slot (unless it owns one) and writes the light into it.
    void Start() override;
    // Slot 11: the pulse, then the world object's update.
    void Update(float step) override;

    // Uses a slot someone else owns; the light never frees it.
    void BorrowSlot(int32_t slot) {
        m_slot = slot;
        m_borrowed = slot;
    }
    int32_t GetSlot() const { return m_slot; }
    float GetIntensity() const { return m_intensity; }
    void SetPulse(float period, float minimum, float maximum) {
        m_period = period;
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void SetColour(float red, float green, float blue) {
        m_colour[0] = red;
        m_colour[1] = green;
        m_colour[2] = blue;
    }
    void SetGroups(uint8_t g1, uint8_t g2, uint8_t g3, uint8_t g4) {
        m_groups[0] = g1;
        m_groups[1] = g2;
        m_groups[2] = g3;
        m_groups[3] = g4;
    }

private:
    bool OwnsSlot() const { return m_slot >= 0 && m_slot != m_borrowed; }

    float m_colour[3] = {1.0f, 1.0f, 1.0f};
    uint8_t m_groups[4] = {1, 0, 0, 0};
    float m_period = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_pulseTime = 0.0f;
    float m_stored[2] = {1.0f, 0.0f};
    float m_intensity = 1.0f;
    int32_t m_borrowed = -1;
    int32_t m_slot = -1;
};
