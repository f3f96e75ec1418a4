#include "game/ui/MenuEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/platform/GameSuspend.h"
#include "tests/game/ui/MenuTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using menu_test::RecordingScreen;
using menu_test::Seen;

constexpr uint8_t kCreditsType = 10;

class MenuEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        MenuEngine::RegisterScreen(kCreditsType, &RecordingScreen::Make<kCreditsType>);
        MenuEngine::RegisterScreen(MenuEngine::kEndingPageType,
                                   &RecordingScreen::Make<MenuEngine::kEndingPageType>);
        RecordingScreen::NextRaisesCompleted() = false;
        RecordingScreen::RequestAtUpdate() = -1;
    }
    void TearDown() override {
        MenuEngine::RegisterScreen(kCreditsType, nullptr);
        MenuEngine::RegisterScreen(MenuEngine::kEndingPageType, nullptr);
        SetWindowHasFocus(true);
        ClearEngineSuspendFlags();
    }
    // One engine frame; what the screens saw.
    static Seen Step(MenuEngine& engine) {
        RecordingScreen::Frame() = Seen{};
        engine.Update();
        return RecordingScreen::Frame();
    }
    static RecordingScreen* Screen(const MenuEngine& engine) {
        return static_cast<RecordingScreen*>(engine.Screen());
    }
};

TEST_F(MenuEngineTest, TheFirstFrameBuildsTheScreenMakesItInteractiveAndRunsIt) {
    LogCapture log;
    MenuEngine engine(kCreditsType);
    EXPECT_EQ(MenuEngine::Current(), &engine);
    EXPECT_EQ(engine.Screen(), nullptr) << "built on the first update, not before";
    EXPECT_EQ(engine.PreviousType(), MenuEngine::kNoType);

    const Seen first = Step(engine);
    EXPECT_EQ(first.builtType, kCreditsType);
    EXPECT_EQ(first.updatedType, kCreditsType);
    EXPECT_EQ(first.drawnType, kCreditsType);
    EXPECT_EQ(first.input, 1);
    EXPECT_EQ(engine.GetState(), MenuEngine::kState_AwaitDirection);
    EXPECT_EQ(engine.RequestedType(), MenuEngine::kNoType);
    EXPECT_EQ(MenuEngine::CurrentScreen(), engine.Screen());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"MenuEngine::kState_TransitionIn\n"}));

    log.Clear();
    Step(engine);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"MenuEngine::kState_AwaitDirection\n"}));
    Step(engine);
    EXPECT_TRUE(log.Lines().size() == 1) << "a state logs only on entry";
    EXPECT_EQ(engine.FramesInState(), 2);
}

// A request made in a screen's update is seen the next frame; the old screen then runs without input
// for 32 frames and is deleted on the 33rd; the frame after builds the new one, whose input comes on
// 32 frames after it was built.
TEST_F(MenuEngineTest, ARequestRunsTheOldScreenOutAndTheNewOneIn) {
    LogCapture log;
    MenuEngine engine(kCreditsType);
    constexpr int kRequestFrame = 5;
    RecordingScreen::RequestAtUpdate() = kRequestFrame;
    std::vector<Seen> frames(1); // frames[n]: frame n, counted from 1
    for (int frame = 1; frame <= kRequestFrame + 70; ++frame) frames.push_back(Step(engine));

    EXPECT_EQ(engine.PreviousType(), kCreditsType);
    EXPECT_EQ(engine.ScreenType(), MenuEngine::kEndingPageType);
    const int seen = kRequestFrame + 1, deleted = kRequestFrame + 34, built = deleted + 1;
    for (int frame = kRequestFrame; frame <= seen; ++frame) {
        EXPECT_EQ(frames[size_t(frame)].drawnType, kCreditsType) << frame;
        EXPECT_EQ(frames[size_t(frame)].input, 1) << frame;
    }
    for (int frame = seen + 1; frame < deleted; ++frame) {
        EXPECT_EQ(frames[size_t(frame)].updatedType, kCreditsType) << frame;
        EXPECT_EQ(frames[size_t(frame)].drawnType, kCreditsType) << frame;
        EXPECT_EQ(frames[size_t(frame)].input, 0) << frame;
    }
    EXPECT_EQ(deleted - (seen + 1), 32);
    EXPECT_EQ(frames[size_t(deleted)].deletedType, kCreditsType);
    EXPECT_EQ(frames[size_t(deleted)].drawnType, -1) << "no screen on the deleting frame";
    EXPECT_EQ(frames[size_t(deleted)].updatedType, -1);
    EXPECT_EQ(frames[size_t(built)].builtType, MenuEngine::kEndingPageType);
    for (int frame = built; frame < built + 32; ++frame) {
        EXPECT_EQ(frames[size_t(frame)].drawnType, MenuEngine::kEndingPageType) << frame;
        EXPECT_EQ(frames[size_t(frame)].input, 0) << frame;
    }
    EXPECT_EQ(frames[size_t(built + 32)].input, 1);
    EXPECT_EQ(engine.GetState(), MenuEngine::kState_AwaitDirection);
    const std::vector<std::string> wanted = {
        "MenuEngine::kState_TransitionIn\n",   "MenuEngine::kState_AwaitDirection\n",
        "MenuEngine::kState_TransitionOut\n",  "MenuEngine::kState_TransitionIn\n",
        "MenuEngine::kState_AwaitDirection\n",
    };
    EXPECT_EQ(log.Lines(), wanted);
}

