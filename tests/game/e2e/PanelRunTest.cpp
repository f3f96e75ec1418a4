// End to end: the subscreen and the pause menu over the demo level from a written save. Tab opens the
// subscreen on the selected slot, the arrows walk to the map slot and Space shows the map; Tab closes
// it; P opens the pause menu, Down and Space open its options, Backspace leaves them with the focus back
// on the options button (Space opens them again, and their Controls the controls over them), and
// Backspace on the menu's buttons resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/progress/ItemSlots.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SubscreenPanel.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoMenus.h"
#include "tools/qzDemoPanels.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoUiBanks.h"

using namespace game_run;

namespace {

// The pause fields at the end of a level probe line.
struct PauseProbe {
    int frame = -1, pause = -1, panel = -1, cursor = -1, menu = -1;
};

std::vector<PauseProbe> PauseProbesOf(const std::string& log) {
    std::vector<PauseProbe> probes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        PauseProbe p;
        const size_t tail = line.find(" pause ");
        if (std::sscanf(line.c_str(), "LevelProbe: frame %d", &p.frame) != 1 || tail == std::string::npos)
            continue;
        if (std::sscanf(line.c_str() + tail, " pause %d panel %d cursor %d menu %d", &p.pause, &p.panel,
                        &p.cursor, &p.menu) == 4)
            probes.push_back(p);
    }
    return probes;
}

const PauseProbe& PauseAt(const std::vector<PauseProbe>& probes, int frame) {
    static const PauseProbe kNone;
    for (const PauseProbe& p : probes)
        if (p.frame == frame) return p;
    ADD_FAILURE() << "no probe at frame " << frame;
    return kNone;
}

// Handheld pixels whose colour differs between two shots.
int ChangedPixels(const std::string& before, const std::string& after) {
    return int(Changed(before, after, Probe{}).size());
}

// The red, green and blue of an ARGB word.
Rgb RgbOf(uint32_t argb) {
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

// A picture's fill in a menu bank of the demo data, as drawn.
Rgb BankFill(const std::string& bank, const std::string& picture) {
    for (const demo_menus::MenuBank& b : demo_menus::Banks())
        for (const demo_menus::MenuPicture& p : b.pictures)
            if (bank == b.file && picture == p.name) return RgbOf(p.fill);
    ADD_FAILURE() << "no picture " << picture << " in " << bank;
    return {-100, -100, -100};
}

// A box of UI units (64 of 1080 virtual rows a unit, x right and y up from the window's middle): its
// middle and half its width and height.
struct UiArea {
    double x, y, halfWidth, halfHeight;
};

// Pixels of a whole-window shot in a UI box that are near a colour.
int CountInUiArea(const Picture& picture, Rgb colour, const UiArea& area) {
    const double unit = std::min(picture.width / 30.0, picture.height / 22.5);
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const double ux = (x + 0.5 - picture.width / 2.0) / unit,
                         uy = (picture.height / 2.0 - y - 0.5) / unit;
            if (std::abs(ux - area.x) > area.halfWidth || std::abs(uy - area.y) > area.halfHeight) continue;
            const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            count += std::abs(p[0] - colour.r) <= 12 && std::abs(p[1] - colour.g) <= 12 &&
                     std::abs(p[2] - colour.b) <= 12;
        }
    return count;
}

// Handheld pixels of a shot in a box that show the inventory scene's rim, in either of its colours.
int RimPixels(const std::string& shot, int left, int right, int top, int bottom) {
    const demo_panels::ModeScene& inventory = demo_panels::ModeScenes().at(0);
    return CountColour(shot, Probe{}, left, right, top, bottom, DrawnEntry(inventory.rim)) +
           CountColour(shot, Probe{}, left, right, top, bottom, DrawnEntry(inventory.rimLight));
}

} // namespace

