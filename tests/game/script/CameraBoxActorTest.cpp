/*
 * Checks a hidden script object that, once in state 18, leaves a popcorn burst at its own
 * position, gives the camera a shake and queues itself for deletion. The state comes either from
 * byte 2 of the level record or from an event posted to the room flags under the object's id,
 * which the object sees only after a sweep. The fixture supplies a real camera, and the last test
 * runs without one. The burst goes to the layer's object list and the shake to the camera, so both
 * outlive the box.
 */
#include "game/script/CameraBoxActor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/core/ScriptEvent.h"
#include "game/core/Wobble2D.h"
#include "game/effects/PopcornExplosion.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"

namespace camera_box_actor_test {

constexpr uint8_t kId = 12;

LevelObjectRecord BoxRecord(uint8_t byte2, int16_t x = 100, int16_t y = 100) {
    LevelObjectRecord r;
    std::memset(&r, 0, sizeof r);
    // Script events are addressed to this id, so it must match the one the tests post to.
    r.params[0] = kId;
    r.params[2] = byte2;
    r.type = 17, r.x = x, r.y = y;
    return r;
}

class CameraBoxActorTest : public ::testing::Test {
protected:
    CameraBoxActorTest() { env.camera = std::make_unique<LevelCamera>(); }
    ~CameraBoxActorTest() override { env.ProcessDeleteQueue(); }

    CameraBoxActor& Place(uint8_t byte2, int16_t x = 100, int16_t y = 100) {
        auto* box = new CameraBoxActor(&env, &layer, BoxRecord(byte2, x, y));
        layer.lists[kEntityList_Scripted].Append(box);
        return *box;
    }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    // Only the head of the list is examined. The cast gives null for an empty list as well as for
    // another kind of object.
    PopcornExplosion* Burst() { return dynamic_cast<PopcornExplosion*>(layer.objects.head); }

    // The flags come before the environment because it is built with a pointer to them, and
    // members are destroyed in reverse order.
    LevelWorldFlags flags;
    EnvBase env{&flags};
    entity_test::TestLayer layer;
};

TEST_F(CameraBoxActorTest, AnInvisibleMarkerThatStartsInTheStateOfByteTwo) {
    const struct {
        uint8_t byte2;
        uint8_t state;
    } cases[] = {{0, 2}, {5, 5}, {18, 18}};
    for (const auto& c : cases) {
        CameraBoxActor box(&env, &layer, BoxRecord(c.byte2));
        EXPECT_EQ(box.state, c.state) << int(c.byte2);
        EXPECT_TRUE(box.flags & Entity2D::kFlag_Hidden);
        EXPECT_EQ(box.depthBias, 94);
        EXPECT_EQ(box.scriptObjectId, kId);
    }
}

TEST_F(CameraBoxActorTest, SetOffAtOnceItLogsItsBoxBurstsShakesTheCameraAndGoes) {
    CameraBoxActor& box = Place(18, 100, 100);
    // A velocity other than zero is needed here, or the check that entering the state stops the
    // box would prove nothing.
    box.velocity = FixedVec2{4096, -4096};
    LogCapture log;
    box.Update();

    // Around (100, 100) the box reaches 48 left, 8 up, 48 right and 16 down, which gives 52, 92,
    // 148 and 116.
    EXPECT_TRUE(log.Contains("box 52,92,148,116\n"));
    EXPECT_TRUE(Queued(box));
    EXPECT_EQ(box.velocity, FixedVec2{}) << "entering the state stops it";

    PopcornExplosion* burst = Burst();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->position, box.position);
    EXPECT_EQ(burst->particles->rate, 2048);
    EXPECT_EQ(burst->particles->emissionMode, uint32_t(Particles2D::kEmit_Frames));
    EXPECT_EQ(burst->particles->emissionCount, 120);
    EXPECT_EQ(burst->selfDelete, 1);
    // These are the same four offsets as in the logged box, but relative to the burst, which sits
    // at the box's position.
    const Fixed spawn[4] = {FixedFromInt(-48), FixedFromInt(-8), FixedFromInt(48), FixedFromInt(16)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(burst->particles->spawnBox[i], spawn[i]) << i;

    const Wobble2D* shake = env.camera->shake;
    ASSERT_NE(shake, nullptr);
    // The duration equals the burst's emission count of 120.
    EXPECT_EQ(shake->duration, 120);
    EXPECT_EQ(shake->amplitude, (FixedVec2{20480, 20480}));
    EXPECT_EQ(shake->decay, (FixedVec2{kFixedOne, kFixedOne}));
    EXPECT_EQ(shake->step[0], 3);
    EXPECT_EQ(shake->step[1], 3);
    EXPECT_EQ(shake->hold[0], 0);
    EXPECT_EQ(shake->frameCount, 0u);
}

TEST_F(CameraBoxActorTest, WaitsForTheScriptToSetStateEighteen) {
    CameraBoxActor& box = Place(0);
    for (int frame = 0; frame < 30; ++frame) box.Update();
    EXPECT_FALSE(Queued(box));
    EXPECT_EQ(Burst(), nullptr);
    EXPECT_EQ(env.camera->shake, nullptr);

    ScriptEvent event;
    event.type = kScriptEvent_SetState, event.state = 18;
    ASSERT_TRUE(event.PostTo(env.roomFlags, kId));
    // The event is posted but not yet swept, so this update must leave the box waiting. The sweep
    // below makes it visible to the next one.
    box.Update();
    EXPECT_FALSE(Queued(box)) << "an event is seen only the frame after it was posted";
    env.roomFlags.Sweep();
    box.Update();
    EXPECT_TRUE(Queued(box));
    EXPECT_NE(Burst(), nullptr);
    EXPECT_NE(env.camera->shake, nullptr);
}

TEST_F(CameraBoxActorTest, TheCameraKeepsTheShakeAndANewOneReplacesIt) {
    Place(18).Update();
    Wobble2D* first = env.camera->shake;
    ASSERT_NE(first, nullptr);
    // This deletes the box itself, so the checks after it show that the shake does not go with it.
    env.ProcessDeleteQueue();
    ASSERT_EQ(env.camera->shake, first) << "the box never deletes the shake it handed over";
    // One application moves the first shake's counter to 1. The replacement below must read 0,
    // which shows that it starts afresh.
    env.camera->ApplyShake();
    env.camera->RemoveShake();
    EXPECT_EQ(first->frameCount, 1u);

    Place(18, 300, 40).Update();
    EXPECT_NE(env.camera->shake, nullptr);
    EXPECT_NE(env.camera->shake, first);
    EXPECT_EQ(env.camera->shake->frameCount, 0u);
}

TEST(CameraBoxActorWithoutLevel, BurstsAndGoesWithoutACameraToShake) {
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    auto* box = new CameraBoxActor(&env, &layer, BoxRecord(18, 10, 20));
    layer.lists[kEntityList_Scripted].Append(box);
    LogCapture log;
    box->Update();
    // The left edge is 10 - 48 = -38, printed as 4294967296 - 38 = 4294967258. The other edges are
    // 20 - 8, 10 + 48 and 20 + 16.
    EXPECT_TRUE(log.Contains("box 4294967258,12,58,36\n")) << "the left edge is printed unsigned";
    EXPECT_EQ(box->ownerList, &env.deleteQueue);
    EXPECT_NE(dynamic_cast<PopcornExplosion*>(layer.objects.head), nullptr);
    // There is no fixture here to empty the queue, so the box is deleted while its environment
    // still exists.
    env.ProcessDeleteQueue();
}

} // namespace camera_box_actor_test
