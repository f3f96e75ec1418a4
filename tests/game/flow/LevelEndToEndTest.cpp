// The way a new game reaches the first level, driven through the game tick with button words: the
// title starts the level, the heroine falls onto the floor, walks right and a door takes her to the
// next room through the fade.
#include <algorithm>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzHash.h"
#include "engine/platform/GameSuspend.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/game/flow/FlowTestSupport.h"
#include "tests/support/GameLoopHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SlotStart.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzDemoLevel.h"

namespace {

using flow_test::g_input;
using flow_test::kFloorFeet;
using flow_test::kPx;

class LevelEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGameStateFactories();
        for (const auto& [name, bytes] : demo_level::Files()) resources.Add(name, bytes);
        qzTest::StartGameLoop();
        g_input = {};
    }
    void TearDown() override { qzTest::StopGameLoop(); }
    static void Tick(float stickX = 0.0f, bool enter = false) {
        g_input.stickX = stickX;
        g_input.enterPressed = enter;
        GameFrameTick();
    }
    static EnvBase* Level() {
        auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
        return state ? state->World().env.get() : nullptr;
    }
    // From the game's start to the level, slot 0 started as the file select starts it; the ticks it took.
    static int StartLevel() {
        GameData::Get().Init();
        GameStart();
        return qzTest::StartSlotZero([] { Tick(); });
    }
    // A hash of what the level's run decides: the player, the room, the fade, the camera.
    static uint32_t StateHash() {
        const EnvBase* env = Level();
        if (!env || !env->playerEntity) return 0;
        const GameEntity& p = *env->playerEntity;
        const int32_t words[] = {p.position.x,
                                 p.position.y,
                                 p.velocity.x,
                                 p.velocity.y,
                                 p.state,
                                 env->currentRoom,
                                 env->fadeState,
                                 env->camera->position.x,
                                 env->camera->position.y,
                                 int32_t(env->frameCounter),
                                 GameData::Get().Location().room};
        return Lookup2Hash(words, sizeof(words));
    }
    // 600 ticks from the start: the title, the fall, a walk right through the door and a wait.
    static uint32_t RunScript() {
        StartLevel();
        for (int t = 0; t < 600; ++t) Tick(t >= 200 && t < 260 ? 1.0f : 0.0f, t == 40);
        return StateHash();
    }

    sprite_test::ResourceService resources;
    TestHeroineScope testForms;
};

TEST_F(LevelEndToEndTest, TheHeroineLandsWalksAndADoorSwitchesRoomsThroughTheFade) {
    LogCapture log;
    GameData::Get().Init();
    GameStart();
    const uint32_t titleDepth = GameStateStack::Get().Count();
    EXPECT_LT(qzTest::StartSlotZero([] { Tick(); }), 200);
    // The title was replaced, not pushed over; slot 0, never played, started as a new file.
    EXPECT_EQ(GameStateStack::Get().Count(), titleDepth);
    EXPECT_EQ(GameData::Get().CurrentSlot(), 0);
    EXPECT_EQ(GameData::Get().HeartHolders(), 3);
    EXPECT_EQ(GameData::Get().Health(), 12);
    EXPECT_EQ(GameData::Get().Magic(), 100);
    EXPECT_EQ(GameData::Get().Location().levelIndex, FileMenu::kFirstLevel);
    EXPECT_EQ(GameData::Get().Location().stateNumber, FileMenu::kFirstAreaState);
    EnvBase* env = Level();
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->playerEntity, nullptr);
    EXPECT_TRUE(log.Contains("level to load is: intro_ambush_"));
    EXPECT_EQ(env->currentPlayfield, 1);
    EXPECT_EQ(env->currentRoom, 1);
    const GameEntity& heroine = *env->playerEntity;
    EXPECT_EQ(heroine.position.x, 176 * kPx); // door 0's centre
    // She falls, never up, until she stands on the floor.
    int ticks = 0;
    Fixed lastY = heroine.position.y;
    while (heroine.position.y != kFloorFeet && ticks < 120) {
        Tick();
        EXPECT_GE(heroine.position.y, lastY) << ticks;
        lastY = heroine.position.y;
        ++ticks;
    }
    ASSERT_EQ(heroine.position.y, kFloorFeet);
    EXPECT_GT(ticks, 5);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(heroine.position.y, kFloorFeet); // she stays
    EXPECT_EQ(heroine.position.x, 176 * kPx);
    // Walking right: the held button sets her speed, from the next tick on 1.5 px a tick until door 1
    // takes her.
    Tick(1.0f);
    EXPECT_EQ(heroine.state, GameEntity::kState_Walk);
    while (env->fadeState == EnvBase::kFade_Idle && ticks < 400) {
        const Fixed x = heroine.position.x;
        Tick(1.0f);
        if (env->fadeState == EnvBase::kFade_Idle) {
            EXPECT_EQ(heroine.position.x - x, TestHeroine::kWalkSpeed);
        }
        ++ticks;
    }
    ASSERT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack);
    EXPECT_GE(heroine.position.x, 216 * kPx);
    EXPECT_EQ(GameData::Get().Location().room, 2);
    // The screens go black, she holds still, then stands at door 2 in room 2 as they come back.
    const FixedVec2 held = heroine.position;
    int fade = 0;
    while (env->fadeState == EnvBase::kFade_RoomToBlack && fade < 100) {
        Tick(1.0f);
        if (env->fadeState == EnvBase::kFade_RoomToBlack) {
            EXPECT_EQ(heroine.position, held);
        }
        ++fade;
    }
    EXPECT_EQ(fade, ScreenFade::kStandardFrames + 1);
    EXPECT_EQ(env->fadeState, EnvBase::kFade_InFromBlack);
    EXPECT_EQ(env->currentRoom, 2);
    EXPECT_EQ(heroine.position.x, 288 * kPx);
    EXPECT_EQ(env->camera->bounds.left, 256 * kPx);
    while (env->fadeState != EnvBase::kFade_Idle && fade < 200) {
        Tick();
        ++fade;
    }
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_EQ(heroine.position.y, kFloorFeet);
}