TEST(PanelRun, SubscreenMapAndPauseMenuFromASave) {
    constexpr int kPlaying = 60, kTab = 70, kOpen = 80, kDown = 90, kFirstRight = 100, kOnMap = 160;
    constexpr int kSpace = 170, kMapShown = 185, kTabBack = 200, kClosed = 215;
    constexpr int kPause = 230, kPaused = 245, kDownToOptions = 250, kOptions = 260, kOptionsShown = 290;
    // The options take input 0.3 s after they open.
    constexpr int kOptionsBack = 300, kMenuAgain = 310, kReopen = 315, kReopened = 325;
    // Down four times to the options' Controls, Space opens the controls inside them, Backspace closes them.
    constexpr int kFirstDown = 335, kOnControls = 365, kControls = 368, kControlsShown = 415,
                  kControlsBack = 430;
    constexpr int kBackAgain = 450, kBack = 470, kResumed = 485, kEnd = 500;
    const std::string folder = TempDir("panel-shots");
    std::string script = Press(kTab, "Tab") + Press(kDown, "Down");
    for (int k = 0; k < 5; ++k) script += Press(kFirstRight + 10 * k, "Right");
    script += Press(kSpace, "Space") + Press(kTabBack, "Tab") + Press(kPause, "P");
    script += Press(kDownToOptions, "Down") + Press(kOptions, "Space") + Press(kOptionsBack, "Backspace");
    script += Press(kReopen, "Space");
    for (int k = 0; k < 4; ++k) script += Press(kFirstDown + 7 * k, "Down");
    script += Press(kControls, "Space") + Press(kControlsBack, "Backspace");
    script += Press(kBackAgain, "Backspace") + Press(kBack, "Backspace");
    for (int frame : {kPlaying, kOpen, kOnMap, kMapShown, kClosed, kPaused, kOptionsShown, kMenuAgain,
                      kOnControls, kControlsShown})
        script += TakeShot(folder, frame);
    script += EveryFrame(kPlaying, kEnd);

    SavedRun save;
    save.items = {1, 3, 4, 15};
    save.selected = 4;
    save.potions = 3;
    save.jams = 2;
    save.gems = 250;
    save.keys = 1;
    const std::string log = RunFromSave("panel", script, kEnd, save);
    const std::vector<PauseProbe> probes = PauseProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    // Playing, then the subscreen on the selected slot (the fireball's).
    EXPECT_EQ(PauseAt(probes, kPlaying).pause, 0);
    const PauseProbe& open = PauseAt(probes, kOpen);
    EXPECT_EQ(open.pause, 1);
    EXPECT_EQ(open.panel, SubscreenPanel::kMode_Inventory);
    EXPECT_EQ(open.cursor, ItemSlots::SlotOf(4));
    // Down one row, right to the row's end: the map's slot.
    const PauseProbe& onMap = PauseAt(probes, kOnMap);
    EXPECT_EQ(onMap.cursor, ItemSlots::kMapSlot);
    EXPECT_EQ(onMap.panel, SubscreenPanel::kMode_Inventory);
    EXPECT_EQ(PauseAt(probes, kMapShown).panel, SubscreenPanel::kMode_Map);
    EXPECT_EQ(PauseAt(probes, kMapShown).pause, 1);
    // The slots draw their items: the fireball's slot glows warm in its well, an empty one stays cold.
    ScreenPicture inventory;
    ASSERT_TRUE(inventory.Read(ShotFile(folder, kOnMap)));
    const auto warm = [&inventory](int slot) {
        const uint8_t* p = inventory.Handheld(48 + 27 * (slot % 6) + 12, 45 + 27 * (slot / 6) + 13);
        return int(p[0]) - int(p[2]);
    };
    EXPECT_GT(warm(ItemSlots::SlotOf(4)), 64) << "the fireball's slot";
    EXPECT_LT(warm(5), 0) << "an empty slot";
    // The cursor's gold corners frame the focused slot's well, and no other: on the selected fireball's
    // slot as the panel opens, on the map's slot once the arrows have walked there.
    const Rgb gold =
        DrawnEntry(demo_hud::CarouselColors()[demo_hud::kCarouselRow * 16 + demo_panels::kCursorInk]);
    const auto cursorAt = [&gold](const std::string& shot, int slot) {
        const int left = 48 + 27 * (slot % 6), top = 45 + 27 * (slot / 6);
        const int all = CountColour(shot, Probe{}, left - 3, left + 28, top - 4, top + 27, gold);
        // The well's inside holds the item's picture, which may have gold of its own.
        return all - CountColour(shot, Probe{}, left + 2, left + 21, top + 2, top + 21, gold);
    };
    const std::string openShot = ShotFile(folder, kOpen), onMapShot = ShotFile(folder, kOnMap);
    EXPECT_GT(cursorAt(openShot, ItemSlots::SlotOf(4)), 30) << "the cursor on the selected slot";
    EXPECT_EQ(cursorAt(openShot, ItemSlots::kMapSlot), 0);
    EXPECT_GT(cursorAt(onMapShot, ItemSlots::kMapSlot), 30) << "the cursor on the map's slot";
    EXPECT_EQ(cursorAt(onMapShot, ItemSlots::SlotOf(4)), 0) << "the cursor left the selected slot";
    // The potion counter over its slot's corner shows her three potions; no vials, no counter.
    const Rgb shine = DrawnEntry(demo_hud::CarouselColors()[demo_hud::kCarouselRow * 16 + demo_hud::kShine]);
    EXPECT_GT(CountColour(onMapShot, Probe{}, 148, 158, 86, 96, shine), 5) << "the potions' digit";
    EXPECT_EQ(CountColour(onMapShot, Probe{}, 175, 185, 86, 96, shine), 0) << "no vials' digit";
    // The key items' row shows its entries over the backdrop's band: the middle entry and its right-hand
    // neighbour (the jams) cover a good part of it.
    const Rgb band = RgbOf(demo_panels::kWell);
    const int bandShown = CountColour(onMapShot, Probe{}, 100, 200, 116, 136, band);
    EXPECT_LT(bandShown, 101 * 21 - 150) << "the row's entries drawn over the band";
    EXPECT_GT(bandShown, 101 * 21 / 2) << "the band itself";
    // The inventory's scene rims the screen over its backdrop; playing, no rim shows.
    constexpr int kRim = int(demo_panels::kRimWidth);
    EXPECT_GT(RimPixels(onMapShot, 0, 255, 0, kRim - 1), 256 * kRim / 2) << "the top rim";
    EXPECT_GT(RimPixels(onMapShot, 0, 255, 192 - kRim, 191), 256 * kRim / 2) << "the bottom rim";
    EXPECT_GT(RimPixels(onMapShot, 0, kRim - 1, 20, 40), kRim * 21 / 2) << "the left rim";
    EXPECT_GT(RimPixels(onMapShot, 256 - kRim, 255, 20, 40), kRim * 21 / 2) << "the right rim";
    EXPECT_EQ(RimPixels(onMapShot, kRim + 2, 255 - kRim - 2, 20, 40), 0) << "clear inside";
    EXPECT_LT(RimPixels(ShotFile(folder, kPlaying), 0, 255, 0, kRim - 1), 256 * kRim / 8);
    // The map replaces the inventory on screen.
    EXPECT_GT(ChangedPixels(ShotFile(folder, kOnMap), ShotFile(folder, kMapShown)), 256 * 192 / 2);

    // Tab closes the subscreen; the map gives way to the inventory for the next opening.
    const PauseProbe& closed = PauseAt(probes, kClosed);
    EXPECT_EQ(closed.pause, 0);
    EXPECT_EQ(closed.panel, SubscreenPanel::kMode_Inventory);
    EXPECT_LT(ChangedPixels(ShotFile(folder, kPlaying), ShotFile(folder, kClosed)), 256 * 192 / 4)
        << "the level shows again";

    // P: the pause menu on its buttons; Backspace resumes.
    const PauseProbe& paused = PauseAt(probes, kPaused);
    EXPECT_EQ(paused.pause, 2);
    EXPECT_EQ(paused.menu, 0);
    EXPECT_GT(ChangedPixels(ShotFile(folder, kClosed), ShotFile(folder, kPaused)), 0) << "the menu shows";
    // Each of the four bars says what it does: its label's ink on its row, none of it before the menu.
    Picture pausedShot, closedShot;
    ASSERT_TRUE(pausedShot.Read(ReadFile(ShotFile(folder, kPaused))));
    ASSERT_TRUE(closedShot.Read(ReadFile(ShotFile(folder, kClosed))));
    for (const double bar : {2.5, 0.0, -2.5, -5.0}) {
        EXPECT_GT(InkInBand(pausedShot, demo_texts::kLabelInk, bar - 1.2, bar + 1.2), 5)
            << "the bar at " << bar;
        EXPECT_EQ(InkInBand(closedShot, demo_texts::kLabelInk, bar - 1.2, bar + 1.2), 0)
            << "the bar at " << bar;
    }

    // Options: open in place of the menu, the game still paused; Backspace leaves them without resuming
    // or reaching the game, and Space on the menu opens them again, the focus being on their button.
    const PauseProbe& options = PauseAt(probes, kOptionsShown);
    EXPECT_EQ(options.pause, 2);
    EXPECT_EQ(options.menu, 2);
    const int optionsChange = ChangedPixels(ShotFile(folder, kPaused), ShotFile(folder, kOptionsShown));
    EXPECT_GT(optionsChange, 0) << "the menu gives way to the options";
    // The options' backdrop covers the level, which the menu left showing.
    const Rgb optionsFill = BankFill("options_menu.anb", "options_bg");
    EXPECT_GT(CountColour(ShotFile(folder, kOptionsShown), Probe{}, 0, 255, 0, 191, optionsFill),
              256 * 192 / 2);
    // Over the ground too, which a backdrop behind the level would leave showing.
    EXPECT_GT(CountColour(ShotFile(folder, kOptionsShown), Probe{}, 0, 255, 165, 172, optionsFill),
              256 * 8 * 3 / 4);
    EXPECT_LT(CountColour(ShotFile(folder, kPaused), Probe{}, 0, 255, 0, 191, optionsFill), 256 * 192 / 8);
    EXPECT_LT(CountColour(ShotFile(folder, kMenuAgain), Probe{}, 0, 255, 0, 191, optionsFill), 256 * 192 / 8);
    const PauseProbe& menuAgain = PauseAt(probes, kMenuAgain);
    EXPECT_EQ(menuAgain.pause, 2);
    EXPECT_EQ(menuAgain.menu, 0);
    EXPECT_LT(ChangedPixels(ShotFile(folder, kPaused), ShotFile(folder, kMenuAgain)), optionsChange)
        << "the menu is back in place of the options";
    EXPECT_EQ(PauseAt(probes, kReopened).menu, 2);
    EXPECT_EQ(PauseAt(probes, kReopened).pause, 2);

    // The controls opened inside the options cover them: the left part of the options' caption (built at
    // x -21, slid right by 18: 7 units wide over y -3 to 5), which shows before, left of where the
    // controls' narrower caption stands, is gone under the controls' backdrop, whose first row is lit in
    // both columns.
    Picture onControls, controls;
    ASSERT_TRUE(onControls.Read(ReadFile(ShotFile(folder, kOnControls))));
    ASSERT_TRUE(controls.Read(ReadFile(ShotFile(folder, kControlsShown))));
    const Rgb caption = BankFill("options_menu.anb", "options_text");
    constexpr UiArea kCaptionLeft = {-5.4, 1.0, 0.8, 3.0};
    EXPECT_GT(CountInUiArea(onControls, caption, kCaptionLeft), 300) << "the options' caption";
    EXPECT_EQ(PauseAt(probes, kControlsShown).menu, 2);
    EXPECT_EQ(PauseAt(probes, kControlsShown).pause, 2);
    EXPECT_EQ(CountInUiArea(controls, caption, kCaptionLeft), 0) << "the options drawn over the controls";
    const Rgb backdrop = BankFill("config_menu.anb", "config_bg");
    // 1.6 by 6 units at a third of 64 pixels a unit: about 4,350 pixels, all the controls' backdrop.
    EXPECT_GT(CountInUiArea(controls, backdrop, kCaptionLeft), 4000) << "the controls' backdrop";
    const Rgb focusedRow = BankFill("config_menu.anb", "box_selected");
    EXPECT_GT(CountInUiArea(controls, focusedRow, {3.5, 5.2, 2.0, 0.25}), 50) << "the focused key";
    EXPECT_GT(CountInUiArea(controls, focusedRow, {9.5, 5.2, 2.0, 0.25}), 50) << "the focused button";
    EXPECT_EQ(PauseAt(probes, kBackAgain - 5).menu, 2) << "Backspace closes the controls, not the options";
    EXPECT_EQ(PauseAt(probes, kBack - 5).menu, 0);
    EXPECT_EQ(PauseAt(probes, kBack - 5).pause, 2);
    EXPECT_EQ(PauseAt(probes, kResumed).pause, 0);
    EXPECT_EQ(PauseAt(probes, kEnd).pause, 0);
}

