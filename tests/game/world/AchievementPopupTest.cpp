#include "game/world/AchievementPopup.h"

#include <gtest/gtest.h>

#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/LayoutText.h"

namespace {

TEST(AchievementPopupTest, FadesInHoldsAndFadesOutThenLeavesTheManager) {
    GuiManager gui;
    AchievementPopup popup(&gui);
    popup.Show("Used the SKULL KEY!");
    ASSERT_EQ(gui.ElementCount(), 2u);
    auto* text = dynamic_cast<GuiText*>(gui.Element(AchievementPopup::kTextId));
    auto* image = dynamic_cast<GuiImage*>(gui.Element(AchievementPopup::kImageId));
    ASSERT_TRUE(text && image);
    EXPECT_EQ(text->y, 120 - 92);
    EXPECT_EQ(text->Text(), "Used the SKULL KEY!");
    EXPECT_EQ(image->textureName, AchievementPopup::kImageName);
    // The text is centred in its box; the frame keeps the tint it is drawn with.
    EXPECT_EQ(text->flags, text_layout::kFlag_CentreX);
    EXPECT_FALSE(image->resetTint);
    EXPECT_FLOAT_EQ(text->scaleX, AchievementPopup::kScale);
    // Alpha after the update at frames left t: (100 - t) / 20 from 100 to 81, held, then t / 20.
    const struct {
        uint32_t updates;
        float alpha;
    } steps[] = {{1, 0.0f}, {19, 0.95f}, {61, 0.95f}, {1, 0.95f}, {1, 0.9f}, {17, 0.05f}};
    for (const auto& s : steps) {
        for (uint32_t i = 0; i < s.updates; ++i) popup.Update();
        EXPECT_NEAR(popup.alpha, s.alpha, 1e-6) << int(popup.framesLeft);
        // The widgets carry it.
        EXPECT_NEAR(text->alpha, s.alpha, 1e-6);
        EXPECT_NEAR(image->alpha, s.alpha, 1e-6);
    }
    EXPECT_EQ(popup.framesLeft, 0);
    EXPECT_EQ(gui.ElementCount(), 2u);
    popup.Update();
    EXPECT_EQ(gui.ElementCount(), 0u);
    // A new text after it has gone starts the hundred frames again.
    popup.Show("Gave the LATTE!");
    EXPECT_EQ(popup.framesLeft, AchievementPopup::kFrames);
    auto* again = dynamic_cast<GuiText*>(gui.Element(AchievementPopup::kTextId));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Text(), "Gave the LATTE!");
}

} // namespace
