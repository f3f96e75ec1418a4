// A button drawn by a stretchable nine-slice background with an optional text label instead of a
// fixed picture. The background becomes a child on the first update after its bank has loaded, sized
// to the label when no size was given.
#pragma once

#include <cstdint>

#include "engine/ui/qzUIButton.h"

class NineSliceNode;
class qzTextComponent;

class qzUIDynamicButton : public qzUIButton {
    QZ_OBJECT_CLASS(qzUIDynamicButton, qzUIButton, qzClassId::qzUIDynamicButton)

public:
    static constexpr uint32_t kLabelAlignment = 12;

    // Deletes a background that never became a child.
    ~qzUIDynamicButton() override;

    // At (x, y, z): a background of bank (none without one), a label of font and size (none without
    // a font or a label) in colour, bound to action.
    void SetupLabelled(const char* bank, const char* font, int32_t fontSize, const char* label, float x,
                       float y, float z, uint32_t colour, uint8_t action);
    // At (x, y, z): a background of bank stretched by (width, height), bound to action 0.
    void SetupSized(const char* bank, float width, float height, float x, float y, float z);

    // Slot 11: attaches and sizes the background, follows selection and visibility, then the button update.
    void Update(float step) override;
    // Slot 25: the background's collision size; each side 1 while not attached or below 0.
    bool GetCollisionSize(float* width, float* height) override;

    NineSliceNode* background = nullptr;
    qzTextComponent* label = nullptr;
    uint8_t attached = 0;
    float width = 0.0f;
    float height = 0.0f;

private:
    void MakeBackground(const char* bank, float xFactor, float yFactor);
};
