/*
 * Steps the profile activation state through its phases frame by frame: it activates the profile,
 * calls the game hook until that answers true, waits for a running transition and then requests
 * the next state. The table makes it state 0 and "QZSplash" state 1, so a current state of 1 means
 * that it has moved on. The hook is a recorder that shares two global lists with the tests, one
 * for its calls and one for its answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/qzGameCallbacks.h"
#include "engine/platform/qzProfile.h"
#include "engine/state/qzProfileActivationState.h"
#include "tests/engine/state/EngineStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Global because the hook is a plain function with no context argument; SetUp empties it for each
// test.
std::vector<int32_t> g_hookCalls;
// Answers of the hook to its calls with 0, in order; true once they run out.
std::vector<bool> g_hookAnswers;

bool RecordingHook(int32_t starting) {
    g_hookCalls.push_back(starting);
    // The starting call uses up no answer. With {false, false} the calls 1, 0, 0, 0 therefore
    // return true, false, false, true.
    if (starting || g_hookAnswers.empty()) return true;
    const bool answer = g_hookAnswers.front();
    g_hookAnswers.erase(g_hookAnswers.begin());
    return answer;
}

class qzProfileActivationStateTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        g_hookCalls.clear();
        g_hookAnswers.clear();
        // The start-up's order: "Dev Init" activates the profile, then "QZSplash" follows.
        Load({Entry("Dev Init", kStateKind_ProfileActivation), Entry("QZSplash", kStateKind_World)});
    }
    void TearDown() override {
        qzProfileActivationState::SetProfileHook(nullptr);
        // Also runs after tests that never called Init, so Shutdown has to cope with that.
        qzProfileManager::Shutdown();
        EngineStateTest::TearDown();
    }
    void Start() {
        PushFirstStates();
        // Set before the first frame, so that the recorder is already in place when the state
        // reaches its hook phase.
        qzProfileActivationState::SetProfileHook(&RecordingHook);
        for (int i = 0; i < 3; ++i) qzStateManager::Update(); // the countdown to the creation
        ASSERT_NE(Live(), nullptr);
        ASSERT_EQ(Live()->GetTypeId(), qzClassId::qzProfileActivationState);
    }
    // Valid only while the profile state is the live one; after the switch the cast would be
    // wrong.
    uint32_t Phase() const { return static_cast<qzProfileActivationState*>(Live())->GetPhase(); }
};

TEST_F(qzProfileActivationStateTest, ActivatesTheProfileRunsTheGameHookThenAsksForTheStartState) {
    LogCapture log;
    qzProfileManager::Init();
    qzProfile* profile = qzProfileManager::Profile();
    ASSERT_NE(profile, nullptr);
    // Set beforehand so that the 0 expected after Start shows that activating cleared it, not that
    // it had never been set.
    profile->ready = 1;
    g_hookAnswers = {false, false};
    Start();
    // Its first frame activates the profile, which is not ready then.
    EXPECT_TRUE(log.Contains("qzProfile::SetActive( true )\n"));
    EXPECT_EQ(profile->active, 1);
    EXPECT_EQ(profile->ready, 0);
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_Activating);
    qzStateManager::Update();
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_Activating) << "waits for the profile";

    qzProfileManager::RunFrame(); // the profile code finds the offline profile usable
    EXPECT_EQ(profile->ready, 1);
    qzStateManager::Update();
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_GameHook);
    EXPECT_EQ(g_hookCalls, (std::vector<int32_t>{1}));
    for (int i = 0; i < 3; ++i) qzStateManager::Update(); // false, false, true
    EXPECT_EQ(g_hookCalls, (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_WaitForTransition);
    // The phase has been reached, but the request itself comes with the next frame.
    EXPECT_EQ(qzStateManager::CurrentState(), 0);

    qzStateManager::Update();
    EXPECT_EQ(qzStateManager::CurrentState(), qzStateManager::FindState("QZSplash"));
    Settle();
    EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzWorld);
    // One starting call and three polls: once the hook has answered true it is not called again.
    EXPECT_EQ(g_hookCalls.size(), 4u);
}

TEST_F(qzProfileActivationStateTest, WithoutAProfileItMovesOnAtOnce) {
    // No Init was called, so there is no profile to wait for, and the first frame already ends in
    // the hook phase. Of the two updates below, one gets true from the empty answer list and the
    // other makes the request.
    Start();
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_GameHook);
    qzStateManager::Update();
    qzStateManager::Update();
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
}

TEST_F(qzProfileActivationStateTest, ItWaitsForARunningTransitionBeforeItAsks) {
    // Start cannot be used here: with a transition, the state is created only behind the hold,
    // later than its three frames.
    qzStateManager::SetTransition(&transition);
    PushFirstStates();
    qzProfileActivationState::SetProfileHook(&RecordingHook);
    // Created behind the hold, it runs its phases while the fade-in still plays.
    for (int i = 0; i < 20 && !Live(); ++i) qzStateManager::Update();
    ASSERT_NE(Live(), nullptr);
    transition.step = 0.0f; // the fade-in never ends
    for (int i = 0; i < 5; ++i) qzStateManager::Update();
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_WaitForTransition);
    EXPECT_EQ(qzStateManager::CurrentState(), 0);
    transition.step = 1.0f;
    Settle();
    // With the transition idle, one frame is enough for the request. The old state is still live
    // then, so its phase can be read before the second Settle completes the switch.
    qzStateManager::Update();
    EXPECT_EQ(Phase(), qzProfileActivationState::kPhase_Done);
    Settle();
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
}

} // namespace
