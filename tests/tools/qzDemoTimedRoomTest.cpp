// The timed room: the area's scene over its one layer, her arrival short of the countdown's rect, the
// rect starting the script that puts up the countdown and, once it has run out, sends her through the
// room's way out to its arrival; past the rect the jug whose drop is a large time bonus, standing on the
// floor.
#include "tools/qzDemoTimedRoom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/flow/StandardEnv.h"
#include "game/gfx/SceneFile.h"
#include "game/level/Jug.h"
#include "game/script/ScriptActionsStory.h"
#include "game/script/ScriptActionsTriggers.h"
#include "game/world/EnvBase.h"
#include "game/world/EntityFactory.h"
#include "tests/tools/DemoLayerRecords.h"

namespace demo_timed_room_test {

using namespace demo_timed_room;

struct DemoTimedRoomTest : ::testing::Test {
    void SetUp() override {
        for (auto& [name, bytes] : Files()) files[name] = bytes;
        layer = Open(kLayerName);
        ASSERT_TRUE(layer.IsOpen());
    }
    // The layer of a name; a missing one fails the test and reads closed.
    LayerFile Open(const char* name) {
        LayerFile opened;
        const std::vector<uint8_t>& bytes = files[name];
        EXPECT_TRUE(opened.Open(bytes.data(), uint32_t(bytes.size()), name)) << name;
        return opened;
    }
    LayerRect RectOf(uint32_t index) const {
        LayerRect rect{};
        EXPECT_TRUE(layer.Rect16(index, &rect)) << index;
        return rect;
    }
    // The tile type at a pixel of the layer.
    uint8_t TypeAt(int x, int y) const {
        return layer.Attribute(layer.BlockAt(x / 256, y / 256), uint32_t(y % 256 / 16), uint32_t(x % 256 / 16));
    }
    std::map<std::string, std::vector<uint8_t>> files;
    LayerFile layer;
};

// The save's area starts in this scene, which lists the layer as its playfield 0; every name is one the
// game knows, the script's named after the layer and its id.
TEST_F(DemoTimedRoomTest, TheSceneIsTheAreasAndListsTheLayer) {
    const StandardEnv::Area* area = StandardEnv::AreaStart(kArea);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(std::string(kSceneName).rfind(area->prefix, 0), 0u) << area->prefix;
    for (const char* name : {kSceneName, kLayerName, kCountdownScriptName}) EXPECT_GE(AssetNameTable::Find(name), 0) << name;
    EXPECT_EQ(std::string(kCountdownScriptName), "scarecrowfield_pf1_s" + std::to_string(kCountdownScript) + ".lyr");
    SceneFile scene;
    const std::vector<uint8_t>& bytes = files[kSceneName];
    ASSERT_TRUE(scene.Open(bytes.data(), uint32_t(bytes.size()), kSceneName));
    EXPECT_EQ(scene.LayerAsset(0), uint16_t(AssetNameTable::Find(kLayerName)));
    EXPECT_EQ(scene.LayerAsset(1), 0);
    LayerRect room{};
    ASSERT_TRUE(layer.Rect8(kRoom, &room));
    EXPECT_TRUE(room.Contains(FixedFromInt(kJugX), FixedFromInt(kFloorY)));
}

// Walking right from her arrival she comes to the countdown's rect, then the jug: the rect starts the
// countdown's script, whose one action puts up its frames.
TEST_F(DemoTimedRoomTest, TheRectPastHerArrivalStartsTheCountdown) {
    const LayerRect arrival = RectOf(kArrival), rect = RectOf(kCountdownRect);
    EXPECT_LT(arrival.right, rect.left) << "she arrives short of the rect";
    EXPECT_LT(rect.right, FixedFromInt(kJugX - 16)) << "the jug stands past it";
    // Both reach down to where she stands on the floor.
    EXPECT_TRUE(arrival.Contains(arrival.left, FixedFromInt(kFloorY)));
    EXPECT_TRUE(rect.Contains(rect.left, FixedFromInt(kFloorY)));
    int starts = 0;
    for (const LevelObjectRecord& r : demo_layer_records::Records(layer))
        if (r.type == ScriptActionEnterRect::kType && r.params[1] == kCountdownRect &&
            r.params[2] == kCountdownScript)
            ++starts;
    EXPECT_EQ(starts, 1);
    const std::vector<LevelObjectRecord> actions = demo_layer_records::Records(Open(kCountdownScriptName));
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].type, ScriptActionCountdown::kType);
    EXPECT_EQ(actions[0].params[0], 0) << "the first key frame";
    EXPECT_EQ(actions[0].params[4] | actions[0].params[5] << 8, kCountdownFrames);
}

