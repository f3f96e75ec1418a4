// The screen transition: its slots played in order, the hold that waits for the state manager, the
// pending state, and a whole switch run frame by frame with the real state manager over a written
// state table.
#include "engine/state/qzScreenTransition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/qzEngine.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzFade.h"
#include "engine/object/qzWorld.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzStateTableWriter.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr float kStep = 0.125f;

// What the states did in the current frame.
std::string g_did;

// A state named by byte 0 of its state data that needs byte 1 frames of loading.
class TestState : public qzWorld {
public:
    explicit TestState(const uint8_t* data) : qzWorld(data), m_label(1, char(data[0])), m_loading(data[1]) {}

    void ContinueLoading() override {
        g_did += m_label + ".load ";
        if (m_loading) --m_loading;
    }
    void UpdateState() override {
        g_did += m_label + ".update ";
        qzWorld::UpdateState();
    }
    bool IsReady() override { return m_loading == 0; }

private:
    std::string m_label;
    int m_loading;
};

qzWorld* MakeTestState(uint32_t kind, const uint8_t* data) {
    return kind == kStateKind_World && data ? new TestState(data) : nullptr;
}

qzStateTableSourceEntry Entry(const char* name, char label, uint8_t loading) {
    qzStateTableSourceEntry entry;
    entry.kind = kStateKind_World;
    entry.name = name;
    entry.stateData[0] = uint8_t(label);
    entry.stateData[1] = loading;
    return entry;
}

class ScreenTransitionTest : public layer_test::RenderListTest {
protected:
    void SetUp() override {
        layer_test::RenderListTest::SetUp();
        InitMemoryPools();
        m_engine = std::make_unique<qzEngine>();
        m_engine->SetFixedStep(true, kStep);
        qzTransformStack::Reset();
        qzStateManager::Init();
        qzStateManager::SetStateFactory(&MakeTestState);
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        m_table = WriteStateTable({Entry("First", 'A', 0), Entry("Second", 'B', 2), Entry("Third", 'C', 0)});
        ASSERT_FALSE(m_table.empty());
        m_held =
            m_resources.Acquire(qzStateManager::kStateTableName, m_table.data(), uint32_t(m_table.size()));
        ASSERT_TRUE(qzStateManager::LoadStateTable());
        qzStateManager::SetActive(true);
        m_transition = std::make_unique<qzScreenTransition>(&Fades());
        g_did.clear();
    }
    void TearDown() override {
        m_transition.reset();
        qzStateManager::Init();
        qzStateManager::SetStateFactory(nullptr);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        if (m_held) m_resources.Release(m_held);
        m_engine.reset();
        qzTransformStack::Reset();
        layer_test::RenderListTest::TearDown();
    }

    static qzRenderLayer& Fades() { return Layer(qzRenderLayer::kBit_Fade); }
    qzScreenTransition& T() { return *m_transition; }
    qzFade* Fade(int32_t mode, float duration) { return new qzFade(&Fades(), kBlack, mode, duration); }
    void Install() {
        qzStateManager::SetTransition(m_transition.get());
        qzStateManager::SetFadeLayer(&Fades());
    }
    // The transition's own frame, as the state manager runs it.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) T().UpdateTransition();
    }
    int CurrentAlpha() {
        const qzFade* fade = T().Slot(T().CurrentSlot());
        return fade ? fade->Alpha() : -1;
    }

    std::unique_ptr<qzEngine> m_engine;
    qzResourceManager m_resources; // no reader: only caller data
    std::vector<uint8_t> m_table;
    qzResourceHandle* m_held = nullptr;
    std::unique_ptr<qzScreenTransition> m_transition;
};

// ---- the transition on its own -------------------------------------------------------------------

