// A text box on the 6-pixel test font (space 4, line height 10) in a GUI of its own: a box 60 pixels
// wide and 33 high holds two four-letter words a line and three lines a page (pitch 10 + 1).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gfx/GuiManager.h"
#include "game/ui/DsFont.h"
#include "game/ui/TextBox.h"
#include "game/world/GameTick.h"
#include "tools/qzDsFontWriter.h"

namespace textbox_test {

constexpr TextBoxRect kRect{10, 20, 70, 53};

class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_fontBytes.empty());
        ASSERT_TRUE(font.Open(m_fontBytes.data(), m_fontBytes.size(), "test.dsfont"));
        GuiManager::SetCurrent(&gui);
        GameTick::Get().newlyPressed = 0;
        TextBox::ResetTickTimer();
    }
    void TearDown() override {
        GameTick::Get().newlyPressed = 0;
        GuiManager::SetCurrent(nullptr);
    }

    // A box of text on the test font, laid out.
    template <class Box = TextBox>
    std::unique_ptr<Box> Make(const std::string& text, const TextBoxRect& rect = kRect) {
        auto box = std::make_unique<Box>(text.c_str(), nullptr, 100, 50, 20, uint8_t(0), rect);
        box->UseFont(&font, 0);
        box->SetText(text.c_str(), 0);
        return box;
    }
    // "w00 w01 w02 ..." in count four-letter words: two a line.
    static std::string Words(uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) {
            if (i) text += ' ';
            text += "w" + std::to_string(100 + i);
        }
        return text;
    }
    std::string Label(const TextBox& box, uint32_t k) {
        const GuiOverlay* e = gui.Find(box.LabelIds().at(k));
        return e ? e->content : "<none>";
    }

    std::vector<uint8_t> m_fontBytes = WriteDsFont(MakeTestDsFont());
    DsFont font;
    GuiManager gui;
};

} // namespace textbox_test