// Once the countdown has run out (its action completes then, her control taken), the next key frame
// holds her a while and the one after sends her through the room's way out: a black fade (variant 1)
// through the door rect, no room and no jump.
TEST_F(DemoTimedRoomTest, TheTimeUpLeadsThroughTheWayOutToTheRoomsOwnArrival) {
    const std::vector<LevelObjectRecord> actions = demo_layer_records::Records(Open(kCountdownScriptName));
    ASSERT_EQ(actions.size(), 3u);
    const LevelObjectRecord &wait = actions[1], &way = actions[2];
    EXPECT_EQ(wait.type, ScriptActionWaitTimer::kType);
    EXPECT_EQ(wait.params[0], 1);
    EXPECT_EQ(wait.params[1], 0) << "not at once";
    EXPECT_EQ(wait.params[4] | wait.params[5] << 8, kTimeUpHoldFrames);
    EXPECT_EQ(way.type, ScriptActionPlayerTransition::kType);
    EXPECT_EQ(way.params[0], 2);
    EXPECT_EQ(way.params[1], kRetryDoor);
    EXPECT_EQ(way.params[2], 1) << "a black fade";
    EXPECT_EQ(way.params[3], 0) << "through the door, not to a room";
    EXPECT_EQ(way.params[4] | way.params[5] << 8, 0) << "no jump";

    // The door: a level exit back to this scene, at her arrival on playfield 0, of the mode the touch
    // test skips, inside a wall where she never stands.
    const LayerRect door = RectOf(kRetryDoor);
    EXPECT_GT(door.kind, EnvBase::kDoor_SpawnZone);
    EXPECT_NE(door.kind, EnvBase::kDoor_EndOfGame);
    EXPECT_EQ(EnvBase::DoorKindToSceneIndex(int32_t(door.kind) - 5), AssetNameTable::Find(kSceneName));
    EXPECT_EQ(door.target, kArrival);
    EXPECT_EQ(door.value, 0);
    EXPECT_TRUE(door.flags & 2) << "never taken by touch";
    const demo_level::Door& area = kRetryDoorArea;
    EXPECT_TRUE(door.Contains(FixedFromInt(area.left), FixedFromInt(area.top)));
    EXPECT_TRUE(door.Contains(FixedFromInt(area.right), FixedFromInt(area.bottom)));
    for (int y = area.top; y <= area.bottom; y += 3)
        for (int x = area.left; x <= area.right; x += 3)
            EXPECT_NE(TypeAt(x, y), 0) << "in the wall at " << x << ", " << y;
}

// The jug: a small one standing on the floor, dropping one large time bonus.
TEST_F(DemoTimedRoomTest, TheJugPastTheRectDropsOneLargeTimeBonus) {
    std::vector<LevelObjectRecord> jugs;
    for (const LevelObjectRecord& r : demo_layer_records::Records(layer))
        if (r.type != ScriptActionEnterRect::kType) jugs.push_back(r);
    ASSERT_EQ(jugs.size(), 1u);
    const LevelObjectRecord& jug = jugs[0];
    EXPECT_STREQ(EntityFactory::Row(jug.type).className, "Jug");
    EXPECT_EQ(jug.type, kJugType);
    EXPECT_EQ(jug.x, kJugX);
    EXPECT_EQ(jug.y, kFloorY);
    EXPECT_EQ(TypeAt(jug.x, jug.y), 0) << "open where it stands";
    EXPECT_NE(TypeAt(jug.x, jug.y + 1), 0) << "on the floor";
    EXPECT_EQ(jug.params[1], Jug::kDrop_TimeBonus);
    EXPECT_NE(jug.params[2], 0) << "the large bonus";
    EXPECT_EQ(jug.params[4] | jug.params[5] << 8, 1);
    EXPECT_EQ(jug.params[12] | jug.params[13] << 8, demo_level::AssetIndex("jug.anm"));
}

} // namespace demo_timed_room_test
