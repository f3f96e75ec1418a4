#include "tools/qzDemoPanels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "tests/engine/render/AnimBankTestSupport.h"

namespace {

using DemoPanelsTest = anim_test::AnimBankFixture;

std::vector<uint8_t> FileOf(const std::string& wanted) {
    for (auto& [name, bytes] : demo_panels::Files())
        if (name == wanted) return bytes;
    return {};
}

// Every button look and picture the pause menu asks its bank for loads with a frame.
TEST_F(DemoPanelsTest, ThePauseBankHoldsEveryAnimationTheMenuShows) {
    const char* name = Add("global:pause_menu.anb", FileOf("pause_menu.anb"));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 2);
    ASSERT_TRUE(bank && bank->HasData());
    const char* const wanted[] = {"pause_bg",   "pause_text",    "resume_up", "resume_down", "resume_selected",
                                  "options_up", "options_down",  "options_selected", "main_up", "main_down",
                                  "main_selected", "quit_up", "quit_down", "quit_selected"};
    for (const char* animation : wanted)
        EXPECT_EQ(bank->FindAnimation(HashString(animation, std::strlen(animation))).FrameCount(), 1u) << animation;
    EXPECT_FALSE(bank->FindAnimation(HashString("resume", 6)));
    bank->Release();
}

// The map replaces the inventory on the whole screen: the two backdrops differ in most pixels, and the
// inventory's twelve wells sit on its slots' places.
TEST(DemoPanels, TheMapAndTheInventoryBackdropsTellApart) {
    const std::vector<uint32_t> inventory = demo_panels::InventoryPixels(), map = demo_panels::MapPixels();
    ASSERT_EQ(inventory.size(), size_t(demo_panels::kWidth) * demo_panels::kHeight);
    ASSERT_EQ(map.size(), inventory.size());
    size_t differing = 0;
    for (size_t i = 0; i < map.size(); ++i) differing += map[i] != inventory[i];
    EXPECT_GT(differing, map.size() * 9 / 10);
    const auto at = [&](int32_t x, int32_t y) { return inventory[size_t(y) * demo_panels::kWidth + x]; };
    for (int32_t slot = 0; slot < 12; ++slot) {
        const int32_t x = 48 + 27 * (slot % 6), y = 45 + 27 * (slot / 6);
        EXPECT_EQ(at(x + 12, y + 12), demo_panels::kWell) << "slot " << slot;
        EXPECT_EQ(at(x, y), demo_panels::kWellRim) << "slot " << slot;
        EXPECT_EQ(at(x + 25, y + 12), demo_panels::kSteel) << "between slots after " << slot;
    }
    for (const auto& [file, bytes] : demo_panels::Files()) EXPECT_GT(bytes.size(), 64u) << file;
}

} // namespace
