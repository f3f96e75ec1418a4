// A text box with two child widgets of its own (the page arrows of a dialogue box, say): updated and
// drawn with the box and deleted with it.
#pragma once

#include <memory>

#include "game/ui/TextBox.h"

// What a button text box asks of its children.
class TextBoxChild {
public:
    virtual ~TextBoxChild() = default;
    virtual void Update() = 0;
    virtual void Draw() = 0;
};

class ButtonTextBox : public TextBox {
public:
    static constexpr uint32_t kChildCount = 2;

    // A raw text; the box takes the children (either may be none).
    ButtonTextBox(const char* text, const char* fontName, int32_t labelX, int32_t labelY, int32_t lineSpacing,
                  uint8_t fontSlot, const TextBoxRect& rect, std::unique_ptr<TextBoxChild> first,
                  std::unique_ptr<TextBoxChild> second);
    // The text of a string id in a table.
    ButtonTextBox(const char* stringId, const char* tableName, uint32_t languageHash, const char* fontName,
                  uint8_t fontSlot, const TextBoxRect& rect, std::unique_ptr<TextBoxChild> first,
                  std::unique_ptr<TextBoxChild> second);
    // The children go before the box.
    ~ButtonTextBox() override;

    // The box, then its children.
    int Update() override;
    // The children, then the box.
    void Draw() override;

    TextBoxChild* Child(uint32_t index) const {
        return index < kChildCount ? m_children[index].get() : nullptr;
    }

private:
    std::unique_ptr<TextBoxChild> m_children[kChildCount];
};