// The ending page is taken only in the transition-in or while awaiting a direction with nothing
// requested yet: a second request neither moves the engine nor makes a second switch afterwards.
TEST_F(MenuEngineTest, RequestsOutsideTheirStatesOrOverAPendingOneChangeNothing) {
    struct Case {
        const char* name;
        int framesBefore;   // frames run after a first request made after the first frame
        int8_t wantedState; // where the engine stands when the second request comes
        bool screen;        // whether the old screen is still there
    };
    const Case cases[] = {
        {"a request already pending", 0, MenuEngine::kState_AwaitDirection, true},
        {"during the transition-out", 10, MenuEngine::kState_TransitionOut, true},
        {"as the old screen goes", 34, MenuEngine::kState_TransitionIn, false},
    };
    for (const Case& c : cases) {
        SetUp();
        MenuEngine engine(kCreditsType);
        Step(engine);
        MenuEngine::RequestEndingPage();
        for (int i = 0; i < c.framesBefore; ++i) Step(engine);
        ASSERT_EQ(engine.GetState(), c.wantedState) << c.name;
        ASSERT_EQ(engine.Screen() != nullptr, c.screen) << c.name;
        const int32_t transition = engine.Transition();
        MenuEngine::RequestEndingPage();
        EXPECT_EQ(engine.GetState(), c.wantedState) << c.name;
        EXPECT_EQ(engine.Transition(), transition) << c.name;
        for (int i = 0; i < 120; ++i) Step(engine);
        EXPECT_EQ(engine.GetState(), MenuEngine::kState_AwaitDirection) << c.name;
        EXPECT_EQ(engine.PreviousType(), kCreditsType) << c.name << ": one switch only";
        EXPECT_EQ(engine.RequestedType(), MenuEngine::kNoType) << c.name;
        TearDown();
    }
    // Without a menu engine the request goes nowhere.
    EXPECT_EQ(MenuEngine::Current(), nullptr);
    MenuEngine::RequestEndingPage();
}

