/*
 * Turns a level scene, a room or playfield layer and a crossing fraction into a picture position,
 * using constant tables. RoomSpot takes the first row of kLevels with the scene, then the first
 * entry that matches by layer name or room number, and adds the offset SweepOffset makes from that
 * entry's sweep. The fraction comes in as an argument; RoomFraction derives one from the room's
 * edges. Table pixels are multiplied by kFixedOne on the way out.
 */
#include "game/ui/MapMarkerSpots.h"

#include <cmath>

namespace MapMarkerSpots {
namespace {

constexpr Sweep kNone{0, 0};
// The start places the stretch around the spot: kN16a runs from -7 to +9 pixels, kN16b from -8 to
// +8.
constexpr Sweep kN10{10, 5}, kN12{12, 6}, kN18{18, 9}, kN16a{16, 7}, kN16b{16, 8}, kN8{8, 4}, kN20{20, 10};

// A room number or a layer file name with its spot in picture pixels.
struct Entry {
    int32_t room;
    const char* layer;
    int16_t x, y;
    Sweep sweep;
};

// A byLayer level needs a non-null layer in each entry, because RoomSpot compares it with a
// string_view; the entry's room is then ignored.
struct Level {
    uint8_t scene;
    const Entry* entries;
    uint8_t count;
    // Layer-keyed levels compare the playfield's file name; the rest the room number.
    bool byLayer;
    // Used when nothing matches (a level without keys has only this one).
    bool hasFallback;
    int16_t fallbackX, fallbackY;
};

constexpr Entry kDesert[] = {
    {1, nullptr, 112, 151, kN10},  {2, nullptr, 45, 144, kNone}, {3, nullptr, 57, 149, kN16a},
    {4, nullptr, 123, 151, kNone}, {5, nullptr, 132, 151, kN10}, {6, nullptr, 39, 97, kN12},
    {7, nullptr, 48, 125, kN10},
};
constexpr Entry kForest[] = {
    {0, "forest_pf_1.lyr", 164, 99, kN18},
    {0, "forest_pf_2.lyr", 168, 95, kN18},
    {0, "forest_pf_3.lyr", 171, 91, kN18},
    {0, "forest_pf_4.lyr", 176, 87, kN18},
};
constexpr Entry kForest2[] = {
    {1, nullptr, 153, 95, kNone}, {2, nullptr, 185, 95, kNone}, {3, nullptr, 156, 91, kNone},
    {4, nullptr, 188, 91, kNone}, {5, nullptr, 202, 87, kN12},  {6, nullptr, 192, 87, kNone},
};
constexpr Entry kForest3[] = {
    {0, "forest3_pf_1.lyr", 221, 87, kN18}, {0, "forest3_pf_2.lyr", 224, 83, kN18},
    {0, "forest3_pf_3.lyr", 228, 79, kN18}, {0, "forest3_pf_4.lyr", 232, 75, kN18},
    {0, "forest3_pf_5.lyr", 236, 71, kN18},
};
constexpr Entry kOcean[] = {
    {1, nullptr, 103, 35, kN16b},  {2, nullptr, 71, 33, kNone},  {3, nullptr, 61, 33, kN10},
    {4, nullptr, 51, 33, kNone},   {5, nullptr, 42, 33, kN10},   {6, nullptr, 145, 35, kN10},
    {7, nullptr, 157, 35, kN10},   {8, nullptr, 167, 35, kNone}, {9, nullptr, 177, 35, kN10},
    {10, nullptr, 205, 35, kNone}, {11, nullptr, 216, 35, kN12}, {12, nullptr, 84, 33, kN18},
    {13, nullptr, 192, 35, kN18},
};
// Rooms 5 and 10 to 13 have no entry and the level has no fallback, so they give (0, 0).
constexpr Entry kScarecrow[] = {
    {1, nullptr, 121, 99, kN8},  {2, nullptr, 139, 99, kN12}, {3, nullptr, 149, 99, kNone},
    {4, nullptr, 154, 87, kN18}, {6, nullptr, 68, 99, kN12},  {7, nullptr, 78, 99, kNone},
    {8, nullptr, 86, 100, kN8},  {9, nullptr, 59, 97, kNone}, {14, nullptr, 129, 99, kNone},
};
// The home town's sweep is added once, by the level rather than by each layer.
constexpr Entry kHomeTown[] = {
    {0, "brindleport_pf3.lyr", 126, 35, kNone},
    {0, "brindleport_pf2.lyr", 113, 68, kNone},
    {0, "brindleport_pf1.lyr", 103, 100, kNone},
};

// Taking the array by reference ties the count to the table; the uint8_t holds at most 255
// entries.
template <size_t N> constexpr uint8_t CountOf(const Entry (&)[N]) {
    return uint8_t(N);
}

constexpr Level kLevels[] = {
    {189, kDesert, CountOf(kDesert), false, false, 0, 0},
    {193, kForest, CountOf(kForest), true, false, 0, 0},
    {194, kForest2, CountOf(kForest2), false, false, 0, 0},
    {195, kForest3, CountOf(kForest3), true, true, 211, 68},
    {196, nullptr, 0, false, true, 180, 99},
    {214, kOcean, CountOf(kOcean), false, false, 0, 0},
    {216, kScarecrow, CountOf(kScarecrow), false, false, 0, 0},
    {kHomeTownScene, kHomeTown, CountOf(kHomeTown), true, false, 0, 0},
};

constexpr int16_t kWarpSpots[6][2] = {{127, 84}, {186, 76}, {49, 18}, {203, 20}, {76, 84}, {43, 129}};

} // namespace

float RoomFraction(Fixed left, Fixed right, Fixed x) {
    // Both differences are cut to whole pixels first, and the result is not clamped: in a room
    // from 0 to 200 pixels, x at 50 gives 0.25 and x at 250 gives 1.25.
    const int32_t width = (right - left) / kFixedOne;
    if (width < 1) return 0.0f;
    return float((x - left) / kFixedOne) / float(width);
}

Fixed SweepOffset(Sweep sweep, float fraction) {
    // With {10, 5}, fraction 0 gives -5 pixels (-20480), 0.5 gives 0 and 1 gives +5 pixels
    // (20480).
    return Fixed(std::lround((fraction * float(sweep.width) - float(sweep.start)) * float(kFixedOne)));
}

Spot RoomSpot(uint8_t levelScene, int32_t room, std::string_view layerName, float fraction) {
    for (const Level& level : kLevels) {
        if (level.scene != levelScene) continue;
        // At fraction 0.25 this is 0.25 x 20 - 10 = -5 pixels, so the 126 of brindleport_pf3.lyr
        // becomes 121.
        Fixed extra = levelScene == kHomeTownScene ? SweepOffset(kN20, fraction) : 0;
        for (uint8_t i = 0; i < level.count; ++i) {
            const Entry& e = level.entries[i];
            const bool match = level.byLayer ? layerName == e.layer : room == e.room;
            if (!match) continue;
            return {e.x * kFixedOne + extra + (e.sweep.width ? SweepOffset(e.sweep, fraction) : 0),
                    e.y * kFixedOne};
        }
        // The fallback takes no sweep, so the mark stands still there.
        if (level.hasFallback) return {level.fallbackX * kFixedOne, level.fallbackY * kFixedOne};
        return {0, 0};
    }
    return {0, 0};
}

Spot WarpSpot(int32_t entry) {
    // The bound must match the row count of kWarpSpots.
    if (entry < 0 || entry >= 6) return {0, 0};
    return {kWarpSpots[entry][0] * kFixedOne, kWarpSpots[entry][1] * kFixedOne};
}

} // namespace MapMarkerSpots
