// End to end: the town square's people in the real program, from a save east of the square's entry
// with the puppy's bit set. The townsfolk wander; a lash at the puppy spills its gems into her purse;
// running right past the shed sends its gulls up; Return beside the uncle opens his talk with his
// portrait, and once it is closed he takes the coffee beans under the achievement popup; and the guard
// holds her short of the gate however long she runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoTownsfolk.h"
#include "tools/qzDemoWidgets.h"

using namespace game_run;

namespace {

SavedRun InTheSquare() {
    SavedRun save{{}, 0, 12, 0, demo_town::kSquareArrival, uint8_t(demo_town::kArea), demo_town::kSceneName,
                  0};
    save.list3Bits = {demo_town::kPuppyShownBit};
    return save;
}

Rgb Drawn15(uint16_t c) {
    auto expand = [](int five) { return (five << 3) | (five >> 2); };
    return {expand(c & 31), expand((c >> 5) & 31), expand((c >> 10) & 31)};
}

// Pixels of a colour anywhere on the handheld screen.
int ColourOnScreen(const std::string& shot, const Probe& view, Rgb colour) {
    return CountColour(shot, view, view.cameraX, view.cameraX + 255, view.cameraY, view.cameraY + 191,
                       colour);
}

// The mean level x of the handheld pixels showing a colour; NaN when none does.
double MeanX(const std::string& shot, const Probe& view, Rgb colour) {
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < 192 && picture.picture.width; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = picture.Handheld(x, y);
            if (std::abs(p[0] - colour.r) <= 12 && std::abs(p[1] - colour.g) <= 12 &&
                std::abs(p[2] - colour.b) <= 12)
                sum += x + view.cameraX, ++count;
        }
    return count ? sum / count : std::nan("");
}

// Return every 30 frames from a frame on, enough to finish and turn both pages of a talk.
std::string PagesTurned(int from) {
    std::string keys;
    for (int frame = from; frame < from + 180; frame += 30) keys += Press(frame, "Return");
    return keys;
}

// The area banner's countdown by frame, from the interface probe lines.
std::map<int, int> BannerCountdowns(const std::string& log) {
    std::map<int, int> countdowns;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, banner = 0;
        if (std::sscanf(line.c_str(), "UiProbe: frame %d banner %d", &frame, &banner) == 2)
            countdowns[frame] = banner;
    }
    return countdowns;
}

// The achievement popup's lines: frame, frames left, alpha and text.
struct PopupLine {
    int frame = 0, left = 0;
    double alpha = 0.0;
    std::string text;
};

std::vector<PopupLine> PopupLines(const std::string& log) {
    std::vector<PopupLine> popups;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        PopupLine p;
        int n = 0;
        if (std::sscanf(line.c_str(), "PopupProbe: frame %d left %d alpha %lf text %n", &p.frame, &p.left,
                        &p.alpha, &n) == 3 &&
            n > 0) {
            p.text = line.substr(size_t(n));
            popups.push_back(p);
        }
    }
    return popups;
}

// The popup's alpha once the update that left it with `left` frames has run: a fade in over its first 20
// frames, held, a fade out over its last 19.
double PopupAlpha(int left) {
    const int t = left + 1;
    if (t >= 81) return (100 - t) / 20.0;
    if (t >= 20) return 19 / 20.0;
    return t / 20.0;
}

// Handheld pixels within 24 of a colour: the popup draws a little see-through.
int NearOnScreen(const std::string& shot, uint32_t argb) {
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    int count = 0;
    for (int y = 0; y < 192 && picture.picture.width; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = picture.Handheld(x, y);
            count += std::abs(p[0] - int(argb >> 16 & 0xFF)) <= 24 &&
                     std::abs(p[1] - int(argb >> 8 & 0xFF)) <= 24 && std::abs(p[2] - int(argb & 0xFF)) <= 24;
        }
    return count;
}

} // namespace

