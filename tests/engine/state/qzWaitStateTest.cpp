/*
 * Steps wait states through the state manager frame by frame. A wait state sits out a pause, lets
 * one free frame go by and then keeps asking for the state in its table argument, with fades from
 * a provider if one is set. Phase(), CurrentState() and the transition's slots show when a request
 * went out and what came with it. The later tests chain wait states: a chain that comes back on
 * itself is stopped with one log line, while one that reaches another kind of state may run again.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/GameSuspend.h"
#include "engine/state/qzWaitState.h"
#include "tests/engine/state/EngineStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

int g_provided = 0;

// The three fades pass to the caller with the call. Their white colour and one-second length
// differ from the default fades, so a test can tell which set was used.
void ProvideFades(qzComponent** fadeOut, qzComponent** hold, qzComponent** fadeIn) {
    ++g_provided;
    *fadeOut = new StepFade(0xffffffffu, qzStateTransition::kModeFadeOut, 1.0f);
    *hold = new StepFade(0xffffffffu, qzStateTransition::kModeHold, -1.0f);
    *fadeIn = new StepFade(0xffffffffu, qzStateTransition::kModeFadeIn, 1.0f);
}

class qzWaitStateTest : public EngineStateTest {
protected:
    void TearDown() override {
        // The provider is set on the class and not on one state, so it would carry over into later
        // tests.
        qzWaitState::SetFadeProvider(nullptr);
        EngineStateTest::TearDown();
    }
    // "Wait" passes on to "Next"; the wait state is made and has run its first frame.
    void EnterWait() {
        Load({Entry("Wait", kStateKind_Wait, 1), Entry("Next", kStateKind_World)});
        ASSERT_TRUE(qzStateManager::RequestState(0));
        Settle();
        ASSERT_NE(Live(), nullptr);
        ASSERT_EQ(Live()->GetTypeId(), qzClassId::qzWaitState);
    }
    qzWaitState* Wait() const { return static_cast<qzWaitState*>(Live()); }
};

constexpr const char* kLoopLine = "qzStateManager::RequestState(ERROR) : state ";

// A line counts only if it holds both the error prefix and the loop wording, so other errors from
// RequestState are left out. Each match adds true, which is 1.
size_t LoopLines(const LogCapture& log) {
    size_t lines = 0;
    for (const std::string& line : log.Lines())
        lines += line.find(kLoopLine) != std::string::npos &&
                 line.find("leads back to wait state") != std::string::npos;
    return lines;
}

TEST_F(qzWaitStateTest, EnteredWhilePausedItStaysUntilThePauseEndsThenAsksOnTheSecondFrame) {
    // The pause test also covers the overlay, which no test can open; an engine suspend flag stands in.
    SetEngineSuspendFlag(0, true);
    EnterWait();
    for (int i = 0; i < 5; ++i) qzStateManager::Update();
    // Five updates under the flag leave the phase at 0: paused frames do not count as waiting.
    EXPECT_EQ(Wait()->Phase(), 0u);
    EXPECT_EQ(qzStateManager::CurrentState(), 0);

    SetEngineSuspendFlag(0, false);
    qzStateManager::Update();
    EXPECT_EQ(Wait()->Phase(), 1u);
    EXPECT_EQ(qzStateManager::CurrentState(), 0) << "nothing asked on the first free frame";
    qzStateManager::Update();
    // The index already reads 1 in the update that makes the request. Settle then lets the switch
    // finish before the type of the live state is read.
    EXPECT_EQ(qzStateManager::CurrentState(), 1) << "the record's argument, asked on the second";
    Settle();
    EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzWorld);
}

TEST_F(qzWaitStateTest, APauseInItsSecondPhaseHoldsTheRequestBack) {
    EnterWait();
    // The frame run by Settle was a free one, so the very next update would make the request if
    // the flag below did not hold it back.
    EXPECT_EQ(Wait()->Phase(), 1u) << "not paused on its first frame";
    SetEngineSuspendFlag(1, true);
    for (int i = 0; i < 3; ++i) qzStateManager::Update();
    EXPECT_EQ(qzStateManager::CurrentState(), 0);
    SetEngineSuspendFlag(1, false);
    qzStateManager::Update();
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
}

TEST_F(qzWaitStateTest, WithoutAFadeProviderTheSwitchUsesHalfSecondFadesOfOpaqueBlack) {
    qzStateManager::SetTransition(&transition);
    EnterWait();
    // Entering the wait state was itself a switch with the transition set, so the counter restarts
    // here to cover only the request that follows.
    transition.made = 0;
    qzStateManager::Update(); // the request
    ASSERT_EQ(transition.CurrentSlot(), qzStateTransition::kSlotFadeOut);
    EXPECT_EQ(transition.made, 3);
    const struct {
        int32_t mode;
        float duration;
    } expected[3] = {{qzStateTransition::kModeFadeOut, 0.5f},
                     {qzStateTransition::kModeHold, -1.0f},
                     {qzStateTransition::kModeFadeIn, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(transition.slots[i], nullptr);
        EXPECT_EQ(transition.slots[i]->colour, 0xff000000u);
        EXPECT_EQ(transition.slots[i]->mode, expected[i].mode);
        EXPECT_EQ(transition.slots[i]->duration, expected[i].duration);
    }
    // It keeps asking while the switch runs; the manager makes nothing for those requests.
    qzStateManager::Update();
    EXPECT_EQ(transition.made, 3);
    // One fade for each of the three slots; a second set for the repeated request would raise
    // this.
    EXPECT_EQ(StepFade::alive, 3);
    Settle();
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
}

TEST_F(qzWaitStateTest, AFadeProviderGivesTheFadesOfTheSwitch) {
    qzStateManager::SetTransition(&transition);
    EnterWait();
    qzWaitState::SetFadeProvider(&ProvideFades);
    g_provided = 0;
    transition.made = 0;
    qzStateManager::Update();
    EXPECT_EQ(g_provided, 1);
    // The transition had no fades of its own to make, because the provider filled all three slots.
    EXPECT_EQ(transition.made, 0);
    ASSERT_NE(transition.slots[0], nullptr);
    EXPECT_EQ(transition.slots[0]->colour, 0xffffffffu);
    EXPECT_EQ(transition.slots[0]->duration, 1.0f);
    // Fades given for requests that the running switch ignores are deleted.
    qzStateManager::Update();
    EXPECT_EQ(g_provided, 2);
    // The second call made three more fades, so a count still at 3 means that one set of the two
    // is gone.
    EXPECT_EQ(StepFade::alive, 3);
}

TEST_F(qzWaitStateTest, WaitStatesThatComeBackRoundEndTheSwitchInTheLastOneWithOneLogLine) {
    // Entry i of next is the state that wait state i asks for. With {1, 2, 1} the run goes 0, 1,
    // 2; state 2 then asks for 1, which has already waited in this chain, so the request is
    // refused, the run stays in 2 and the line names 2 and 1.
    const struct Case {
        const char* what;
        std::vector<uint32_t> next; // each state a wait state asking for this index
        bool transition;
        int32_t stays;
        const char* line;
    } cases[] = {
        {"itself", {0}, false, 0, "state 0 leads back to wait state 0"},
        {"itself behind fades", {0}, true, 0, "state 0 leads back to wait state 0"},
        {"a pair", {1, 0}, false, 1, "state 1 leads back to wait state 0"},
        {"into a loop further on", {1, 2, 1}, true, 2, "state 2 leads back to wait state 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qzStateTableSourceEntry> entries;
        for (uint32_t next : c.next) entries.push_back(Entry("Wait", kStateKind_Wait, next));
        Load(entries);
        qzStateManager::SetTransition(c.transition ? &transition : nullptr);
        LogCapture log;
        ASSERT_TRUE(qzStateManager::RequestState(0));
        int frames = 0;
        // The limit makes a missing log line fail the check below instead of looping forever.
        while (frames < 100 && LoopLines(log) == 0) {
            qzStateManager::Update();
            ++frames;
        }
        ASSERT_EQ(LoopLines(log), 1u) << "after " << frames << " frames";
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_FALSE(qzStateManager::IsSwitching());
        EXPECT_EQ(qzStateManager::CurrentState(), c.stays);
        EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kIdle);

        // The wait state keeps asking; it stays, and the line is not repeated.
        qzWorld* stayed = Live();
        ASSERT_NE(stayed, nullptr);
        EXPECT_EQ(stayed->GetTypeId(), qzClassId::qzWaitState);
        for (int i = 0; i < 10; ++i) qzStateManager::Update();
        EXPECT_FALSE(qzStateManager::IsSwitching());
        EXPECT_EQ(qzStateManager::CurrentState(), c.stays);
        // The index alone would not show a restart of the same state, so the object itself is
        // compared.
        EXPECT_EQ(Live(), stayed);
        EXPECT_EQ(LoopLines(log), 1u);
        EXPECT_EQ(StepFade::alive, 0) << "the fades of refused requests are deleted";

        // The next case loads a table of its own. The manager lets go of the old one first, then
        // the handle is released, and clearing the pointer keeps it from being released again.
        qzStateManager::Init();
        resources.Release(held);
        held = nullptr;
    }
}

TEST_F(qzWaitStateTest, AFrameOfAnotherStateLetsTheWaitStatesRunAgain) {
    // Wait 0 passes on to wait 1, which passes on to the world; the world's frames end the chain.
    Load({Entry("Wait", kStateKind_Wait, 1), Entry("Wait again", kStateKind_Wait, 2),
          Entry("World", kStateKind_World)});
    LogCapture log;
    // The second round passes through waits 0 and 1 again. If the manager still remembered them
    // from the first round, it would refuse the request as a loop.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(qzStateManager::RequestState(0));
        // Both conditions are needed: between two waits no switch may be running although state 2
        // has not been reached yet.
        for (int i = 0; i < 30 && (qzStateManager::IsSwitching() || qzStateManager::CurrentState() != 2); ++i)
            qzStateManager::Update();
        EXPECT_EQ(qzStateManager::CurrentState(), 2);
        ASSERT_NE(Live(), nullptr);
        EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzWorld);
        qzStateManager::Update();
    }
    // Asking for the state that runs makes it afresh.
    static int made;
    // The counter is static so that the lambda can use it without a capture, and it is set here
    // because a static keeps its value if the test is repeated.
    made = 0;
    qzStateManager::SetBeforeCreateHook(
        [](int32_t previous, int32_t current) { made += previous == current; });
    ASSERT_TRUE(qzStateManager::RequestState(2));
    Settle();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(qzStateManager::CurrentState(), 2);
    EXPECT_EQ(qzStateManager::LiveStateCount(), 1u);
    EXPECT_EQ(LoopLines(log), 0u);
}

} // namespace
