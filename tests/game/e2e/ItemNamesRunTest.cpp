// End to end: the subscreen's item row names its current entry from the demo's string table. Tab opens
// the panel, Down twice puts the cursor on the row, Right twice scrolls from the heart holders to the
// magic jams and the egg, Tab closes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/ui/SubscreenPanel.h"
#include "tests/game/e2e/SavedRun.h"

using namespace game_run;

namespace {

// The marquee's name by frame, from the interface probe lines.
std::map<int, std::string> NamesOf(const std::string& log) {
    std::map<int, std::string> names;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, n = 0;
        unsigned banner = 0;
        if (std::sscanf(line.c_str(), "UiProbe: frame %d banner %u name %n", &frame, &banner, &n) == 2 && n > 0)
            names[frame] = line.substr(size_t(n));
    }
    return names;
}

} // namespace

TEST(ItemNamesRun, TheRowsMarqueeNamesTheCurrentEntry) {
    constexpr int kTab = 50, kDown = 62, kRow = 74, kOnRow = 85, kRight = 90, kScrolled = 120, kSecondRight = 125;
    constexpr int kLast = 155, kClose = 160, kEnd = 175;
    std::string script = Press(kTab, "Tab") + Press(kDown, "Down") + Press(kRow, "Down") + Press(kRight, "Right") +
                         Press(kSecondRight, "Right") + Press(kClose, "Tab") + EveryFrame(kTab - 5, kEnd);
    SavedRun save;
    save.items = {4, 15, 26};
    save.selected = 4;
    save.jams = 3;
    const std::string log = RunFromSave("item-names", script, kEnd, save);
    const std::map<int, std::string> names = NamesOf(log);
    ASSERT_FALSE(names.empty()) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    const auto nameAt = [&](int frame) {
        const auto it = names.find(frame);
        return it == names.end() ? std::string("<no line>") : it->second;
    };
    // No name line before the panel opens or after it closes.
    EXPECT_EQ(nameAt(kTab - 2), "<no line>");
    EXPECT_EQ(nameAt(kEnd), "<no line>");
    // The row starts on its lowest id, the heart holders (the fireball has a slot of its own), and each
    // step to the right names the next entry in full.
    EXPECT_EQ(nameAt(kOnRow), "Heart Holders");
    EXPECT_EQ(nameAt(kRight - 1), "Heart Holders");
    EXPECT_EQ(nameAt(kScrolled), "Magic Jams");
    EXPECT_EQ(nameAt(kLast), "Egg");
    EXPECT_EQ(nameAt(kClose - 1), "Egg");
    // No frame of the open panel shows a key or a placeholder instead of a name; the opening frame shows
    // none yet.
    EXPECT_EQ(names.begin()->second, "");
    for (const auto& [frame, name] : names)
        if (frame != names.begin()->first) {
            EXPECT_TRUE(name == "Heart Holders" || name == "Magic Jams" || name == "Egg") << frame << ": " << name;
        }
}

// The marquee runs its name across the panel in the band under the slot grid: while it passes the grid
// no letter lies on the grid's second row, and the name shows whole between the grid and the item row.
// It comes in from under the panel's right frame and goes out under its left one: while it crosses
// them, letters lie beside the frames inside and none on them.
TEST(ItemNamesRun, TheNameRunsUnderTheSlotGridNotOverIt) {
    constexpr int kTab = 50, kOverGrid = 200, kEnd = 350;
    // Frames while the name crosses the right frame and, about 230 frames after it started, the left.
    std::vector<int> crossing;
    for (int frame = 60; frame <= 150; frame += 6) crossing.push_back(frame);
    for (int frame = 280; frame <= kEnd; frame += 6) crossing.push_back(frame);
    const std::string folder = TempDir("item-name-shots");
    std::string script = Press(kTab, "Tab") + TakeShot(folder, kOverGrid) + EveryFrame(kTab - 5, kEnd);
    for (int frame : crossing) script += TakeShot(folder, frame);
    SavedRun save;
    save.items = {4, 15, 26};
    save.selected = 4;
    save.jams = 3;
    const std::string log = RunFromSave("item-name-shots", script, kEnd, save);
    ASSERT_EQ(NamesOf(log)[kOverGrid], "Heart Holders") << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    ScreenPicture picture;
    ASSERT_TRUE(picture.Read(ShotFile(folder, kOverGrid)));
    // White letters in rows [top, bottom] and columns [left, right] of the panel; the light line along the
    // frame's middle is (239, 239, 255), no letter.
    const auto letters = [&](int top, int bottom, int left = 40, int right = 216) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const uint8_t* p = picture.Handheld(x, y);
                if (p[0] > 245 && p[1] > 245 && p[2] > 245) ++count;
            }
        return count;
    };
    // The grid's second row (the highlighted slot, the only white there otherwise, is on the first).
    EXPECT_EQ(letters(72, 96), 0) << "letters on the slot grid";
    EXPECT_GT(letters(97, 111), 40) << "no name under the grid";

    // The frame is 16 px wide around the 256 x 192 panel.
    int besideRight = 0, besideLeft = 0;
    for (int frame : crossing) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(picture.Read(ShotFile(folder, frame)));
        EXPECT_EQ(letters(97, 111, 0, 15), 0) << "letters on the left frame";
        EXPECT_EQ(letters(97, 111, 240, 255), 0) << "letters on the right frame";
        besideLeft += letters(97, 111, 16, 31);
        besideRight += letters(97, 111, 224, 239);
    }
    EXPECT_GT(besideRight, 40) << "the name never came in by the right frame";
    EXPECT_GT(besideLeft, 40) << "the name never went out by the left frame";
}