// In the town, a level with places on the map: Tab, the map slot and Space show the map with her marker
// on its town spot (x within the town's 20-pixel sweep, y 100), blinking: of two shots half a second apart
// one shows its red head there and the other only the map.
TEST(PanelRun, TheMapMarksHerPlaceInTheTown) {
    constexpr int kTab = 50, kDown = 70, kFirstRight = 80, kSpace = 140, kShot = 160, kEnd = kShot + 30;
    const std::string folder = TempDir("panel-map-shots");
    std::string script = Press(kTab, "Tab") + Press(kDown, "Down");
    for (int k = 0; k < 5; ++k) script += Press(kFirstRight + 10 * k, "Right");
    script += Press(kSpace, "Space") + TakeShot(folder, kShot) + TakeShot(folder, kEnd);
    script += std::to_string(kShot) + " probe\n" + std::to_string(kEnd) + " probe\n";

    SavedRun save{
        {3, 4}, 4, 12, 0, demo_town::kSquareArrival, uint8_t(demo_town::kArea), demo_town::kSceneName, 0};
    const std::string log = RunFromSave("panel-map", script, kEnd, save);
    EXPECT_EQ(PauseAt(PauseProbesOf(log), kShot).panel, SubscreenPanel::kMode_Map);

    // The last place the panel logged.
    int x = -1, y = -1;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("Map Pos ");
        if (at != std::string::npos) std::sscanf(line.c_str() + at, "Map Pos %d, %d", &x, &y);
    }
    EXPECT_GE(x, 103 - 10);
    EXPECT_LE(x, 103 + 10);
    EXPECT_EQ(y, 100);

    const uint16_t head = demo_hud::CarouselColors()[demo_hud::kCarouselRow * 16 + demo_hud::kHeart];
    ASSERT_NE(head, 0);
    const auto headPixels = [&](int frame) {
        return CountColour(ShotFile(folder, frame), Probe{}, x - 6, x + 6, y - 6, y + 6, DrawnEntry(head));
    };
    const int first = headPixels(kShot), second = headPixels(kEnd);
    EXPECT_GT(std::max(first, second), 40) << "the marker's head on her spot";
    EXPECT_EQ(std::min(first, second), 0) << "and off in the other half of its blink";
}

