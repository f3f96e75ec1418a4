/*
 * Drives StartStates with fixed time steps and checks, through the live state and the captured
 * log, when the game leaves its logo state. The fixture owns the StartStates object, but the state
 * manager it talks to is global, so setup installs what the manager needs. Frame() updates
 * StartStates before the manager, so a request made in a frame can be taken up in that same frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/qzClassIds.h"
#include "engine/state/qzStateManager.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/StartStates.h"
#include "tests/engine/state/EngineStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// 240 of these steps make four seconds and 239 about 3.98, which is why the logo test runs 239
// frames and then a single one.
constexpr float kFrameStep = 1.0f / 60.0f;

class StartStatesTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        qzStateManager::SetStateFactory(&CreateGameStateByKind);
        qzStateManager::SetTransition(&transition);
    }
    // The factory is set on qzStateManager, not on the fixture, so it would outlive the test; the
    // game's factories go in last, after the base teardown.
    void TearDown() override {
        EngineStateTest::TearDown();
        InstallGameStateFactories();
    }
    // One engine frame: the game's frame callback, then the states.
    void Frame() {
        states.Update(kFrameStep);
        qzStateManager::Update();
    }
    static int LinesWith(const LogCapture& log, const std::string& text) {
        int n = 0;
        for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos;
        return n;
    }

    StartStates states;
};

// The logo screen stays for four seconds of frames, then the game asks once for the intro; a table
// without one leaves the logo up and says so once.
TEST_F(StartStatesTest, TheLogoShowsFourSecondsThenTheGameAsksOnceForTheIntro) {
    struct Case {
        const char* name;
        bool hasIntro;
        const char* line;
    };
    const Case cases[] = {
        {"with an intro", true, "StartStates: the logo has shown for 4.0 s, on to \"Intro\""},
        {"without one", false, "StartStates: the state table has no \"Intro\"; the logo stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qzStateTableSourceEntry> table = {Entry("QZSplash", kStateKind_Blank)};
        if (c.hasIntro) table.push_back(Entry("Intro", kStateKind_Std));
        Load(table);
        // A new object drops the logo time and the left flag of the previous case.
        states = StartStates();
        LogCapture log;
        ASSERT_TRUE(qzStateManager::RequestState(qzStateManager::FindState("QZSplash")));
        // Settle cannot reach `states`, so no logo time passes until the first Frame() below.
        Settle();
        ASSERT_NE(Live(), nullptr);
        ASSERT_EQ(Live()->GetTypeId(), qzClassId::qzBlankWorld);
        // Four seconds of frames, less one: the logo stays.
        for (int i = 0; i < 239; ++i) Frame();
        EXPECT_FALSE(states.LeftLogo());
        EXPECT_FALSE(qzStateManager::IsSwitching());
        Frame();
        // True in both cases: the flag says the four seconds are over, not that another state is
        // live.
        EXPECT_TRUE(states.LeftLogo());
        // Another second lets the switch finish and gives a repeated message time to appear, which
        // the counts of 1 would catch.
        for (int i = 0; i < 60; ++i) Frame();
        EXPECT_EQ(LinesWith(log, c.line), 1);
        EXPECT_EQ(LinesWith(log, "StartStates: state 0 \"QZSplash\" (kind 3) runs"), 1);
        ASSERT_NE(Live(), nullptr);
        if (c.hasIntro) {
            EXPECT_EQ(qzStateManager::CurrentState(), qzStateManager::FindState("Intro"));
            EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzStdWorld);
            EXPECT_EQ(LinesWith(log, "StartStates: state 1 \"Intro\" (kind 5) runs"), 1);
        } else {
            EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzBlankWorld);
        }
        qzStateManager::Init();
        resources.Release(held);
        held = nullptr;
    }
}

// Time on another state does not count toward the logo's.
TEST_F(StartStatesTest, OnlyTheLogoScreensOwnFramesCount) {
    Load({Entry("Dev Init", kStateKind_Std), Entry("QZSplash", kStateKind_Blank), Entry("Intro", kStateKind_Std)});
    ASSERT_TRUE(qzStateManager::RequestState(qzStateManager::FindState("Dev Init")));
    Settle();
    // Five seconds, longer than the logo's four, so time counted on the wrong state would show.
    for (int i = 0; i < 300; ++i) Frame();
    EXPECT_EQ(states.LogoTime(), 0.0f);
    ASSERT_TRUE(qzStateManager::RequestState(qzStateManager::FindState("QZSplash")));
    Settle();
    for (int i = 0; i < 120; ++i) Frame();
    // 120 / 60 = 2 s; the tolerance is smaller than one step of about 0.0167 s, so a miscount by a
    // single frame fails.
    EXPECT_NEAR(states.LogoTime(), 2.0f, 0.01f);
    EXPECT_FALSE(states.LeftLogo());
}

} // namespace
