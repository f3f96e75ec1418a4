// Script triggers: presence by mode, which scripts run when, and the host's current trigger and slot
// around every resume; first against a host that records its calls, then end to end with the real one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/script/qzScriptTrigger.h"
#include "tests/engine/script/ScriptTestSupport.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// ---- a recording host ----

// Threads are numbered addresses; each runs its script text, which says how many resumes it waits
// before it finishes ("wait2" finishes at its third resume; any other text at its first).
struct FakeHost {
    struct Thread {
        std::string script;
        int resumes = 0;
    };

    // The host functions are plain pointers with no argument for their owner, so they reach the
    // recording host through this pointer. The fixture sets it before installing kFakeHost.
    static FakeHost*& Current() {
        static FakeHost* current = nullptr;
        return current;
    }
    static lua_State* Create() {
        FakeHost& host = *Current();
        // Ids start at 1, and thread N is the address of storage[N], so Name gets the number back
        // by subtraction: &storage[2] gives "2". The address serves as a key and is not read
        // through.
        const int id = ++host.made;
        lua_State* thread = reinterpret_cast<lua_State*>(&host.storage[id]);
        host.threads[thread] = {};
        host.calls.push_back("create " + std::to_string(id));
        return thread;
    }
    static int Load(lua_State* thread, const char* text, uint32_t size) {
        FakeHost& host = *Current();
        host.threads[thread].script.assign(text, size);
        host.calls.push_back("load " + host.Name(thread) + " " + host.threads[thread].script);
        return 0;
    }
    static int Resume(lua_State* thread) {
        FakeHost& host = *Current();
        Thread& t = host.threads[thread];
        // An enter script must run as its slot's own thread. The exit script runs on a separate
        // thread while the same slot is current, so it is recognised by its text, which must equal
        // exitText.
        const bool current = CurrentScriptTrigger == host.trigger && CurrentScriptSlot &&
                             (t.script == host.exitText || CurrentScriptSlot->thread == thread);
        host.calls.push_back("resume " + host.Name(thread) + " " + t.script + " slot " +
                             std::to_string(host.SlotIndex()) + (current ? "" : " NOT CURRENT"));
        const int waits = t.script.rfind("wait", 0) == 0 ? std::stoi(t.script.substr(4)) : 0;
        // Compares the count before raising it and answers as ResumeThread does: 1 for waiting, 0
        // for finished.
        return t.resumes++ < waits ? 1 : 0;
    }
    static void Release(lua_State* thread) {
        FakeHost& host = *Current();
        host.calls.push_back("release " + host.Name(thread));
        host.threads.erase(thread);
    }
    static void Advance(lua_State* thread, float) {
        Current()->calls.push_back("advance " + Current()->Name(thread));
    }

    std::string Name(lua_State* thread) const {
        return std::to_string(reinterpret_cast<const char*>(thread) - storage);
    }
    // Gives -1 when no slot is current or the current one is not among this trigger's slots.
    int SlotIndex() const {
        for (uint32_t i = 0; i < qzScriptTrigger::kSlotCount; ++i)
            if (CurrentScriptSlot == &trigger->GetSlot(i)) return int(i);
        return -1;
    }
    // Hands over the record and leaves it empty, so a test sees just the calls since the last
    // Take.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    char storage[256] = {};
    int made = 0;
    std::map<lua_State*, Thread> threads;
    std::vector<std::string> calls;
    qzScriptTrigger* trigger = nullptr;
    std::string exitText = "exit";
};

const qzScriptTriggerHost kFakeHost = {&FakeHost::Create, &FakeHost::Load, &FakeHost::Resume,
                                       &FakeHost::Release, &FakeHost::Advance};

using Calls = std::vector<std::string>;

class ScriptTriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeHost::Current() = &host;
        qzScriptTrigger::SetHost(&kFakeHost);
        // Both players start at x = 100, far outside the test radius, until Walk moves them.
        for (uint32_t i = 0; i < 2; ++i) {
            players[i] = std::make_unique<qzEntity>(nullptr, &scene);
            players[i]->SetPosition({100, 0, 0});
            scene.SetPlayer(i, players[i].get(), true);
        }
    }
    void TearDown() override {
        // The trigger goes first, because its destructor releases threads through the host, whose
        // functions need Current() to be set.
        trigger.reset();
        qzScriptTrigger::SetHost(nullptr);
        FakeHost::Current() = nullptr;
    }
    // A trigger at the origin with the world object's test radius 1.
    qzScriptTrigger& Make(uint32_t mode, const char* enter, const char* exit = "exit") {
        trigger = std::make_unique<qzScriptTrigger>();
        trigger->SetSceneRoot(&scene);
        trigger->SetMode(mode);
        trigger->SetScripts(enter, exit);
        host.trigger = trigger.get();
        return *trigger;
    }
    void Walk(uint32_t player, float x) { players[player]->SetPosition({x, 0, 0}); }
    // Updates the trigger alone, without the scene. Both current pointers must be null again
    // afterwards, even when a script is still waiting.
    Calls Frame() {
        trigger->Update(kStep);
        EXPECT_EQ(CurrentScriptSlot, nullptr);
        EXPECT_EQ(CurrentScriptTrigger, nullptr);
        return host.Take();
    }

    FakeHost host;
    qzSceneRoot scene;
    std::unique_ptr<qzEntity> players[2];
    std::unique_ptr<qzScriptTrigger> trigger;
};