// The shop lists its wares in the grid's slots and marks the focused one: Return beside the shopkeeper
// opens it on the first ware, lit round its edge; Right moves the light to the second; Backspace leaves.
// The ware's name and the marquee of its description stand clear of the wells. The town is a shop level:
// its shop is open while the panel shows. Every level load prepared the small gem's sheet with the
// forest's palette file, as the preload table asks.
TEST(PanelRun, TheShopLightsTheFocusedWare) {
    // The marquee starts off the right edge as the focus moves and is well inside the panel 100 frames on.
    constexpr int kOpen = 40, kFirst = 60, kRight = 70, kSecond = 85, kMarquee = 175, kLeave = 180,
                  kEnd = 190;
    const std::string folder = TempDir("shop-shots");
    const std::string script = Press(kOpen, "Return") + Press(kRight, "Right") + TakeShot(folder, kFirst) +
                               TakeShot(folder, kSecond) + TakeShot(folder, kMarquee) +
                               Press(kLeave, "Backspace") + EveryFrame(kFirst, kEnd);
    SavedRun save = InOwnLevel(demo_town::kSceneName, demo_town::kArea, demo_town::kBackArrival);
    // Beside the shopkeeper, with the heart holders every ware asks for and gems to spend.
    const int32_t x = (demo_town::kShopArea.left + demo_town::kShopArea.right) / 2;
    save.at = std::pair{x * int32_t(kFixedOne), int32_t(demo_town::kShopArea.bottom) * int32_t(kFixedOne)};
    save.items = {14};
    save.gems = 100;
    const std::string log = RunFromSave("shop", script, kEnd, save);
    const std::vector<PauseProbe> probes = PauseProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(PauseAt(probes, kFirst).panel, SubscreenPanel::kMode_Shop);
    EXPECT_EQ(PauseAt(probes, kSecond).panel, SubscreenPanel::kMode_Shop);
    EXPECT_NE(PauseAt(probes, kEnd).panel, SubscreenPanel::kMode_Shop) << "Backspace left the shop";
    const auto shopAt = [&](int frame) {
        const std::string head = "ShopProbe: frame " + std::to_string(frame) + " open ";
        const size_t at = log.find(head);
        return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + head.size());
    };
    EXPECT_EQ(shopAt(kFirst), 1) << "the level's shop is open with its panel";
    EXPECT_EQ(shopAt(kSecond), 1);
    EXPECT_EQ(shopAt(kEnd), 0) << "and closed with it";
    unsigned preloadFrame = 0, global = 0, level = 0, palettes = 0;
    const size_t preload = log.find("PreloadProbe: ");
    ASSERT_NE(preload, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + preload, "PreloadProbe: frame %u global %u level %u palettes %u",
                          &preloadFrame, &global, &level, &palettes),
              4);
    EXPECT_EQ(global, 1u) << "the global group's one sheet";
    EXPECT_EQ(palettes, 1u) << "the palette file it is paired with, held for the program's life";

    const Rgb shine = DrawnEntry(demo_hud::CarouselColors()[demo_hud::kCarouselRow * 16 + demo_hud::kShine]);
    // The shine on a slot's edge, not inside it where the ware's picture has its own.
    const auto edgeShine = [&](int frame, int slot) {
        const int left = 48 + 27 * slot, top = 45;
        const std::string file = ShotFile(folder, frame);
        return CountColour(file, Probe{}, left, left + 23, top, top + 23, shine) -
               CountColour(file, Probe{}, left + 2, left + 21, top + 2, top + 21, shine);
    };
    EXPECT_GT(edgeShine(kFirst, 0), 20) << "the first ware focused";
    EXPECT_EQ(edgeShine(kFirst, 1), 0);
    EXPECT_GT(edgeShine(kSecond, 1), 20) << "the second ware focused";
    EXPECT_EQ(edgeShine(kSecond, 0), 0);

    // The focused ware's name ("Potion", then "Potion (3)") in its white letters: in the band under the
    // grid, left of the buy button and above the price's caption; none of it beside the grid's rows, where
    // it stood level with the first row and ran into the first well.
    const Rgb white{255, 255, 255};
    const int captionTop = int(demo_panels::kShopPriceY), gridBottom = 45 + 2 * 27 - 4;
    for (const int frame : {kFirst, kSecond}) {
        SCOPED_TRACE(frame);
        const std::string file = ShotFile(folder, frame);
        EXPECT_GT(CountColour(file, Probe{}, 16, 150, gridBottom + 1, captionTop - 1, white), 15)
            << "the name";
        EXPECT_EQ(CountColour(file, Probe{}, 0, 47, 40, gridBottom, white), 0) << "beside the grid";
        EXPECT_EQ(CountColour(file, Probe{}, int(demo_panels::kShopPriceX),
                              int(demo_panels::kShopPriceX + demo_panels::kShopPriceWidth) - 1, captionTop,
                              captionTop + int(demo_panels::kShopPriceHeight) - 1, white),
                  0)
            << "over the caption";
    }
    // The marquee's white letters run under the caption, inside the panel's frame; the wells are as they
    // were before it came in.
    const std::string marquee = ShotFile(folder, kMarquee), before = ShotFile(folder, kSecond);
    const int captionBottom = captionTop + int(demo_panels::kShopPriceHeight);
    EXPECT_GT(CountColour(marquee, Probe{}, 16, 239, captionBottom, 175, white), 20) << "the marquee";
    EXPECT_EQ(CountColour(marquee, Probe{}, 48, 210, 45, 95, white),
              CountColour(before, Probe{}, 48, 210, 45, 95, white))
        << "the wells";
}

