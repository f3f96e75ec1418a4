// The radial quick-assign menu: items on slots around a centre; the left stick picks the nearest item
// and a pressed action moves to it (the item that held the action takes the picked item's old one).
// Its creator gives the radius and the slot positions; adding beyond them is refused.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/qzUIGroup.h"

class qzUIRadioButton;

class qzUIRadialGroup : public qzUIGroup {
    QZ_OBJECT_CLASS(qzUIRadialGroup, qzUIGroup, qzClassId::qzUIRadialGroup)

public:
    // Slot 35: takes the root's navigation focus; no linking.
    void Focus(bool twoPasses) override;
    // Slot 36: the stick picks the item, pressed actions move to it.
    void Navigate(const uint8_t steps[4]) override;
    // Slot 39: an image of bank's "default" at the next slot.
    virtual qzUINode* AddImageAtSlot(const char* bank);
    // Slot 40: a button on the radial background at the next slot with an image of bank over it.
    virtual qzUIButton* AddButtonAtSlot(const char* bank, qzUICallback onPress, uint8_t action);
    // Slot 41: a radial item at the next slot turned to face the centre, with an image of animation of
    // bank as its image node.
    virtual qzUIRadioButton* AddItemAtSlot(const char* bank, const char* animation);

    // The slot positions (copied); the next slot starts again at the first.
    void SetSlots(const Vec3* positions, uint32_t count);

    float radius = 0.0f;
    uint32_t word = 0;
    std::vector<Vec3> slots;
    uint32_t nextSlot = 0;

private:
    // The next slot, or false with a log line when there is none.
    bool TakeSlot(const char* caller, Vec3* out);
};
