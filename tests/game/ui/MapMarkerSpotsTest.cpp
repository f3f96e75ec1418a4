// The heroine's mark on the map picture: spots by level and room or layer, the sweeps across long
// rooms, the warp list's spots, and what the panel stores in the save.
#include "game/ui/MapMarkerSpots.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/ui/SubscreenTestSupport.h"

namespace map_marker_spots_test {

using namespace MapMarkerSpots;

TEST(MapMarkerSpotsTest, RoomSpotsBySceneRoomAndLayer) {
    // In room 1 of scene 189 the mark sweeps from 107 to 117 as the fraction goes from 0 to 1,
    // with 112 halfway. Scene 217 tells its spots apart by layer name within the same room. A
    // scene, room or layer without a spot gives 0, 0.
    const struct {
        uint8_t scene;
        int32_t room;
        const char* layer;
        float fraction;
        int32_t x, y; // pixels
    } cases[] = {
        {189, 1, "", 0.0f, 107, 151},
        {189, 1, "", 1.0f, 117, 151},
        {189, 1, "", 0.5f, 112, 151},
        {189, 2, "", 0.7f, 45, 144},
        {189, 8, "", 0.0f, 0, 0},
        {193, 1, "forest_pf_3.lyr", 0.0f, 162, 91},
        {195, 3, "other.lyr", 1.0f, 211, 68},
        {195, 0, "forest3_pf_5.lyr", 1.0f, 245, 71},
        {196, 9, "", 0.3f, 180, 99},
        {214, 13, "", 1.0f, 201, 35},
        {216, 14, "", 0.0f, 129, 99},
        {217, 0, "brindleport_pf2.lyr", 0.0f, 103, 68},
        {217, 0, "brindleport_pf1.lyr", 1.0f, 113, 100},
        {217, 0, "elsewhere.lyr", 0.5f, 0, 0},
        {40, 1, "", 0.5f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.scene) << " room " << c.room << " " << c.layer);
        const Spot spot = RoomSpot(c.scene, c.room, c.layer, c.fraction);
        // The table is in pixels and the spots are fixed-point, so each expected value is scaled
        // by kFixedOne.
        EXPECT_EQ(spot.x, c.x * kFixedOne);
        EXPECT_EQ(spot.y, c.y * kFixedOne);
    }
}

TEST(MapMarkerSpotsTest, SweepsRoundHalfAwayFromZero) {
    // The offset is the fraction times the sweep's first number, less its second, in 4096ths of a
    // pixel. For {16, 7} at 0.25 that is 4 - 7 = -3 pixels; for {8, 4} at 0.1 it is 0.8 - 4 =
    // -3.2, and -3.2 * 4096 = -13107.2 becomes -13107.
    const struct {
        Sweep sweep;
        float fraction;
        Fixed offset;
    } cases[] = {{{10, 5}, 0.0f, -5 * 4096},
                 {{10, 5}, 1.0f, 5 * 4096},
                 {{16, 7}, 0.25f, -3 * 4096},
                 {{8, 4}, 0.1f, -13107},
                 {{18, 9}, 0.0f, -9 * 4096}};
    for (const auto& c : cases) EXPECT_EQ(SweepOffset(c.sweep, c.fraction), c.offset) << c.fraction;
}

