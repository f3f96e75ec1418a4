/*
 * Drives the sound system without an audio device: the output is manual, so playback moves on when
 * Pump mixes frames, and the records of finished events are cleared in a later update. Fixture
 * tests load a project built in memory and play ids through a SoundGroup, which returns a
 * TrackedEvent record holding the playing event. They then read those records, the groups' pending
 * unload lists, the event system's counters and the log. The log gathers in one string through a
 * print hook, which SetUp installs after clearing the string and TearDown removes once the sound
 * system is shut down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/sound/SoundCueTable.h"
#include "engine/sound/qzSoundSystem.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

std::string g_log;
// The print hook is a plain function pointer, so the text it collects has to live at file scope.
void Capture(const char* text) {
    g_log += text;
}

class qzSoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        qzSetPrintHook(&Capture);
        ASSERT_TRUE(sound.Init(sys::sound::kOutput_Manual));
        Load(MakeCueProject(480));
    }
    void TearDown() override {
        sound.Shutdown();
        qzSetPrintHook(nullptr);
    }
    void Load(const sys::sound::ProjectDef& project) {
        auto bytes = WriteSoundProject(project);
        // A failed ASSERT ends this helper and not the test that called it.
        ASSERT_TRUE(sound.LoadProject(bytes.data(), bytes.size()));
    }
    void Pump(int frames) {
        // Two 16-bit samples per frame, one for each stereo channel.
        std::vector<int16_t> out(size_t(frames) * 2);
        sound.Events()->Mix(out.data(), frames);
    }
    qzSoundSystem sound;
};

TEST_F(qzSoundSystemTest, GroupsAreBuiltAsTheTableSays) {
    // Capacity is the number of plays a group can track at once. The mode decides how its pending
    // unloads are handled: groups of mode 1 flush them in each update.
    struct {
        int capacity, mode, listener;
    } expected[3] = {{256, 2, 0}, {8, 0, -1}, {2, 1, -1}};
    for (int g = 0; g < 3; ++g) {
        SoundGroup* group = sound.Group(g);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(int(group->tracked.size()), expected[g].capacity);
        EXPECT_EQ(group->pendingMode, expected[g].mode);
        EXPECT_EQ(group->listenerIndex, expected[g].listener);
    }
    EXPECT_EQ(sound.Group(3), nullptr);
    // The valid ids are 0 to 254.
    EXPECT_EQ(sound.EventCount(), 255);
    EXPECT_EQ(sound.EventGroup(230), 1);
}

TEST_F(qzSoundSystemTest, PlayingTwiceKeepsOnePendingEntryPerIdInOrder) {
    SoundGroup* g0 = sound.Group(0);
    ASSERT_NE(g0->Play(5), nullptr);
    ASSERT_NE(g0->Play(5), nullptr);
    ASSERT_NE(g0->Play(2), nullptr);
    ASSERT_NE(g0->Play(9), nullptr);
    // Four plays leave three entries, because 5 is listed once. The list is kept sorted by id, so
    // it reads 2, 5, 9 and not the order of play.
    ASSERT_EQ(g0->PendingCount(), 3);
    EXPECT_EQ(g0->PendingAt(0).eventId, 2);
    EXPECT_EQ(g0->PendingAt(1).eventId, 5);
    EXPECT_EQ(g0->PendingAt(2).eventId, 9);
    EXPECT_TRUE(g0->RemovePending(5));
    EXPECT_FALSE(g0->RemovePending(5));
    // Removing 5 closes the gap, and 9 moves from index 2 to index 1.
    EXPECT_EQ(g0->PendingAt(1).eventId, 9);
    const uint32_t freed = sound.Events()->FreedCount();
    // Events of a resident group stay loaded, so the flush empties the list without freeing
    // anything.
    sound.AddResidentGroup(sound.EventGroup(9));
    g0->FlushPending();
    EXPECT_EQ(g0->PendingCount(), 0);
    EXPECT_EQ(sound.Events()->FreedCount(), freed); // both ids live in the resident group
}

TEST_F(qzSoundSystemTest, VolumesClampAndMutedIsZero) {
    SoundGroup* g1 = sound.Group(1);
    struct {
        float master, group, event;
        uint8_t muted;
        float expected;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 0, 1.0f},  {0.5f, 0.5f, 1.0f, 0, 0.25f}, {1.0f, 3.0f, 1.0f, 0, 1.0f},
        {1.0f, 1.0f, -2.0f, 0, 0.0f}, {1.0f, 1.0f, 1.0f, 1, 0.0f},
    };
    for (const auto& c : cases) {
        sound.masterVolume = c.master;
        g1->groupVolume = c.group;
        g1->muted = c.muted;
        // Set before Play, because the volume checked is the one the event starts with.
        sound.SetEventVolume(7, c.event);
        TrackedEvent* record = g1->Play(7);
        ASSERT_NE(record, nullptr);
        EXPECT_FLOAT_EQ(record->event->Volume(), c.expected);
        // Gives the record back, so that the next case starts a new event.
        g1->StopAll();
    }
    sound.masterVolume = 1.0f;
}

TEST_F(qzSoundSystemTest, The257thPlayIsUntrackedAndIdsOutsideTheTableLog) {
    SoundGroup* g0 = sound.Group(0);
    // Ids 0 to 199 and then 0 to 55 again fill all 256 records of group 0.
    for (int i = 0; i < 256; ++i) ASSERT_NE(g0->Play(i % 200), nullptr) << i;
    const int playing = sound.Events()->PlayingCount();
    // A null result here means that the event is not tracked, not that it failed to start.
    EXPECT_EQ(g0->Play(210), nullptr);
    EXPECT_EQ(sound.Events()->PlayingCount(), playing + 1); // it plays all the same
    EXPECT_EQ(g0->Play(255), nullptr);
    EXPECT_NE(g_log.find("no event 255"), std::string::npos);
}

// An id the project lacks is asked for at every hit or step of the game: each id is said once, with
// the project's name, until another project is loaded.
TEST_F(qzSoundSystemTest, AnEventTheProjectLacksIsSaidOnceForEachId) {
    const auto count = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = g_log.find(text); at != std::string::npos; at = g_log.find(text, at + 1)) ++n;
        return n;
    };
    SoundGroup* g0 = sound.Group(0);
    // The two ids alternate, so remembering just the last missing id would not be enough to keep
    // the log at two lines.
    for (int i = 0; i < 27; ++i) EXPECT_EQ(g0->Play(9999 - i % 2), nullptr);
    EXPECT_EQ(count("qzSoundSystem: no event 9999 in sound.fev"), 1u) << g_log;
    EXPECT_EQ(count("qzSoundSystem: no event 9998 in sound.fev"), 1u) << g_log;
    EXPECT_EQ(count("no event"), 2u) << g_log;
    Load(MakeCueProject(480));
    EXPECT_EQ(g0->Play(9999), nullptr);
    // The log was not cleared, so 2 is the line from before the reload plus one new line.
    EXPECT_EQ(count("no event 9999"), 2u) << g_log;
}

// A zeroed, random or lying project is refused with a line naming it.
TEST_F(qzSoundSystemTest, ABrokenProjectIsRefusedWithALineNamingIt) {
    const std::vector<uint8_t> good = WriteSoundProject(MakeCueProject(480));
    std::vector<uint8_t> random = good;
    // The fixed seed gives the same bytes in each run. The top byte of the state is used because
    // the low bits of such a generator repeat after short cycles.
    uint32_t state = 72;
    for (uint8_t& byte : random) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> huge = good;
    // Four bytes of 0xFF claim 4294967295 events, far more than the data can hold.
    for (size_t at = 16; at < 20; ++at) huge[at] = 0xFF; // the event count
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(good.size(), 0), random, huge}) {
        g_log.clear();
        EXPECT_FALSE(sound.LoadProject(bytes.data(), bytes.size()));
        EXPECT_NE(g_log.find("sound.fev"), std::string::npos) << g_log;
    }
}

TEST_F(qzSoundSystemTest, OneShotFinishesInTheNextUpdateAndLoopsPlayOn) {
    SoundGroup* g1 = sound.Group(1);
    TrackedEvent* shot = g1->Play(0);
    TrackedEvent* loop = g1->Play(3); // EFFECTS_AMBIENCE_CRICKETS
    ASSERT_TRUE(shot && loop);
    Pump(48000);
    // The one-shot ended during the mix, but its record keeps the event until the next update.
    EXPECT_NE(shot->event, nullptr);
    sound.Update(1.0f / 60);
    EXPECT_EQ(shot->event, nullptr);
    EXPECT_NE(loop->event, nullptr);
    Pump(48000);
    sound.Update(1.0f / 60);
    EXPECT_NE(loop->event, nullptr);
    // The emitter's part: drop the use and the record is free again.
    shot->useCount = 0;
    // A record can be taken again once it has neither an event nor a use, so Play returns the same
    // one.
    EXPECT_EQ(g1->Play(1), shot);
}

TEST_F(qzSoundSystemTest, TheInstanceLimitStealsTheOldest) {
    // The second argument limits each event to two instances.
    auto project = MakeCueProject(480, 2);
    Load(project);
    SoundGroup* g1 = sound.Group(1);
    TrackedEvent* a = g1->Play(10);
    // One mixed frame makes the first instance older than the second, which settles which one the
    // third play takes.
    Pump(1);
    TrackedEvent* b = g1->Play(10);
    TrackedEvent* c = g1->Play(10);
    ASSERT_TRUE(a && b && c);
    // Until the update, two records point at the same instance; the update then clears the record
    // that lost it.
    EXPECT_EQ(a->event, c->event); // the same instance, started again
    sound.Update(0.0f);
    EXPECT_EQ(a->event, nullptr);
    EXPECT_NE(b->event, nullptr);
    EXPECT_NE(c->event, nullptr);
}

TEST_F(qzSoundSystemTest, AFinishedEventOfAModeOneGroupQueuesAnUnloadOnlyWhenNoOtherRecordPlaysIt) {
    SoundGroup* g2 = sound.Group(2);
    TrackedEvent* first = g2->Play(20);
    Pump(100);
    TrackedEvent* second = g2->Play(20);
    ASSERT_TRUE(first && second);
    first->useCount = second->useCount = 0;
    const uint32_t freed = sound.Events()->FreedCount();
    // An event lasts 480 frames. The first has now had 100 + 400 = 500 and is over, while the
    // second has had 400 and ends in the next Pump.
    Pump(400); // the first ends, the second plays on
    // Updates the event system alone, because sound.Update would also flush the list before it
    // could be checked.
    sound.Events()->Update();
    EXPECT_EQ(g2->PendingCount(), 0);
    Pump(400);
    sound.Events()->Update();
    ASSERT_EQ(g2->PendingCount(), 1);
    EXPECT_EQ(g2->PendingAt(0).eventId, 20);
    sound.Update(0.0f); // mode-1 groups flush every frame
    EXPECT_EQ(g2->PendingCount(), 0);
    EXPECT_EQ(sound.Events()->FreedCount(), freed + 1);
    // Playing it again takes it off the list.
    g2->InsertPending(nullptr, 20);
    g2->Play(20);
    EXPECT_EQ(g2->PendingCount(), 0);
}

TEST_F(qzSoundSystemTest, DuckingFollowsItsTimelineOnlyWhenConfigured) {
    SoundGroup* g1 = sound.Group(1);
    TrackedEvent* record = g1->Play(3);
    // Without SetDucking an event belongs to no duck class, and the level stays at 1.
    EXPECT_EQ(record->duckClass, -1);
    sound.UpdateDucking(0.5f);
    EXPECT_FLOAT_EQ(sound.DuckLevel(), 1.0f);
    g1->StopAll();
    sound.Update(0.0f);

    auto project = MakeCueProject(480);
    project.categories.push_back({"voice", 0, 1.0f});
    project.categories.push_back({"sfx_quiet", 2, 1.0f});
    project.events[0].category = 3; // ducking
    project.events[1].category = 4; // ducked through its parent "sfx"
    // Looping keeps the ducking event alive until the test stops it.
    project.events[0].flags = sys::sound::kEventFlag_Loop;
    Load(project);
    // Category 3 ducks categories 1 and 2 down to 0.2. Category 4 is not named and is covered
    // through its parent, category 2.
    sound.SetDucking(3, 1, 2, 0.2f);
    TrackedEvent* ducked = g1->Play(1);
    ASSERT_NE(ducked, nullptr);
    EXPECT_EQ(ducked->duckClass, 0);
    TrackedEvent* ducking = g1->Play(0);
    EXPECT_EQ(ducking->duckClass, 1);
    EXPECT_EQ(sound.DuckingEventsPlaying(), 1);
    // 0.3 s of ducking in 0.05 s frames: down 0.4 a frame, clamped at 0.2.
    const float down[] = {0.6f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    for (float expected : down) {
        sound.UpdateDucking(0.05f);
        EXPECT_NEAR(sound.DuckLevel(), expected, 1e-5f);
    }
    // Both ducked categories carry the level, not just DuckLevel itself.
    EXPECT_NEAR(sound.Events()->CategoryVolume(1), 0.2f, 1e-5f);
    EXPECT_NEAR(sound.Events()->CategoryVolume(2), 0.2f, 1e-5f);
    ducking->event->Stop(false);
    // The count of ducking events drops when the event system delivers the stop, so this has to
    // come before the check.
    sound.Events()->Update();
    EXPECT_EQ(sound.DuckingEventsPlaying(), 0);
    // Holds while the timer has not passed 1.0 s (nine frames of 1/8 s), then rises 0.5 a frame.
    for (int i = 0; i < 9; ++i) {
        // 0.125 is exact in binary, so eight frames add up to exactly 1.0, which has not yet
        // passed the limit; the ninth frame therefore still holds.
        sound.UpdateDucking(0.125f);
        EXPECT_NEAR(sound.DuckLevel(), 0.2f, 1e-5f) << i;
    }
    // From 0.2 the level goes to 0.7, and the next step, 1.2, is clamped to 1.
    const float up[] = {0.7f, 1.0f, 1.0f};
    for (float expected : up) {
        sound.UpdateDucking(0.125f);
        EXPECT_NEAR(sound.DuckLevel(), expected, 1e-5f);
    }
    EXPECT_FLOAT_EQ(sound.Events()->CategoryVolume(1), 1.0f);
}

TEST_F(qzSoundSystemTest, CategoryVolumesReachTrackedEventsAndTheReportNamesCues) {
    SoundGroup* g2 = sound.Group(2);
    TrackedEvent* record = g2->Play(125);
    ASSERT_NE(record, nullptr);
    // A volume set by hand on the event does not last: ApplyCategoryVolumes works it out again,
    // here as the master's 0.5.
    record->event->SetVolume(0.1f);
    sound.masterVolume = 0.5f;
    sound.ApplyCategoryVolumes();
    EXPECT_FLOAT_EQ(record->event->Volume(), 0.5f);
    sound.masterVolume = 1.0f;
    sound.ReportSoundMemory();
    EXPECT_NE(g_log.find("SFX mem usage"), std::string::npos);
    EXPECT_NE(g_log.find("Group 0/: "), std::string::npos);
    EXPECT_NE(g_log.find("\nEFFECTS_LAND: "), std::string::npos);
    EXPECT_NE(g_log.find("END SFX mem usage"), std::string::npos);
}

TEST_F(qzSoundSystemTest, ANewProjectLeavesNoRecordHoldingAnOldEvent) {
    TrackedEvent* record = sound.Group(1)->Play(3);
    ASSERT_NE(record, nullptr);
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(sound.LoadProject(junk, sizeof junk)); // refused: the old project plays on
    EXPECT_NE(record->event, nullptr);
    Load(MakeCueProject(100));
    // The record belongs to its group and outlives the project, so the pointer can still be read
    // after the load; just its event is cleared.
    EXPECT_EQ(record->event, nullptr);
    EXPECT_EQ(sound.Group(0)->PendingCount(), 0);
    sound.Update(0.0f); // nothing of the old project is delivered
    EXPECT_EQ(record->event, nullptr);
}

TEST(SoundCueTable, FindsNamesWithoutCase) {
    EXPECT_EQ(SoundCueTable::FindByName("EFFECTS_LAND"), 125);
    EXPECT_EQ(SoundCueTable::FindByName("effects_land"), 125);
    // A mere prefix of a name does not match.
    EXPECT_EQ(SoundCueTable::FindByName("EFFECTS_LAN"), -1);
    EXPECT_EQ(SoundCueTable::FindByName(nullptr), -1);
    EXPECT_STREQ(SoundCueTable::Name(121), "EFFECTS_INTERFACE_YOU_TOTALLY_ROCK_AT_THIS_GAME_DUDE");
    EXPECT_STREQ(SoundCueTable::Name(254), "MUSIC_SEQ_TOWN_BELL_DANGER1");
    EXPECT_EQ(SoundCueTable::Name(255), nullptr);
    // If a name occurred twice, FindByName could return just one of its ids, and the other id
    // would fail here.
    for (int id = 0; id < SoundCueTable::kCount; ++id)
        EXPECT_EQ(SoundCueTable::FindByName(SoundCueTable::Name(id)), id); // no name repeats
}

TEST(qzSoundSystem, WithoutAProjectNothingStarts) {
    qzSoundSystem sound;
    // Called before Init, StartEvent must answer with null.
    EXPECT_EQ(sound.StartEvent(0), nullptr);
    ASSERT_TRUE(sound.Init(sys::sound::kOutput_None));
    EXPECT_EQ(sound.Group(0)->Play(0), nullptr);
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(sound.LoadProject(junk, sizeof junk));
    sound.Update(0.016f);
    sound.Shutdown();
    EXPECT_FALSE(sound.IsInitialised());
}

TEST_F(qzSoundSystemTest, TheChannelListNamesEachPlayingIdOnceAGroupWithItsCount) {
    EXPECT_EQ(sound.ActiveChannelList(), "Active Channels: 0\n");
    SoundGroup* g0 = sound.Group(0);
    SoundGroup* g1 = sound.Group(1);
    struct Play {
        SoundGroup* group;
        int32_t id;
    };
    // Out of order and repeated: the list is sorted by id and counts the instances.
    for (const Play& p : {Play{g0, 9}, Play{g0, 5}, Play{g0, 5}, Play{g1, 3}, Play{g0, 2}})
        ASSERT_NE(p.group->Play(p.id), nullptr) << p.id;
    // A stopped record is not playing any more.
    TrackedEvent* stopped = g1->Play(7);
    ASSERT_NE(stopped, nullptr);
    // No update follows, so the list has to leave out a stopped event whose record has not yet
    // been through one.
    ASSERT_EQ(stopped->event->Stop(true), sys::sound::kOk);
    std::string expected = "Active Channels: " + std::to_string(sound.Events()->PlayingCount()) + "\n";
    // Groups come in order and ids are sorted within each, so 3 from group 1 stands after 2, 5 and
    // 9 from group 0. The two plays of 5 share one line.
    for (const auto& [id, count] : {std::pair{2, 1}, std::pair{5, 2}, std::pair{9, 1}, std::pair{3, 1}})
        expected +=
            "[" + std::to_string(id) + "] " + SoundCueTable::Name(id) + " x " + std::to_string(count) + "\n";
    EXPECT_EQ(sound.ActiveChannelList(), expected);
    EXPECT_NE(sound.Events()->PlayingCount(), 0);
}

} // namespace