TEST(TownSquareRun, TownsfolkThePuppyTheGullsTheUnclesTalkAndTheGuard) {
    // She stands still while the shots of the townsfolk are taken and the puppy comes to her.
    constexpr int kShots[] = {60, 120, 180};
    constexpr int kWhip = 80, kRun = 185, kPastShed = 235, kAtUncle = 245, kTalk = 260, kTalkShot = 320,
                  kClose = 360, kOn = 560, kEnd = 700;
    const std::string shots = TempDir("square-people");
    std::string script = Press(kWhip, "X") + Press(kWhip + 12, "X") + Press(kWhip + 24, "X") +
                         Hold(kRun, kAtUncle, "Right") + TakeShot(shots, kPastShed) + Press(kTalk, "Return") +
                         TakeShot(shots, kTalk - 2) + TakeShot(shots, kTalkShot) + PagesTurned(kClose) +
                         Hold(kOn, kEnd - 20, "Right") + EveryFrame(1, kEnd);
    for (int frame : kShots) script += TakeShot(shots, frame);
    // Once the talk is closed the uncle takes the coffee beans: shots across its popup and after it.
    std::vector<int> popupShots;
    for (int frame = kClose + 10; frame <= kEnd; frame += 20) popupShots.push_back(frame);
    for (int frame : popupShots) script += TakeShot(shots, frame);
    const std::string log = RunFromSave("square-people", script, kEnd, InTheSquare());
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.playfield, 0);
    EXPECT_GE(start.x, demo_town::kSquareArrivalArea.left);
    EXPECT_LE(start.x, demo_town::kSquareArrivalArea.right);

    // The townsfolk: both boys' shirts on every shot of the still view, and between two shots 60
    // frames apart one of them has walked.
    using namespace demo_townsfolk;
    const Rgb shirts[] = {Drawn15(ShirtColor(kNpcPalette1, kBoyRow)),
                          Drawn15(ShirtColor(kNpcPalette1, kBoyAltRow))};
    double moved = 0.0;
    for (size_t i = 0; i < std::size(kShots); ++i) {
        const Probe& view = At(probes, kShots[i]);
        EXPECT_EQ(view.cameraX, start.cameraX);
        for (const Rgb& shirt : shirts) {
            const std::string shot = ShotFile(shots, kShots[i]);
            EXPECT_GT(ColourOnScreen(shot, view, shirt), 20) << shot;
            if (i == 0) continue;
            const double walked =
                std::abs(MeanX(shot, view, shirt) -
                         MeanX(ShotFile(shots, kShots[i - 1]), At(probes, kShots[i - 1]), shirt));
            moved = std::max(moved, walked);
        }
    }
    EXPECT_GE(moved, 3.0);

    // The lash at the puppy: ten large gems, 100 in all, in her purse by the time she reaches the uncle,
    // none before the lash.
    EXPECT_EQ(At(probes, kWhip - 1).gems, start.gems);
    EXPECT_EQ(At(probes, kAtUncle).gems - start.gems, 100) << log;
    EXPECT_EQ(At(probes, kEnd).gems, At(probes, kAtUncle).gems);

    // Running right past the shed: the gulls leave its roof for the air above it.
    const Rgb gull = Drawn15(PaletteColors(kNpcPalette2)[kGullRow * 16 + kShirt]);
    const int left = demo_town::kGullXs[0] - 12, right = demo_town::kGullXs[1] + 12;
    auto perched = [&](int frame) {
        return CountColour(ShotFile(shots, frame), At(probes, frame), left, right, demo_town::kGullY - 12,
                           demo_town::kGullY, gull);
    };
    auto aloft = [&](int frame) {
        return CountColour(ShotFile(shots, frame), At(probes, frame), left - 48, right + 48,
                           demo_town::kGullY - 90, demo_town::kGullY - 16, gull);
    };
    EXPECT_GT(perched(kShots[0]), 20);
    EXPECT_EQ(aloft(kShots[0]), 0);
    EXPECT_LT(perched(kPastShed), perched(kShots[0]) / 2);
    EXPECT_GT(aloft(kPastShed), 10);

    // Return beside the uncle: his talk within a few frames, with his portrait's coat on the screen.
    const int talk = FirstFrame(
        probes, kTalk, [](const Probe& p) { return p.conversation == demo_town::kUncleConversation; });
    ASSERT_GT(talk, 0) << log;
    EXPECT_LE(talk, kTalk + 10);
    EXPECT_NE(At(probes, kTalk - 2).conversation, demo_town::kUncleConversation);
    EXPECT_LE(std::abs(At(probes, kTalk).x - demo_town::kUncleX), demo_town::kUncleReach);
    const uint32_t coat = demo_dialogue::kUncleCoat;
    const Rgb coatRgb{int(coat >> 16 & 0xFF), int(coat >> 8 & 0xFF), int(coat & 0xFF)};
    const Probe& shown = At(probes, kTalkShot);
    EXPECT_GT(shown.dialogue, 0);
    EXPECT_EQ(ColourOnScreen(ShotFile(shots, kTalk - 2), At(probes, kTalk - 2), coatRgb), 0);
    EXPECT_GT(ColourOnScreen(ShotFile(shots, kTalkShot), shown, coatRgb), 500);

    // Once the talk is closed he takes the beans: the popup names them for 100 frames, one step a frame,
    // fading in and out, its gold frame on the screen while it holds and gone after.
    const std::vector<PopupLine> popup = PopupLines(log);
    ASSERT_FALSE(popup.empty()) << "no popup";
    EXPECT_GT(popup.front().frame, kTalkShot);
    EXPECT_GE(popup.front().left, 99);
    EXPECT_EQ(popup.back().left, 0);
    EXPECT_GE(popup.size(), 100u);
    EXPECT_LE(popup.size(), 101u);
    double brightest = 0.0;
    for (size_t i = 0; i < popup.size(); ++i) {
        const PopupLine& p = popup[i];
        EXPECT_EQ(p.text, demo_town::kUncleTakenText) << p.frame;
        if (p.left < 100) {
            EXPECT_NEAR(p.alpha, PopupAlpha(p.left), 1e-3) << p.frame;
        }
        if (i > 0) {
            EXPECT_EQ(p.frame, popup[i - 1].frame + 1);
            EXPECT_EQ(p.left, popup[i - 1].left - 1) << p.frame;
        }
        brightest = std::max(brightest, p.alpha);
    }
    EXPECT_NEAR(brightest, 0.95, 1e-3);
    // Its frame's gold against what the street shows of it (the gulls' beaks) once it is gone.
    constexpr uint32_t kPopupRim = demo_widgets::kBannerRim;
    int held = 0, after = 0, leastHeld = 1 << 30, mostAfter = 0;
    for (int frame : popupShots) {
        const auto line =
            std::find_if(popup.begin(), popup.end(), [&](const PopupLine& p) { return p.frame == frame; });
        const int gold = NearOnScreen(ShotFile(shots, frame), kPopupRim);
        if (line != popup.end() && line->alpha > 0.9) {
            ++held;
            leastHeld = std::min(leastHeld, gold);
        } else if (frame > popup.back().frame) {
            ++after;
            mostAfter = std::max(mostAfter, gold);
        }
    }
    EXPECT_GT(leastHeld, mostAfter + 80) << "the popup's frame while it holds, gone after";
    EXPECT_GT(held, 0) << "popup from " << popup.front().frame << " to " << popup.back().frame;
    EXPECT_GT(after, 0) << "popup from " << popup.front().frame << " to " << popup.back().frame;

    // On to the gate once the talk is closed: the guard holds her left of it, however long she runs.
    const Probe& end = At(probes, kEnd);
    EXPECT_EQ(At(probes, kOn).dialogue, 0);
    EXPECT_GT(end.x, demo_town::kUncleX);
    EXPECT_LT(end.x, demo_town::kGuardX - 6);
    EXPECT_LT(end.x, demo_town::kSquareGateColumn * 16);
    EXPECT_EQ(end.x, At(probes, kEnd - 40).x);

    // The town's banner on her first visit, once the fade in is over: 210 frames counted down a frame
    // at a time, its plate on the screen while it holds, gone after.
    const std::map<int, int> banner = BannerCountdowns(log);
    ASSERT_FALSE(banner.empty()) << "no banner";
    const int bannerFrom = banner.begin()->first;
    EXPECT_EQ(banner.begin()->second, 209);
    EXPECT_EQ(banner.rbegin()->first, bannerFrom + 208);
    EXPECT_EQ(banner.size(), 209u) << "one step a frame";
    EXPECT_EQ(At(probes, bannerFrom).fade, 0);
    const Rgb plate{int(demo_texts::kBannerPlate >> 16 & 0xFF), int(demo_texts::kBannerPlate >> 8 & 0xFF),
                    int(demo_texts::kBannerPlate & 0xFF)};
    ASSERT_LT(bannerFrom + 70, kShots[1]);
    EXPECT_GT(ColourOnScreen(ShotFile(shots, kShots[1]), At(probes, kShots[1]), plate), 200);
    ASSERT_LT(bannerFrom + 209, kTalk - 2);
    EXPECT_LT(ColourOnScreen(ShotFile(shots, kTalk - 2), At(probes, kTalk - 2), plate), 10)
        << "the banner is gone";
}
