// End to end: the top HUD over the demo level, drawn from a written save once it has slid in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoHud.h"

using namespace game_run;

namespace {

// A HUD ink of the master palette as the game draws it.
Rgb HudColour(uint8_t ink) {
    static const std::vector<uint16_t> master = demo_heroine::MasterColors();
    const uint16_t c = master[demo_hud::kHudRow * 16 + ink];
    const auto expand = [](int five) { return (five << 3) | (five >> 2); };
    return {expand(c & 31), expand(c >> 5 & 31), expand(c >> 10 & 31)};
}

// Lit pixels of a digit's frame.
int GlyphPixels(uint32_t digit) {
    const demo_hud::Frame frame = demo_hud::TopHudFrame(demo_hud::kFirstDigitFrame + digit);
    return int(std::count(frame.pixels.begin(), frame.pixels.end(), demo_hud::kShine));
}

} // namespace

// Three holders with ten health show full, full, half and no fourth heart; the gems (517 and the one she
// stands on) read digit by digit beside the gem; a full meter is 25 px long. Screen sprites ignore the
// camera, so the view is the screen.
TEST(HudRun, HeartsDigitsAndMeterShowTheSave) {
    constexpr int kShot = 100;
    const std::string folder = TempDir("hud-shots");
    const std::string script = TakeShot(folder, kShot) + std::to_string(kShot) + " probe\n";
    SavedRun save;
    save.health = 10, save.holders = 3, save.gems = 517, save.keys = 2;
    const std::vector<Probe> probes = ProbesOf(RunFromSave("hud", script, kShot, save));
    ASSERT_FALSE(probes.empty());
    // She stands on a gem at the start: the count is the save's and more.
    const int gems = At(probes, kShot).gems;
    EXPECT_GE(gems, 517);
    EXPECT_EQ(At(probes, kShot).keys, 2);
    const std::string shot = ShotFile(folder, kShot);
    const Probe screen; // camera at 0, 0: handheld pixels
    int hearts[4];
    for (int k = 0; k < 4; ++k) {
        const int x = 30 + 12 * k;
        hearts[k] = CountColour(shot, screen, x - 6, x + 6, 4, 18, HudColour(demo_hud::kHeart));
    }
    EXPECT_GT(hearts[0], 20);
    EXPECT_EQ(hearts[1], hearts[0]);
    EXPECT_GT(hearts[2], 0);
    EXPECT_LT(hearts[2], hearts[0]);
    EXPECT_EQ(hearts[3], 0) << "no fourth holder";
    const struct {
        int left, digit;
    } kDigits[] = {{240, gems / 100 % 10}, {244, gems / 10 % 10}, {248, gems % 10}};
    for (const auto& d : kDigits)
        EXPECT_EQ(CountColour(shot, screen, d.left, d.left + 2, 0, 12, HudColour(demo_hud::kShine)),
                  GlyphPixels(uint32_t(d.digit)))
            << "digit at " << d.left;
    EXPECT_EQ(CountColour(shot, screen, 4, 34, 30, 40, HudColour(demo_hud::kMagic)),
              2 * int(demo_hud::kMeterWidth));
}
