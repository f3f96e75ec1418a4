// The demo data's sheets for the town's harbour, drawn small: the track lift ("elevator.anm", 32 x 8, its
// origin under the middle of its bottom row), the raft over the water ("lounge.anm", the same shape), the
// floor button ("flipper_trigger.anm", a 16 x 4 plate on the origin's row), the blade ("spinblade.anm", a
// 16 x 16 toothed disc standing on the origin), the sea mine ("mine.anm"; the sheet it loads by asset,
// "grimlet.anm", is the enemies' grimlets'), the ambient sounds' sheet, never shown ("drip.anm", empty;
// "camerafollow.an4", the underwater run's marker, likewise),
// and the cave's two path solids: the turning deck ("flipper.anm", the lift's shape in warning bands) and
// the spiked block ("topspike.anm", 32 x 16, spikes along its top).
// Each draws with inks the palette row it is drawn in already holds: the lift and the button row 0 of the
// master palette (the costume's outline, boots and belt), the raft, the blade, the deck and the spiked block
// row 6 (the rock's greys and the burst's golds), the mine the enemy palette's row 10 (the bubble's water).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_harbour {

constexpr uint32_t kLiftRow = 0, kPathRow = 6, kMineRow = 10;
inline constexpr uint8_t kLiftInks[] = {1, 6, 8};            // outline, boards, brass
inline constexpr uint8_t kPathInks[] = {4, 1, 2, 3, 11, 12}; // outline, dark, steel, light, boards, brass
inline constexpr uint8_t kMineInks[] = {1, 2, 3, 4};         // edge, body, light, shine

// Boxes as left, right, top, bottom around the origin (every box of the sheet).
constexpr int16_t kLiftBox[4] = {-16, 15, -8, -1};
constexpr int16_t kButtonBox[4] = {-8, 7, -4, -1};
constexpr int16_t kBladeBox[4] = {-8, 7, -16, -1};
constexpr int16_t kMineBox[4] = {-7, 7, -15, -1};
// The mine's clip loops over four frames; each holds the same boxes, so it can be hit on every one.
constexpr uint32_t kMineFrames = 4;
constexpr int16_t kSpikeBox[4] = {-16, 15, -16, -1};

// (asset name, bytes) for each sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_harbour
