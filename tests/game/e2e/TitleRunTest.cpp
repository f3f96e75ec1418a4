// The real program's menus: the title with its quit box, the file select on a written save copying,
// erasing and starting a slot, and the options and controls whose changes the next run keeps, as
// scripted keys drive them; menu probes say what each screen does and shots show the title's art and the
// stretched level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/progress/GameSettingsManager.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/FileMenu.h"
#include "game/ui/GameOverMenu.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/OptionsMenu.h"
#include "game/ui/ModeSelectScreen.h"
#include "game/ui/TitleScreen.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoMenus.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDemoUiBanks.h"

using namespace game_run;

namespace {

struct MenuProbe {
    int frame = -1, game = 0, engine = 0, screen = 0, sub = 0, input = 0, elements = 0, mode = 0, choice = 0,
        focus = 0, capture = 0, particles = 0;
};

std::vector<MenuProbe> MenuProbesOf(const std::string& log) {
    std::vector<MenuProbe> probes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        MenuProbe p;
        if (std::sscanf(line.c_str(),
                        "MenuProbe: frame %d game %d engine %d screen %d sub %d input %d elements %d mode %d "
                        "choice %d focus %d capture %d particles %d",
                        &p.frame, &p.game, &p.engine, &p.screen, &p.sub, &p.input, &p.elements, &p.mode,
                        &p.choice, &p.focus, &p.capture, &p.particles) == 12)
            probes.push_back(p);
    }
    return probes;
}

const MenuProbe& MenuAt(const std::vector<MenuProbe>& probes, int frame, int screen) {
    static const MenuProbe kNone;
    for (const MenuProbe& p : probes)
        if (p.frame == frame && p.screen == screen) return p;
    ADD_FAILURE() << "no probe of screen " << screen << " at frame " << frame;
    return kNone;
}

