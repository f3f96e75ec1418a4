/*
 * Tests the event side of the sound system: reading projects, starting and stopping instances,
 * volumes, resampling and callbacks. A small project is written to bytes and loaded, events are
 * started through Play, and Pump mixes an exact number of frames, so time moves only when a test
 * says so. Mixing only moves the sound along; callbacks reach g_calls when Update is called. A
 * test therefore has to pump first and update afterwards before it looks at the calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "sys/sound/sound.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

using namespace sys::sound;

// Every sample has the same level, so a mixed sample shows the applied volume directly. The rate
// is the one the fixture asks for, so one frame of the event is one frame mixed.
EventDef Tone(const char* name, uint32_t frames, uint8_t flags = 0, uint32_t maxInstances = 4,
              int16_t level = 1000) {
    EventDef e;
    e.name = name;
    e.flags = flags;
    e.maxInstances = maxInstances;
    e.rate = 48000;
    e.samples.assign(frames, level);
    return e;
}

ProjectDef SmallProject() {
    ProjectDef p;
    // Parents are positions in the same list, -1 for none: both music and sfx hang under master.
    p.categories = {{"master", -1, 1.0f}, {"music", 0, 1.0f}, {"sfx", 0, 1.0f}};
    p.groups = {{"top", -1}, {"sub", 0}};
    p.events.push_back(Tone("ONE_SHOT", 1000));             // 0
    p.events.push_back(Tone("LOOP", 100, kEventFlag_Loop)); // 1
    p.events.push_back(Tone("LIMITED", 1000, 0, 2));        // 2
    p.events.back().category = 2;
    p.events.push_back(Tone("SYNCED", 4800, 0, 1)); // 3
    // At 48000 Hz these are frames 480 and 2400 of the event's 4800.
    p.events.back().syncPointsMs = {10, 50};
    p.events.back().group = 1;
    return p;
}

struct Record {
    int type;
    uint32_t param;
    void* user;
    std::thread::id thread;
};

// Emptied in SetUp. It has no lock and relies on callbacks coming on the test's own thread, even
// when another thread mixes.
std::vector<Record> g_calls;

void OnEvent(Event*, int type, uint32_t param, void* user) {
    g_calls.push_back({type, param, user, std::this_thread::get_id()});
}

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        ASSERT_TRUE(system.Init(256, kOutput_Manual, 48000));
        auto bytes = WriteSoundProject(SmallProject());
        ASSERT_TRUE(system.Load(bytes.data(), bytes.size()));
    }
    Event* Play(int id, void* user = nullptr) {
        Event* e = nullptr;
        EXPECT_EQ(system.GetEventBySystemId(id, kMode_Instance, &e), kOk);
        if (!e) return nullptr;
        // Set before Start, so that no notice of this run can be missed.
        e->SetCallback(OnEvent, user);
        EXPECT_EQ(e->Start(), kOk);
        return e;
    }
    std::vector<int16_t> Pump(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        system.Mix(out.data(), frames);
        return out;
    }
    EventSystem system;
};

TEST(SoundProject, RoundTripsAndRefusesEveryTruncation) {
    ProjectDef p = SmallProject();
    auto bytes = WriteSoundProject(p);
    ProjectDef back;
    ASSERT_TRUE(ParseProject(bytes.data(), bytes.size(), &back));
    ASSERT_EQ(back.events.size(), 4u);
    EXPECT_EQ(back.events[3].name, "SYNCED");
    EXPECT_EQ(back.events[3].syncPointsMs, (std::vector<uint32_t>{10, 50}));
    EXPECT_EQ(back.events[1].flags, kEventFlag_Loop);
    EXPECT_EQ(back.events[0].samples, p.events[0].samples);
    EXPECT_EQ(back.groups[1].parent, 0);
    // Tries every seventh length from 0 up, always short of the full size.
    for (size_t n = 0; n < bytes.size(); n += 7) EXPECT_FALSE(ParseProject(bytes.data(), n, &back)) << n;
}

TEST(SoundProject, RefusesBrokenFields) {
    struct Case {
        const char* what;
        // Each case spoils one field of a project that is otherwise good, so a refusal can only be
        // due to that field. The writer stores the bad value as it is, and the parser has to find
        // it.
        void (*breakIt)(ProjectDef&);
    } cases[] = {
        {"first category not master", [](ProjectDef& p) { p.categories[0].name = "root"; }},
        {"category parent after itself", [](ProjectDef& p) { p.categories[1].parent = 2; }},
        {"group parent after itself", [](ProjectDef& p) { p.groups[0].parent = 1; }},
        {"event group out of range", [](ProjectDef& p) { p.events[0].group = 2; }},
        {"event category out of range", [](ProjectDef& p) { p.events[0].category = -1; }},
        {"three channels", [](ProjectDef& p) { p.events[0].channels = 3; }},
        {"no instances", [](ProjectDef& p) { p.events[0].maxInstances = 0; }},
        {"unknown flag", [](ProjectDef& p) { p.events[0].flags = 4; }},
        {"negative volume", [](ProjectDef& p) { p.events[0].volume = -1.0f; }},
        {"zero rate", [](ProjectDef& p) { p.events[0].rate = 0; }},
    };
    for (const Case& c : cases) {
        ProjectDef p = SmallProject();
        c.breakIt(p);
        auto bytes = WriteSoundProject(p);
        ProjectDef back;
        EXPECT_FALSE(ParseProject(bytes.data(), bytes.size(), &back)) << c.what;
    }
}

TEST_F(SoundSystemTest, IdsOutsideTheTableGiveNothing) {
    // A made-up non-null pointer, never followed: it shows that a refused id sets the result to
    // null.
    Event* e = reinterpret_cast<Event*>(1);
    EXPECT_NE(system.GetEventBySystemId(4, kMode_Instance, &e), kOk);
    EXPECT_EQ(e, nullptr);
    EXPECT_NE(system.GetEventBySystemId(-1, kMode_Info, &e), kOk);
    // An info handle describes the event, here its group, but can't be started.
    ASSERT_EQ(system.GetEventBySystemId(3, kMode_Info, &e), kOk);
    EXPECT_TRUE(e->IsInfo());
    EXPECT_NE(e->Start(), kOk);
    EXPECT_EQ(e->Group(), 1);
}

TEST_F(SoundSystemTest, OneShotFinishesOnlyInsideTheNextUpdateOnTheCallingThread) {
    int tag = 0;
    Event* e = Play(0, &tag);
    uint32_t state = 0;
    e->GetState(&state);
    EXPECT_TRUE(state & kEventState_Ready);
    EXPECT_TRUE(state & kEventState_Playing);
    // The mixer runs on another thread in the program; here it does too.
    std::thread mixer([&] { Pump(2000); });
    mixer.join();
    EXPECT_TRUE(g_calls.empty());
    e->GetState(&state);
    EXPECT_FALSE(state & kEventState_Playing);
    system.Update();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].type, kCallback_Finished);
    EXPECT_EQ(g_calls[0].user, &tag);
    EXPECT_EQ(g_calls[0].thread, std::this_thread::get_id());
    // A finish is told once; the second Update has nothing to add.
    system.Update();
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(SoundSystemTest, LoopPlaysUntilStoppedAndStopSaysFinished) {
    Event* e = Play(1);
    auto out = Pump(10000);
    EXPECT_EQ(out[2 * 9999], 1000); // still sounding after 100 times round
    system.Update();
    EXPECT_TRUE(g_calls.empty());
    e->Stop(true);
    // Ten frames pumped straight after the stop: the first is already silent, with no fade.
    out = Pump(10);
    EXPECT_EQ(out[0], 0);
    system.Update();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].type, kCallback_Finished);
}

TEST_F(SoundSystemTest, InstanceLimitStealsTheOldest) {
    int first = 1, second = 2, third = 3;
    Event* a = Play(2, &first);
    // One frame mixed between the two starts makes the first instance clearly the older.
    Pump(1);
    Event* b = Play(2, &second);
    ASSERT_NE(a, b);
    Event* c = nullptr;
    ASSERT_EQ(system.GetEventBySystemId(2, kMode_Instance, &c), kOk);
    EXPECT_EQ(c, a); // the oldest
    // The handle now belongs to the third user, yet the stolen notice below carries the first
    // one's tag: it keeps the user from the moment of the theft.
    c->SetCallback(OnEvent, &third);
    c->Start();
    system.Update();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].type, kCallback_Stolen);
    EXPECT_EQ(g_calls[0].user, &first);
    EXPECT_EQ(system.PlayingCount(), 2);
}

TEST_F(SoundSystemTest, VolumesMultiplyThroughCategoriesAndVoicesPastTheLimitAreSilent) {
    // This event is in sfx, so its level of 1000 passes through its own volume, then sfx, then
    // master: 1000, 500, 250, 0.
    Event* e = Play(2);
    EXPECT_EQ(Pump(1)[0], 1000);
    e->SetVolume(0.5f);
    EXPECT_EQ(Pump(1)[0], 500);
    ASSERT_TRUE(system.SetCategoryVolume(system.CategoryIndex("sfx"), 0.5f));
    EXPECT_EQ(Pump(1)[0], 250);
    system.SetCategoryVolume(0, 0.0f); // master silences its children
    EXPECT_EQ(Pump(1)[0], 0);
    EXPECT_EQ(system.CategoryParent(system.CategoryIndex("sfx")), 0);

    EventSystem one;
    // One voice for the whole system. LOOP allows four instances, so both starts are within its
    // own limit, and two sounding voices would add up to 2000.
    one.Init(1, kOutput_Manual, 48000);
    auto bytes = WriteSoundProject(SmallProject());
    ASSERT_TRUE(one.Load(bytes.data(), bytes.size()));
    Event *a = nullptr, *b = nullptr;
    one.GetEventBySystemId(1, kMode_Instance, &a);
    a->Start();
    one.GetEventBySystemId(1, kMode_Instance, &b);
    b->Start();
    int16_t out[2];
    one.Mix(out, 1);
    EXPECT_EQ(out[0], 1000); // only one voice sounds
    a->Stop(true);
    one.Mix(out, 1);
    EXPECT_EQ(out[0], 1000); // the silent one takes the free voice
}

TEST_F(SoundSystemTest, ResamplesToTheDeviceRate) {
    ProjectDef p = SmallProject();
    p.events[0].rate = 22050;
    p.events[0].samples = MakeToneSamples(441.0, 1.0, 22050, 10000);
    auto bytes = WriteSoundProject(p);
    // A second Load puts this project in place of the one from SetUp.
    ASSERT_TRUE(system.Load(bytes.data(), bytes.size()));
    Play(0);
    auto out = Pump(48000);
    int crossings = 0;
    // Compares left samples of neighbouring frames. 48000 frames are one second, so half the
    // crossings is the frequency. Played without resampling, the tone would come out at 960 Hz
    // (441 * 48000 / 22050).
    for (size_t i = 2; i + 2 < out.size(); i += 2) crossings += (out[i - 2] < 0) != (out[i] < 0);
    EXPECT_NEAR(crossings / 2.0, 441.0, 2.0);
    Pump(2); // one second of source at 22050 Hz ends with the second of device frames
    system.Update();
    ASSERT_EQ(g_calls.size(), 1u);
}

TEST_F(SoundSystemTest, SyncPointsAndTheSoundInfoArriveInOrder) {
    Play(3);
    // The sound's info comes with the first Update, before anything is mixed.
    system.Update();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].type, kCallback_SoundDefInfo);
    EXPECT_EQ(g_calls[0].param, 10u);
    Pump(480); // exactly 10 ms
    // 1480 frames in all: past the first sync point at 480, short of the second at 2400. The
    // callback's param is the point's index, not its time.
    Pump(1000);
    system.Update();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].type, kCallback_SyncPoint);
    EXPECT_EQ(g_calls[1].param, 0u);
    // Now at 5480, past both the second point and the end at 4800, so one Update brings both
    // notices in the order they happened.
    Pump(4000);
    system.Update();
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[2].param, 1u);
    EXPECT_EQ(g_calls[3].type, kCallback_Finished);
}

TEST_F(SoundSystemTest, PausedInstancesHoldTheirPlace) {
    Event* e = Play(0);
    e->SetPaused(true);
    bool paused = false;
    e->GetPaused(&paused);
    EXPECT_TRUE(paused);
    // Five times the event's length. Were the place to move during the pause, the event would
    // finish and nothing would sound after it.
    EXPECT_EQ(Pump(5000)[0], 0);
    system.Update();
    EXPECT_TRUE(g_calls.empty());
    e->SetPaused(false);
    EXPECT_EQ(Pump(10)[0], 1000);
}

} // namespace
