// The heroine's human form in the demo level, driven through the game tick with button words: past
// the pit a door takes her to room 3, where she climbs the ladder, dives in the pool, climbs out and
// walks through the Up door into room 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/platform/AnalyticsQueue.h"
#include "engine/platform/GameSuspend.h"
#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/GameInstallation.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/gfx/ScreenFade.h"
#include "game/player/PlayerForms.h"
#include "game/player/PlayerHumanForm.h"
#include "game/progress/GameData.h"
#include "game/script/ScriptActionsState.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/DemoLevelRoute.h"
#include "tests/game/flow/FlowTestSupport.h"
#include "tests/support/GameLoopHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SlotStart.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"

namespace {

using flow_test::g_input;
using flow_test::kFloorFeet;
using flow_test::kPx;

// Button bits to the input actions that give them.
constexpr struct {
    uint16_t bit;
    uint32_t action;
} kActions[] = {{kButton_Left, 8}, {kButton_Right, 10}, {kButton_Up, 12},   {kButton_Down, 4},
                {kButton_Jump, 7}, {kButton_Attack, 0}, {kButton_Dance, 2}, {kButton_Dash, 3}};

class HumanLevelRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGameStateFactories();
        for (const auto& [name, bytes] : demo_level::Files()) resources.Add(name, bytes);
        for (const auto& [name, bytes] : demo_heroine::Files()) resources.Add(name, bytes);
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 0;
        PlayerEntryCode = 0;
        PlayerForms::Install();
        qzTest::StartGameLoop();
        g_input = {};
    }
    void TearDown() override {
        qzTest::StopGameLoop();
        PlayerFormManager::InstallFactory(nullptr);
    }
    static void Tick(uint16_t buttons = 0, bool enter = false) {
        g_input = {};
        for (const auto& [bit, action] : kActions) g_input.held[action] = (buttons & bit) != 0;
        g_input.enterPressed = enter;
        GameFrameTick();
    }
    static EnvBase* Level() {
        auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
        return state ? state->World().env.get() : nullptr;
    }
    static PlayerHumanForm* Heroine() {
        EnvBase* env = Level();
        if (!env || !env->playerEntity || env->playerEntity->objectType != PlayerHumanForm::kObjectType)
            return nullptr;
        return static_cast<PlayerHumanForm*>(env->playerEntity);
    }
    // Ticks with buttons until done() or limit ticks; the ticks it took, limit when it never held.
    template <typename Done> static int TickUntil(uint16_t buttons, int limit, Done done) {
        for (int t = 0; t < limit; ++t) {
            if (done()) return t;
            Tick(buttons);
        }
        return limit;
    }
    // From the title into the level, standing on the floor at the start door.
    static void StartLevel() {
        GameData::Get().Init();
        GameStart();
        ASSERT_LT(qzTest::StartSlotZero([] { Tick(); }), 400);
        ASSERT_NE(Heroine(), nullptr);
        ASSERT_LT(
            TickUntil(0, 200, [] { return Heroine()->state == 2 && Heroine()->position.y == kFloorFeet; }),
            200);
    }

    sprite_test::ResourceService resources;
};