TEST_F(ScreenTransitionTest, ItStartsIdleWithItsCameraOnTheTransitionLayer) {
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kIdle);
    EXPECT_EQ(T().PendingState(), -1);
    EXPECT_EQ(T().GetTypeId(), qzClassId::qzWorld);
    ASSERT_NE(T().RootObject(), nullptr);
    EXPECT_EQ(T().SceneRootCount(), 1u);
    EXPECT_EQ(T().Layer(), &Fades());
    EXPECT_EQ(Fades().GetCamera(), &T().Camera());

    const Matrix4& p = T().Camera().projection;
    EXPECT_FLOAT_EQ(p.m[0][0], 2.0f / 192.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], 2.0f / 108.0f);
    EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / 199.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], -1.0f / 199.0f);
    EXPECT_EQ(p.m[3][3], 1.0f);
    EXPECT_TRUE(T().Camera().IsOrthographic());
    // The eye at (0, 0, -100) looks at the origin: the origin lies 100 units ahead, on the near side of
    // depth 1.
    const Vec3 origin = T().Camera().view.TransformPoint({0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(origin.x, 0.0f);
    EXPECT_FLOAT_EQ(origin.y, 0.0f);
    EXPECT_FLOAT_EQ(origin.z, 100.0f);
    const Vec3 corner = T().Camera().view.TransformPoint({96.0f, 54.0f, 0.0f});
    EXPECT_FLOAT_EQ(corner.x, 96.0f);
    EXPECT_FLOAT_EQ(corner.y, 54.0f);
}

TEST_F(ScreenTransitionTest, FadesPlayInSlotOrderAndTheHoldStaysUntilItIsEndedFromOutside) {
    qzFade* out = Fade(qzFade::kModeFadeOut, 0.25f);
    qzFade* hold = Fade(qzFade::kModeHold, -1.0f);
    qzFade* in = Fade(qzFade::kModeFadeIn, 0.25f);
    T().SetTransitions(out, hold, in);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeOut);
    EXPECT_TRUE(out->IsActive());
    EXPECT_FALSE(hold->IsActive());
    EXPECT_FALSE(in->IsActive());
    EXPECT_EQ(T().RootObject()->GetComponentCount(), 3u);

    Tick(2); // 0.25 s: the fade-out is done
    EXPECT_TRUE(T().IsCurrentFadeDone());
    EXPECT_EQ(CurrentAlpha(), 255);
    EXPECT_FALSE(hold->WasTicked());
    Tick();
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotHold);
    EXPECT_EQ(T().Slot(0), nullptr) << "the finished fade-out is deleted";
    EXPECT_EQ(T().RootObject()->GetComponentCount(), 2u);

    // A finished hold stays on screen however long it waits.
    Tick(50);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotHold);
    EXPECT_TRUE(T().IsCurrentFadeDone());
    EXPECT_TRUE(hold->IsVisible());
    EXPECT_EQ(hold->Alpha(), 255);
    EXPECT_FALSE(in->IsVisible());

    T().NextTransition();
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeIn);
    Tick(2);
    EXPECT_EQ(CurrentAlpha(), 0);
    Tick();
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kIdle);
    EXPECT_EQ(T().RootObject()->GetComponentCount(), 0u);
    EXPECT_EQ(Fades().RenderableCount(), 0u) << "every fade has left the layer";
}

TEST_F(ScreenTransitionTest, WithOnlyAFadeInItIsCurrentAtOnceAndTheTransitionEndsWithIt) {
    qzFade* in = Fade(qzFade::kModeFadeIn, 0.25f);
    T().SetTransitions(nullptr, nullptr, in);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeIn);
    EXPECT_TRUE(in->IsActive());
    Tick();
    EXPECT_EQ(in->Alpha(), 128);
    Tick();
    EXPECT_TRUE(in->IsDone());
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeIn);
    Tick();
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kIdle);
}