bool PixelNear(const uint8_t* p, uint32_t argb, int tolerance) {
    return std::abs(p[0] - int((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(p[1] - int((argb >> 8) & 0xFF)) <= tolerance &&
           std::abs(p[2] - int(argb & 0xFF)) <= tolerance;
}

uint32_t FillOf(const char* bank, const char* name) {
    for (const demo_menus::MenuBank& b : demo_menus::Banks())
        if (std::string(b.file) == bank)
            for (const demo_menus::MenuPicture& picture : b.pictures)
                if (picture.name == name) return picture.fill;
    ADD_FAILURE() << bank << " has no " << name;
    return 0;
}

uint32_t HeightOf(const char* bank, const char* name) {
    for (const demo_menus::MenuBank& b : demo_menus::Banks())
        if (std::string(b.file) == bank)
            for (const demo_menus::MenuPicture& picture : b.pictures)
                if (picture.name == name) return picture.height;
    ADD_FAILURE() << bank << " has no " << name;
    return 0;
}

// Pixels of the picture's upper and lower halves near a colour.
std::pair<int, int> CountHalves(const Picture& picture, uint32_t argb) {
    int upper = 0, lower = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (PixelNear(&picture.rgb[(size_t(y) * picture.width + x) * 3], argb, 12))
                (y < picture.height / 2 ? upper : lower) += 1;
    return {upper, lower};
}

// Where a colour shows: how many pixels are near it and their mean place in UI units (64 of 1080 rows
// a unit, x right and y up from the middle).
struct ColourSpot {
    int count = 0;
    double x = 0.0, y = 0.0;
};

// Calls visit(x, y) in UI units for each pixel near a colour.
template <class Visit> void EachNear(const Picture& picture, uint32_t argb, Visit visit) {
    const double unit = picture.height * 64.0 / 1080.0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (PixelNear(&picture.rgb[(size_t(y) * picture.width + x) * 3], argb, 12))
                visit((x + 0.5 - picture.width / 2.0) / unit, (picture.height / 2.0 - y - 0.5) / unit);
}

ColourSpot SpotOf(const Picture& picture, uint32_t argb) {
    ColourSpot spot;
    EachNear(picture, argb, [&](double x, double y) { ++spot.count, spot.x += x, spot.y += y; });
    if (spot.count > 0) spot.x /= spot.count, spot.y /= spot.count;
    return spot;
}

// A box of UI units: its middle and half its width and height.
struct UiBox {
    double x, y, halfWidth, halfHeight;
    bool Holds(double px, double py) const {
        return std::abs(px - x) <= halfWidth && std::abs(py - y) <= halfHeight;
    }
};

// Pixels in a box light on every channel: a label's strokes, which the plates' fills and rims are not
// (small labels drawn smaller than their pictures blend with the plate, so their exact ink is rare).
int LightIn(const Picture& picture, const UiBox& box) {
    const double unit = picture.height * 64.0 / 1080.0;
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            const double ux = (x + 0.5 - picture.width / 2.0) / unit,
                         uy = (picture.height / 2.0 - y - 0.5) / unit;
            count += box.Holds(ux, uy) && std::min({p[0], p[1], p[2]}) >= 180;
        }
    return count;
}

int CountIn(const Picture& picture, uint32_t argb, const UiBox& box) {
    int count = 0;
    EachNear(picture, argb, [&](double x, double y) { count += box.Holds(x, y); });
    return count;
}

// The leftmost and rightmost place of a colour in a box (right below left when it is not there).
std::pair<double, double> SpanIn(const Picture& picture, uint32_t argb, const UiBox& box) {
    std::pair<double, double> span{1e9, -1e9};
    EachNear(picture, argb, [&](double x, double y) {
        if (box.Holds(x, y)) span = {std::min(span.first, x), std::max(span.second, x)};
    });
    return span;
}

// A Yes/No box shown in the middle, drawn over the whole screen: its panel (the left half of it), its Yes
// right of it at rest and its No left of it lit, as the focused answer.
void ExpectBoxAskingNo(const Picture& shot) {
    const uint32_t answer = FillOf("yes_button.anb", "default"),
                   litAnswer = FillOf("yes_button.anb", "selected");
    const UiBox yes{4.0, -1.0, 2.0, 1.0}, no{-4.0, -1.0, 2.0, 1.0};
    EXPECT_GT(CountIn(shot, DemoPanelMiddleFill(), {-0.45, 0.0, 0.35, 1.1}), 300) << "the box's panel";
    EXPECT_GT(CountIn(shot, answer, yes), 50) << "the box's Yes";
    EXPECT_EQ(CountIn(shot, litAnswer, yes), 0) << "Yes is not the focused answer";
    EXPECT_GT(CountIn(shot, litAnswer, no), 50) << "the box's No, the focused answer";
    EXPECT_EQ(CountIn(shot, answer, no), 0) << "No is lit";
}

// A save of three new files, the magic mode unlocked.
void WriteMagicSave(const std::string& home) {
    const std::string folder = home + "/Corvane/gorvosgambit";
    std::filesystem::create_directories(folder);
    qzSaveBlockSource source;
    source.magicModeUnlocked = 1;
    ASSERT_TRUE(qzSaveFileWriter::WriteFile(
        folder + "/save0.sav", qzSaveFileWriter::Build("magic", qzSaveFileWriter::BuildBlock(source))));
}

// A window wider than the handheld screen, so that its sides are margins unless the picture is stretched.
void WriteWideWindow(const std::string& home) {
    std::filesystem::create_directories(home + "/Corvane/gorvosgambit");
    std::ofstream(home + "/" + kSettingsFile)
        << "windowed=true\r\nresolutionX=854\r\nresolutionY=480\r\nwindowWidth=854\r\nwindowHeight=480\r\n";
}

} // namespace

// The title waits for its input delay, opens its quit box on Escape, goes back idle on "No" and starts
// on Space, leaving for the file select; its shot shows the backdrop in the middle and the logo above,
// and its effects' particles live and move over the still art. The sparkle's bolts, once its delay is
// over, span their whole length under the logo.
// Return answers the box ("No" has the focus); held on, it starts nothing until let go. On the file select,
// the quit box's Yes ends the program through the quit screen.
TEST(TitleRun, EscapeNoThenSpaceLeavesForTheFileSelect) {
    const std::string shot = TempDir("title-shot") + "/title.bmp";
    const std::string later = TempDir("title-shot") + "/later.bmp";
    const std::string boltShot = TempDir("title-shot") + "/bolts.bmp";
    std::string script = "30 probe\n30 shot " + shot + "\n40 shot " + later + "\n44 shot " + boltShot + "\n";
    const std::string boxShot = TempDir("title-shot") + "/box.bmp";
    script += "45 down Escape\n47 up Escape\n55 probe\n80 shot " + boxShot + "\n";
    script += "90 down Return\n100 probe\n120 up Return\n130 probe\n";
    script += "140 down Space\n142 up Space\n150 probe\n";
    script += "menu4+1 probe\n";
    // On the file select, Escape asks whether to quit; Right lights Yes and Return answers it: the program
    // ends by itself.
    script += "menu4+90 down Escape\nmenu4+92 up Escape\nmenu4+100 probe\nmenu4+104 down Right\n"
              "menu4+106 up Right\nmenu4+112 down Return\nmenu4+114 up Return\n";
    const std::string log = RunProgramToExit("title", script);
    const std::vector<MenuProbe> probes = MenuProbesOf(log);
    // The run's "-preview" started it in the state table's "Preview", a movie state without a movie,
    // which went on to the title at once: neither the logo nor the intro ran.
    const size_t noMovie = log.find("MovieWorld: no movie for index 3, on to \"Client\"");
    EXPECT_NE(noMovie, std::string::npos) << log;
    const size_t preview = log.find("StartStates: state 5 \"Preview\" (kind 9) runs", noMovie);
    EXPECT_NE(preview, std::string::npos) << log;
    EXPECT_NE(log.find("StartStates: state 4 \"Client\" (kind 8) runs", preview), std::string::npos) << log;
    for (const char* other : {"\"QZSplash\"", "\"Intro\"", "the logo has shown for"})
        EXPECT_EQ(log.find(other), std::string::npos) << other << "\n" << log;

    const MenuProbe& idle = MenuAt(probes, 30, TitleScreen::kScreenType);
    EXPECT_EQ(idle.game, 3);
    EXPECT_EQ(idle.sub, TitleScreen::kSub_Idle);
    EXPECT_GT(idle.particles, 0) << "the ambient and sparkle effects run";
    EXPECT_EQ(MenuAt(probes, 55, TitleScreen::kScreenType).sub, TitleScreen::kSub_QuitBox);
    EXPECT_EQ(MenuAt(probes, 100, TitleScreen::kScreenType).sub, TitleScreen::kSub_Idle)
        << "No closed the box";
    EXPECT_EQ(MenuAt(probes, 130, TitleScreen::kScreenType).sub, TitleScreen::kSub_Idle)
        << "the Return that answered starts nothing";
    EXPECT_EQ(MenuAt(probes, 150, TitleScreen::kScreenType).sub, TitleScreen::kSub_Starting);
    const MenuProbe& files = MenuAt(probes, 1, FileMenu::kScreenType);
    EXPECT_EQ(files.game, TitleScreen::kFileSelectState);
    EXPECT_EQ(files.mode, FileMenu::kMode_Play);
    EXPECT_EQ(MenuAt(probes, 100, FileMenu::kScreenType).mode, FileMenu::kMode_QuitBox);
    // Yes went through the table's quit states: the wait state, then the quit screen, which found no save
    // being written and ended the program.
    const size_t asked = log.find("qzApplication: quit request 3 goes through \"Quit\"");
    ASSERT_NE(asked, std::string::npos) << log;
    const size_t waited = log.find("StartStates: state 6 \"Quit\" (kind 0) runs", asked);
    ASSERT_NE(waited, std::string::npos) << log;
    // The quit screen quits in its first frame, before the state's line.
    for (const char* next : {"StartStates: state 7 \"QuitScreen\" (kind 7) runs", "qzQuitScreen::Quit"})
        EXPECT_NE(log.find(next, waited), std::string::npos) << next << "\n" << log;

    Picture picture;
    ASSERT_TRUE(picture.Read(ReadFile(shot))) << shot;
    EXPECT_TRUE(PixelNear(&picture.rgb[(size_t(picture.height / 2) * picture.width + picture.width / 2) * 3],
                          FillOf("title_menu.anb", "title_bg"), 12))
        << "the backdrop in the middle";
    const auto [upper, lower] = CountHalves(picture, FillOf("title_menu.anb", "title"));
    EXPECT_GT(upper, 100) << "the logo above the middle";
    EXPECT_LT(lower, 20) << "at most a few glints below";
    // The game's name on the logo above the middle, the prompt to start on the button below it.
    const auto [name, prompt] = CountHalves(picture, demo_texts::kLabelInk);
    // The sparkle's glints and bolts cross the name and move with the clock, so how much of it shows
    // varies from run to run (99 to 122 pixels seen).
    EXPECT_GT(name, 50) << "the name on the logo";
    EXPECT_GT(prompt, 15) << "the prompt to press a key";
    Picture next;
    ASSERT_TRUE(next.Read(ReadFile(later))) << later;
    ASSERT_EQ(next.rgb.size(), picture.rgb.size());
    int moved = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        moved += !PixelNear(&next.rgb[i],
                            uint32_t(picture.rgb[i]) << 16 | picture.rgb[i + 1] << 8 | picture.rgb[i + 2], 4);
    EXPECT_GT(moved, 0) << "only the particles move on the title";

    // The bolts: 44 frames are past the sparkle's delay and the bolts' growth however long a frame
    // takes. Between their ends nearly every column of their band holds something that is not the
    // backdrop; the motes drifting by cover a few columns at most.
    Picture bolts;
    ASSERT_TRUE(bolts.Read(ReadFile(boltShot))) << boltShot;
    const double boltUnit = bolts.height / 22.5;
    // The logo's place plus the sparkle's plus the group's offset.
    const double sparkleX = 5.5 - 6.0 + demo_menus::kLogoSparkleOffset[0],
                 sparkleY = 4.0 - 4.0 + demo_menus::kLogoSparkleOffset[1];
    const double boltY = sparkleY + demo_menus::kLogoBoltStart[1];
    const double left = sparkleX + demo_menus::kLogoBoltStart[0],
                 right = sparkleX + demo_menus::kLogoBoltEnd[0];
    const uint32_t backdrop = FillOf("title_menu.anb", "title_bg");
    int columns = 0, covered = 0;
    for (int x = int(bolts.width / 2.0 + (left + 0.1 * (right - left)) * boltUnit);
         x <= int(bolts.width / 2.0 + (right - 0.1 * (right - left)) * boltUnit); ++x) {
        ++columns;
        bool any = false;
        for (int y = int(bolts.height / 2.0 - (boltY + 0.7) * boltUnit);
             y <= int(bolts.height / 2.0 - (boltY - 0.7) * boltUnit); ++y)
            any = any || !PixelNear(&bolts.rgb[(size_t(y) * bolts.width + x) * 3], backdrop, 16);
        covered += any;
    }
    ASSERT_GT(columns, 50);
    EXPECT_GE(covered, columns * 9 / 10) << covered << " of " << columns << " columns under the logo";

    // The quit box's answers carry their words: white on both buttons (No at x -4, Yes at 4, y -1).
    Picture box;
    ASSERT_TRUE(box.Read(ReadFile(boxShot))) << boxShot;
    ExpectWordsInsideRim(box, DemoPanelRim(), 2);
    const double unit = box.height / 22.5;
    const auto whiteAround = [&](double ux, double uy) {
        int count = 0;
        const int cx = int(box.width / 2.0 + ux * unit), cy = int(box.height / 2.0 - uy * unit);
        for (int y = cy - int(0.5 * unit); y <= cy + int(0.5 * unit); ++y)
            for (int x = cx - int(1.5 * unit); x <= cx + int(1.5 * unit); ++x)
                count += PixelNear(&box.rgb[(size_t(y) * box.width + x) * 3], 0xFFFFFFu, 12);
        return count;
    };
    EXPECT_GT(whiteAround(4.0, -1.0), 8) << "the word on Yes";
    EXPECT_GT(whiteAround(-4.0, -1.0), 8) << "the word on No";
}

// On a save whose slot A was played: A copied to B, B erased, the quit box opened with Escape and closed
// with Escape, then with Backspace, then A started into its level.
TEST(TitleRun, TheFileSelectCopiesErasesAndStartsASlot) {
    auto key = [](int frame, const char* name) {
        return "menu4+" + std::to_string(frame) + " down " + name + "\nmenu4+" + std::to_string(frame + 2) +
               " up " + name + "\n";
    };
    auto probe = [](int frame) { return "menu4+" + std::to_string(frame) + " probe\n"; };
    std::string script = Press(kTitleKeyFrame, "Return");
    script += probe(79);
    // A, down to C, down to Erase, right to Copy: copy from A (focused) to B (focused), Yes on the right.
    script += key(80, "Down") + key(90, "Down") + key(100, "Down") + key(110, "Right") + probe(118);
    script += key(120, "Return") + probe(128) + key(130, "Return") + probe(138);
    script += key(140, "Return") + probe(170) + key(172, "Right") + key(180, "Space") + probe(200);
    // From B: down to C, down to Erase; erase mode focuses A: down to B, open the box, Yes.
    script += key(210, "Down") + key(220, "Down") + key(230, "Return") + probe(238);
    const std::string eraseShot = TempDir("file-select-box") + "/erase.bmp";
    script += key(240, "Down") + key(250, "Return") + "menu4+278 shot " + eraseShot + "\n" + probe(280) +
              key(282, "Right") + key(290, "Space") + probe(310);
    // Escape opens the quit box, Escape closes it; Escape opens it again and Backspace closes it, the
    // screen staying.
    const std::string quitShot = TempDir("file-select-box") + "/quit.bmp",
                      closedShot = TempDir("file-select-box") + "/closed.bmp";
    script += key(312, "Escape") + "menu4+330 shot " + quitShot + "\n" + probe(330) + key(335, "Escape") +
              "menu4+345 shot " + closedShot + "\n" + probe(345);
    script += key(350, "Escape") + probe(360) + key(365, "Backspace") + probe(375);
    // Up to A and start it.
    script += key(380, "Up") + probe(388) + key(390, "Return") + "level+1 probe\n";
    const std::string log =
        RunProgram("file-select", script, "LevelProbe: frame 1 ", [](const std::string& home) {
            WriteSavedRun(home, SavedRun{});
            WriteWideWindow(home);
        });
    const std::vector<MenuProbe> probes = MenuProbesOf(log);
    const int files = FileMenu::kScreenType;

    EXPECT_EQ(MenuAt(probes, 79, files).focus, FileMenu::kButton_FileA) << "the played slot first";
    EXPECT_EQ(MenuAt(probes, 118, files).focus, FileMenu::kButton_Copy);
    const MenuProbe& from = MenuAt(probes, 128, files);
    EXPECT_EQ(from.mode, FileMenu::kMode_CopyFrom);
    EXPECT_EQ(from.focus, FileMenu::kButton_FileA);
    const MenuProbe& to = MenuAt(probes, 138, files);
    EXPECT_EQ(to.mode, FileMenu::kMode_CopyTo);
    EXPECT_EQ(to.focus, FileMenu::kButton_FileB);
    EXPECT_EQ(MenuAt(probes, 170, files).mode, FileMenu::kMode_CopyBox);
    const MenuProbe& copied = MenuAt(probes, 200, files);
    EXPECT_EQ(copied.mode, FileMenu::kMode_Play);
    EXPECT_EQ(copied.focus, FileMenu::kButton_FileB) << "the copy focused";
    EXPECT_EQ(copied.choice, FileMenu::kButton_FileB);
    EXPECT_EQ(MenuAt(probes, 238, files).mode, FileMenu::kMode_Erase);
    EXPECT_EQ(MenuAt(probes, 280, files).mode, FileMenu::kMode_EraseBox);
    Picture erasing;
    ASSERT_TRUE(erasing.Read(ReadFile(eraseShot))) << eraseShot;
    ExpectBoxAskingNo(erasing);
    ExpectWordsInsideRim(erasing, DemoPanelRim(), 2);
    const MenuProbe& erased = MenuAt(probes, 310, files);
    EXPECT_EQ(erased.mode, FileMenu::kMode_Play);
    EXPECT_EQ(erased.focus, FileMenu::kButton_FileB);
    // The quit box asks over the screen and closes on Escape or Backspace as on its No; neither press
    // leaves the file select or quits.
    const MenuProbe& asking = MenuAt(probes, 330, files);
    EXPECT_EQ(asking.mode, FileMenu::kMode_QuitBox);
    Picture quitting, closed;
    ASSERT_TRUE(quitting.Read(ReadFile(quitShot))) << quitShot;
    ExpectBoxAskingNo(quitting);
    ExpectWordsInsideRim(quitting, DemoPanelRim(), 2);
    // The box's panel stands apart from the screen's navy backdrop: none of its middle is that navy.
    EXPECT_EQ(CountIn(quitting, FillOf("fileselect_menu.anb", "fileselect_bg"), {-0.45, 0.0, 0.35, 1.1}), 0)
        << "the box's panel shows over the backdrop";
    for (const int frame : {345, 375}) {
        SCOPED_TRACE(frame);
        const MenuProbe& after = MenuAt(probes, frame, files);
        EXPECT_EQ(after.mode, FileMenu::kMode_Play);
        EXPECT_NE(after.choice, FileMenu::kChoiceBack) << "back to the title";
        EXPECT_EQ(after.focus, FileMenu::kButton_FileA) << "the played slot, as No gives";
    }
    EXPECT_EQ(MenuAt(probes, 360, files).mode, FileMenu::kMode_QuitBox) << "Escape asks again";
    ASSERT_TRUE(closed.Read(ReadFile(closedShot))) << closedShot;
    EXPECT_EQ(CountIn(closed, FillOf("yes_button.anb", "selected"), {-4.0, -1.0, 2.0, 1.0}), 0)
        << "its No gone";
    EXPECT_EQ(CountIn(closed, FillOf("yes_button.anb", "default"), {4.0, -1.0, 2.0, 1.0}), 0)
        << "its Yes gone";
    // Each slot's words hang inside its plate: nothing light in the band just above the plate's top,
    // over where the words lie (right of the plate's middle).
    for (const auto& [look, y] : {std::pair{"file_a_up", 2.5}, std::pair{"file_b_up", -0.5}}) {
        const double top = y + HeightOf("fileselect_menu.anb", look) / 128.0;
        EXPECT_EQ(LightIn(closed, {-6.5, top + 0.25, 1.5, 0.25}), 0) << look << ": its words above its plate";
        EXPECT_GT(LightIn(closed, {-6.5, y + 0.25, 1.5, 0.5}), 15) << look << ": its words";
    }
    const uint32_t redBanner = FillOf("fileselect_menu.anb", "fileselect_red_banner");
    EXPECT_LT(SpotOf(quitting, redBanner).count, 30) << "dimmed under the box";
    EXPECT_GT(SpotOf(closed, redBanner).count, 300) << "the screen undimmed";
    EXPECT_EQ(MenuAt(probes, 388, files).focus, FileMenu::kButton_FileA);

    const std::vector<Probe> level = ProbesOf(log);
    ASSERT_EQ(level.size(), 1u) << log;
    EXPECT_EQ(level[0].playfield, SavedRun{}.playfield) << "the saved level, not a new file's";
    EXPECT_EQ(level[0].health, SavedRun{}.health);
}

namespace {

// A key pressed for two frames, counted from a mark.
std::string MarkedKey(const char* mark, int frame, const char* name) {
    return std::string(mark) + std::to_string(frame) + " down " + name + "\n" + mark +
           std::to_string(frame + 2) + " up " + name + "\n";
}
std::string MarkedProbe(const char* mark, int frame) {
    return std::string(mark) + std::to_string(frame) + " probe\n";
}

constexpr const char* kSaveFile = "Corvane/gorvosgambit/save0.sav";

} // namespace

// From the file select to the options, on to the controls (a display mode stepped on and not applied first
// opens the leave box: "No" stays, "Yes" drops it): JUMP (row 4) captures K and is applied, back to
// the options; there "Stretch" and a music volume four steps lower are applied, and back to the file
// select. The settings file the run leaves holds the mode and the volume, the save the binding. A later
// run on those files draws the level stretched into the window's sides, K jumps and Z no longer does, and
// it keeps the settings.
TEST(TitleRun, OptionsAndControlsChangedInOneRunHoldInTheNext) {
    const char* files = "menu4+";
    const char* options = "menu6+";
    const char* controls = "menu9+";
    std::string script = Press(kTitleKeyFrame, "Return");
    script += MarkedKey(files, 80, "Right") + MarkedKey(files, 90, "Return");
    // Resolution, mode (stepped on, so that apply is on), music, effects, controls.
    for (int i = 0; i < 4; ++i) script += MarkedKey(options, 60 + 10 * i, "Down");
    script += MarkedKey(options, 65, "Right");
    script += MarkedProbe(options, 98) + MarkedKey(options, 100, "Return");
    // The unapplied mode asks before leaving: "No" (focused) stays, "Yes" drops the change and goes on.
    const std::string boxShots = TempDir("settings-box");
    const std::string boxShot = boxShots + "/box.bmp", boxGoneShot = boxShots + "/gone.bmp";
    script += MarkedProbe(options, 140) + std::string(options) + "140 shot " + boxShot + "\n";
    script += MarkedKey(options, 150, "Return") + MarkedProbe(options, 165);
    script += std::string(options) + "175 shot " + boxGoneShot + "\n";
    script += MarkedKey(options, 180, "Return") + MarkedProbe(options, 215);
    script += MarkedKey(options, 220, "Right") + MarkedKey(options, 230, "Return");
    script += MarkedProbe(options, 240);
    // The options' red banner: still off to the left as the screen opens, slid in once its tween ran.
    const std::string shots = TempDir("settings-options");
    const std::string opening = shots + "/opening.bmp", shown = shots + "/shown.bmp";
    script += std::string(options) + "2 shot " + opening + "\n" + options + "50 shot " + shown + "\n";
    // The file select's bottom row and the controls' rows, once each screen has slid in.
    const std::string fileShot = shots + "/files.bmp", controlsShot = shots + "/controls.bmp";
    script += std::string(files) + "75 shot " + fileShot + "\n" + controls + "55 shot " + controlsShot + "\n";
    for (int i = 0; i < 4; ++i) script += MarkedKey(controls, 60 + 10 * i, "Down");
    script += MarkedProbe(controls, 98) + MarkedKey(controls, 100, "Return") + MarkedProbe(controls, 110);
    script += MarkedKey(controls, 120, "K") + MarkedProbe(controls, 130);
    // Down the rows to apply, which moves the focus to back.
    for (int i = 0; i < 9; ++i) script += MarkedKey(controls, 140 + 10 * i, "Down");
    script += MarkedProbe(controls, 235) + MarkedKey(controls, 240, "Return") + MarkedProbe(controls, 250);
    script += MarkedKey(controls, 260, "Return") + MarkedProbe(controls, 270);
    // The options again, counted from the controls' mark: each mark counts from a screen's first showing.
    constexpr int kAgain = 375;
    auto again = [&](int frame, const char* name) { return MarkedKey(controls, kAgain + frame, name); };
    script += MarkedProbe(controls, kAgain) + again(36, "Down") + again(44, "Right") + again(52, "Down");
    for (int i = 0; i < 4; ++i) script += again(60 + 8 * i, "Left");
    script +=
        again(92, "Down") + again(100, "Down") + again(108, "Left") + MarkedProbe(controls, kAgain + 114);
    script += again(116, "Return") + MarkedProbe(controls, kAgain + 124);
    script += again(130, "Return") + MarkedProbe(controls, kAgain + 138);
    script += MarkedProbe(controls, kAgain + 270);
    const std::string until = "MenuProbe: frame " + std::to_string(kAgain + 270) + " ";
    const std::string log = RunProgram("settings-first", script, until, [](const std::string& home) {
        WriteSavedRun(home, SavedRun{});
        WriteWideWindow(home);
    });
    const std::vector<MenuProbe> probes = MenuProbesOf(log);
    const int kOptions = OptionsMenu::kScreenType, kControls = ConfigMenu::kScreenType;

    EXPECT_EQ(MenuAt(probes, 98, kOptions).focus, OptionsMenu::kControls) << log;
    struct BoxStep {
        int frame, mode, choice;
        const char* what;
    };
    const BoxStep kBoxSteps[] = {
        {140, OptionsMenu::kMode_LeaveBox, OptionsMenu::kExit_Controls, "the unapplied mode opens the box"},
        {165, OptionsMenu::kMode_Normal, OptionsMenu::kExit_Controls, "No closes it and stays"},
        {215, OptionsMenu::kMode_LeaveBox, OptionsMenu::kExit_Controls, "asked again"},
    };
    for (const BoxStep& step : kBoxSteps) {
        const MenuProbe& p = MenuAt(probes, step.frame, kOptions);
        EXPECT_EQ(p.mode, step.mode) << step.what;
        EXPECT_EQ(p.choice, step.choice) << step.what;
    }
    EXPECT_EQ(MenuAt(probes, 165, kOptions).focus, OptionsMenu::kControls) << "No gives the focus back";
    EXPECT_NE(MenuAt(probes, 240, kOptions).mode, OptionsMenu::kMode_LeaveBox) << "Yes answered";
    // The box slides in to the middle over the whole screen (the rows' names lie under its panel's left
    // half); gone once answered.
    Picture boxPicture, boxGone;
    ASSERT_TRUE(boxPicture.Read(ReadFile(boxShot))) << boxShot;
    ASSERT_TRUE(boxGone.Read(ReadFile(boxGoneShot))) << boxGoneShot;
    ExpectBoxAskingNo(boxPicture);
    ExpectWordsInsideRim(boxPicture, DemoPanelRim(), 2);
    EXPECT_EQ(CountIn(boxGone, FillOf("yes_button.anb", "default"), {0.0, 0.0, 8.0, 6.0}), 0)
        << "the box gone once answered";
    const MenuProbe& row = MenuAt(probes, 98, kControls);
    EXPECT_EQ(row.game, OptionsMenu::kControlsState);
    EXPECT_EQ(row.focus, 4) << "the jump row";
    EXPECT_EQ(MenuAt(probes, 110, kControls).capture, ConfigMenu::kCapture_Waiting);
    EXPECT_EQ(MenuAt(probes, 130, kControls).capture, ConfigMenu::kCapture_Idle) << "K taken";
    EXPECT_EQ(MenuAt(probes, 235, kControls).focus, ConfigMenu::kApply)
        << "apply is on once a binding changed";
    EXPECT_EQ(MenuAt(probes, 250, kControls).focus, ConfigMenu::kBack);
    EXPECT_EQ(MenuAt(probes, 270, kControls).choice, ConfigMenu::kChoiceLeaving);
    const MenuProbe& back = MenuAt(probes, kAgain, kOptions);
    EXPECT_EQ(back.game, ConfigMenu::kOptionsState);
    EXPECT_EQ(back.focus, OptionsMenu::kResolution);
    EXPECT_EQ(MenuAt(probes, kAgain + 114, kOptions).focus, OptionsMenu::kApply);
    const MenuProbe& applied = MenuAt(probes, kAgain + 124, kOptions);
    EXPECT_EQ(applied.choice, OptionsMenu::kExit_Applied);
    EXPECT_EQ(applied.focus, OptionsMenu::kBack);
    EXPECT_EQ(MenuAt(probes, kAgain + 138, kOptions).choice, OptionsMenu::kExit_Back);
    EXPECT_EQ(MenuAt(probes, kAgain + 270, FileMenu::kScreenType).game, OptionsMenu::kFileSelectState);

    Picture opened, slid;
    ASSERT_TRUE(opened.Read(ReadFile(opening))) << opening;
    ASSERT_TRUE(slid.Read(ReadFile(shown))) << shown;
    const uint32_t red = FillOf("options_menu.anb", "options_red_banner");
    const ColourSpot early = SpotOf(opened, red), late = SpotOf(slid, red);
    // Built at x -20.25, moved right by 12; 6 units wide, 0.625 high at y 6.6.
    EXPECT_GT(late.count, 1000);
    EXPECT_NEAR(late.x, -20.25 + 12.0, 0.25);
    EXPECT_NEAR(late.y, 6.6, 0.25);
    EXPECT_LT(early.count, late.count / 4) << "the banner starts off the screen's left edge";

    // Every screen says what its choices are. The file select's bottom row: each button's word on it
    // (built 12 units down, slid up by 12).
    const uint32_t ink = demo_texts::kLabelInk;
    Picture filesPicture, controlsPicture;
    ASSERT_TRUE(filesPicture.Read(ReadFile(fileShot))) << fileShot;
    ASSERT_TRUE(controlsPicture.Read(ReadFile(controlsShot))) << controlsShot;
    // The bars at the top say where the player is (the red one) and what to do there (the black one).
    const struct {
        const Picture* shot;
        double blackX;
        const char* screen;
    } banners[] = {
        {&filesPicture, -4.0, "file select"}, {&slid, 0.0, "options"}, {&controlsPicture, 0.0, "controls"}};
    for (const auto& b : banners) {
        EXPECT_GT(LightIn(*b.shot, {-8.25, 6.6, 3.0, 0.3}), 15) << "the " << b.screen << "'s red banner";
        EXPECT_GT(LightIn(*b.shot, {b.blackX, 7.25, 3.0, 0.3}), 15)
            << "the " << b.screen << "'s black banner";
    }
    for (const double x : {-13.5, -9.5, -3.5, 2.5, 8.5})
        EXPECT_GT(CountIn(filesPicture, ink, {x, -7.0, 1.25, 0.375}), 8)
            << "the file select's button at " << x;
    // The options name each row beside it (the caption slid to x -3), nothing between two rows; the focused
    // resolution button is lit, the mode button below it is not.
    for (const double y : {4.0, 2.0, 0.0, -2.0}) {
        EXPECT_GT(CountIn(slid, ink, {-3.0, y, 3.5, 0.35}), 20) << "the options' row at " << y;
        EXPECT_EQ(CountIn(slid, ink, {-3.0, y - 1.0, 3.5, 0.2}), 0) << "below the options' row at " << y;
    }
    const uint32_t litValue = FillOf("options_menu.anb", "rect_button_selected");
    EXPECT_GT(CountIn(slid, litValue, {7.5, 4.0, 1.25, 0.3}), 50) << "the focused value";
    EXPECT_EQ(CountIn(slid, litValue, {7.5, 2.0, 1.25, 0.3}), 0) << "the value below it";
    // The controls name each row's action left of its boxes (the caption slid to x -1.6); the focused
    // first row is lit in both columns, the second is not.
    for (uint32_t row = 0; row < ConfigMenu::kActions; ++row) {
        const double y = 5.2 - 0.96 * row;
        EXPECT_GT(CountIn(controlsPicture, ink, {-1.6, y, 2.75, 0.3}), 8) << "the action of row " << row;
    }
    const uint32_t box = FillOf("config_menu.anb", "box_up"),
                   focused = FillOf("config_menu.anb", "box_selected");
    EXPECT_GT(CountIn(controlsPicture, focused, {3.5, 5.2, 2.0, 0.25}), 50) << "the focused key";
    EXPECT_GT(CountIn(controlsPicture, focused, {9.5, 5.2, 2.0, 0.25}), 50) << "the focused button";
    EXPECT_EQ(CountIn(controlsPicture, focused, {3.5, 4.24, 2.0, 0.25}), 0) << "the row below";
    // The last row's "BACKSPACE" stands clear inside its box: a quarter unit of plate at least on both
    // sides of the word.
    const UiBox lastKey{3.5, 5.2 - 0.96 * 12, 2.4, 0.25};
    const auto [wordLeft, wordRight] = SpanIn(controlsPicture, ConfigMenu::kWhite, lastKey);
    const auto [plateLeft, plateRight] = SpanIn(controlsPicture, box, lastKey);
    ASSERT_LT(wordLeft, wordRight) << "the last row's key";
    EXPECT_GT(wordLeft - plateLeft, 0.25);
    EXPECT_GT(plateRight - wordRight, 0.25);

    const std::string first = TempPath("settings-first");
    const std::string ini = ReadFile(first + "/" + kSettingsFile);
    EXPECT_EQ(IniValue(ini, "resMode"), "1") << ini;
    EXPECT_EQ(IniValue(ini, "volMusic"), "0.800000") << ini;
    EXPECT_EQ(IniValue(ini, "volSfx"), "1.000000") << ini;
    const std::string save = ReadFile(first + "/" + kSaveFile);
    ASSERT_EQ(save.size(), qzSaveFileWriter::kHeaderSize + qzSaveFileWriter::kBlockSize);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(save.data()) + qzSaveFileWriter::kHeaderSize;
    const uint8_t* record = block + 1168;
    EXPECT_EQ(block[1296], 1) << "settings present";
    EXPECT_NEAR(record[0], 0.8 * 255, 1.0) << "the music at 0.8";
    const qzSettingsRecordSource defaults = qzSettingsRecordSource::Defaults();
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i)
        EXPECT_EQ(record[60 + i], GameSettingsManager::kBindableActions[i] == 7 ? 'K' : defaults.keys[i])
            << i;

    // The next run on the files the first one left.
    const std::string shot = TempDir("settings-shot") + "/level.bmp";
    std::string level = "45 probe\n45 shot " + shot + "\n" + Hold(50, 60, "K") + EveryFrame(50, 75);
    level += Hold(110, 120, "Z") + EveryFrame(108, 135);
    const std::string next = RunScript("settings-next", level, 135, [&](const std::string& home) {
        std::filesystem::create_directories(home + "/Corvane/gorvosgambit");
        for (const char* file : {kSettingsFile, kSaveFile})
            std::filesystem::copy_file(first + "/" + file, home + "/" + file);
    });
    const std::vector<Probe> level1 = ProbesOf(next);
    const Probe& standing = At(level1, 45);
    int highest = standing.y;
    for (int frame = 52; frame <= 75; ++frame) highest = std::min(highest, At(level1, frame).y);
    EXPECT_LT(highest, standing.y - 8) << "K jumps";
    const Probe& before = At(level1, 108);
    for (int frame = 110; frame <= 135; ++frame)
        EXPECT_GE(At(level1, frame).y, before.y - 1) << "Z: " << frame;

    ScreenPicture picture;
    ASSERT_TRUE(picture.Read(shot)) << shot;
    ASSERT_EQ(picture.picture.width, 854);
    const int floorTop = 12 * 16 - standing.cameraY;
    int lit = 0, columns = 0;
    for (int x : picture.MarginColumns()) {
        ++columns;
        const int y = int(picture.picture.height / 2.0 + (floorTop + 8 - 96) * picture.scale);
        lit += !ScreenPicture::Dark(picture.Pixel(x, std::clamp(y, 0, picture.picture.height - 1)));
    }
    ASSERT_GT(columns, 100);
    EXPECT_GT(lit, columns / 2) << "the floor drawn into the window's sides: no bars";
    const std::string kept = ReadFile(TempPath("settings-next") + "/" + kSettingsFile);
    EXPECT_EQ(IniValue(kept, "resMode"), "1") << kept;
    EXPECT_EQ(IniValue(kept, "volMusic"), "0.800000") << kept;
}