TEST_F(HumanLevelRunTest, SheClimbsTheLadderDivesInThePoolAndWalksThroughTheUpDoor) {
    LogCapture log;
    StartLevel();
    EnvBase* env = Level();
    PlayerHumanForm* her = Heroine();
    ASSERT_NE(her, nullptr);
    // Past the pit, door 3 takes her into room 3 at door 4.
    env->player->PlacePlayer(FixedFromInt(440), kFloorFeet);
    ASSERT_LT(TickUntil(kButton_Right, 200, [&] { return env->fadeState == EnvBase::kFade_RoomToBlack; }),
              200);
    ASSERT_LT(TickUntil(0, 200, [&] { return env->fadeState == EnvBase::kFade_Idle; }), 200);
    her = Heroine();
    ASSERT_NE(her, nullptr);
    EXPECT_EQ(env->currentRoom, 3);
    EXPECT_EQ(her->position.x / kPx, 536);
    ASSERT_LT(TickUntil(0, 100, [&] { return her->state == 2; }), 100);

    // Up at the ladder's column: she grabs it, snapped to the column's middle, and climbs fast (a new
    // file runs by default), 1.5 px a tick, until her head passes its top.
    const int ladderMiddle = demo_level::kLadderColumn * 16 + 8;
    ASSERT_LT(TickUntil(kButton_Right, 100, [&] { return her->position.x / kPx >= ladderMiddle - 4; }), 100);
    ASSERT_LT(TickUntil(0, 60, [&] { return her->state == 2; }), 60);
    ASSERT_LT(TickUntil(kButton_Up, 5, [&] { return her->state == 28; }), 5);
    Tick(kButton_Up);
    EXPECT_EQ(her->position.x, FixedFromInt(ladderMiddle));
    EXPECT_FALSE(her->flags & kEntityFlag_FlipX);
    ASSERT_LT(TickUntil(kButton_Up, 5, [&] { return her->state == 29; }), 5);
    Tick(kButton_Up);
    int climbed = 0;
    Fixed lastY = her->position.y;
    while (climbed < 400) {
        Tick(kButton_Up);
        if (her->position.y == lastY) break;
        EXPECT_EQ(her->state, 29) << climbed;
        EXPECT_EQ(lastY - her->position.y, 6144) << climbed;
        lastY = her->position.y;
        ++climbed;
    }
    EXPECT_EQ(her->state, 29);
    EXPECT_GT(climbed, 40);
    EXPECT_LT(her->position.y, FixedFromInt((demo_level::kLadderTopRow + 3) * 16));
    EXPECT_EQ(her->position.x, FixedFromInt(ladderMiddle));

    // Off the top of the ladder to the right: the fall plunges her into the pool at 6.4 px a tick and
    // she dives; she comes up floating and swims to the far bank.
    Tick(kButton_Right | kButton_Jump);
    EXPECT_EQ(her->state, 5);
    // At a run she would clear the pool: the keys are let go above it.
    ASSERT_LT(TickUntil(kButton_Right | kButton_Jump, 100,
                        [&] { return her->position.x >= FixedFromInt(demo_level::kPoolLeft * 16 + 16); }),
              100);
    ASSERT_LT(TickUntil(0, 200, [&] { return her->state == 31; }), 200);
    EXPECT_GE(her->position.x, FixedFromInt(demo_level::kPoolLeft * 16));
    Tick(kButton_Right);
    EXPECT_GT(her->velocity.y, 5 * kPx); // the plunge, less one tick's slowing
    ASSERT_LT(TickUntil(kButton_Right, 20, [&] { return her->state == 33; }), 20);
    EXPECT_EQ(her->ProbeWater(), 7u);
    ASSERT_LT(TickUntil(kButton_Right, 200, [&] { return her->state == 32; }), 200);
    EXPECT_LT(her->ProbeWater(), 7u);
    ASSERT_LT(TickUntil(kButton_Right, 300,
                        [&] { return her->position.x >= FixedFromInt(demo_level::kPoolRight * 16 + 8); }),
              300);
    // Out with a jump once she floats still enough, jump held through the rise.
    int out = 0;
    bool jumping = false;
    while (out < 600 && !(her->state == 2 || her->state == 3 || her->state == 25)) {
        if (her->state == 31 || her->state == 32) jumping = false;
        if (her->state == 5) jumping = true;
        const bool still = her->velocity.y < kPx && her->velocity.y > -kPx;
        const uint16_t right =
            her->position.x < FixedFromInt((demo_level::kPoolRight + 2) * 16) ? kButton_Right : 0;
        Tick(right | (jumping || ((out & 1) && still) ? kButton_Jump : 0));
        ++out;
    }
    ASSERT_LE(out, 600);
    EXPECT_EQ(her->position.y, kFloorFeet);
    EXPECT_GT(her->position.x, FixedFromInt((demo_level::kPoolRight + 1) * 16));

    // Into door 5, Up, against the wall that ends room 3: the walk-in takes her through it at tick 76,
    // and she comes out of door 6 in room 4.
    const demo_level::Door up = demo_level::kDeepDoors[2].door;
    ASSERT_LT(TickUntil(kButton_Right, 100, [&] { return her->position.x >= FixedFromInt(up.left); }), 100);
    ASSERT_LT(TickUntil(0, 60, [&] { return her->state == 2; }), 60);
    Tick(kButton_Up);
    Tick();
    EXPECT_EQ(her->state, 45);
    const int walkIn = TickUntil(0, 200, [&] { return env->fadeState != EnvBase::kFade_Idle; });
    EXPECT_EQ(walkIn, 76);
    EXPECT_EQ(her->state, 45);
    ASSERT_LT(TickUntil(0, 200, [&] { return env->fadeState == EnvBase::kFade_InFromBlack; }), 200);
    her = Heroine();
    ASSERT_NE(her, nullptr);
    EXPECT_EQ(env->currentRoom, 4);
    const demo_level::Door arrival = demo_level::kDeepDoors[3].door;
    EXPECT_EQ(her->position.x / kPx, (arrival.left + arrival.right + 1) / 2);
    Tick();
    EXPECT_EQ(her->state, 46);
    ASSERT_LT(TickUntil(0, 200, [&] { return her->state == 2; }), 200);
    EXPECT_EQ(her->position.y, kFloorFeet);

    // Room 4 is two screens wide: the camera follows her right until the room's end, where the wall
    // stops her.
    ASSERT_NE(env->camera, nullptr);
    const Fixed cameraAtDoor = env->camera->position.x;
    Fixed lastCamera = cameraAtDoor;
    bool followed = true;
    for (int t = 0; t < 400; ++t) {
        Tick(kButton_Right);
        followed = followed && env->camera->position.x >= lastCamera;
        lastCamera = env->camera->position.x;
    }
    EXPECT_TRUE(followed);
    EXPECT_EQ(env->currentRoom, 4);
    EXPECT_EQ(FixedToInt(env->camera->position.x) - FixedToInt(cameraAtDoor), 256);
    EXPECT_LT(her->position.x, FixedFromInt(demo_level::kEndWallColumn * 16));
    EXPECT_GT(her->position.x, FixedFromInt(demo_level::kEndWallColumn * 16 - 32));
    EXPECT_EQ(her->position.y, kFloorFeet);
}

} // namespace