TEST_F(ScreenTransitionTest, WithoutAFadeOutTheRequestedSwitchIsCommittedAtOnce) {
    Install();
    // A request installs the default fades; the game then replaces them with a set that has no
    // fade-out.
    ASSERT_TRUE(qzStateManager::RequestState(1));
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeOut);
    EXPECT_EQ(qzStateManager::RequestedState(), 1);
    T().SetTransitions(nullptr, Fade(qzFade::kModeHold, -1.0f), Fade(qzFade::kModeFadeIn, 0.5f));
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotHold);
    EXPECT_EQ(qzStateManager::RequestedState(), -1);
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    EXPECT_EQ(qzStateManager::Countdown(), qzStateManager::kSwitchCountdown);
    EXPECT_EQ(Fades().RenderableCount(), 2u) << "the replaced fades are gone";

    // With nothing requested there is nothing to commit.
    T().SetTransitions(nullptr, nullptr, Fade(qzFade::kModeFadeIn, 0.5f));
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    EXPECT_EQ(qzStateManager::PreviousState(), -1);
}

TEST_F(ScreenTransitionTest, ANewSetWhileATransitionRunsStartsOverWithItsFirstFade) {
    T().SetTransitions(Fade(qzFade::kModeFadeOut, 0.25f), Fade(qzFade::kModeHold, -1.0f), nullptr);
    Tick(3);
    ASSERT_EQ(T().CurrentSlot(), qzStateTransition::kSlotHold);
    qzFade* out = Fade(qzFade::kModeFadeOut, 0.25f);
    T().SetTransitions(out, nullptr, Fade(qzFade::kModeFadeIn, 0.25f));
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeOut);
    EXPECT_TRUE(out->IsActive());
    Tick();
    EXPECT_EQ(out->Alpha(), 127);
    Tick(2);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeIn) << "the missing hold is skipped";
}

TEST_F(ScreenTransitionTest, AComponentThatIsNotAFadeIsRefusedAndTheSwitchStillCommits) {
    Install();
    ASSERT_TRUE(qzStateManager::RequestState(2));
    LogCapture log;
    T().SetTransitions(new qzComponent, Fade(qzFade::kModeHold, -1.0f), nullptr);
    EXPECT_TRUE(log.Contains("qzScreenTransition::SetTransitions(ERROR) : slot 0"));
    EXPECT_EQ(T().Slot(0), nullptr);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotHold);
    EXPECT_EQ(qzStateManager::CurrentState(), 2);
}

// ---- the pending state ---------------------------------------------------------------------------

TEST_F(ScreenTransitionTest, APendingStateReplacesTheRequestedOneWhenTheFadeOutEnds) {
    Install();
    ASSERT_TRUE(qzStateManager::RequestState(1));
    T().SetPendingState(2);
    for (int i = 0; i < 5; ++i) qzStateManager::Update();
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotHold);
    EXPECT_EQ(qzStateManager::CurrentState(), 2);
    EXPECT_EQ(T().PendingState(), -1);
}

TEST_F(ScreenTransitionTest, WhenIdleAPendingStateIsRequestedOnce) {
    Install();
    T().SetPendingState(1);
    qzStateManager::Update();
    EXPECT_EQ(T().PendingState(), -1);
    EXPECT_EQ(qzStateManager::RequestedState(), 1);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kSlotFadeOut);

    // A state the table does not have is refused once, not asked for again every frame.
    for (int i = 0; i < 30 && qzStateManager::IsSwitching(); ++i) qzStateManager::Update();
    ASSERT_FALSE(qzStateManager::IsSwitching());
    LogCapture log;
    T().SetPendingState(7);
    qzStateManager::Update();
    qzStateManager::Update();
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(T().PendingState(), -1);
    EXPECT_EQ(T().CurrentSlot(), qzStateTransition::kIdle);
}

TEST_F(ScreenTransitionTest, APendingStateSetDuringTheCountdownOfASwitchIsRequestedOnceItIsOver) {
    Install();
    ASSERT_TRUE(qzStateManager::RequestState(0));
    // A set with a fade-out alone: the transition is idle as soon as the switch is committed.
    T().SetTransitions(Fade(qzFade::kModeFadeOut, kStep), nullptr, nullptr);
    qzStateManager::Update(); // the fade-out runs its one step
    qzStateManager::Update(); // done: committed
    ASSERT_EQ(T().CurrentSlot(), qzStateTransition::kIdle);
    ASSERT_EQ(qzStateManager::Countdown(), qzStateManager::kSwitchCountdown);

    T().SetPendingState(2);
    qzStateManager::Update();
    EXPECT_EQ(T().PendingState(), 2) << "the manager would ignore it now";
    EXPECT_EQ(qzStateManager::RequestedState(), -1);
    for (int i = 0; i < 60 && (qzStateManager::IsSwitching() || T().PendingState() >= 0); ++i)
        qzStateManager::Update();
    EXPECT_EQ(T().PendingState(), -1);
    EXPECT_EQ(qzStateManager::CurrentState(), 2);
    EXPECT_EQ(qzStateManager::PreviousState(), 0);
}