// A new file once the magic mode is unlocked goes through the mode select: right to the dancer and
// Return give the slot mode 1, and the screen slides out into the first level.
TEST(TitleRun, ANewFileWithMagicUnlockedChoosesTheDancerOnTheModeSelect) {
    std::string script = StartFirstSlot();
    const std::string shot = TempDir("mode-select-shot") + "/modes.bmp";
    script +=
        "menu7+1 probe\nmenu7+39 shot " + shot + "\nmenu7+40 down Right\nmenu7+42 up Right\nmenu7+48 probe\n";
    script += "menu7+50 down Return\nmenu7+52 up Return\nmenu7+56 probe\nlevel+1 probe\n";
    const std::string log =
        RunProgram("mode-select", script, "LevelProbe: frame 1 ", [](const std::string& home) {
            WriteMagicSave(home);
            WriteWideWindow(home);
        });
    const std::vector<MenuProbe> probes = MenuProbesOf(log);
    const int modes = ModeSelectScreen::kScreenType;

    const MenuProbe& shown = MenuAt(probes, 1, modes);
    EXPECT_EQ(shown.game, FileMenu::kModeSelectState);
    EXPECT_EQ(shown.mode, 0) << "a new slot in the original mode";
    EXPECT_EQ(shown.choice, -1);
    EXPECT_EQ(shown.focus, ModeSelectScreen::kTag_Heroine);
    EXPECT_EQ(MenuAt(probes, 48, modes).focus, ModeSelectScreen::kTag_Dancer);
    const MenuProbe& chosen = MenuAt(probes, 56, modes);
    EXPECT_EQ(chosen.choice, ModeSelectScreen::kTag_Dancer);
    EXPECT_EQ(chosen.mode, 1);

    const std::vector<Probe> level = ProbesOf(log);
    ASSERT_EQ(level.size(), 1u) << log;
    EXPECT_EQ(level[0].playfield, 1) << "a new file's start";

    // Once slid in, every plate says what it is: the banner, the two buttons and the modes' boxes below.
    Picture modesShot;
    ASSERT_TRUE(modesShot.Read(ReadFile(shot))) << shot;
    const struct {
        UiBox box;
        const char* what;
    } words[] = {{{-8.25, 6.6, 3.0, 0.3}, "the banner"},
                 {{-5.0, 0.0, 1.0, 1.5}, "the heroine's button"},
                 {{5.0, 0.0, 1.0, 1.5}, "the dancer's button"},
                 {{-6.0, -5.0, 2.0, 0.75}, "the original mode's box"},
                 {{6.0, -5.0, 2.0, 0.75}, "the magic mode's box"}};
    for (const auto& w : words) EXPECT_GT(LightIn(modesShot, w.box), 15) << w.what;
}

