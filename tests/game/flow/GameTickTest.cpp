/*
 * Drives the game loop tick by tick and checks the button masks, the state stack, the fade a state
 * change hides behind, the music and the object made for each state. An accepted request changes
 * the stack at once; with a fade, pendingState is set when the screen is fully faded, and the next
 * tick makes and updates the new state's object, while the stack stays busy until the fade-in
 * ends. The loop tests work on shared singletons, so the fixture starts and stops the loop around
 * each one. The last test needs no loop and uses a GameData of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzHash.h"
#include "engine/input/qzInputMap.h"
#include "game/core/DebugMenu.h"
#include "game/core/GameSoundPlayer.h"
#include "game/ui/MenuEngine.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/game/flow/FlowTestSupport.h"
#include "tests/support/GameLoopHarness.h"
#include "tests/support/LogCapture.h"

namespace {

using flow_test::g_input;

class GameTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGameStateFactories();
        qzTest::StartGameLoop();
        GetMusicState() = {};
        GameData::Get().Init();
        // g_input refers to an object that outlives the test, so a button left down would reach
        // the next one's first tick.
        g_input = {};
    }
    void TearDown() override { qzTest::StopGameLoop(); }
    // Ticks until the stack's switch is over (at most limit ticks); the ticks it took.
    static int TickUntilIdle(int limit = 200) {
        // The limit keeps a switch that never ends from hanging the run. It doesn't fail by
        // itself: the callers look at busy, the tick count or the current state afterwards.
        int ticks = 0;
        while (GameStateStack::Get().busy && ticks < limit) {
            GameFrameTick();
            ++ticks;
        }
        return ticks;
    }
    // The game started, its title screen up and the fade-in over.
    static void StartAndSettle() {
        GameStart();
        TickUntilIdle();
        ASSERT_FALSE(GameStateStack::Get().busy);
        ASSERT_EQ(GameTick::Get().currentState, 3);
    }
};

TEST_F(GameTickTest, StickAndActionsGiveTheirBits) {
    // An action of -1 means none. Other values are positions in ButtonInput's held and pressed
    // arrays, and a stick direction gives the same bit as the action for it: stick down and held
    // action 4 both make 0x0400.
    struct Case {
        const char* name;
        float x, y;
        int heldAction, pressedAction;
        uint16_t expected;
    };
    // The stick cases close in on the threshold from both sides: 0.333 gives no bit and 0.34 does,
    // and the same goes for left with -0.33 and -0.34.
    const Case cases[] = {
        {"left past threshold", -0.34f, 0, -1, -1, 0x0100},
        {"left inside threshold", -0.33f, 0, -1, -1, 0},
        {"right past threshold", 0.34f, 0, -1, -1, 0x0200},
        {"right inside threshold", 0.333f, 0, -1, -1, 0},
        {"up", 0, 0.34f, -1, -1, 0x0080},
        {"down", 0, -0.34f, -1, -1, 0x0400},
        {"attack held", 0, 0, 0, -1, 0x0004},
        {"dance held", 0, 0, 2, -1, 0x0002},
        {"dash held", 0, 0, 3, -1, 0x0008},
        {"down held", 0, 0, 4, -1, 0x0400},
        {"jump held", 0, 0, 7, -1, 0x0040},
        {"left held", 0, 0, 8, -1, 0x0100},
        {"magic held", 0, 0, 9, -1, 0x0010},
        {"right held", 0, 0, 10, -1, 0x0200},
        {"up held", 0, 0, 12, -1, 0x0080},
        {"cancel pressed", 0, 0, -1, 1, 0x8000},
        {"interact pressed", 0, 0, -1, 5, 0x4000},
        {"inventory pressed", 0, 0, -1, 6, 0x0800},
        {"pause pressed", 0, 0, -1, 11, 0x0001},
        // Pressed-kind actions only count on their pressed frame, held-kind ones only while held.
        {"interact only held", 0, 0, 5, -1, 0},
        {"jump only pressed", 0, 0, -1, 7, 0},
    };
    for (const Case& c : cases) {
        ButtonInput input;
        input.stickX = c.x;
        input.stickY = c.y;
        if (c.heldAction >= 0) input.held[c.heldAction] = true;
        if (c.pressedAction >= 0) input.pressed[c.pressedAction] = true;
        EXPECT_EQ(ButtonMaskOf(input), c.expected) << c.name;
    }
}

// With no input source the map's keys are what is left to read. Key 13 gives 0x4000, the bit of a
// pressed interact, and key 27 gives 0x8000, the bit of cancel. The second call compares with the
// first one's mask, which is why 0x4000 then shows as released.
TEST_F(GameTickTest, EnterAndEscapeCountWhileThePadIsActive) {
    qzInputMap map(0, nullptr, nullptr);
    map.SetMode(qzInputMap::kMode_Pad);
    map.KeysPressed()[13] = 1;
    GameTick::Get().SetInputSource(nullptr);
    GameTick::Get().SetInputMap(&map);
    MapInputToButtonMask();
    EXPECT_EQ(GameTick::Get().held, 0x4000);
    map.KeysPressed()[13] = 0;
    map.KeysPressed()[27] = 1;
    MapInputToButtonMask();
    EXPECT_EQ(GameTick::Get().held, 0x8000);
    EXPECT_EQ(GameTick::Get().released, 0x4000);
}

TEST_F(GameTickTest, MasksFollowHoldAndRelease) {
    struct Step {
        bool jump;
        uint16_t held, newly, still, released;
    };
    // Each row is one tick, judged against the tick before: down now and not before is newly
    // pressed, down in both is still held, up now and down before is released. Jump's bit is 0x40,
    // so the rows walk it from new to still to released to nothing.
    const Step steps[] = {
        {true, 0x40, 0x40, 0, 0},
        {true, 0x40, 0, 0x40, 0},
        {false, 0, 0, 0, 0x40},
        {false, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        g_input.held[7] = steps[i].jump;
        GameFrameTick();
        const GameTick& tick = GameTick::Get();
        EXPECT_EQ(tick.held, steps[i].held) << "tick " << i;
        EXPECT_EQ(tick.newlyPressed, steps[i].newly) << "tick " << i;
        EXPECT_EQ(tick.stillHeld, steps[i].still) << "tick " << i;
        EXPECT_EQ(tick.released, steps[i].released) << "tick " << i;
    }
    EXPECT_EQ(GameTick::Get().frameCounter, 4u);
}

TEST_F(GameTickTest, StackKeepsDeveloperMenuAndMarkerUnderTheFirstState) {
    GameStateStack& stack = GameStateStack::Get();
    // ClearAndPush(3) leaves 255, 0, 3 from the bottom up, and Pop returns the entry it uncovers.
    // So 3 and 9, the 9 replaced by 17, pop to 3, then to the developer menu 0, then to the marker
    // 255, and after that an empty stack gives -1, also when popped again.
    EXPECT_EQ(stack.ClearAndPush(3, false), 3);
    EXPECT_EQ(stack.Push(9, false), 9);
    EXPECT_EQ(stack.ReplaceTop(17, false), 17);
    EXPECT_EQ(stack.Pop(false), 3);
    EXPECT_EQ(stack.Pop(false), 0);
    EXPECT_EQ(stack.Pop(false), 255);
    EXPECT_EQ(stack.Pop(false), -1);
    EXPECT_EQ(stack.Pop(false), -1);
    // Nothing above was published.
    EXPECT_EQ(GameTick::Get().pendingState, 3);
    // The second argument publishes: with true the new top goes to pendingState, which the false
    // calls above left alone. The count is 3 for the marker, the developer menu and state 8.
    stack.ClearAndPush(8, true);
    EXPECT_EQ(GameTick::Get().pendingState, 8);
    EXPECT_EQ(stack.Count(), 3u);
}

TEST_F(GameTickTest, GameStartShowsTheTitleScreenBehindAFadeIn) {
    LogCapture log;
    GameStart();
    EXPECT_EQ(UiTextTableId, 0x51691f7bu);
    EXPECT_EQ(GameData::Get().Location().stateNumber, 3);
    EXPECT_EQ(GameStateStack::Get().Top(), 3);
    EXPECT_EQ(ScreenFade::Get().brightness[0], -16);
    EXPECT_TRUE(log.Contains("Starting State: Title Screen"));

    GameFrameTick();
    auto* menu = dynamic_cast<MenuEngine*>(GameTick::Get().current.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ScreenType(), 3u);
    // One update: the transition-in entered and, with nothing to wait for, left.
    EXPECT_EQ(menu->GetState(), MenuEngine::kState_AwaitDirection);
    // The location of the current slot records the switch.
    EXPECT_EQ(GameData::Get().Location().valid, 1);
    // A 30-frame fade takes 31 steps; the switch is idle after it.
    EXPECT_EQ(TickUntilIdle() + 1, 31);
    EXPECT_EQ(GetMusicState().fadeStep, 0);
}

TEST_F(GameTickTest, FadeDrivenSwitchCreatesTheObjectOneTickAfterTheFadeOut) {
    StartAndSettle();
    // The arguments after the kind are: fade, state, drop the request while a switch is busy, and
    // white instead of black. The location names 17 at once, but pendingState stays -1 until the
    // fade-out ends.
    GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_ReplaceTop, true, 17, true, false);
    EXPECT_EQ(GameData::Get().Location().stateNumber, 17);
    EXPECT_EQ(GameTick::Get().pendingState, -1);

    int ticks = 0;
    while (ScreenFade::Get().mode[0] == ScreenFade::kMode_ToBlack && ticks < 100) {
        GameFrameTick();
        ++ticks;
    }
    // The fade-out ended during this tick: published, not yet switched.
    EXPECT_EQ(ScreenFade::Get().brightness[0], ScreenFade::kBlack);
    EXPECT_EQ(GameTick::Get().pendingState, 17);
    EXPECT_EQ(GameTick::Get().currentState, 3);
    GameFrameTick();
    EXPECT_EQ(GameTick::Get().currentState, 17);
    auto* world = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->World().Area(), 17u);
    EXPECT_EQ(world->World().Updates(), 1u);
    // The fade-in runs over the new state's first ticks, then the switch is idle.
    EXPECT_EQ(ScreenFade::Get().mode[0], ScreenFade::kMode_FromBlack);
    TickUntilIdle();
    EXPECT_FALSE(GameStateStack::Get().busy);
}

TEST_F(GameTickTest, MusicPlaysOnOnlyIntoTheTitleMenus) {
    for (int state : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 40}) {
        StartAndSettle();
        // Cleared after settling, so the fade step read below comes from this request and not from
        // the start-up.
        GetMusicState() = {};
        GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_Push, true, uint8_t(state), true,
                                              false);
        TickUntilIdle();
        // The division is of whole numbers: 4096 / 90 is 45, so a state that stops the music gives
        // -45.
        const bool keeps = state == 4 || state == 6 || state == 7 || state == 8 || state == 10;
        // A fade over 90 frames steps the full level down by 4096 / 90 a frame.
        EXPECT_EQ(GetMusicState().fadeStep, keeps ? 0 : -(4096 / 90)) << "state " << state;
        EXPECT_EQ(GameTick::Get().currentState, state);
        TearDown();
        SetUp();
    }
}

TEST_F(GameTickTest, BusySwitchDropsIdleOnlyRequests) {
    // The start's fade-in is still running here, so the stack is busy when the first request
    // comes; its fourth argument is true and it is dropped.
    GameStart();
    GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_Push, true, 9, true, false);
    EXPECT_EQ(GameStateStack::Get().Top(), 3);
    // A request that need not wait restarts the switch.
    GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_Push, true, 9, false, true);
    EXPECT_EQ(GameStateStack::Get().Top(), 9);
    EXPECT_EQ(ScreenFade::Get().mode[0], ScreenFade::kMode_ToWhite);
}

// From the title screen with state 9 pushed above it: a request with or without a fade, to black or to
// white, by push or by pop. The fade-in starts from the colour the screen was left at, and the state
// object changes while the screen is fully faded.
TEST_F(GameTickTest, RequestsSwitchBehindTheirFade) {
    struct Case {
        const char* name;
        uint32_t kind;
        bool fade, white;
        uint8_t state;
        int32_t publishedAtOnce; // the pending state right after the request
        int32_t fadeInMode;
        int32_t end;
    };
    // The pop names 9, the state it leaves, and still ends at 3, the entry below. Without a fade
    // the new state is published right in the request; with one, pendingState is -1 until the
    // screen is covered.
    const Case cases[] = {
        {"push without fade", GameStateStack::kRequest_Push, false, false, 10, 10,
         ScreenFade::kMode_FromBlack, 10},
        {"pop with fade", GameStateStack::kRequest_Pop, true, false, 9, -1, ScreenFade::kMode_FromBlack, 3},
        {"white push with fade", GameStateStack::kRequest_Push, true, true, 10, -1,
         ScreenFade::kMode_FromWhite, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAndSettle();
        GameStateStack& stack = GameStateStack::Get();
        stack.RequestWithArea(GameStateStack::kRequest_Push, false, 9, true, false);
        TickUntilIdle();
        ASSERT_EQ(GameTick::Get().currentState, 9);
        ASSERT_EQ(stack.Count(), 4u);

        stack.RequestWithArea(c.kind, c.fade, c.state, true, c.white);
        EXPECT_TRUE(stack.busy);
        EXPECT_EQ(GameTick::Get().pendingState, c.publishedAtOnce);
        const ScreenFade& fade = ScreenFade::Get();
        int ticks = 0;
        // Runs until the fade turns to its fade-in. Without a fade the request sets that mode
        // itself, so the loop makes no tick; with one the fade-out takes 31.
        while (fade.mode[0] != ScreenFade::kMode_FromBlack && fade.mode[0] != ScreenFade::kMode_FromWhite &&
               ticks < 100) {
            EXPECT_EQ(fade.mode[0], c.white ? ScreenFade::kMode_ToWhite : ScreenFade::kMode_ToBlack);
            GameFrameTick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.fade ? 31 : 0);
        EXPECT_EQ(fade.mode[0], c.fadeInMode);
        EXPECT_EQ(fade.mode[1], c.fadeInMode);
        EXPECT_EQ(fade.brightness[0], c.white ? ScreenFade::kWhite : ScreenFade::kBlack);
        EXPECT_EQ(GameTick::Get().currentState, 9) << "not switched before the screen is faded";
        EXPECT_EQ(GameTick::Get().pendingState, c.end);
        GameFrameTick();
        EXPECT_EQ(GameTick::Get().currentState, c.end);
        EXPECT_TRUE(stack.busy) << "the fade-in runs";
        TickUntilIdle();
        EXPECT_FALSE(stack.busy);
        EXPECT_EQ(fade.brightness[0], 0);
        EXPECT_EQ(stack.Top(), c.end);
        // Four entries stood before the request: 255, 0, 3 and 9. A pop leaves three, a push makes
        // five.
        EXPECT_EQ(stack.Count(), c.kind == GameStateStack::kRequest_Pop ? 3u : 5u);
        TearDown();
        SetUp();
    }
}

TEST_F(GameTickTest, CreateGameStateMakesEachStatesObject) {
    struct Case {
        int32_t state;
        int32_t screenType; // -1 the developer menu, 0 none, 100 a world
        uint32_t endingVariant;
    };
    // State and screen numbers are separate: state 4 shows screen 7. States 1 and 12 share screen
    // 13 and differ in the ending variant, 1 for the first and 3 for the second.
    const Case cases[] = {
        {0, -1, 1}, {1, 13, 1}, {2, 2, 1},   {3, 3, 1},  {4, 7, 1},   {5, 8, 1},    {6, 4, 1},     {7, 9, 1},
        {8, 6, 1},  {9, 5, 1},  {10, 10, 1}, {11, 0, 1}, {12, 13, 3}, {13, 100, 1}, {255, 100, 1},
    };
    LogCapture log;
    for (const Case& c : cases) {
        // Set back before each state, so a 3 written for state 12 can't show up in the rows after
        // it.
        GameTick::Get().endingVariant = 1;
        std::unique_ptr<GameStateObject> object = CreateGameState(c.state);
        EXPECT_EQ(GameData::Get().Location().stateNumber, uint8_t(c.state));
        EXPECT_EQ(GameTick::Get().endingVariant, c.endingVariant) << c.state;
        if (c.screenType == 0) {
            EXPECT_EQ(object, nullptr);
            EXPECT_TRUE(log.Contains("state 11 has no object"));
        } else if (c.screenType == -1) {
            EXPECT_NE(dynamic_cast<DebugMenu*>(object.get()), nullptr);
        } else if (c.screenType == 100) {
            auto* world = dynamic_cast<WorldStateWrapper*>(object.get());
            ASSERT_NE(world, nullptr) << c.state;
            EXPECT_EQ(world->World().Area(), uint32_t(c.state));
        } else {
            auto* menu = dynamic_cast<MenuEngine*>(object.get());
            ASSERT_NE(menu, nullptr) << c.state;
            EXPECT_EQ(menu->ScreenType(), uint32_t(c.screenType)) << c.state;
        }
    }
}

TEST_F(GameTickTest, StateWithoutObjectSkipsUpdatesUntilTheNextSwitch) {
    GameTick::Get().pendingState = 11;
    GameFrameTick();
    EXPECT_EQ(GameTick::Get().current, nullptr);
    EXPECT_EQ(GameTick::Get().currentState, 11);
    // A tick with no object and nothing pending has to pass without using current, which is null.
    GameFrameTick();
    GameTick::Get().pendingState = 2;
    GameFrameTick();
    ASSERT_NE(GameTick::Get().current, nullptr);
    EXPECT_EQ(GameTick::Get().currentState, 2);
}

TEST(GameDataTest, FreshBlockAndSavedCopy) {
    GameData data;
    LogCapture log;
    EXPECT_EQ(data.Init(), 3);
    EXPECT_TRUE(log.Contains("GameData::Init()"));
    for (uint8_t slot = 0; slot < GameData::kSlotCount; ++slot) {
        const GameLocation location = data.SlotLocation(slot);
        EXPECT_EQ(location.valid, 0);
        EXPECT_EQ(location.stateNumber, 255);
        EXPECT_EQ(location.reserved4, 1);
        EXPECT_EQ(location.levelIndex, 255);
        EXPECT_EQ(location.x, -4096);
        EXPECT_EQ(location.y, -4096);
    }
    // Each slot takes 16 bytes from kLocationOffset on, with the state number at byte 3 and the
    // level index at byte 5; these two checks read the raw block for slot 0 and slot 1.
    EXPECT_EQ(data.Block()[GameData::kLocationOffset + 3], 255);
    EXPECT_EQ(data.Block()[GameData::kLocationOffset + 16 + 5], 255);

    std::vector<uint8_t> saved(GameData::kBlockSize, 0);
    saved[176 + 16 + 3] = 42; // slot 1's state
    EXPECT_FALSE(data.SetCurrentSlot(3));
    // One byte short is refused as a whole: slot 1 still reads the fresh 255 and not the 42 in the
    // copy.
    EXPECT_EQ(data.Init(saved.data(), saved.size() - 1), 3);
    EXPECT_TRUE(log.Contains("too short"));
    EXPECT_EQ(data.SlotLocation(1).stateNumber, 255);
    data.Init(saved.data(), saved.size());
    ASSERT_TRUE(data.SetCurrentSlot(1));
    EXPECT_EQ(data.Location().stateNumber, 42);

    // The checksum lies in the first 4 bytes and covers the 532 after them, so storing it doesn't
    // change what it covers.
    data.StoreChecksum();
    const std::vector<uint8_t> zeros(532, 0);
    uint32_t stored;
    std::memcpy(&stored, data.Block(), 4);
    EXPECT_EQ(stored, Lookup2Hash(data.Block() + 4, 532, 0));
    std::vector<uint8_t> allZero(GameData::kBlockSize, 0);
    data.Init(allZero.data(), allZero.size());
    EXPECT_EQ(data.ComputeChecksum(), Lookup2Hash(zeros.data(), zeros.size(), 0));
}

} // namespace
