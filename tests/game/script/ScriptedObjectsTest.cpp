/*
 * Checks that Install gives the factory creators for the scripted objects and that Uninstall takes
 * them away again. One test asks the factory directly. The two others write a layer with one
 * object record, let level.Start turn it into an actor and look at the head of the layer's
 * scripted list. There Install has to come before level.Start, and each test ends by asking again
 * after Uninstall and expecting null.
 */
#include "game/script/ScriptedObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/platforms/PositionMarker.h"
#include "game/script/BossClearItemToss.h"
#include "game/script/CameraBoxActor.h"
#include "game/script/ScriptBubble.h"
#include "game/world/EntityFactory.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace scripted_objects_test {

using script_test::ScriptLevel;

LevelObjectRecord Record(uint16_t type) {
    LevelObjectRecord r;
    // Zeroing first gives the fields not set below a known value, so two records made here differ
    // only in their type.
    std::memset(&r, 0, sizeof r);
    r.params[0] = 5;
    r.type = type, r.x = 64, r.y = 32;
    return r;
}

class ScriptedObjectsTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, and before the level member is destroyed,
    // so no creator stays installed for the next test.
    ~ScriptedObjectsTest() override { ScriptedObjects::Uninstall(); }
    ScriptLevel level;
};

TEST_F(ScriptedObjectsTest, TheFactoryMakesTheCameraBoxAndTheTossIntoTheirRowsLists) {
    GameLayer* layer = level.AddPlayfield("objects_pf.lyr", qzLayerWriter(1, 1).Write());
    ScriptedObjects::Install();
    const struct {
        uint16_t type;
        uint32_t list;
    } cases[] = {{17, GameLayer::kList_Scripted}, {122, GameLayer::kList_Background}};
    for (const auto& c : cases) {
        // The list is taken from the type's row, so the ownerList check below tests the row too:
        // 17 has to land in the scripted list and 122 in the background list.
        GameEntity* made = EntityFactory::CreateAtOnce(Record(c.type), level.env.get(), layer,
                                                       EntityFactory::Row(c.type).list);
        ASSERT_NE(made, nullptr) << c.type;
        EXPECT_EQ(made->ownerList, &layer->lists[c.list]);
        EXPECT_EQ(made->depthBias, 94);
        EXPECT_EQ(made->position, (FixedVec2{FixedFromInt(64), FixedFromInt(32)}));
        if (c.type == 17)
            EXPECT_NE(dynamic_cast<CameraBoxActor*>(made), nullptr);
        else
            EXPECT_NE(dynamic_cast<BossClearItemToss*>(made), nullptr);
    }
    ScriptedObjects::Uninstall();
    for (const auto& c : cases)
        EXPECT_EQ(EntityFactory::CreateAtOnce(Record(c.type), level.env.get(), layer, 5), nullptr) << c.type;
}

TEST_F(ScriptedObjectsTest, AScriptLayersBubbleRecordBecomesABubbleInItsScriptObjectList) {
    qzLayerWriter writer(1, 1);
    std::array<uint8_t, 20> bubble{};
    bubble[0] = 5;
    bubble[1] = 1;
    bubble[14] = uint8_t(ScriptBubble::kRecordType);
    writer.AddObjectRecord(bubble);
    GameLayer* layer = level.AddPlayfield("bubble_pf.lyr", writer.Write());
    ScriptedObjects::Install();
    level.Start();
    auto* made = dynamic_cast<ScriptBubble*>(layer->lists[GameLayer::kList_Scripted].head);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scriptObjectId, 5);
    EXPECT_FALSE(made->flags & Entity2D::kFlag_Hidden);

    ScriptedObjects::Uninstall();
    EXPECT_EQ(level.machine->CreateActor(Record(ScriptBubble::kRecordType), layer), nullptr);
}

// A script's marker record (type 206) watching entry 0/40 through its byte 0: the level's table gets its
// position in bank 1 entry 7 once that entry is raised.
TEST_F(ScriptedObjectsTest, AScriptLayersMarkerRecordAnswersThroughTheLevelsTable) {
    qzLayerWriter writer(1, 1);
    std::array<uint8_t, 20> marker{};
    marker[0] = 40;
    // Type 206 fits in one byte, so byte 15 can stay zero; the coordinates at 16 and 18 likewise
    // need only their low bytes.
    marker[14] = uint8_t(PositionMarker::kRecordType);
    marker[16] = 88, marker[18] = 72; // x 88, y 72
    writer.AddObjectRecord(marker);
    GameLayer* layer = level.AddPlayfield("marker_pf.lyr", writer.Write());
    ScriptedObjects::Install();
    level.Start();
    auto* made = dynamic_cast<PositionMarker*>(layer->lists[GameLayer::kList_Scripted].head);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->flagRef.firstId, 40);
    // The order matters: one sweep lies between the raise and the marker's look at the entry, and
    // another between its answer and the read below.
    level.env->roomFlags.Raise(0, 40);
    level.env->roomFlags.Sweep();
    made->Update();
    level.env->roomFlags.Sweep();
    const RoomFlag* answer = made->GetRoomFlagBank1(PositionMarkerIds::kPositionEntry);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Bank1Point(), (FixedVec2{FixedFromInt(88), FixedFromInt(72)}));
    EXPECT_NE(made->flags & Entity2D::kFlag_Hidden, 0u);

    ScriptedObjects::Uninstall();
    // The marker's own record is used again, so the null can only come from the missing creator
    // and not from a different record.
    EXPECT_EQ(level.machine->CreateActor(made->record, layer), nullptr);
}

} // namespace scripted_objects_test
