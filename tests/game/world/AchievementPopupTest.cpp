#include "game/world/AchievementPopup.h"

#include <gtest/gtest.h>

#include "game/gfx/GuiManager.h"

namespace {

TEST(AchievementPopupTest, FadesInHoldsAndFadesOutThenLeavesTheManager) {
    GuiManager gui;
    AchievementPopup popup(&gui);
    popup.Show("Used the SKULL KEY!");
    ASSERT_EQ(gui.Count(), 2u);
    const GuiElement* text = gui.Find(AchievementPopup::kTextId);
    const GuiElement* image = gui.Find(AchievementPopup::kImageId);
    ASSERT_TRUE(text && image);
    EXPECT_EQ(text->y, 120.0f - 92.0f);
    EXPECT_EQ(image->content, AchievementPopup::kImageName);
    EXPECT_FLOAT_EQ(image->scaleX, AchievementPopup::kScale);
    // Alpha after the update at frames left t: (100 - t) / 20 from 100 to 81, held, then t / 20.
    const struct {
        uint32_t updates;
        float alpha;
    } steps[] = {{1, 0.0f}, {19, 0.95f}, {61, 0.95f}, {1, 0.95f}, {1, 0.9f}, {17, 0.05f}};
    for (const auto& s : steps) {
        for (uint32_t i = 0; i < s.updates; ++i) popup.Update();
        EXPECT_NEAR(popup.alpha, s.alpha, 1e-6) << int(popup.framesLeft);
    }
    EXPECT_EQ(popup.framesLeft, 0);
    EXPECT_EQ(gui.Count(), 2u);
    popup.Update();
    EXPECT_EQ(gui.Count(), 0u);
    // A new text after it has gone starts the hundred frames again.
    popup.Show("Gave the LATTE!");
    EXPECT_EQ(popup.framesLeft, AchievementPopup::kFrames);
    EXPECT_EQ(gui.Find(AchievementPopup::kTextId)->content, "Gave the LATTE!");
}

} // namespace
