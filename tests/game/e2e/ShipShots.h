// What a shot shows of the walking ship standing on its arena's floor.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/e2e/SavedRun.h"

namespace game_run {

// The middle inks of the boss palette's rows of the hull's planks (row 0) and of the cannon (row 11).
inline Rgb HullPlanks() {
    return Drawn(136, 80, 40);
}
inline Rgb CannonIron() {
    return Drawn(72, 80, 112);
}

// The ship standing at shipX on the floor at floorY, in a shot of the view: the hull's top rows drawn
// whole below the HUD, and the cannon on the hull's bow (its left end, from above the deck to below the
// hull's top), none of the cannon anywhere else in the view.
inline void ExpectStandingShipWhole(const std::string& shot, const Probe& view, int shipX, int floorY) {
    const int left = std::max(shipX - 40, view.cameraX), right = std::min(shipX + 40, view.cameraX + 255);
    const int hullTop = floorY - 136;
    ASSERT_GE(hullTop, view.cameraY + 24) << "the hull's top is under the HUD or out of the view";
    EXPECT_GT(CountColour(shot, view, left, right, hullTop, hullTop + 7, HullPlanks()), 150);
    const int onBow =
        CountColour(shot, view, shipX - 44, shipX - 8, hullTop - 20, hullTop + 24, CannonIron());
    const int inView = CountColour(shot, view, view.cameraX, view.cameraX + 255, view.cameraY,
                                   view.cameraY + 191, CannonIron());
    EXPECT_GT(onBow, 40) << "no cannon on the bow of the ship at " << shipX;
    EXPECT_EQ(inView, onBow) << "the cannon apart from the hull of the ship at " << shipX;
}

} // namespace game_run
