// The Yes/No box the settings screens ask through: built hidden on first use, slid in from the left
// with its message, and slid out again once answered. The answer is the box kit's shared result word.
#pragma once

#include <cstdint>

class qzUIMessageBox;

namespace MenuMessageBox {

// Builds the named box (background scaled by sizeX by sizeY); none before the UI kit is initialised.
qzUIMessageBox* Create(const char* name, float sizeX, float sizeY);
// Resets the answer to pending; with a box, enables, shows and slides it in with text at alignment,
// focusing "No".
void Show(qzUIMessageBox* box, const char* text, uint32_t alignment);
// Disables the box and slides it out.
void Hide(qzUIMessageBox* box);
// The answer: -1 while pending, else whether it was Yes (the word is then pending again).
int32_t TakeAnswer();

} // namespace MenuMessageBox