// At 1 health from door 2 she runs onto the spikes and dies: the game over comes up with retry chosen;
// Down and Up move the choice and X retries, which reloads the saved game: she is back at door 2 with the
// saved health and gems. Dead again, Down chooses quit and X goes back to the title.
TEST(TitleRun, DeathOpensTheGameOverWhoseRetryReloadsTheSaveAndWhoseQuitReachesTheTitle) {
    SavedRun save;
    save.health = 1;
    // The second game over counts from the first one's mark: its screen is up by menu5+410.
    auto press = [](int frame, const char* key) {
        return "menu5+" + std::to_string(frame) + " down " + key + "\nmenu5+" + std::to_string(frame + 2) +
               " up " + key + "\n";
    };
    auto probe = [](int frame) { return "menu5+" + std::to_string(frame) + " probe\n"; };
    const std::string shot = TempDir("game-over-shot") + "/over.bmp";
    std::string script = StartFirstSlot() + "level+20 down Right\nlevel+100 up Right\nlevel+99 probe\n";
    const std::string buttonsShot = TempDir("game-over-shot") + "/buttons.bmp";
    script += "menu5+38 shot " + shot + "\nmenu5+57 shot " + buttonsShot + "\n";
    script += probe(1) + press(40, "Down") + probe(48) + press(50, "Up") + probe(58) + press(60, "X");
    script += probe(150) + "menu5+160 down Right\nmenu5+260 up Right\n";
    script += probe(440) + press(450, "Down") + probe(458) + press(470, "X");
    for (int frame = 520; frame <= 600; frame += 20) script += probe(frame);
    const std::string log = RunProgram("game-over", script, "Probe: frame 600 ",
                                       [&](const std::string& home) { WriteSavedRun(home, save); });
    const std::vector<MenuProbe> menus = MenuProbesOf(log);
    const std::vector<Probe> level = ProbesOf(log);
    const int over = GameOverMenu::kScreenType;

    const Probe& dead = At(level, 99);
    EXPECT_EQ(dead.health, 0);
    const MenuProbe& first = MenuAt(menus, 1, over);
    EXPECT_EQ(first.game, 9);
    EXPECT_EQ(first.choice, GameOverMenu::kRetry);
    EXPECT_EQ(MenuAt(menus, 48, over).choice, GameOverMenu::kQuit);
    EXPECT_EQ(MenuAt(menus, 58, over).choice, GameOverMenu::kRetry);
    // The screen says it is the game over: its caption's words on their row.
    Picture picture;
    ASSERT_TRUE(picture.Read(ReadFile(shot))) << shot;
    EXPECT_GT(InkInBand(picture, demo_texts::kLabelInk, 3.5, 7.0), 100) << "the game over's words";
    // Once the screen takes presses, both buttons are drawn with their words.
    Picture buttons;
    ASSERT_TRUE(buttons.Read(ReadFile(buttonsShot))) << buttonsShot;
    EXPECT_GT(InkInBand(buttons, demo_texts::kLabelInk, 1.0, 3.0), 15) << "the retry button's words";
    EXPECT_GT(InkInBand(buttons, demo_texts::kLabelInk, -2.0, 0.0), 15) << "the quit button's words";

    const Probe& again = At(level, 150);
    EXPECT_EQ(again.health, save.health) << "the saved health, not the dead heroine's";
    EXPECT_EQ(again.room, 2);
    EXPECT_EQ(again.x, 288) << "at door 2, where the save stands";
    EXPECT_LT(again.gems, dead.gems) << "the gems picked up since the save are gone";

    EXPECT_EQ(MenuAt(menus, 440, over).choice, GameOverMenu::kRetry) << "dead again: a new game over";
    EXPECT_EQ(MenuAt(menus, 458, over).choice, GameOverMenu::kQuit);
    const MenuProbe* title = nullptr;
    for (const MenuProbe& p : menus)
        if (p.frame >= 520 && p.screen == TitleScreen::kScreenType) title = title ? title : &p;
    ASSERT_NE(title, nullptr) << log;
    EXPECT_EQ(title->game, 3);
    EXPECT_EQ(title->sub, TitleScreen::kSub_Idle);
}