// Create, load, resume and release in one frame are the full life of a script that does not wait.
// Each entry or exit gets a new thread, hence the ids 1, 2 and 3.
TEST_F(ScriptTriggerTest, SphereModeTwoRunsEnterOnEveryEntryAndExitBetween) {
    Make(2, "enter");
    EXPECT_EQ(Frame(), Calls{});
    Walk(0, 0.5f);
    EXPECT_EQ(Frame(), (Calls{"create 1", "load 1 enter", "resume 1 enter slot 0", "release 1"}));
    EXPECT_EQ(Frame(), Calls{}) << "staying inside runs nothing";
    Walk(0, 3.0f);
    EXPECT_EQ(Frame(), (Calls{"create 2", "load 2 exit", "resume 2 exit slot 0", "release 2"}));
    Walk(0, -1.0f); // exactly on the radius counts as inside
    EXPECT_EQ(Frame(), (Calls{"create 3", "load 3 enter", "resume 3 enter slot 0", "release 3"}));
}

TEST_F(ScriptTriggerTest, ModeFourRunsEnterOncePerPlayer) {
    // The empty exit script makes leaving silent, so the calls recorded here come from enter
    // scripts alone.
    Make(4, "enter", "");
    Walk(0, 0.0f);
    Walk(1, 0.2f);
    EXPECT_EQ(Frame(), (Calls{"create 1", "load 1 enter", "resume 1 enter slot 0", "release 1", "create 2",
                              "load 2 enter", "resume 2 enter slot 1", "release 2"}));
    Walk(1, 5.0f);
    // Lets the trigger see player 1 outside, so that the next step is a real second entry.
    Frame();
    Walk(1, 0.0f);
    EXPECT_EQ(Frame(), Calls{}) << "each player's slot is done";
    EXPECT_TRUE(trigger->GetSlot(0).done && trigger->GetSlot(1).done);
    EXPECT_FALSE(trigger->GetSlot(2).done);
}

TEST_F(ScriptTriggerTest, WaitingEnterScriptRunsAcrossFramesUntilTheExit) {
    Make(2, "wait5");
    Walk(0, 0.0f);
    EXPECT_EQ(Frame(), (Calls{"create 1", "load 1 wait5", "resume 1 wait5 slot 0"}));
    EXPECT_EQ(Frame(), (Calls{"advance 1", "resume 1 wait5 slot 0"}));
    EXPECT_EQ(Frame(), (Calls{"advance 1", "resume 1 wait5 slot 0"}));
    Walk(0, 9.0f);
    // "wait5" would need six resumes and has had three. In the frame of leaving, its thread is
    // advanced but not resumed, then released, and the exit script runs on a new thread.
    EXPECT_EQ(Frame(), (Calls{"advance 1", "release 1", "create 2", "load 2 exit", "resume 2 exit slot 0",
                              "release 2"}));
    EXPECT_EQ(Frame(), Calls{}) << "the released enter script does not start over";
    EXPECT_EQ(trigger->GetSlot(0).thread, nullptr);
}

TEST_F(ScriptTriggerTest, BoxModesTestTheBoxAroundItsCentre) {
    Make(6, "enter", "");
    // The second vector holds half sizes: x reaches from 8 to 12, so 11.5 is inside. Were 2 the
    // full width, the box would end at 11.
    trigger->SetBox({10, 0, 0}, {2, 1, 1});
    Walk(0, 0.0f);
    EXPECT_EQ(Frame(), Calls{}) << "the trigger's own place does not count in box modes";
    Walk(0, 11.5f);
    EXPECT_EQ(Frame().size(), 4u);
    Walk(0, 20.0f);
    Frame();
    Walk(0, 9.0f);
    EXPECT_EQ(Frame(), Calls{}) << "mode 6 fires once";
}

// The players stay at x = 100, so these runs need nobody near. Mode 1 asks for its own destruction
// after the script unless keep is set; mode 0 does not ask.
TEST_F(ScriptTriggerTest, AlwaysPresentModesAndSelfDestruction) {
    const struct {
        uint32_t mode;
        bool keep;
        bool destroyed;
    } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Make(c.mode, "enter", "");
        trigger->SetKeep(c.keep);
        EXPECT_EQ(Frame().size(), 4u);
        EXPECT_EQ(trigger->IsDestroyRequested(), c.destroyed);
        EXPECT_EQ(Frame(), Calls{});
    }
    Make(9, "enter", "");
    EXPECT_EQ(Frame(), Calls{}) << "an unknown mode finds nobody";
}