namespace {

uint16_t ButtonOf(const char* key) {
    const std::string name = key;
    return name == "Right" ? kButton_Right : name == "Up" ? kButton_Up : name == "Z" ? kButton_Jump : 0;
}

// The route the real program's scripted run plays, key for key from the level's first tick: the
// rooms come in order and she climbs, swims and walks through the door on its frames.
TEST_F(HumanLevelRunTest, TheScriptedRouteClimbsSwimsAndTakesTheDoorIntoRoomFour) {
    GameData::Get().Init();
    GameStart();
    ASSERT_LT(qzTest::StartSlotZero([] { Tick(); }), 400);
    for (int t = 0; t < 600 && !(Level() && Level()->player); ++t) Tick();
    EnvBase* env = Level();
    ASSERT_NE(env, nullptr);
    uint16_t held = 0;
    size_t next = 0;
    std::vector<int> rooms{env->currentRoom};
    bool climbed = false, dived = false, walkedIn = false;
    for (uint32_t frame = 0; frame <= demo_route::kRoomFourFrame; ++frame) {
        for (; next < std::size(demo_route::kKeys) && demo_route::kKeys[next].frame == frame; ++next) {
            const demo_route::Key& key = demo_route::kKeys[next];
            held = key.down ? uint16_t(held | ButtonOf(key.name)) : uint16_t(held & ~ButtonOf(key.name));
        }
        Tick(held);
        const PlayerHumanForm* her = Heroine();
        ASSERT_NE(her, nullptr);
        if (env->currentRoom != rooms.back()) rooms.push_back(env->currentRoom);
        climbed |= her->state == 29;
        dived |= her->state == 33;
        walkedIn |= her->state == 45;
        if (frame == demo_route::kClimbFrame) {
            EXPECT_EQ(her->state, 29);
            EXPECT_EQ(her->position.x, FixedFromInt(demo_level::kLadderColumn * 16 + 8));
        }
        if (frame == demo_route::kSwimFrame) {
            EXPECT_TRUE(her->state == 31 || her->state == 32 || her->state == 33) << int(her->state);
        }
    }
    EXPECT_EQ(rooms, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(climbed && dived && walkedIn);
    EXPECT_EQ(next, std::size(demo_route::kKeys));
    EXPECT_EQ(Heroine()->state, 2);
    EXPECT_EQ(Heroine()->position.y, kFloorFeet);
}

// Through a room door either way she walks on through it, on the floor, while the screen fades: door 1
// entered from its left carries her right into room 2, door 7 from its right carries her left back
// into room 1. Each arrival lies outside every door: a jump where she arrives leaves her in the room,
// and back in room 1 door 1 takes her again.
TEST_F(HumanLevelRunTest, ThroughARoomDoorEitherWaySheWalksOnOnTheFloorAndAJumpAtTheArrivalStays) {
    LogCapture log;
    StartLevel();
    EnvBase* env = Level();
    ASSERT_NE(env, nullptr);
    // Holds the direction into the door and through its fade; the walk must go on that way.
    auto throughDoor = [&](uint16_t direction, int wantRoom, int wantX) {
        ASSERT_LT(TickUntil(direction, 300, [&] { return env->fadeState == EnvBase::kFade_RoomToBlack; }),
                  300);
        PlayerHumanForm* her = Heroine();
        ASSERT_NE(her, nullptr);
        EXPECT_EQ(her->state, PlayerFormManager::kStateRoomTransition);
        const bool left = direction == kButton_Left;
        Fixed last = her->position.x;
        int frames = 0;
        while (env->fadeState == EnvBase::kFade_RoomToBlack && frames < 100) {
            EXPECT_EQ((her->flags & Entity2D::kFlag_FlipX) != 0, left) << frames;
            Tick(direction);
            if (env->fadeState != EnvBase::kFade_RoomToBlack) break;
            EXPECT_EQ(her->position.y / kPx, demo_level::kFloorRow * 16 - 1)
                << "on the floor, frame " << frames;
            EXPECT_TRUE(left ? her->position.x < last : her->position.x > last)
                << "walks on, frame " << frames;
            last = her->position.x;
            ++frames;
        }
        EXPECT_EQ(frames, int(ScreenFade::kStandardFrames));
        EXPECT_EQ(env->currentRoom, wantRoom);
        EXPECT_EQ(Heroine()->position.x / kPx, wantX);
        ASSERT_LT(
            TickUntil(0, 200, [&] { return env->fadeState == EnvBase::kFade_Idle && Heroine()->state == 2; }),
            200);
    };

    ASSERT_NO_FATAL_FAILURE(throughDoor(kButton_Right, 2, 288));
    // A jump in place at the arrival: up and down again, still in room 2.
    PlayerHumanForm* her = Heroine();
    Tick(kButton_Jump);
    ASSERT_EQ(her->state, 5);
    ASSERT_LT(TickUntil(kButton_Jump, 30, [&] { return her->velocity.y >= 0; }), 30);
    ASSERT_LT(TickUntil(0, 100, [&] { return her->state == 2 || her->state == 25; }), 100);
    for (int t = 0; t < 40; ++t) Tick();
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_EQ(env->currentRoom, 2);
    EXPECT_EQ(her->position.x / kPx, 288);
    EXPECT_EQ(her->position.y, kFloorFeet);

    ASSERT_NO_FATAL_FAILURE(throughDoor(kButton_Left, 1, 200));
    ASSERT_NO_FATAL_FAILURE(throughDoor(kButton_Right, 2, 288));
    auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("Switching to room: 2"), 2);
    EXPECT_EQ(count("Switching to room: 8"), 1);
}

} // namespace

