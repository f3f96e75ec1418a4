/*
 * Tests the state manager from the loading of its table to the switch between states. Tables are
 * written in memory and loaded through a resource manager; a recording factory then makes worlds
 * whose calls go into one shared event list, together with the manager's hooks and the moves of a
 * stepping transition. A test runs one frame at a time and compares that list, so the order of
 * events within a frame is checked as well as the frame they fall in. The manager is static, so
 * each test has to begin from a fresh Init or fixture set-up and leave no service or factory
 * behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzWorld.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "engine/state/qzStateTransition.h"
#include "tests/engine/state/EngineStateTestSupport.h"
#include "tests/engine/state/StateTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzStateTableWriter.h"

namespace {

using Strings = std::vector<std::string>;

// Numbers pushed by the pre-update hook (1) and the post-update hook (2), so that their order
// shows. It is global because the hooks are lambdas without captures.
std::vector<int> g_hooks;

// ---- a screen transition that plays its fades by a fixed step per frame ----

// A fade in the manager's colour.
class FakeFade : public StepFade {
public:
    FakeFade(int32_t mode, float duration) : StepFade(qzStateManager::kFadeColour, mode, duration) {}
};

// The stepping transition, with the fade colour checked and each move in the event list.
class FakeTransition : public StepTransition {
public:
    // The manager calls this for the default fades of a plain RequestState; fades handed to
    // RequestStateWithFades are made by the caller and do not pass through here.
    qzComponent* MakeFade(qzRenderLayer* layer, uint32_t colour, int32_t mode, float duration) override {
        EXPECT_EQ(colour, qzStateManager::kFadeColour);
        return StepTransition::MakeFade(layer, colour, mode, duration);
    }
    // Puts the transition's moves ("commit", "hold", "fade in", "idle") into the same list as the
    // states' calls, which shows whether a move came before or after a state's update in that
    // frame.
    void Note(const char* event) override { Events().push_back(event); }
};

// ---- states: byte 0 of the state data names the world, byte 1 is its loading time in frames ----

qzWorld* MakeRecordingState(uint32_t kind, const uint8_t* data) {
    // Returning null for other kinds is what lets the table's "Odd" entry, kind 99, stand for a
    // state that cannot be made.
    if (kind != kStateKind_World || !data) return nullptr;
    auto* world = new RecordingWorld(std::string(1, char(data[0])), data);
    world->loadingLeft = data[1];
    return world;
}

// With the default loading of 0 the state is ready in the frame that makes it; 2 keeps it loading
// for two frames.
qzStateTableSourceEntry Entry(const char* name, uint16_t kind, char label, uint8_t loading = 0) {
    qzStateTableSourceEntry entry;
    entry.kind = kind;
    entry.name = name;
    entry.stateData[0] = uint8_t(label);
    entry.stateData[1] = loading;
    return entry;
}

// Copies the bytes because an offset into the buffer need not be aligned for a 64-bit read. There
// is no bounds check: at + 8 must not exceed the size.
uint64_t ReadU64(const std::vector<uint8_t>& bytes, size_t at) {
    uint64_t value;
    memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

void WriteU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
    memcpy(bytes.data() + at, &value, sizeof value);
}

// Fixture that records all manager hooks as text in the event list. Tests install the transition
// themselves, so a test that does not call SetTransition sees switches without fades.
class qzStateManagerTest : public StateTableTest {
protected:
    void SetUp() override {
        // The event list and the count of living fades are static and would otherwise carry over
        // from the test before.
        Events().clear();
        StepFade::alive = 0;
        StateTableTest::SetUp();
        qzStateManager::SetStateFactory(&MakeRecordingState);
        qzStateManager::SetOnRequestHook([](int32_t current, int32_t requested) {
            Events().push_back("request " + std::to_string(current) + " " + std::to_string(requested));
        });
        qzStateManager::SetAfterDestroyHook([] { Events().push_back("after destroy"); });
        qzStateManager::SetScriptCollectHook([] { Events().push_back("collect"); });
        qzStateManager::SetBeforeCreateHook([](int32_t previous, int32_t current) {
            Events().push_back("before create " + std::to_string(previous) + " " + std::to_string(current));
        });
    }
    void TearDown() override {
        StateTableTest::TearDown();
        qzStateManager::SetStateFactory(nullptr);
    }

    // Gives the indices the tests use: 0 is ready at once, 1 as well, 2 needs two frames of
    // loading, and 3 has a kind the factory refuses. Index 4 is therefore the first one outside
    // the table.
    void LoadDefault() {
        Load({Entry("First", kStateKind_World, 'A'), Entry("Second", kStateKind_World, 'B'),
              Entry("Slow", kStateKind_World, 'C', 2), Entry("Odd", 99, 'D')});
    }
    // One frame of the manager, with what happened in it.
    Strings Frame() {
        // Clearing first drops what a request recorded between frames, so the result holds this
        // frame's events alone.
        Events().clear();
        qzStateManager::Update();
        return Events();
    }
    // Runs frames until no switch runs (at most 20).
    void Settle() {
        // The limit turns a switch that never ends into a failure instead of a hang. A failed
        // ASSERT returns from Settle only; the calling test goes on.
        for (int i = 0; i < 20 && qzStateManager::IsSwitching(); ++i) qzStateManager::Update();
        ASSERT_FALSE(qzStateManager::IsSwitching());
        Events().clear();
    }

    // Being a fixture member, it is destroyed only after TearDown has run, so the manager's
    // pointer to it stays valid until then.
    FakeTransition transition;
};

// ---- the table -----------------------------------------------------------------------------------

TEST(qzStateManager, UpdateRunsTheHooksOnlyWhileActive) {
    // This test uses no fixture, so it resets the static manager itself. Init leaves it inactive,
    // which is why the first Update calls neither hook.
    qzStateManager::Init();
    g_hooks.clear();
    qzStateManager::SetPreUpdateHook([] { g_hooks.push_back(1); });
    qzStateManager::SetPostUpdateHook([] { g_hooks.push_back(2); });
    qzStateManager::Update();
    EXPECT_TRUE(g_hooks.empty());
    qzStateManager::SetActive(true);
    qzStateManager::Update();
    EXPECT_EQ(g_hooks, (std::vector<int>{1, 2}));
    // After this second Init the update must add nothing, so the count stays at the two calls made
    // while active.
    qzStateManager::Init();
    qzStateManager::Update();
    EXPECT_EQ(g_hooks.size(), 2u);
}

TEST(qzStateManager, LoadingTheTableTwiceKeepsOneHandle) {
    LogCapture log;
    qzStateManager::Init();
    EXPECT_FALSE(qzStateManager::LoadStateTable()); // no resource manager
    EXPECT_TRUE(log.Contains("qzStateManager::LoadStateTable(ERROR)"));

    qzResourceManager resources;
    // Sixteen bytes are just enough for the header, and the zero count in it makes a valid table
    // without entries.
    uint8_t table[16] = {};
    qzResourceHandle* held = resources.Acquire(qzStateManager::kStateTableName, table, sizeof table);
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    EXPECT_EQ(qzStateManager::StateTable(), held);
    // One reference belongs to the Acquire above and one to the manager; the second load must not
    // add a third.
    EXPECT_EQ(held->RefCount(), 2);
    // An empty table knows no state.
    EXPECT_EQ(qzStateManager::FindState("Dev Init"), -1);
    qzStateManager::ReleaseStateTable();
    EXPECT_EQ(held->RefCount(), 1);
    // The slot is cleared before the local resource manager goes out of scope, so that no service
    // pointer to it is left.
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    resources.Release(held);
}

TEST_F(qzStateManagerTest, AWrittenTableLoadsItsRecordsOnceAndFindsNamesWhateverTheirCase) {
    qzStateTableSourceEntry wait = Entry("Dev Init", kStateKind_Wait, 'W');
    wait.second = 5;
    wait.argument = 1;
    Load({wait, Entry("BlankState", kStateKind_Blank, 'L'), Entry("Client", kStateKind_Test, 'T')});
    EXPECT_EQ(qzStateManager::CreationCallback(), &MakeRecordingState);
    ASSERT_EQ(qzStateManager::RecordCount(), 3u);
    // Loading works in place on the caller's buffer: byte 0 becomes 1 once the offsets in it have
    // been turned into pointers.
    EXPECT_EQ(bytes[0], 1) << "relocated";

    const qzStateRecord first = qzStateManager::GetStateRecord(0);
    EXPECT_EQ(first.kind, kStateKind_Wait);
    EXPECT_EQ(first.second, 5);
    EXPECT_EQ(first.argument, 1u);
    EXPECT_STREQ(first.name, "Dev Init");
    // The stored hash ignores case, so the lower-case spelling gives the same value as "Dev Init";
    // 8 is the length of the name.
    EXPECT_EQ(first.nameHash, HashStringNoCase("dev init", 8));
    ASSERT_NE(first.stateData, nullptr);
    EXPECT_EQ(first.stateData[0], 'W');
    EXPECT_EQ(qzStateManager::GetStateRecord(2).kind, kStateKind_Test);

    EXPECT_EQ(qzStateManager::FindState("blankstate"), 1);
    EXPECT_EQ(qzStateManager::FindState("DEV INIT"), 0);
    EXPECT_EQ(qzStateManager::FindState("Client"), 2);
    EXPECT_EQ(qzStateManager::FindState("Nowhere"), -1);
    EXPECT_EQ(qzStateManager::FindState(nullptr), -1);
    // The table has three records, so 3 is the first index past the end. Such an index yields a
    // filler record with all bits set and a null name rather than a failure.
    for (int32_t outside : {-1, 3, INT32_MIN}) {
        const qzStateRecord none = qzStateManager::GetStateRecord(outside);
        EXPECT_EQ(none.kind, 0xffff);
        EXPECT_EQ(none.nameHash, 0xffffffffu);
        EXPECT_EQ(none.argument, 0xffffffffu);
        EXPECT_EQ(none.name, nullptr);
    }

    // A second load keeps one reference and leaves the relocated bytes alone.
    const std::vector<uint8_t> relocated = bytes;
    // The mark in byte 0 has to stop a second relocation, which would treat pointers as offsets
    // and spoil them. Comparing the whole buffer with the copy shows that no byte moved.
    ASSERT_TRUE(qzStateManager::LoadStateTable());
    EXPECT_EQ(bytes, relocated);
    EXPECT_EQ(held->RefCount(), 2);
    EXPECT_EQ(qzStateManager::FindState("client"), 2);

    // Records go with the table.
    qzStateManager::ReleaseStateTable();
    EXPECT_EQ(qzStateManager::RecordCount(), 0u);
    EXPECT_EQ(qzStateManager::FindState("Client"), -1);
}

// Spoils one detail of a good table per case. A refused table must leave no records and not one
// changed byte, so the checks have to pass for the whole table before anything is relocated.
TEST_F(qzStateManagerTest, BrokenTablesAreRefusedWithALogLineAndLeftAsTheyWere) {
    const std::vector<uint8_t> good =
        WriteStateTable({Entry("First", kStateKind_World, 'A'), Entry("Second", kStateKind_World, 'B')});
    ASSERT_FALSE(good.empty());
    // The header holds the offset of the entry table at byte 8; the entry table is a row of 64-bit
    // offsets, so entry 0 is found at table and entry 1 at table + 8.
    const size_t table = size_t(ReadU64(good, 8));
    struct Case {
        const char* name;
        // Gets the copy to damage and the offset of its entry table; cases that spoil only the
        // header ignore the latter.
        void (*spoil)(std::vector<uint8_t>& bytes, size_t table);
    };
    // Byte 0 is the relocated mark and byte 4 the count, so 200 claims far more entries than the
    // two written. An entry placed 100 bytes before the end does not fit in what is left. A name
    // starts 8 bytes into its entry, and 128 letters fill it without leaving a terminator.
    const Case cases[] = {
        {"shorter than its header", [](std::vector<uint8_t>& b, size_t) { b.resize(12); }},
        {"count beyond the entry table", [](std::vector<uint8_t>& b, size_t) { b[4] = 200; }},
        {"entry table outside", [](std::vector<uint8_t>& b, size_t) { WriteU64(b, 8, b.size() + 8); }},
        {"entry running past the end",
         [](std::vector<uint8_t>& b, size_t t) { WriteU64(b, t + 8, b.size() - 100); }},
        {"entry over the header", [](std::vector<uint8_t>& b, size_t t) { WriteU64(b, t, 8); }},
        {"entry over the entry table", [](std::vector<uint8_t>& b, size_t t) { WriteU64(b, t + 8, t); }},
        {"null entry", [](std::vector<uint8_t>& b, size_t t) { WriteU64(b, t, 0); }},
        {"name without an end",
         [](std::vector<uint8_t>& b, size_t t) { memset(b.data() + ReadU64(b, t) + 8, 'x', 128); }},
        {"marked relocated but holding offsets", [](std::vector<uint8_t>& b, size_t) { b[0] = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::vector<uint8_t> broken = good;
        c.spoil(broken, table);
        const std::vector<uint8_t> before = broken;
        // Each case gets a resource manager of its own, so the same table name can be acquired
        // anew with other bytes.
        qzResourceManager own;
        qzServices::Set(qzServices::kSlot_ResourceManager, &own);
        qzResourceHandle* handle =
            own.Acquire(qzStateManager::kStateTableName, broken.data(), uint32_t(broken.size()));
        EXPECT_FALSE(qzStateManager::LoadStateTable());
        EXPECT_TRUE(log.Contains("qzStateManager::LoadStateTable(ERROR)"));
        EXPECT_EQ(qzStateManager::RecordCount(), 0u);
        EXPECT_EQ(qzStateManager::FindState("First"), -1);
        // Where only entry 1 is bad, entry 0 would already have changed if the loader relocated
        // entries while still checking them.
        EXPECT_EQ(broken, before);
        // The manager gives up its reference first, then the test its own, and the fixture's
        // resource manager goes back into the slot before the local one is destroyed.
        qzStateManager::ReleaseStateTable();
        own.Release(handle);
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    }
}

TEST_F(qzStateManagerTest, AMissingTableLeavesNoRecords) {
    LogCapture log;
    EXPECT_FALSE(qzStateManager::LoadStateTable()); // no reader: the file is missing at once
    EXPECT_TRUE(log.Contains("gamestates.gsb is missing"));
    EXPECT_EQ(qzStateManager::RecordCount(), 0u);
    EXPECT_NE(qzStateManager::StateTable(), nullptr) << "the reference is kept";
}

TEST_F(qzStateManagerTest, TheEnginesCallbackMakesPlainWorldsWithTheirStateData) {
    // The remaining bytes are zero, and the comparison below covers the full state data size, so
    // the tail has to match too.
    uint8_t data[qzWorld::kStateDataSize] = {9, 8, 7};
    qzWorld* world = CreateEngineStateByKind(kStateKind_World, data);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetTypeId(), qzClassId::qzWorld);
    EXPECT_EQ(memcmp(world->StateData(), data, sizeof data), 0);
    // A world made by calling the callback directly is not in the manager's live list, so the test
    // deletes it.
    delete world;
    for (uint32_t kind : {1u, 6u, 99u, 0xffffu}) EXPECT_EQ(CreateEngineStateByKind(kind, data), nullptr);
}

// ---- switching -----------------------------------------------------------------------------------

TEST_F(qzStateManagerTest, WithoutATransitionASwitchRunsAtOnceFrameByFrame) {
    LoadDefault();
    ASSERT_TRUE(qzStateManager::RequestState(0));
    // With no transition there is no fade-out to wait for, so the request is committed inside
    // RequestState and the countdown starts at 3.
    EXPECT_EQ(qzStateManager::CurrentState(), 0);
    EXPECT_EQ(qzStateManager::Countdown(), 3);
    EXPECT_FALSE(qzStateManager::RequestState(1)) << "a switch runs";
    // The countdown goes 3, 2, 1, 0 over these frames: the first destroys the old states, the
    // second does nothing and the third makes the new one. The destroy hook runs even though no
    // state was live yet.
    EXPECT_EQ(Frame(), (Strings{"after destroy"}));
    EXPECT_EQ(Frame(), (Strings{}));
    // The -1 says that there was no previous state. The new state is updated in the same frame
    // that makes it.
    EXPECT_EQ(Frame(), (Strings{"collect", "before create -1 0", "A.OnEnter", "A.UpdateState"}));
    EXPECT_EQ(Frame(), (Strings{"A.UpdateState"}));

    Events().clear();
    ASSERT_TRUE(qzStateManager::RequestState(1));
    EXPECT_EQ(Events(), (Strings{"request 0 1"}));
    // The old state is removed without another update, and the hook follows only when its
    // destructor has run.
    EXPECT_EQ(Frame(), (Strings{"A.OnRemove", "~A", "after destroy"}));
    EXPECT_EQ(Frame(), (Strings{}));
    EXPECT_EQ(Frame(), (Strings{"collect", "before create 0 1", "B.OnEnter", "B.UpdateState"}));
    EXPECT_EQ(qzStateManager::PreviousState(), 0);
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    EXPECT_EQ(qzStateManager::LiveStateCount(), 1u);
    EXPECT_FALSE(qzStateManager::IsSwitching());
}

TEST_F(qzStateManagerTest, ASwitchRunsThroughFadeOutHoldAndFadeInFrameByFrame) {
    LoadDefault();
    qzStateManager::SetTransition(&transition);
    ASSERT_TRUE(qzStateManager::RequestState(0));
    Settle();

    ASSERT_TRUE(qzStateManager::RequestState(1));
    EXPECT_EQ(Events(), (Strings{"request 0 1"}));
    EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kSlotFadeOut);
    EXPECT_EQ(FakeFade::alive, 3) << "the three default fades";
    EXPECT_EQ(transition.slots[0]->mode, qzStateTransition::kModeFadeOut);
    EXPECT_EQ(transition.slots[0]->duration, 0.5f);
    EXPECT_EQ(transition.slots[1]->mode, qzStateTransition::kModeHold);
    // A negative duration marks a hold that does not end by time; it lasts until the new state is
    // ready.
    EXPECT_LT(transition.slots[1]->duration, 0.0f);
    EXPECT_EQ(transition.slots[2]->mode, qzStateTransition::kModeFadeIn);

    // The old state runs on during the fade-out; a second request is ignored and its fades deleted.
    EXPECT_EQ(Frame(), (Strings{"A.UpdateState"}));
    EXPECT_FALSE(qzStateManager::RequestState(2));
    // State 2 is in the table, so the running switch is the reason for the refusal. The manager
    // owns the offered fades even then and deletes both, which keeps the count at the first
    // request's three.
    EXPECT_FALSE(
        qzStateManager::RequestStateWithFades(2, new FakeFade(1, 1.0f), nullptr, new FakeFade(0, 1.0f)));
    EXPECT_EQ(FakeFade::alive, 3);
    EXPECT_EQ(Frame(), (Strings{"A.UpdateState"}));
    // The old state still gets its update in the frame that commits the switch, because the
    // transition moves after the states.
    EXPECT_EQ(Frame(), (Strings{"A.UpdateState", "commit", "hold"}));
    // Gone the frame after the fade-out, the new state two frames later.
    EXPECT_EQ(Frame(), (Strings{"A.OnRemove", "~A", "after destroy"}));
    EXPECT_EQ(Frame(), (Strings{}));
    EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kSlotHold);
    // The new state needs no loading, so the hold gives way to the fade-in in the very frame that
    // makes it.
    EXPECT_EQ(Frame(), (Strings{"collect", "before create 0 1", "B.OnEnter", "B.UpdateState", "fade in"}));
    EXPECT_EQ(Frame(), (Strings{"B.UpdateState"}));
    EXPECT_EQ(Frame(), (Strings{"B.UpdateState", "idle"}));
    EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kIdle);
    EXPECT_EQ(FakeFade::alive, 0);
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
}

// A state that is not ready gets ContinueLoading in place of UpdateState, and the hold covers the
// screen for as long as that lasts.
TEST_F(qzStateManagerTest, ANewStateThatIsNotReadyKeepsLoadingBehindTheHold) {
    LoadDefault();
    qzStateManager::SetTransition(&transition);
    ASSERT_TRUE(qzStateManager::RequestState(0));
    Settle();
    ASSERT_TRUE(qzStateManager::RequestState(2));
    // Three frames of fade-out, the third with the commit, and two of the countdown; the next
    // frame makes the state.
    for (int i = 0; i < 5; ++i) qzStateManager::Update(); // fade-out, commit, the countdown
    EXPECT_EQ(Frame(), (Strings{"collect", "before create 0 2", "C.OnEnter", "C.ContinueLoading"}));
    EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kSlotHold);
    EXPECT_EQ(Frame(), (Strings{"C.ContinueLoading"}));
    EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kSlotHold);
    // Two frames of loading were asked for: the one that made the state and the one after it. In
    // the third it is updated and the fade-in starts.
    EXPECT_EQ(Frame(), (Strings{"C.UpdateState", "fade in"}));
}

TEST_F(qzStateManagerTest, RequestsForStatesOutsideTheTableAreRefusedAtOnce) {
    LoadDefault();
    qzStateManager::SetTransition(&transition);
    const int32_t unknown = qzStateManager::FindState("No Such State");
    ASSERT_EQ(unknown, -1);
    // Covers a failed lookup passed straight on, the first index past the four records, one far
    // beyond and the lowest negative value.
    for (int32_t index : {unknown, 4, 1000, INT32_MIN}) {
        SCOPED_TRACE(index);
        LogCapture log;
        Events().clear();
        EXPECT_FALSE(qzStateManager::RequestStateWithFades(index, new FakeFade(1, 0.5f),
                                                           new FakeFade(2, -1.0f), new FakeFade(0, 0.5f)));
        EXPECT_FALSE(qzStateManager::RequestState(index));
        EXPECT_TRUE(log.Contains("qzStateManager::RequestState(ERROR)"));
        // Ownership of the fades passes to the manager with the call, whether or not the request
        // is accepted, so a caller must not delete them after a refusal.
        EXPECT_EQ(FakeFade::alive, 0) << "the offered fades are deleted";
        EXPECT_TRUE(Events().empty()) << "no request hook";
        EXPECT_EQ(qzStateManager::RequestedState(), -1);
        EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kIdle);
        EXPECT_FALSE(qzStateManager::IsSwitching());
    }
    // Nothing is left waiting: the next good request switches.
    ASSERT_TRUE(qzStateManager::RequestState(1));
    Settle();
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    EXPECT_EQ(qzStateManager::LiveStateCount(), 1u);
}

TEST_F(qzStateManagerTest, AKindThatMakesNoStateDoesNotHoldTheScreenForever) {
    LoadDefault();
    qzStateManager::SetTransition(&transition);
    LogCapture log;
    // The request is accepted because 3 is a valid index; that its kind makes nothing shows only
    // when the countdown ends and the factory returns null.
    ASSERT_TRUE(qzStateManager::RequestState(3));
    // Settling here means that the hold was ended although no state came to life to report itself
    // ready.
    Settle();
    EXPECT_TRUE(log.Contains("qzStateManager::Update(ERROR) : state 3 (kind 99) made no state"));
    EXPECT_EQ(qzStateManager::LiveStateCount(), 0u);
    EXPECT_EQ(transition.CurrentSlot(), qzStateTransition::kIdle);
    ASSERT_TRUE(qzStateManager::RequestState(0));
    Settle();
    EXPECT_EQ(qzStateManager::LiveStateCount(), 1u);
}

TEST_F(qzStateManagerTest, TheTransitionsReplacementStateIsTakenOnlyFromTheTable) {
    LoadDefault();
    LogCapture log;
    EXPECT_FALSE(qzStateManager::ApplyRequestedState()) << "nothing requested";
    qzStateManager::SetTransition(&transition);
    ASSERT_TRUE(qzStateManager::RequestState(0));
    // As a transition with a pending state of its own commits.
    EXPECT_TRUE(qzStateManager::ApplyRequestedState(40));
    // 40 is not in the table, so the error is logged and the state that was requested, 0, is
    // committed in its place.
    EXPECT_TRUE(log.Contains("qzStateManager::ApplyRequestedState(ERROR)"));
    EXPECT_EQ(qzStateManager::CurrentState(), 0);
    EXPECT_EQ(qzStateManager::RequestedState(), -1);
    EXPECT_EQ(qzStateManager::Countdown(), 3);
    Settle();

    // State 0 is requested again while it is current, then replaced by 1 at the commit. The
    // previous state is therefore 0, and the world that comes to life must be B.
    ASSERT_TRUE(qzStateManager::RequestState(0));
    EXPECT_TRUE(qzStateManager::ApplyRequestedState(1));
    EXPECT_EQ(qzStateManager::PreviousState(), 0);
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    Settle();
    EXPECT_EQ(qzStateManager::CurrentState(), 1);
    ASSERT_NE(qzStateManager::LiveState(0), nullptr);
    EXPECT_EQ(static_cast<RecordingWorld*>(qzStateManager::LiveState(0))->label, "B");
}

TEST_F(qzStateManagerTest, DestroyAllStatesEmptiesTheLiveListFromItsHead) {
    LoadDefault();
    const qzStateRecord first = qzStateManager::GetStateRecord(0), second = qzStateManager::GetStateRecord(1);
    // CreateState bypasses the request and its countdown, which is how two states come to be live
    // at the same time.
    qzStateManager::CreateState(first.kind, first.stateData);
    qzStateManager::CreateState(second.kind, second.stateData);
    // A kind that makes nothing returns null and adds no entry, so the count below stays at 2.
    EXPECT_EQ(qzStateManager::CreateState(99, second.stateData), nullptr);
    ASSERT_EQ(qzStateManager::LiveStateCount(), 2u);
    EXPECT_TRUE(qzStateManager::AllStatesReady());
    Events().clear();
    qzStateManager::DestroyAllStates();
    // States go in the order they were made, and each is removed and destroyed before the next one
    // is touched.
    EXPECT_EQ(Events(), (Strings{"A.OnRemove", "~A", "B.OnRemove", "~B"}));
    EXPECT_EQ(qzStateManager::LiveState(0), nullptr);
}

} // namespace
