#include "tools/qzDemoDialogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/gfx/SpriteSheetNode.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_dialogue_test {

using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_dialogue;

bool Inside(const Edges& inner, const Edges& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The box sheet has the box, the answer marker and the advance marker; box 0 of the box, where the text
// box goes once moved by its offset, puts the text on the drawn panel, inside the view.
TEST(DemoDialogueTest, TheTextBoxLiesOnTheDrawnPanelInTheView) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& [name, bytes] : Files()) {
        EXPECT_FALSE(bytes.empty()) << name;
        files[name] = bytes;
    }
    const std::vector<uint8_t>& sheet = files.at("dialog_box.anm");
    ASSERT_TRUE(SpriteSheetNode::Validate(sheet.data(), uint32_t(sheet.size()), "dialog_box.anm"));
    ASSERT_EQ(U16(sheet, 6), 3);
    const uint32_t record = U32(sheet, 16);
    const int16_t box0[4] = {kTextArea.left, kTextArea.right, kTextArea.top, kTextArea.bottom};
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_EQ(int16_t(U16(sheet, record + edge * 12)), box0[edge]) << edge;
    const Edges text = {int16_t(kTextArea.left + DialogueTextBox::kTextLeft),
                        int16_t(kTextArea.right + DialogueTextBox::kTextLeft),
                        int16_t(kTextArea.top + DialogueTextBox::kTextTop),
                        int16_t(kTextArea.bottom + DialogueTextBox::kTextTop)};
    const Edges panel = {int16_t(kPanel.left + kBoxSpriteX), int16_t(kPanel.right + kBoxSpriteX),
                         int16_t(kPanel.top + kBoxSpriteY), int16_t(kPanel.bottom + kBoxSpriteY)};
    EXPECT_TRUE(Inside(text, panel));
    EXPECT_TRUE(Inside(panel, Edges{0, 255, 0, 191}));
    // Three lines of the text box's spacing fit.
    EXPECT_GE(text.bottom - text.top + 1, 3 * DialogueTextBox::kLineSpacing);
    const std::vector<uint8_t>& selection = files.at("selection.anm");
    EXPECT_TRUE(SpriteSheetNode::Validate(selection.data(), uint32_t(selection.size()), "selection.anm"));
}

// The box's and the markers' inks have colours in row 15 of the master palette, where nobody else
// colours them; the flame splash's and the hourglass's inks keep theirs.
TEST(DemoDialogueTest, MasterPaletteCarriesTheBoxInksWhereNobodyElseDraws) {
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    const std::vector<uint8_t> pixels = BoxPixels();
    std::set<uint8_t> inks(pixels.begin(), pixels.end());
    inks.insert({kMarker, kMarkerLight});
    inks.erase(kClear);
    for (uint32_t i = 0; i < 256; ++i) {
        const bool mine = i / 16 == kPaletteRow && inks.count(uint8_t(i % 16));
        EXPECT_EQ(after[i] != before[i], mine) << i;
        if (mine) {
            EXPECT_EQ(before[i], 0) << i << " is someone else's";
        }
    }
    std::vector<uint8_t> master;
    for (auto& [name, bytes] : demo_heroine::Files())
        if (name == "master_global_palette_1.scn") master = bytes;
    ASSERT_EQ(master.size(), 1024u);
    for (uint8_t ink : inks)
        EXPECT_EQ(U16(master, 512 + 2 * (kPaletteRow * 16 + ink)), after[kPaletteRow * 16 + ink]);
}

} // namespace demo_dialogue_test