// The pause menu's buttons are linked by their boxes: Down twice from resume reaches the title's
// button, whose press asks whether to leave for the title.
TEST(PanelRun, DownTwiceInThePauseMenuReachesTheTitlesQuestion) {
    constexpr int kPause = 60, kPaused = 70, kFirstDown = 80, kSecondDown = 100, kPress = 120, kAsked = 135;
    const std::string script = Press(kPause, "P") + Press(kFirstDown, "Down") + Press(kSecondDown, "Down") +
                               Press(kPress, "Space") + EveryFrame(kPaused, kAsked);
    const std::string log = RunFromSave("pause-title", script, kAsked, SavedRun{});
    const std::vector<PauseProbe> probes = PauseProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(PauseAt(probes, kPaused).pause, 2);
    EXPECT_EQ(PauseAt(probes, kPaused).menu, int(ui::PauseMenu::kState_Main));
    EXPECT_EQ(PauseAt(probes, kAsked).pause, 2) << "the press did not resume";
    EXPECT_EQ(PauseAt(probes, kAsked).menu, int(ui::PauseMenu::kState_Question));
}

// Yes to the title's question: Right takes the focus from No to Yes and Return answers. The menu, its
// tint back to white, fades out with the level by one factor (the fade covers both), then the title.
TEST(PanelRun, YesToTheTitlesQuestionFadesTheLevelAndTheMenuOutToTheTitle) {
    constexpr int kAsked = 140, kRight = 150, kYes = 170, kFading = 180, kMidFade = 190, kTitle = 260;
    const std::string folder = TempDir("pause-yes-shots");
    std::string script = Press(60, "P") + Press(80, "Down") + Press(100, "Down") + Press(120, "Space") +
                         Press(kRight, "Right") + Press(kYes, "Return") + EveryFrame(kAsked, kTitle);
    for (int frame : {kAsked, kFading, kMidFade, kMidFade + 10, kTitle}) script += TakeShot(folder, frame);
    const std::string log = RunProgram("pause-yes", StartFirstSlot() + LevelFrames(script),
                                       "MenuProbe: frame " + std::to_string(kTitle) + " ",
                                       [](const std::string& home) { WriteSavedRun(home, SavedRun{}); });
    const std::vector<PauseProbe> probes = PauseProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(PauseAt(probes, kYes - 1).menu, int(ui::PauseMenu::kState_Question))
        << "Right answered nothing";
    EXPECT_EQ(PauseAt(probes, kMidFade).pause, 2) << "still the paused level while it fades";
    EXPECT_EQ(PauseAt(probes, kMidFade).menu, int(ui::PauseMenu::kState_Main));
    EXPECT_NE(log.find("MenuProbe: frame " + std::to_string(kTitle) + " game 3 "), std::string::npos)
        << "the title after the fade";

    // Mean brightness of a window box (640 x 480 shots): the pause menu's lowest button, below the
    // box's place, and the room's brick wall on the right.
    auto mean = [&](int frame, int left, int right, int top, int bottom) {
        Picture picture;
        EXPECT_TRUE(picture.Read(ReadFile(ShotFile(folder, frame)))) << frame;
        if (picture.width < right || picture.height < bottom) return 0.0;
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
                sum += p[0] + p[1] + p[2];
            }
        return sum / ((right - left) * (bottom - top));
    };
    auto button = [&](int frame) { return mean(frame, 300, 340, 343, 350); };
    auto wall = [&](int frame) { return mean(frame, 605, 635, 40, 390); };
    ASSERT_GT(button(kFading), 100.0) << "the answered menu is tinted white again";
    ASSERT_GT(wall(kFading), 100.0);
    const double buttonFactor = button(kMidFade) / button(kFading),
                 wallFactor = wall(kMidFade) / wall(kFading);
    EXPECT_LT(buttonFactor, 0.8) << "the menu darkens";
    EXPECT_GT(buttonFactor, 0.2);
    EXPECT_NEAR(buttonFactor, wallFactor, 0.1) << "the menu darkens with the level";
    EXPECT_LT(button(kMidFade + 10), 0.2 * button(kFading));
    EXPECT_LT(wall(kMidFade + 10), 0.2 * wall(kFading));

    Picture title;
    ASSERT_TRUE(title.Read(ReadFile(ShotFile(folder, kTitle))));
    const uint8_t* middle = &title.rgb[(size_t(title.height / 2) * title.width + title.width / 2) * 3];
    const Rgb backdrop = BankFill("title_menu.anb", "title_bg");
    EXPECT_NEAR(middle[0], backdrop.r, 12);
    EXPECT_NEAR(middle[1], backdrop.g, 12);
    EXPECT_NEAR(middle[2], backdrop.b, 12) << "the title's backdrop in the middle";
}