namespace {

// The level with everything the program installs, the forms' sheets beside the heroine's.
class ProgramLevelTest : public HumanLevelRunTest {
protected:
    void SetUp() override {
        HumanLevelRunTest::SetUp();
        for (const auto& [name, bytes] : demo_forms::Files()) resources.Add(name, bytes);
        m_screens = LevelScreenRegistry::Get();
        InstallGame();
    }
    // The drawn screens and the effects go again, so that the next test's level is as bare as before.
    void TearDown() override {
        LevelScreenRegistry::Get() = m_screens;
        flow_test::ForgetProgramInstallation();
        HumanLevelRunTest::TearDown();
    }

private:
    LevelScreenRegistry m_screens;
};

// A form change fades the level to white over 32 frames while she stands in her old form with the
// world frozen and the sparkles start; she changes at full white and the white fades off again before
// she runs. Back to her own form the elephant takes 8 frames each way.
TEST_F(ProgramLevelTest, AFormChangeFadesToWhiteAndBackAroundTheChange) {
    const struct {
        uint8_t from, to, fadeFrames;
    } cases[] = {{kForm_Human, kForm_Elephant, 32}, {kForm_Elephant, kForm_Human, 8}};
    StartLevel();
    EnvBase* env = Level();
    ASSERT_NE(env, nullptr);
    PlayerFormManager& manager = *env->player;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.to));
        ASSERT_EQ(PlayerLiveForm, c.from);
        const ParticleEmitter* earlierSparkles = manager.sparkles;
        ASSERT_TRUE(manager.StartTransformation(c.to));
        int white = 0;
        bool sparkled = false;
        for (; env->screenEffects.alpha < 31 && white < 100; ++white) {
            EXPECT_EQ(PlayerLiveForm, c.from) << "frame " << white;
            Tick();
            sparkled = sparkled || (manager.sparkles && manager.sparkles != earlierSparkles);
            // Her first frame in the held state lets the world run once more.
            if (white > 0 && env->screenEffects.alpha < 31) {
                EXPECT_TRUE(env->world->frozen) << "frame " << white;
            }
        }
        EXPECT_NEAR(white, c.fadeFrames, 1) << "the fade to white";
        EXPECT_EQ(env->screenEffects.drawnColour, PlayerFormManager::kWhite);
        EXPECT_EQ(sparkled, c.from == kForm_Human) << "the sparkles come out of her own form";
        int back = 0;
        for (; manager.Transforming() && back < 100; ++back) Tick();
        EXPECT_EQ(PlayerLiveForm, c.to);
        EXPECT_EQ(env->screenEffects.alpha, 0);
        EXPECT_NEAR(back, c.fadeFrames + 1, 2) << "the fade back";
        EXPECT_FALSE(env->world->frozen);
        for (int t = 0; t < 30; ++t) Tick();
    }
}