TEST_F(ScreenTransitionTest, DestructionDeletesTheFadesAndHandsAPendingStateToTheManager) {
    Install();
    T().SetTransitions(Fade(qzFade::kModeFadeOut, 0.5f), nullptr, Fade(qzFade::kModeFadeIn, 0.5f));
    T().SetPendingState(1);
    EXPECT_EQ(Fades().RenderableCount(), 2u);
    m_transition.reset();
    EXPECT_EQ(Fades().RenderableCount(), 0u);
    EXPECT_EQ(qzStateManager::Transition(), nullptr);
    EXPECT_EQ(Fades().GetCamera(), &qzDefaultCamera::Get());
    // Without a transition the manager commits the request at once.
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    EXPECT_EQ(qzStateManager::Countdown(), qzStateManager::kSwitchCountdown);
}

// ---- a whole switch with the state manager -------------------------------------------------------

struct Row {
    int32_t slot;    // the transition's current slot
    int alpha;       // the current fade's alpha, -1 when idle
    int32_t current; // the manager's current state
    int32_t countdown;
    uint32_t live;
    std::string did; // what the states did in the frame
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.slot << ", " << r.alpha << ", " << r.current << ", " << r.countdown << ", " << r.live
        << ", \"" << r.did << "\"}";
}

TEST_F(ScreenTransitionTest, ASwitchRunsFrameByFrameThroughFadeOutHoldAndFadeIn) {
    Install();
    ASSERT_TRUE(qzStateManager::RequestState(0));
    for (int i = 0; i < 40 && qzStateManager::IsSwitching(); ++i) qzStateManager::Update();
    ASSERT_FALSE(qzStateManager::IsSwitching());
    ASSERT_EQ(qzStateManager::CurrentState(), 0);

    // "Second" needs two frames of loading. Steps of 1/8 s, fades of 0.5 s.
    ASSERT_TRUE(qzStateManager::RequestState(1));
    const std::vector<Row> expected = {
        {0, 63, 0, 0, 1, "A.update "}, // the old state runs on during the fade-out
        {0, 127, 0, 0, 1, "A.update "},
        {0, 191, 0, 0, 1, "A.update "},
        {0, 255, 0, 0, 1, "A.update "}, // the fade-out is done
        {1, 255, 1, 3, 1, "A.update "}, // committed; the hold takes over
        {1, 255, 1, 2, 0, ""},          // the old state is gone
        {1, 255, 1, 1, 0, ""},
        {1, 255, 1, 0, 1, "B.load "}, // the new state is made and loads behind the hold
        {1, 255, 1, 0, 1, "B.load "},
        {2, 192, 1, 0, 1, "B.update "}, // ready: the fade-in starts
        {2, 128, 1, 0, 1, "B.update "},
        {2, 64, 1, 0, 1, "B.update "},
        {2, 0, 1, 0, 1, "B.update "},   // the fade-in is done
        {-1, -1, 1, 0, 1, "B.update "}, // idle
    };
    std::vector<Row> rows;
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        g_did.clear();
        qzStateManager::Update();
        rows.push_back({T().CurrentSlot(), CurrentAlpha(), qzStateManager::CurrentState(),
                        qzStateManager::Countdown(), qzStateManager::LiveStateCount(), g_did});
    }
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(qzStateManager::IsSwitching());
    EXPECT_EQ(qzStateManager::PreviousState(), 0);
    EXPECT_EQ(Fades().RenderableCount(), 0u);
}

} // namespace
