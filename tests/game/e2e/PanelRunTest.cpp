// End to end: the subscreen and the pause menu over the demo level from a written save. Tab opens the
// subscreen on the selected slot, the arrows walk to the map slot and Space shows the map; Tab closes
// it; P opens the pause menu and Backspace resumes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/progress/ItemSlots.h"
#include "game/ui/SubscreenPanel.h"
#include "tests/game/e2e/SavedRun.h"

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
        if (std::sscanf(line.c_str(), "LevelProbe: frame %d", &p.frame) != 1 || tail == std::string::npos) continue;
        if (std::sscanf(line.c_str() + tail, " pause %d panel %d cursor %d menu %d", &p.pause, &p.panel, &p.cursor,
                        &p.menu) == 4)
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

} // namespace

TEST(PanelRun, SubscreenMapAndPauseMenuFromASave) {
    constexpr int kPlaying = 60, kTab = 70, kOpen = 80, kDown = 90, kFirstRight = 100, kOnMap = 160;
    constexpr int kSpace = 170, kMapShown = 185, kTabBack = 200, kClosed = 215;
    constexpr int kPause = 230, kPaused = 245, kBack = 260, kResumed = 275, kEnd = 290;
    const std::string folder = TempDir("panel-shots");
    std::string script = Press(kTab, "Tab") + Press(kDown, "Down");
    for (int k = 0; k < 5; ++k) script += Press(kFirstRight + 10 * k, "Right");
    script += Press(kSpace, "Space") + Press(kTabBack, "Tab") + Press(kPause, "P") + Press(kBack, "Backspace");
    for (int frame : {kPlaying, kOnMap, kMapShown, kClosed, kPaused}) script += TakeShot(folder, frame);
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
    EXPECT_EQ(PauseAt(probes, kResumed).pause, 0);
    EXPECT_EQ(PauseAt(probes, kEnd).pause, 0);
}