TEST_F(ScriptTriggerTest, WithoutEnterScriptItDestroysItselfButNotFromOutside) {
    Make(2, "enter");
    // While there is an enter script, a Destroy call from outside has no effect.
    trigger->Destroy();
    EXPECT_FALSE(trigger->IsDestroyRequested());
    Make(2, "");
    Walk(0, 0.0f);
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_TRUE(trigger->IsDestroyRequested());
}

TEST_F(ScriptTriggerTest, DestructorReleasesRunningThreads) {
    // Neither thread finishes in the single frame below, so both slots still hold theirs when the
    // trigger is destroyed.
    Make(4, "wait9", "");
    Walk(0, 0.0f);
    Walk(1, 0.0f);
    Frame();
    trigger.reset();
    EXPECT_EQ(host.Take(), (Calls{"release 1", "release 2"}));
}

TEST_F(ScriptTriggerTest, RecordGivesModeAndScriptNames) {
    qzScriptTriggerRecord record{};
    record.object.entity.header.classId = qzClassId::qzScriptTrigger;
    record.object.entity.rotation[0] = 1.0f;
    record.object.testRadius = 2.5f;
    record.object.layerIndex = -1;
    record.mode = 3;
    qzSetRecordText(record.enterScript, "level:door_open.lua");
    qzSetRecordText(record.exitScript, "level:door_shut.lua");
    // The caller owns what the factory returns, hence the unique_ptr.
    std::unique_ptr<qzObject> made(qzCreateObject(qzClassId::qzScriptTrigger, nullptr, &record));
    ASSERT_NE(made, nullptr);
    auto* made_trigger = static_cast<qzScriptTrigger*>(made.get());
    EXPECT_EQ(made_trigger->GetMode(), 3u);
    EXPECT_STREQ(made_trigger->GetEnterScriptName(), "level:door_open.lua");
    EXPECT_STREQ(made_trigger->GetExitScriptName(), "level:door_shut.lua");
    EXPECT_EQ(made_trigger->GetTestRadius(), 2.5f);
}

// ---- end to end with the script host ----

using script_test::ScriptFixture;

// Whether the host's current trigger and slot are set, and whether the slot's thread is the caller.
int Probe(lua_State* state) {
    lua_pushboolean(state, CurrentScriptTrigger && CurrentScriptSlot);
    lua_pushboolean(state, CurrentScriptSlot && CurrentScriptSlot->thread == state);
    return 2;
}

class ScriptTriggerHostTest : public ScriptFixture {};

TEST_F(ScriptTriggerHostTest, PlayerWalksInWaitsThreeFramesAndWalksOut) {
    Start();
    script_test::s_log.clear(); // the engine's start-up script is missing here, and said so
    RegisterScriptFunction("probe", &Probe);
    // Has to exist before the enter script adds to it.
    Run("current = 0");
    qzSceneRoot scene;
    qzEntity player(nullptr, &scene);
    player.SetPosition({10, 0, 0});
    scene.SetPlayer(0, &player, true);
    auto* trigger = new qzScriptTrigger;
    trigger->SetSceneRoot(&scene);
    trigger->SetMode(2);
    // The enter script counts the resumes in which trigger and slot are set and the slot's thread
    // is its own, and sets entered on its fourth resume. The exit script sets left only if a slot
    // is current but its thread is not the caller.
    trigger->SetScripts(
        "for i = 1, 3 do local set, own = probe() if set and own then current = current + 1 end "
        "coroutine.yield() end entered = 1",
        "local set, own = probe() if set and not own then left = 1 end");
    scene.RootEntity()->AddChild(trigger);

    // Goes through the scene's update, so the trigger is reached as a child of the root entity.
    auto frame = [&] {
        scene.Update(kStep);
        EXPECT_EQ(CurrentScriptSlot, nullptr);
        EXPECT_EQ(CurrentScriptTrigger, nullptr);
    };
    frame();
    EXPECT_EQ(Run("return entered, current"), "nil,0");
    player.SetPosition({0.5f, 0, 0});
    for (int i = 1; i <= 3; ++i) {
        frame();
        EXPECT_EQ(Run("return entered, current"), "nil," + std::to_string(i)) << "frame " << i;
        EXPECT_NE(trigger->GetSlot(0).thread, nullptr);
    }
    // The fourth resume leaves the loop, so the thread is released and the slot emptied although
    // the player is still inside.
    frame();
    EXPECT_EQ(Run("return entered, left"), "1,nil");
    EXPECT_EQ(trigger->GetSlot(0).thread, nullptr);
    player.SetPosition({5, 0, 0});
    frame();
    // The exit script runs while the trigger and slot are current, on a thread of its own.
    EXPECT_EQ(Run("return left"), "1");
    // A script error is logged and does not fail the test by itself, so the log has to be checked.
    EXPECT_EQ(Count("ERROR"), 0);
}

} // namespace