// At 1 health she runs onto the spikes and dies: over 7 frames the level goes black while she slides
// to the screen's middle, where she stays in sight on the black; her death plays out and the game over
// comes up.
TEST(TitleRun, ADeathFadesTheLevelToBlackWithHerInTheMiddleBeforeTheGameOver) {
    SavedRun save;
    save.health = 1;
    constexpr int kFrom = 20, kTo = 160, kShotsFrom = 40, kShotsTo = 110;
    const std::string folder = TempDir("death-shots");
    std::string script = StartFirstSlot() + "level+20 down Right\nlevel+100 up Right\n";
    for (int frame = kFrom; frame <= kTo; ++frame) script += "level+" + std::to_string(frame) + " probe\n";
    for (int frame = kShotsFrom; frame <= kShotsTo; ++frame)
        script += "level+" + std::to_string(frame) + " shot " + ShotFile(folder, frame) + "\n";
    script += "menu5+1 probe\n";
    const std::string log = RunProgram("death-fade", script, "MenuProbe: frame 1 ",
                                       [&](const std::string& home) { WriteSavedRun(home, save); });
    const std::vector<Probe> level = ProbesOf(log);
    ASSERT_FALSE(level.empty()) << log.substr(0, 4000);
    const int died = FirstFrame(level, kFrom, [](const Probe& p) { return p.health == 0; });
    ASSERT_GT(died, kFrom) << "she never died";
    EXPECT_EQ(At(level, died - 1).overlay, 0);
    // The black rises over 7 frames, each a step further, while she slides to the middle; seven equal
    // whole steps fall a fraction short of full black, which the eighth reaches.
    for (int step = 1; step < 8; ++step) {
        SCOPED_TRACE(step);
        EXPECT_GT(At(level, died + step).overlay, At(level, died + step - 1).overlay);
        EXPECT_LT(At(level, died + step).overlay, 31);
    }
    const Probe& black = At(level, died + 8);
    EXPECT_EQ(black.overlay, 31);
    EXPECT_NEAR(black.x - black.cameraX, 128, 2) << "in the screen's middle";
    EXPECT_NEAR(black.y - black.cameraY, 121, 2);
    const std::vector<MenuProbe> menus = MenuProbesOf(log);
    const MenuProbe& over = MenuAt(menus, 1, GameOverMenu::kScreenType);
    EXPECT_EQ(over.game, 9) << "the game over";

    // The shots: the room in colour before she dies; at full black only her figure in the middle.
    ASSERT_GE(died + 8, kShotsFrom);
    ASSERT_LE(died + 8, kShotsTo);
    auto dark = [&](int frame, bool aroundHer) {
        ScreenPicture picture;
        EXPECT_TRUE(picture.Read(ShotFile(folder, frame))) << frame;
        int count = 0, all = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                const bool nearMiddle = std::abs(x - 128) <= 20 && y >= 121 - 40 && y <= 121 + 4;
                if (InTopHud(x, y) || nearMiddle != aroundHer) continue;
                ++all;
                count += ScreenPicture::Dark(picture.Handheld(x, y));
            }
        return all ? double(count) / all : 0.0;
    };
    EXPECT_LT(dark(kShotsFrom, false), 0.95) << "the room before";
    EXPECT_GT(dark(died + 8, false), 0.99) << "black all round her";
    const Rgb hair = DrawnEntry(demo_heroine::CostumeColors(0)[demo_heroine::kHair]);
    EXPECT_GT(CountColour(ShotFile(folder, died + 8), black, black.x - 20, black.x + 20, black.y - 40,
                          black.y + 4, hair),
              10)
        << "her hair in sight in the middle";
}
