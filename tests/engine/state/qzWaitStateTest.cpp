#include <gtest/gtest.h>

#include "engine/platform/GameSuspend.h"
#include "engine/state/qzWaitState.h"
#include "tests/engine/state/EngineStateTestSupport.h"

namespace {

int g_provided = 0;

void ProvideFades(qzComponent** fadeOut, qzComponent** hold, qzComponent** fadeIn) {
    ++g_provided;
    *fadeOut = new StepFade(0xffffffffu, qzStateTransition::kModeFadeOut, 1.0f);
    *hold = new StepFade(0xffffffffu, qzStateTransition::kModeHold, -1.0f);
    *fadeIn = new StepFade(0xffffffffu, qzStateTransition::kModeFadeIn, 1.0f);
}

class qzWaitStateTest : public EngineStateTest {
protected:
    void TearDown() override {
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

TEST_F(qzWaitStateTest, EnteredWhilePausedItStaysUntilThePauseEndsThenAsksOnTheSecondFrame) {
    // The pause test also covers the overlay, which no test can open; an engine suspend flag stands in.
    SetEngineSuspendFlag(0, true);
    EnterWait();
    for (int i = 0; i < 5; ++i) qzStateManager::Update();
    EXPECT_EQ(Wait()->Phase(), 0u);
    EXPECT_EQ(qzStateManager::CurrentState(), 0);

    SetEngineSuspendFlag(0, false);
    qzStateManager::Update();
    EXPECT_EQ(Wait()->Phase(), 1u);
    EXPECT_EQ(qzStateManager::CurrentState(), 0) << "nothing asked on the first free frame";
    qzStateManager::Update();
    EXPECT_EQ(qzStateManager::CurrentState(), 1) << "the record's argument, asked on the second";
    Settle();
    EXPECT_EQ(Live()->GetTypeId(), qzClassId::qzWorld);
}

TEST_F(qzWaitStateTest, APauseInItsSecondPhaseHoldsTheRequestBack) {
    EnterWait();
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
    EXPECT_EQ(transition.made, 0);
    ASSERT_NE(transition.slots[0], nullptr);
    EXPECT_EQ(transition.slots[0]->colour, 0xffffffffu);
    EXPECT_EQ(transition.slots[0]->duration, 1.0f);
    // Fades given for requests that the running switch ignores are deleted.
    qzStateManager::Update();
    EXPECT_EQ(g_provided, 2);
    EXPECT_EQ(StepFade::alive, 3);
}

} // namespace