TEST(MapMarkerSpotsTest, FractionUsesWholePixelsAndNoWidthGivesZero) {
    // Positions drop to whole pixels before the division: 4096 * 3 + 4095 counts as 3 of 4 pixels,
    // 0.75, not nearly 1. A room of 2000 units is 0 pixels wide and must give 0 rather than divide
    // by zero.
    const struct {
        int32_t left, right, x;
        float fraction;
    } cases[] = {{0, 400 * kFixedOne, 100 * kFixedOne, 0.25f},
                 {4096, 4096 * 5, 4096 * 5, 1.0f},
                 {0, 2000, 1000, 0.0f}, // under a pixel wide
                 {800, 800, 800, 0.0f},
                 {0, 4096 * 4, 4096 * 3 + 4095, 0.75f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(RoomFraction(c.left, c.right, c.x), c.fraction)
            << c.left << " " << c.right << " " << c.x;
}

TEST(MapMarkerSpotsTest, WarpSpotsForTheFirstSixEntries) {
    // Entries 0 to 5 have spots; an index past them or below zero gives 0, 0.
    const struct {
        int32_t entry, x, y;
    } cases[] = {{0, 127, 84}, {3, 203, 20}, {5, 43, 129}, {6, 0, 0}, {7, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        const Spot spot = WarpSpot(c.entry);
        EXPECT_EQ(spot.x, c.x * kFixedOne) << c.entry;
        EXPECT_EQ(spot.y, c.y * kFixedOne) << c.entry;
    }
}

class MapMarkerPanelTest : public subscreen_test::Fixture {
protected:
    // The scene goes into the saved location and the room, its edges and the heroine's x into the
    // host, the two places the panel is fed from here. The location is read, changed and written
    // back so its other fields keep their values.
    void At(uint8_t scene, int32_t room, Fixed left, Fixed right, Fixed x) {
        GameLocation location = data.Location();
        location.levelIndex = scene;
        data.SetLocation(location);
        host.room = room;
        host.left = left, host.right = right, host.x = x;
    }
    // Reads the mark straight from the save block, x first and y four bytes later, so the tests
    // check the stored bytes and not the panel's own copy.
    std::pair<int32_t, int32_t> Stored() const {
        const uint8_t* at = data.Block() + GameData::kMapMarkerOffset;
        int32_t x, y;
        std::memcpy(&x, at, 4);
        std::memcpy(&y, at + 4, 4);
        return {x, y};
    }
};

TEST_F(MapMarkerPanelTest, TheMarkIsPlacedShownAndStored) {
    // At 1200 the heroine is halfway and would be marked at 112, but out of any room the fraction
    // is 0 and the mark stays at 107. Scene 120 has no spot: 0, 0 is stored and the mark is
    // hidden.
    const struct {
        uint8_t scene;
        int32_t room;
        int32_t xPixels; // the heroine, in a room from 1000 to 1400 px
        bool inRoom;
        int32_t storedX, storedY;
        bool shown;
    } cases[] = {
        {189, 1, 1000, true, 107, 151, true},
        {189, 1, 1400, true, 117, 151, true},
        {189, 1, 1200, false, 107, 151, true}, // in no room she stands at the left edge
        {120, 1, 1200, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.scene) << " x " << c.xPixels);
        // The framework runs SetUp once per test, so the loop calls it again to set the fixture up
        // for each case.
        SetUp();
        Make();
        At(c.scene, c.room, 1000 * kFixedOne, 1400 * kFixedOne, c.xPixels * kFixedOne);
        host.inRoom = c.inRoom;
        // Without a non-zero byte here, the case that expects 0, 0 could pass on a block nobody
        // wrote to.
        data.Block()[GameData::kMapMarkerOffset] = 0x55; // something to overwrite
        panel->PlaceMapMarker(panel->mapMarker, false);
        EXPECT_EQ(Stored(), std::make_pair(c.storedX * kFixedOne, c.storedY * kFixedOne));
        EXPECT_EQ(panel->mapMarker.shown, c.shown);
    }
}

TEST_F(MapMarkerPanelTest, TheStoredMarkIsWhereTheNextPanelStarts) {
    Make();
    At(194, 5, 0, 100 * kFixedOne, 50 * kFixedOne);
    panel->PlaceMapMarker(panel->mapMarker, false);
    // Copied out because the marker goes away with the panel below.
    const Fixed x = panel->mapMarker.x, y = panel->mapMarker.y;
    EXPECT_EQ(x, 202 * kFixedOne);
    // The first panel is destroyed before the second is made, so the second can only take the
    // position from the saved data.
    panel.reset();
    Make();
    EXPECT_EQ(panel->mapMarker.x, x);
    EXPECT_EQ(panel->mapMarker.y, y);
}

} // namespace map_marker_spots_test