// The quit question has ways back besides its No: Escape, Backspace (cancel) and P (pause) each close the
// box with the focus back on the quit button, the game still paused and the program running; a shot
// after each shows the menu as it was before the question. Backspace on the buttons then resumes.
TEST(PanelRun, EscapeCancelAndPauseCloseThePauseMenusQuitBoxAsNoDoes) {
    constexpr int kPause = 60, kMenu = 125, kEnd = 490;
    // Each round: Space on the quit button asks, the key answers; shots once the box has slid in and out.
    struct Round {
        const char* key;
        int ask;
    };
    const Round rounds[] = {{"Escape", 130}, {"Backspace", 230}, {"P", 330}};
    constexpr int kAnswerAfter = 45, kShotAfter = 40;
    const std::string folder = TempDir("pause-cancel-shots");
    std::string script = Press(kPause, "P") + Press(80, "Down") + Press(95, "Down") + Press(110, "Down");
    script += TakeShot(folder, kMenu);
    for (const Round& r : rounds) {
        script += Press(r.ask, "Space") + TakeShot(folder, r.ask + kAnswerAfter - 2);
        script += Press(r.ask + kAnswerAfter, r.key) + TakeShot(folder, r.ask + kAnswerAfter + kShotAfter);
    }
    constexpr int kResume = 450;
    script += Press(kResume, "Backspace") + EveryFrame(kPause + 10, kEnd);
    const std::string log = RunFromSave("pause-cancel", script, kEnd, SavedRun{});
    const std::vector<PauseProbe> probes = PauseProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    EXPECT_EQ(PauseAt(probes, kMenu).pause, 2);
    EXPECT_EQ(PauseAt(probes, kMenu).menu, int(ui::PauseMenu::kState_Main));
    const Rgb answer = BankFill("yes_button.anb", "default"),
              litAnswer = BankFill("yes_button.anb", "selected");
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.key);
        const int asked = r.ask + kAnswerAfter - 2, answered = r.ask + kAnswerAfter + 5;
        const int closed = r.ask + kAnswerAfter + kShotAfter;
        EXPECT_EQ(PauseAt(probes, asked).menu, int(ui::PauseMenu::kState_Question));
        EXPECT_EQ(PauseAt(probes, answered).menu, int(ui::PauseMenu::kState_Main));
        EXPECT_EQ(PauseAt(probes, answered).pause, 2) << "still paused";
        EXPECT_EQ(PauseAt(probes, closed).pause, 2);
        const int boxShown = ChangedPixels(ShotFile(folder, kMenu), ShotFile(folder, asked));
        EXPECT_GT(boxShown, 1000) << "the box over the dimmed menu";
        // In front of the menu's buttons (a UI unit is about 8.5 handheld pixels): its panel round the
        // middle, holding the question's two lines and the answers inside its rim, Yes right of the
        // middle at rest, No left of it lit as the focused answer.
        const std::string askedShot = ShotFile(folder, asked);
        Picture askedPicture, menuPicture;
        ASSERT_TRUE(askedPicture.Read(ReadFile(askedShot)));
        ASSERT_TRUE(menuPicture.Read(ReadFile(ShotFile(folder, kMenu))));
        ExpectWordsInsideRim(askedPicture, DemoPanelRim(), 2, &menuPicture);
        EXPECT_GT(CountColour(askedShot, Probe{}, 150, 174, 98, 110, answer), 30) << "the box's Yes";
        EXPECT_GT(CountColour(askedShot, Probe{}, 82, 106, 98, 110, litAnswer), 30) << "the box's No";
        // Each answer says what it is: the white word on its button, under the message's lines.
        const Rgb white{255, 255, 255};
        EXPECT_GT(CountColour(askedShot, Probe{}, 150, 174, 100, 110, white), 8) << "the word on Yes";
        EXPECT_GT(CountColour(askedShot, Probe{}, 82, 106, 100, 110, white), 8) << "the word on No";
        EXPECT_LT(ChangedPixels(ShotFile(folder, kMenu), ShotFile(folder, closed)), boxShown / 10)
            << "the menu as before the question";
    }
    // The run reaching its last probe shows that no answer quit the program.
    EXPECT_EQ(PauseAt(probes, kResume - 2).pause, 2);
    EXPECT_EQ(PauseAt(probes, kResume + 10).pause, 0) << "Backspace on the buttons resumes";
    EXPECT_EQ(PauseAt(probes, kEnd).pause, 0);
}

