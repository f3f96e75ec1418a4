// The real program's menus: the title with its quit box, and the file select on a written save copying,
// erasing and starting a slot, as scripted keys drive them; menu probes say what each screen does and a
// shot shows the title's art.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/ui/FileMenu.h"
#include "game/ui/GameOverMenu.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/ModeSelectScreen.h"
#include "game/ui/TitleScreen.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoMenus.h"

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

bool Near(const uint8_t* p, uint32_t argb, int tolerance) {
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

// Pixels of the picture's upper and lower halves near a colour.
std::pair<int, int> CountHalves(const Picture& picture, uint32_t argb) {
    int upper = 0, lower = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (Near(&picture.rgb[(size_t(y) * picture.width + x) * 3], argb, 12))
                (y < picture.height / 2 ? upper : lower) += 1;
    return {upper, lower};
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

} // namespace

// The title waits for its input delay, opens its quit box on Escape, goes back idle on "No" and starts
// on Space, leaving for the file select; its shot shows the backdrop in the middle and the logo above,
// and its effects' particles live and move over the still art.
// Return answers the box ("No" has the focus); held on, it starts nothing until let go.
TEST(TitleRun, EscapeNoThenSpaceLeavesForTheFileSelect) {
    const std::string shot = TempDir("title-shot") + "/title.bmp";
    const std::string later = TempDir("title-shot") + "/later.bmp";
    std::string script = "30 probe\n30 shot " + shot + "\n40 shot " + later + "\n";
    script += "45 down Escape\n47 up Escape\n55 probe\n";
    script += "90 down Return\n100 probe\n120 up Return\n130 probe\n";
    script += "140 down Space\n142 up Space\n150 probe\n";
    script += "menu4+1 probe\n";
    const std::string log = RunProgram("title", script, "MenuProbe: frame 1 ");
    const std::vector<MenuProbe> probes = MenuProbesOf(log);

    const MenuProbe& idle = MenuAt(probes, 30, TitleScreen::kScreenType);
    EXPECT_EQ(idle.game, 3);
    EXPECT_EQ(idle.sub, TitleScreen::kSub_Idle);
    EXPECT_GT(idle.particles, 0) << "the ambient and sparkle effects run";
    EXPECT_EQ(MenuAt(probes, 55, TitleScreen::kScreenType).sub, TitleScreen::kSub_QuitBox);
    EXPECT_EQ(MenuAt(probes, 100, TitleScreen::kScreenType).sub, TitleScreen::kSub_Idle) << "No closed the box";
    EXPECT_EQ(MenuAt(probes, 130, TitleScreen::kScreenType).sub, TitleScreen::kSub_Idle)
        << "the Return that answered starts nothing";
    EXPECT_EQ(MenuAt(probes, 150, TitleScreen::kScreenType).sub, TitleScreen::kSub_Starting);
    const MenuProbe& files = MenuAt(probes, 1, FileMenu::kScreenType);
    EXPECT_EQ(files.game, TitleScreen::kFileSelectState);
    EXPECT_EQ(files.mode, FileMenu::kMode_Play);

    Picture picture;
    ASSERT_TRUE(picture.Read(ReadFile(shot))) << shot;
    EXPECT_TRUE(Near(&picture.rgb[(size_t(picture.height / 2) * picture.width + picture.width / 2) * 3],
                     FillOf("title_menu.anb", "title_bg"), 12))
        << "the backdrop in the middle";
    const auto [upper, lower] = CountHalves(picture, FillOf("title_menu.anb", "title"));
    EXPECT_GT(upper, 100) << "the logo above the middle";
    EXPECT_LT(lower, 20) << "at most a few glints below";
    Picture next;
    ASSERT_TRUE(next.Read(ReadFile(later))) << later;
    ASSERT_EQ(next.rgb.size(), picture.rgb.size());
    int moved = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        moved += !Near(&next.rgb[i], uint32_t(picture.rgb[i]) << 16 | picture.rgb[i + 1] << 8 | picture.rgb[i + 2], 4);
    EXPECT_GT(moved, 0) << "only the particles move on the title";
}

// On a save whose slot A was played: A copied to B, B erased, then A started into its level.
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
    script += key(240, "Down") + key(250, "Return") + probe(280) + key(282, "Right") + key(290, "Space") +
              probe(310);
    // Up to A and start it.
    script += key(320, "Up") + probe(328) + key(330, "Return") + "level+1 probe\n";
    const std::string log = RunProgram("file-select", script, "LevelProbe: frame 1 ",
                                       [](const std::string& home) { WriteSavedRun(home, SavedRun{}); });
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
    const MenuProbe& erased = MenuAt(probes, 310, files);
    EXPECT_EQ(erased.mode, FileMenu::kMode_Play);
    EXPECT_EQ(erased.focus, FileMenu::kButton_FileB);
    EXPECT_EQ(MenuAt(probes, 328, files).focus, FileMenu::kButton_FileA);

    const std::vector<Probe> level = ProbesOf(log);
    ASSERT_EQ(level.size(), 1u) << log;
    EXPECT_EQ(level[0].playfield, SavedRun{}.playfield) << "the saved level, not a new file's";
    EXPECT_EQ(level[0].health, SavedRun{}.health);
}

// A new file once the magic mode is unlocked goes through the mode select: right to the dancer and
// Return give the slot mode 1, and the screen slides out into the first level.
TEST(TitleRun, ANewFileWithMagicUnlockedChoosesTheDancerOnTheModeSelect) {
    std::string script = StartFirstSlot();
    script += "menu7+1 probe\nmenu7+40 down Right\nmenu7+42 up Right\nmenu7+48 probe\n";
    script += "menu7+50 down Return\nmenu7+52 up Return\nmenu7+56 probe\nlevel+1 probe\n";
    const std::string log = RunProgram("mode-select", script, "LevelProbe: frame 1 ", WriteMagicSave);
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
    std::string script = StartFirstSlot() + "level+20 down Right\nlevel+100 up Right\nlevel+99 probe\n";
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
