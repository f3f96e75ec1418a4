// The real program's title: the stand-in screen of the title state shows its picture and its lines of
// text, and the probe reports the menu while it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/demo/TitleStandIn.h"
#include "game/ui/MenuEngine.h"
#include "tests/game/e2e/GameRun.h"
#include "tools/qzDemoWidgets.h"

using namespace game_run;

namespace {

struct MenuProbe {
    int frame = -1, game = 0, engine = 0, screen = 0, sub = 0, input = 0, elements = 0;
};

std::vector<MenuProbe> MenuProbesOf(const std::string& log) {
    std::vector<MenuProbe> probes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        MenuProbe p;
        if (std::sscanf(line.c_str(),
                        "MenuProbe: frame %d game %d engine %d screen %d sub %d input %d elements %d",
                        &p.frame, &p.game, &p.engine, &p.screen, &p.sub, &p.input, &p.elements) == 7)
            probes.push_back(p);
    }
    return probes;
}

bool Near(const uint8_t* p, uint32_t argb, int tolerance) {
    return std::abs(p[0] - int((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(p[1] - int((argb >> 8) & 0xFF)) <= tolerance &&
           std::abs(p[2] - int(argb & 0xFF)) <= tolerance;
}

} // namespace

// Frame 0 is the title's first frame: the probe says so from there, and once the fade in is over the
// shot shows the picture's plate and diamond where the screen puts them and light text in its lines
// (one word yellow).
TEST(TitleRun, TheStandInTitleShowsItsPictureAndTextAndTheProbeReportsTheMenu) {
    const std::string shot = TempDir("title-shot") + "/title.bmp";
    const std::string script = "0 probe\n1 probe\n60 shot " + shot + "\n60 probe\n";
    const std::string log = RunProgram("title", script, "MenuProbe: frame 60 ");
    const std::vector<MenuProbe> probes = MenuProbesOf(log);
    ASSERT_EQ(probes.size(), 3u) << log;
    for (const MenuProbe& p : probes) {
        EXPECT_EQ(p.game, 3) << p.frame;
        EXPECT_EQ(p.screen, TitleStandIn::kScreenType) << p.frame;
        EXPECT_EQ(p.input, 1) << p.frame;
        EXPECT_EQ(p.elements, 4) << p.frame;
    }
    // The first frame built the screen and made it interactive; the next entered awaiting a direction.
    EXPECT_EQ(probes[0].frame, 0);
    EXPECT_EQ(probes[0].engine, MenuEngine::kState_AwaitDirection);
    EXPECT_EQ(probes[2].sub, 2);
    EXPECT_NE(log.find("MenuEngine::kState_TransitionIn"), std::string::npos);

    ScreenPicture picture;
    ASSERT_TRUE(picture.Read(shot)) << shot;
    // The picture's box: widget space is logical pixels shifted by (128, 96).
    const int left = TitleStandIn::kPictureX - 128, top = TitleStandIn::kPictureY - 96;
    const int w = int(demo_widgets::kTitleWidth), h = int(demo_widgets::kTitleHeight);
    EXPECT_TRUE(Near(picture.Handheld(left + w / 2, top + h / 2), demo_widgets::kTitleDiamond, 24));
    EXPECT_TRUE(Near(picture.Handheld(left + 4, top + 4), demo_widgets::kTitlePlate, 24));
    EXPECT_TRUE(Near(picture.Handheld(left + w - 5, top + h - 5), demo_widgets::kTitlePlate, 24));
    EXPECT_TRUE(ScreenPicture::Dark(picture.Handheld(left - 6, top + h / 2))) << "nothing beside it";

    // The lines: light ink in each, yellow ink in the first.
    for (int line = 0; line < 3; ++line) {
        const int y0 = TitleStandIn::kTextY + line * TitleStandIn::kLineStep;
        int light = 0, yellow = 0;
        for (int y = y0; y < y0 + TitleStandIn::kTextHeight; ++y)
            for (int x = TitleStandIn::kTextX; x < TitleStandIn::kTextX + TitleStandIn::kTextWidth; ++x) {
                const uint8_t* p = picture.Handheld(x, y);
                light += p[0] > 160 && p[1] > 160 && p[2] > 160;
                yellow += p[0] > 160 && p[1] > 160 && p[2] < 100;
            }
        EXPECT_GT(light, 20) << "line " << line;
        EXPECT_EQ(yellow > 10, line == 0) << "line " << line << ": " << yellow;
    }
}