TEST_F(LevelEndToEndTest, TheSameButtonWordsGiveTheSameStateAfterSixHundredTicks) {
    const uint32_t first = RunScript();
    EXPECT_EQ(Level()->currentRoom, 2);
    TearDown();
    SetUp();
    const uint32_t second = RunScript();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second);
    std::printf("level state hash after 600 ticks: %08x\n", first);
}

} // namespace

namespace {

// Past the door the walk goes on to the pit: she falls in, loses two health and comes back at the
// room's arrival door after the fade.
TEST_F(LevelEndToEndTest, TheHeroineFallsIntoThePitAndRespawnsAtTheRoomsDoor) {
    ASSERT_LT(StartLevel(), 200);
    EnvBase* env = Level();
    ASSERT_NE(env, nullptr);
    // Full hearts: the pit costs two and she lives.
    const uint8_t health = 12;
    GameData::Get().Block()[GameData::kHealthOffset + GameData::Get().CurrentSlot()] = health;
    int ticks = 0;
    // Walk right through door 1 and on, until the pit's restart fades the screen.
    bool passedDoor = false;
    Fixed deepest = 0;
    while (ticks < 1200) {
        Tick(1.0f);
        ++ticks;
        if (env->currentRoom == 2) passedDoor = true;
        if (passedDoor) deepest = std::max(deepest, env->playerEntity->position.y);
        if (passedDoor && env->player->phase == PlayerFormManager::kPhase_Death) break;
    }
    ASSERT_TRUE(passedDoor);
    ASSERT_EQ(env->player->phase, PlayerFormManager::kPhase_Death);
    EXPECT_TRUE(env->player->respawning);
    EXPECT_EQ(GameData::Get().Health(), health - 2);
    EXPECT_GT(deepest, kFloorFeet); // down in the pit
    const Fixed pitLeft = FixedFromInt(demo_level::kPitColumn * 16);
    EXPECT_GE(env->playerEntity->position.x, pitLeft);
    // The level's fade takes her back to door 2's point; she lands on the floor there.
    while (env->fadeState != EnvBase::kFade_InFromBlack && ticks < 1500) Tick(), ++ticks;
    ASSERT_EQ(env->fadeState, EnvBase::kFade_InFromBlack);
    EXPECT_EQ(env->player->phase, PlayerFormManager::kPhase_None);
    EXPECT_EQ(env->playerEntity->position.x, 288 * kPx);
    EXPECT_EQ(env->currentRoom, 2);
    while (env->fadeState != EnvBase::kFade_Idle && ticks < 1700) Tick(), ++ticks;
    EXPECT_EQ(env->playerEntity->position.y, kFloorFeet);
    // Standing in door 2, she stays in its room until she leaves the door and comes back.
    for (int i = 0; i < 60; ++i) Tick();
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_EQ(env->currentRoom, 2);
    EXPECT_EQ(env->playerEntity->position.x, 288 * kPx);
}

} // namespace