// A request taken in the transition-in: with a screen that never raises its completion flag the engine
// moves on the next frame and builds the ending page; one that says it raises it is waited for.
TEST_F(MenuEngineTest, ARequestTakenInTheTransitionInBuildsTheEndingPage) {
    for (const bool raises : {false, true}) {
        SetUp();
        MenuEngine engine(kCreditsType);
        RecordingScreen::RequestAtUpdate() = 1;
        Step(engine); // the credits ask for the ending page at once
        RecordingScreen::RequestAtUpdate() = -1;
        RecordingScreen::NextRaisesCompleted() = raises;
        int frame = 0;
        while (engine.ScreenType() != MenuEngine::kEndingPageType && ++frame < 100) Step(engine);
        ASSERT_EQ(engine.GetState(), MenuEngine::kState_TransitionIn);
        // The page asks again while it comes in.
        MenuEngine::RequestEndingPage();
        EXPECT_EQ(engine.RequestedType(), MenuEngine::kEndingPageType);
        while (engine.GetState() == MenuEngine::kState_TransitionIn && ++frame < 200) Step(engine);
        ASSERT_EQ(engine.GetState(), MenuEngine::kState_AwaitCompletion) << raises;
        Step(engine);
        Step(engine);
        if (raises) {
            EXPECT_EQ(engine.GetState(), MenuEngine::kState_AwaitCompletion) << "it waits for the flag";
            Screen(engine)->completed = 1;
            Step(engine);
        }
        EXPECT_EQ(engine.GetState(), MenuEngine::kState_TransitionOut) << raises;
        for (int i = 0; i < 40; ++i) Step(engine);
        EXPECT_EQ(engine.PreviousType(), MenuEngine::kEndingPageType);
        EXPECT_EQ(engine.ScreenType(), MenuEngine::kEndingPageType);
        EXPECT_NE(engine.Screen(), nullptr);
        TearDown();
    }
}

// Without the window's focus, or while the game is suspended, the screen is drawn but not updated and
// the transition keeps counting.
TEST_F(MenuEngineTest, UnfocusedOrSuspendedTheScreenIsDrawnNotUpdated) {
    struct Case {
        const char* name;
        bool focus;
        bool suspended;
    };
    const Case cases[] = {{"unfocused", false, false}, {"suspended", true, true}};
    for (const Case& c : cases) {
        SetUp();
        MenuEngine engine(kCreditsType);
        Step(engine);
        MenuEngine::RequestEndingPage();
        Step(engine);
        SetWindowHasFocus(c.focus);
        SetEngineSuspendFlag(1, c.suspended);
        const int32_t before = engine.Transition();
        const int32_t updates = Screen(engine)->updates;
        const Seen seen = Step(engine);
        EXPECT_EQ(seen.drawnType, kCreditsType) << c.name;
        EXPECT_EQ(seen.updatedType, -1) << c.name;
        EXPECT_EQ(Screen(engine)->updates, updates) << c.name;
        EXPECT_EQ(engine.Transition(), before + MenuEngine::kTransitionStep) << c.name;
        TearDown();
    }
}

// A type without a screen builds nothing; the engine runs on and a request still passes through it.
TEST_F(MenuEngineTest, AnUnknownTypeLeavesNoScreenAndTheStatesRunOn) {
    LogCapture log;
    MenuEngine engine(200);
    const Seen seen = Step(engine);
    EXPECT_EQ(seen.builtType, -1);
    EXPECT_EQ(seen.drawnType, -1);
    EXPECT_EQ(engine.Screen(), nullptr);
    EXPECT_EQ(MenuEngine::CurrentScreen(), nullptr);
    EXPECT_EQ(engine.GetState(), MenuEngine::kState_AwaitDirection);
    MenuEngine::RequestEndingPage();
    int frames = 1;
    while (!engine.Screen() && frames < 100) Step(engine), ++frames;
    EXPECT_EQ(frames, 36) << "seen, 33 frames out, built";
    EXPECT_EQ(engine.ScreenType(), MenuEngine::kEndingPageType);
}

TEST_F(MenuEngineTest, DeletingTheEngineDeletesItsScreenAndEmptiesBothSlots) {
    Seen seen;
    {
        MenuEngine engine(kCreditsType);
        Step(engine);
        ASSERT_NE(MenuEngine::CurrentScreen(), nullptr);
        RecordingScreen::Frame() = Seen{};
    }
    EXPECT_EQ(RecordingScreen::Frame().deletedType, kCreditsType);
    EXPECT_EQ(MenuEngine::Current(), nullptr);
    EXPECT_EQ(MenuEngine::CurrentScreen(), nullptr);
    // A new engine clears the screen slot until its first update.
    MenuEngine next(kCreditsType);
    EXPECT_EQ(MenuEngine::CurrentScreen(), nullptr);
    EXPECT_EQ(MenuEngine::Current(), &next);
}

} // namespace