// A death fades the level to black over 7 frames while she slides to the screen's middle, then the
// game over is asked for.
TEST_F(ProgramLevelTest, ADeathFadesToBlackAndSlidesHerToTheMiddleOfTheScreen) {
    StartLevel();
    EnvBase* env = Level();
    ASSERT_NE(env, nullptr);
    PlayerFormManager& manager = *env->player;
    const FixedVec2 middle{env->camera->position.x + FixedFromInt(128),
                           env->camera->position.y + FixedFromInt(121)};
    ASSERT_GT(std::abs(Heroine()->position.x - middle.x), FixedFromInt(8)) << "she starts off the middle";
    manager.StartDeath(false);
    int frames = 0;
    for (; env->screenEffects.alpha < 31 && frames < 50; ++frames) Tick();
    // Seven equal whole steps fall a fraction short of full black: the eighth frame reaches it.
    EXPECT_EQ(frames, int(PlayerFormManager::kDeathFadeFrames) + 1);
    EXPECT_EQ(env->screenEffects.drawnColour, 0u);
    EXPECT_NEAR(double(env->playerEntity->position.x - middle.x) / kPx, 0.0, 2.0);
    EXPECT_NEAR(double(env->playerEntity->position.y - middle.y) / kPx, 0.0, 2.0);
    for (int t = 0; t < 600 && !manager.gameOverRequested; ++t) Tick();
    EXPECT_TRUE(manager.gameOverRequested);
}

