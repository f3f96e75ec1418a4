// The text a settings screen writes on a button: the outline font centred both ways, just in front of
// the button's sprite.
#pragma once

#include <cstdint>

class qzTextComponent;
class qzUINode;

namespace ButtonLabel {

// A label component on button (none without a button or when it cannot be made).
qzTextComponent* Attach(qzUINode* button, int32_t pixelSize, const char* text, uint32_t colour);
// Writes text in colour (0xAARRGGBB); nothing without a label.
void Set(qzTextComponent* label, int32_t pixelSize, const char* text, uint32_t colour);

} // namespace ButtonLabel
