#include "game/player/HumanManagerHost.h"

#include <gtest/gtest.h>

#include "game/core/Wobble2D.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "tests/support/GameEntityTestSupport.h"

namespace human_manager_host_test {

class FreezeHost : public PlayerFormHost {
public:
    void SetFrozen(bool on) override { frozen = on; }
    bool frozen = false;
};

// Her states reach the manager that owns her: the playfield direction, the drain, the door side, the
// freeze flag; without a level there is no room edge and no door.
TEST(HumanManagerHostTest, StatesReachTheManager) {
    PlayerLiveForm = PlayerTargetForm = 0;
    FreezeHost level;
    entity_test::TestLayer layer;
    PlayerFormManager manager(&level, &layer, FixedFromInt(40), FixedFromInt(100));
    HumanManagerHost host(manager);

    struct Case {
        bool next;
        uint8_t direction;
    } const cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        manager.playfieldChangePending = 0;
        host.RequestPlayfieldChange(c.next);
        EXPECT_EQ(manager.playfieldChangePending, 1);
        EXPECT_EQ(manager.playfieldDirection, c.direction);
    }
    manager.magicDrain = 5;
    manager.doorEnteredFromLeft = 1;
    EXPECT_EQ(host.MagicDrain(), 5);
    EXPECT_TRUE(host.DoorEnteredFromLeft());
    host.SetWorldFrozen(true);
    EXPECT_TRUE(level.frozen);
    EXPECT_EQ(host.FindHorizontalRoomEdge(FixedVec2{}), HumanFormHost::kNoEdge);
    EXPECT_FALSE(host.UseDoor(0));
}

// Without a level camera to take it, a shake handed over goes at once.
TEST(HumanManagerHostTest, ShakeWithoutALevelCameraIsDeleted) {
    struct Watched : Wobble2D {
        explicit Watched(bool& gone) : gone(gone) {}
        ~Watched() override { gone = true; }
        bool& gone;
    };
    PlayerLiveForm = PlayerTargetForm = 0;
    FreezeHost level;
    entity_test::TestLayer layer;
    PlayerFormManager manager(&level, &layer, FixedFromInt(40), FixedFromInt(100));
    HumanManagerHost host(manager);
    bool gone = false;
    host.InstallCameraShake(new Watched(gone));
    EXPECT_TRUE(gone);
}

// The mermaid's questions: the zone byte is the manager's; without a level there is no vertical room
// edge.
TEST(HumanManagerHostTest, MermaidQuestionsWithoutALevel) {
    PlayerLiveForm = PlayerTargetForm = 0;
    FreezeHost level;
    entity_test::TestLayer layer;
    PlayerFormManager manager(&level, &layer, FixedFromInt(40), FixedFromInt(100));
    HumanManagerHost host(manager);
    EXPECT_FALSE(host.InUnderwaterZone());
    manager.underwaterZone = 1;
    EXPECT_TRUE(host.InUnderwaterZone());
    EXPECT_EQ(host.FindVerticalRoomEdge(FixedVec2{}), HumanFormHost::kNoEdge);
    host.ClearMermaidRunMarker();
}

// The monkey's pull over a ledge: the level camera follows again from rest, gaining slowly.
TEST(HumanManagerHostTest, CameraFollowResetsToASlowGain) {
    PlayerLiveForm = PlayerTargetForm = 0;
    LevelWorldFlags flags;
    EnvBase level(&flags);
    level.camera = std::make_unique<LevelCamera>();
    level.camera->arrived = 1;
    level.camera->speed = 30000;
    level.camera->velocity = FixedVec2{kFixedOne, kFixedOne};
    entity_test::TestLayer layer;
    PlayerFormManager manager(&level, &layer, FixedFromInt(40), FixedFromInt(100));
    HumanManagerHost host(manager);
    host.ResetCameraFollow(640);
    EXPECT_EQ(level.camera->arrived, 0);
    EXPECT_EQ(level.camera->speed, 0);
    EXPECT_EQ(level.camera->velocity, FixedVec2{});
    EXPECT_EQ(level.camera->speedIncrement, 640);
}

} // namespace human_manager_host_test