// The costume swap of a level script dresses her in the summer sheet and palette, writes the slot's
// costume word and sends its analytics event; the slot's bytes, saved and loaded into a new run, start
// her in it.
TEST_F(ProgramLevelTest, TheCostumeSwapDressesHerWritesTheSlotAndOutlivesASaveAndLoad) {
    StartLevel();
    EnvBase* env = Level();
    PlayerHumanForm* her = Heroine();
    ASSERT_NE(her, nullptr);
    ASSERT_EQ(her->costume, 0);
    ASSERT_NE(her->sprite, nullptr);
    EXPECT_EQ(her->sprite->GetFrameCount(), demo_heroine::FrameCount(0));
    const ScenePaletteNode* normalPalette = her->paletteNode;
    Analytics().Clear();
    LevelObjectRecord record{};
    record.type = ScriptActionProgress::kType;
    record.params[1] = ScriptActionProgress::kOp_CostumeSwap;
    ScriptActionProgress swap(env, nullptr, record);
    swap.Start();
    int frames = 0;
    while (swap.Update() == ScriptAction::kStatus_Running && frames < 100) {
        Tick();
        ++frames;
    }
    her = Heroine();
    ASSERT_NE(her, nullptr);
    EXPECT_EQ(her->costume, 1);
    ASSERT_NE(her->sprite, nullptr);
    EXPECT_EQ(her->sprite->GetFrameCount(), demo_heroine::FrameCount(1)) << "the summer sheet";
    EXPECT_NE(her->paletteNode, normalPalette) << "the summer palette";
    EXPECT_EQ(GameData::Get().CostumeWord(), 1u);
    std::vector<std::string> hits;
    while (char* hit = Analytics().Take()) {
        hits.emplace_back(hit);
        delete[] hit;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].find("&t=event&ec=Player&ea=CostumeSwap&ev=0&el=Summer"), std::string::npos) << hits[0];

    // What a save keeps is the block: a new run of the game started from it, the file started again.
    GameData& data = GameData::Get();
    const std::vector<uint8_t> saved(data.Block(), data.Block() + GameData::kBlockSize);
    qzTest::StopGameLoop();
    PlayerLiveForm = PlayerTargetForm = 0;
    PlayerSharedHealth = 0;
    data.MakeFresh();
    ASSERT_EQ(data.CostumeWord(), 0u);
    qzTest::StartGameLoop();
    GameStart(saved.data(), saved.size());
    ASSERT_LT(qzTest::StartSlotZero([] { Tick(); }), 400);
    her = Heroine();
    ASSERT_NE(her, nullptr);
    EXPECT_EQ(her->costume, 1);
    ASSERT_NE(her->sprite, nullptr);
    EXPECT_EQ(her->sprite->GetFrameCount(), demo_heroine::FrameCount(1));
    EXPECT_TRUE(Level()->player->WearsSummerCostume());
}

// In her scripted wait (state 40) a confirm press sets her confirm byte in the level, only while the
// slot's list-3 flag 3 is set.
TEST_F(ProgramLevelTest, HerScriptedWaitConfirmsOnlyWithListThreeFlagThree) {
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        StartLevel();
        EnvBase* env = Level();
        PlayerHumanForm* her = Heroine();
        ASSERT_NE(her, nullptr);
        GameData::Get().SetList3Bit(3, flag);
        env->player->SetControlEnabled(false);
        her->controlTaken = 0;
        her->state = 40;
        Tick();
        ASSERT_EQ(her->state, 40);
        EXPECT_EQ(env->confirmBytes[her->scriptObjectId], 0);
        Tick(0, true);
        EXPECT_EQ(env->confirmBytes[her->scriptObjectId], flag ? 1 : 0);
        qzTest::StopGameLoop();
        qzTest::StartGameLoop();
    }
}

} // namespace
