/*
 * Extends a text box with two owned child slots, either of which may be empty, and passes each
 * update and draw on to the filled ones. Drawing the children first lets the box's own text land
 * on top of them.
 */
#include "game/ui/ButtonTextBox.h"

#include <utility>

ButtonTextBox::ButtonTextBox(const char* text, const char* fontName, int32_t labelX, int32_t labelY,
                             int32_t lineSpacing, uint8_t fontSlot, const TextBoxRect& rect,
                             std::unique_ptr<TextBoxChild> first, std::unique_ptr<TextBoxChild> second)
    : TextBox(text, fontName, labelX, labelY, lineSpacing, fontSlot, rect), m_children{std::move(first),
                                                                                       std::move(second)} {}

ButtonTextBox::ButtonTextBox(const char* stringId, const char* tableName, uint32_t languageHash,
                             const char* fontName, uint8_t fontSlot, const TextBoxRect& rect,
                             std::unique_ptr<TextBoxChild> first, std::unique_ptr<TextBoxChild> second)
    : TextBox(stringId, tableName, languageHash, fontName, fontSlot, rect), m_children{std::move(first),
                                                                                       std::move(second)} {}

// Resetting in a forward loop destroys the first child before the second; left to the array's own
// destruction, the order would be reversed.
ButtonTextBox::~ButtonTextBox() {
    for (auto& child : m_children) child.reset();
}

int ButtonTextBox::Update() {
    TextBox::Update();
    for (auto& child : m_children)
        if (child) child->Update();
    // The result is 1 whatever the base update returned.
    return 1;
}

void ButtonTextBox::Draw() {
    for (auto& child : m_children)
        if (child) child->Draw();
    TextBox::Draw();
}