// File A, saved at two hearts, is left for the title through the pause menu; the file select then starts
// file B, a new file: she starts it with B's own health, and it stays B's, not A's two hearts.
TEST(PanelRun, AFileStartedAfterQuittingAnotherToTheTitleHasItsOwnHealth) {
    constexpr int kPlaying = 50, kTitleKey = 320, kDownToB = 460, kStartB = 480, kEnd = 900;
    SavedRun save;
    save.health = 8;
    std::string script = Press(60, "P") + Press(80, "Down") + Press(100, "Down") + Press(120, "Space") +
                         Press(150, "Right") + Press(170, "Return") + Press(kTitleKey, "Return") +
                         Press(kDownToB, "Down") + Press(kStartB, "Return") + "50 probe\n";
    for (int frame = kStartB; frame <= kEnd; frame += 5) script += std::to_string(frame) + " probe\n";
    const std::string log = RunFromSave("quit-then-b", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(At(probes, kPlaying).health, 8) << "file A at its two hearts";
    EXPECT_EQ(At(probes, kPlaying).room, save.door);
    int inB = 0;
    for (const Probe& p : probes) {
        if (p.frame <= kStartB) continue;
        ++inB;
        EXPECT_EQ(p.room, 1) << "frame " << p.frame << ": a new file's start";
        EXPECT_EQ(p.health, 12) << "frame " << p.frame << ": a new file's three hearts";
    }
    EXPECT_GT(inB, 40) << "file B never started";
}
