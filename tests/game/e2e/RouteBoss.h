// The route's last stretch in the real program: from a file saved at the ship arena's crystal, the ship's
// fight won, the seal taken, the warp altar's warp back to the cave's end room, its last door, the
// credits and the ending page. Keys lean on walls rather than on her saved place: she first walks into
// the arena's right wall, so every later walk starts from the same x, and each Up is pressed from a
// walk back off a wall, in the altar's rect in the arena and in the credits door in the end room alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/EndingPage.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/MenuLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"

namespace route_boss {

using namespace game_run;

// Level frames. Right into the wall by her arrival, then left into the start rect, which sends the ship
// in; once it stands, under it to the barrel it holds out at her, lashing left from then on.
constexpr int kWallTo = 20, kStartFrom = 22, kStartTo = 54, kUnderFrom = 242, kUnderTo = 306;
constexpr int kLashFrom = 310, kLashTo = 3040, kLashEvery = 12;
// After its counter-attack it holds the next barrels out at the arena's left: she follows it there.
constexpr int kFollowFrom = 1432, kFollowTo = 1519;
// Won: rounds of right into the wall (over the seal), a few steps back and Up, until the credits.
constexpr int kRoundsFrom = 3140, kRounds = 12, kRound = 80, kRightFor = 56, kBackFor = 9;
// The ship stands holding its first barrel.
constexpr int kBossShot = 301; // a probed frame
constexpr int kProbeEvery = 5;
// The last probe: the ending page shows well before, at any frame rate up to sixty a second.
constexpr int kEnd = 6000;
// The ending page's shot, counted from its first frame.
constexpr int kEndingShot = 100;

inline std::string EndingShot(const std::string& shotFolder) {
    return shotFolder + "/ending.bmp";
}

inline std::string Keys(int from, int to, const char* key) {
    return "level+" + std::to_string(from) + " down " + key + "\nlevel+" + std::to_string(to) + " up " + key +
           "\n";
}

inline std::string Script(const std::string& shotFolder) {
    std::string s = StartFirstSlot();
    for (int frame = 1; frame <= kEnd; frame += kProbeEvery) s += "level+" + std::to_string(frame) + " probe\n";
    s += "level+" + std::to_string(kEnd) + " probe\n";
    s += Keys(1, kWallTo, "Right") + Keys(kStartFrom, kStartTo, "Left") + Keys(kUnderFrom, kUnderTo, "Left");
    s += Keys(kFollowFrom, kFollowTo, "Left");
    // No lash while she follows: each would stop her walk.
    for (int frame = kLashFrom; frame < kLashTo; frame += kLashEvery)
        if (frame + 2 < kFollowFrom || frame > kFollowTo) s += Keys(frame, frame + 2, "X");
    for (int r = 0; r < kRounds; ++r) {
        const int at = kRoundsFrom + r * kRound;
        s += Keys(at, at + kRightFor, "Right") + Keys(at + kRightFor + 2, at + kRightFor + 2 + kBackFor, "Left");
        for (int up = at + kRightFor + kBackFor + 4; up < at + kRound - 2; up += 4) s += Keys(up, up + 2, "Up");
    }
    // Skip held through the credits: each of their waits ends once its seconds have passed.
    s += MenuFrame(CreditsScreen::kScreenType, 1) + " down P\n";
    s += MenuFrame(EndingPage::kScreenType, 10) + " up P\n";
    s += "level+" + std::to_string(kBossShot) + " shot " + shotFolder + "/boss.bmp\n";
    s += MenuFrame(EndingPage::kScreenType, kEndingShot) + " shot " + EndingShot(shotFolder) + "\n";
    return s;
}

// What the run went through, each milestone's level frame (0: never).
struct Milestones {
    int started = 0, sunk = 0, sealTaken = 0, warped = 0, credits = 0, ending = 0;
    std::vector<int> hits;
};

// The checks of the run's milestones.
inline void Check(const std::vector<Probe>& probes, const std::string& log, const std::string& shotFolder) {
    using namespace demo_ship_arena;
    Milestones m;
    const std::map<int, int> levels = game_run::LevelsOf(log);
    const int arena = AssetNameTable::Find(kSceneName), cave = AssetNameTable::Find(demo_level::kSceneName);
    EXPECT_FALSE(probes.empty()) << log.substr(0, 4000);
    if (probes.empty()) return;
    // Loaded in the arena, beside the crystal where she saved.
    const Probe& first = probes.front();
    EXPECT_EQ(levels.count(first.frame) ? levels.at(first.frame) : -1, arena);
    EXPECT_EQ(first.room, int(kArenaRoom));
    EXPECT_GE(first.x, kSaveArea.left);
    EXPECT_LE(first.x, kSaveArea.right);

    // The fight: the ship waits until she is in the start rect, then walks in; each blow on a held
    // barrel hurts it, one health each, and the third sinks it with the result written.
    std::vector<EnemyLine> ship;
    for (const EnemyLine& e : EnemyLinesOf(log))
        if (e.list == 'E' && e.type == kShipType) ship.push_back(e);
    EXPECT_FALSE(ship.empty()) << "no ship";
    const int inside = FirstFrame(probes, 1, [](const Probe& p) { return p.x <= kStartArea.right; });
    m.started = FirstInState(ship, kShipType, kShipWalkInState);
    EXPECT_GT(inside, 0) << "never in the start rect";
    EXPECT_GE(m.started, inside) << "the fight started before she was in";
    EXPECT_LE(m.started, inside + kProbeEvery * 2);
    int held = 0, health = ship.empty() ? 0 : ship.front().health;
    for (const EnemyLine& e : ship) {
        if (e.state == 33) held = e.frame;
        if (e.health < health) {
            m.hits.push_back(e.frame);
            EXPECT_EQ(e.health, health - 1) << "frame " << e.frame;
            EXPECT_EQ(e.state, 39) << "hurt at frame " << e.frame;
            EXPECT_GT(held, 0) << "struck before any barrel was held, frame " << e.frame;
            EXPECT_LE(e.frame - held, 200) << "struck far from a hold, frame " << e.frame;
            health = e.health;
        }
    }
    EXPECT_EQ(m.hits.size(), 3u) << "the first fight takes three blows";
    m.sunk = FirstInState(ship, kShipType, 40);
    EXPECT_GT(m.sunk, m.hits.empty() ? 0 : m.hits.back()) << "never sank";
    const int result = FirstFrame(probes, 1, [](const Probe& p) { return p.shipResult != 0; });
    EXPECT_GT(result, 0) << "the fight's result never written";
    if (!m.hits.empty()) {
        EXPECT_GE(result, m.hits.back());
    }
    for (const Probe& p : probes) {
        if (p.frame < m.sunk) {
            EXPECT_GT(p.health, 0) << "she fell at frame " << p.frame;
        }
    }

    // The seal: its count goes up once, after the sinking.
    const int seals = first.seals;
    m.sealTaken = FirstFrame(probes, 1, [&](const Probe& p) { return p.seals != seals; });
    EXPECT_GT(m.sealTaken, m.sunk) << "the seal was never taken";
    if (m.sealTaken) {
        EXPECT_EQ(At(probes, m.sealTaken).seals, (seals + 1) & 3);
    }

    // The warp: the cave's end room, beside the credits door and short of it.
    for (const auto& [frame, level] : levels)
        if (frame > m.sealTaken && level == cave) {
            m.warped = frame;
            break;
        }
    EXPECT_GT(m.warped, m.sealTaken) << "the altar never warped her";
    if (m.warped) {
        // The scene changes a frame or two before she is placed in it.
        const int placed = FirstFrame(probes, m.warped, [](const Probe& p) { return p.room != int(kArenaRoom); });
        EXPECT_GT(placed, 0);
        EXPECT_LE(placed, m.warped + 60);
        const Probe& landed = At(probes, placed);
        EXPECT_EQ(landed.room, int(demo_level::kEndRoom));
        EXPECT_GE(landed.x, demo_level::kWarpArrivalArea.left - 8);
        EXPECT_LE(landed.x, demo_level::kWarpArrivalArea.right + 8);
    }

    // The credits, then the ending page with the picture chosen for the slot, and nothing else.
    const std::vector<MenuLine> menus = MenuLinesOf(log);
    m.credits = FirstOf(menus, CreditsScreen::kScreenType);
    m.ending = FirstOf(menus, EndingPage::kScreenType);
    EXPECT_GT(m.credits, m.warped) << "no credits";
    EXPECT_GT(m.ending, m.credits) << "no ending page";
    int ending = -1;
    for (const MenuLine& line : menus)
        if (line.screen == EndingPage::kScreenType) ending = line.choice;
    EXPECT_GE(ending, 0);
    EXPECT_LT(ending, 4);
    ScreenPicture page;
    EXPECT_TRUE(page.Read(EndingShot(shotFolder)));
    if (ending >= 0 && ending < 4) {
        EXPECT_GT(PixelsNear(page, EndingColour(ending)), 400) << "the ending's picture";
        for (int other = 0; other < 4; ++other) {
            if (other != ending) {
                EXPECT_EQ(PixelsNear(page, EndingColour(other)), 0) << other;
            }
        }
    }
    EXPECT_EQ(PixelsNear(page, CreditsScreen::kColours[1]), 0) << "no credit line";

    // The boss: the ship drawn where it stands (its hull in the view, its legs down to the
    // floor), its gold trim within its width and none in the view's columns well left of it.
    const Probe& view = At(probes, kBossShot);
    int shipX = 0;
    for (const EnemyLine& e : ship)
        if (e.frame <= kBossShot) shipX = e.x;
    const std::string shot = shotFolder + "/boss.bmp";
    const Rgb trim = Drawn(232, 192, 72);
    const int top = view.cameraY, bottom = std::min(view.cameraY + 191, int(kFloorY));
    const int left = view.cameraX, right = view.cameraX + 255;
    const int onShip =
        CountColour(shot, view, std::max(shipX - 96, left), std::min(shipX + 96, right), top, bottom, trim);
    EXPECT_GT(onShip, 40) << "the ship at " << shipX;
    EXPECT_GT(shipX - 100 - left, 40) << "no room left of it in the view";
    EXPECT_EQ(CountColour(shot, view, left, shipX - 100, top, bottom, trim), 0);
}

} // namespace route_boss
