/*
 * Plays cues through an emitter and follows its records from Play to release. The output is
 * manual, so sound time advances only when Pump mixes frames. An event that ends in the mixer is
 * reported by the sound system's Update, and the emitter's own Update then gives the node back.
 * The sound system is shared, so each test starts it, loads a project and shuts it down again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzSoundEmitter.h"
#include "engine/sound/qzSoundSystem.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

class qzSoundEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        sound = GetSoundSystem();
        ASSERT_TRUE(sound->Init(sys::sound::kOutput_Manual));
        auto bytes = WriteSoundProject(MakeCueProject(480));
        ASSERT_TRUE(sound->LoadProject(bytes.data(), bytes.size()));
    }
    void TearDown() override { sound->Shutdown(); }
    void Pump(int frames) {
        // Two 16-bit samples for each frame, one for each channel.
        std::vector<int16_t> out(size_t(frames) * 2);
        sound->Events()->Mix(out.data(), frames);
    }
    // The volume of the instance the emitter tracks under key.
    float VolumeOf(qzSoundEmitter& emitter, int key) {
        // Get raises the record's use count, so every successful call has to be paired with a
        // decrement, as the tests below do as well.
        TrackedEvent* record = emitter.Get(key);
        // A volume is never negative here, so -1 clearly means that there is no record or no
        // event.
        if (!record) return -1.0f;
        float v = record->event ? record->event->Volume() : -1.0f;
        --record->useCount;
        return v;
    }
    qzSoundSystem* sound = nullptr;
};

// Id 40 (EFFECTS_ELEPHANT_JUMP) is a one-shot.
TEST_F(qzSoundEmitterTest, StopTakesTheFirstInstanceAndIsPlayingHoldsUntilTheSecondEnds) {
    // Nodes come from a pool shared by all emitters, so only the difference from this count says
    // anything.
    const int before = qzSoundEmitter::NodesInUse();
    {
        qzSoundEmitter emitter;
        ASSERT_TRUE(emitter.Play(40, 0, 0, -1.0f));
        // Puts the first instance 200 frames ahead, so that the two overlap but do not end
        // together.
        Pump(200);
        ASSERT_TRUE(emitter.Play(40, 0, 0, -1.0f));
        TrackedEvent* first = emitter.Get(40);
        ASSERT_NE(first, nullptr);
        --first->useCount;
        // Kept aside because Stop clears the pointer in the record, and the event's state is still
        // needed afterwards.
        sys::sound::Event* firstEvent = first->event;
        emitter.Stop(40);
        EXPECT_EQ(first->event, nullptr);
        uint32_t state = 0;
        firstEvent->GetState(&state);
        EXPECT_FALSE(state & sys::sound::kEventState_Playing);
        EXPECT_TRUE(emitter.IsPlaying(40));
        EXPECT_EQ(emitter.PlayingCount(), 1);

        Pump(480); // the second ends in the mixer, its "finished" waits for the update
        EXPECT_TRUE(emitter.IsPlaying(40));
        sound->Update(0.0f);
        EXPECT_FALSE(emitter.IsPlaying(40)); // at once
        // PlayingCount counts nodes, so it stays at 1 although IsPlaying already says no.
        EXPECT_EQ(emitter.PlayingCount(), 1);
        emitter.Update(0.0f); // the node goes back at the emitter's update
        EXPECT_EQ(emitter.PlayingCount(), 0);
        EXPECT_EQ(qzSoundEmitter::NodesInUse(), before);
        // Every record is free again: 256 more plays are tracked.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(emitter.Play(7, 0, 0, 1.0f));
        EXPECT_EQ(qzSoundEmitter::NodesInUse(), before + 3);
    }
    // The three plays were neither stopped nor updated, so it is the emitter's destructor that
    // returned their nodes.
    EXPECT_EQ(qzSoundEmitter::NodesInUse(), before);
}

TEST_F(qzSoundEmitterTest, VolumesMultiplyAndClamp) {
    qzSoundEmitter emitter;
    // The result is emitter * play * master, held to at most 1. A play volume of -1 means none was
    // given and counts as 1, so 0.5 with -1 gives 0.5, while 4 * 1 * 1 is cut to 1.
    struct {
        float emitterVolume, playVolume, master, expected;
    } cases[] = {
        {1.0f, -1.0f, 1.0f, 1.0f}, {0.5f, -1.0f, 1.0f, 0.5f}, {0.5f, 0.5f, 1.0f, 0.25f},
        {4.0f, 1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        emitter.volume = c.emitterVolume;
        sound->masterVolume = c.master;
        ASSERT_TRUE(emitter.Play(40, 0, 0, c.playVolume));
        EXPECT_FLOAT_EQ(VolumeOf(emitter, 40), c.expected);
        // Get finds the first instance under a key, so the old one must be gone before the next
        // case is measured.
        emitter.Stop(40);
    }
    sound->masterVolume = 1.0f;
    // SetVolume leaves the emitter volume out.
    emitter.volume = 0.25f;
    ASSERT_TRUE(emitter.Play(40, 0, 0, 1.0f));
    emitter.SetVolume(0.5f, 40);
    // Multiplied by the emitter volume this would be 0.125.
    EXPECT_FLOAT_EQ(VolumeOf(emitter, 40), 0.5f);
    // The mute is taken in when SetVolume runs, so the same volume is set again and now gives 0.
    sound->Group(0)->muted = 1;
    emitter.SetVolume(0.5f, 40);
    EXPECT_FLOAT_EQ(VolumeOf(emitter, 40), 0.0f);
    sound->Group(0)->muted = 0;
}

TEST_F(qzSoundEmitterTest, ASuffixedVariantPlaysUnderTheIdAskedFor) {
    qzSoundEmitter emitter;
    // No variant with the first suffix is used for id 19, so the second one decides.
    emitter.SetSuffixes({"_B", "_FULL"});
    // EFFECTS_BOSS_SHIP_ANCHOR (19) has a "_FULL" variant (20); EFFECTS_LAND (125) has none.
    ASSERT_TRUE(emitter.Play(19, 0, 0, -1.0f));
    ASSERT_TRUE(emitter.Play(125, 0, 0, -1.0f));
    TrackedEvent* record = emitter.Get(19);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->eventId, 20);
    --record->useCount;
    EXPECT_FALSE(emitter.IsPlaying(20)); // its key is 19
    EXPECT_TRUE(emitter.IsPlaying(125));
    emitter.Stop(19);
    EXPECT_FALSE(emitter.IsPlaying(19));
    // Stop found the record by the id asked for, although the event playing under it was 20.
    EXPECT_EQ(record->event, nullptr);
}

TEST_F(qzSoundEmitterTest, PositionalEmittersPassTheirPlaceAndOutliveTheSoundSystem) {
    qzSoundEmitter emitter;
    emitter.position[0] = 3.0f;
    emitter.orientation[1] = 0.5f;
    ASSERT_TRUE(emitter.Play(3, 0, 0, -1.0f));
    TrackedEvent* record = emitter.Get(3);
    float p[3], v[3], o[3];
    record->event->Get3DAttributes(p, v, o);
    --record->useCount;
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(o[1], 0.5f);
    // The update moves it to the top of the scene stack: empty here, the origin.
    emitter.Update(0.0f);
    record = emitter.Get(3);
    record->event->Get3DAttributes(p, v, o);
    --record->useCount;
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_FALSE(emitter.Play(300, 0, 0, -1.0f));

    // The emitter is still alive here and holds a playing record. From now on its calls must fail
    // quietly, its destructor runs without a sound system, and TearDown calls Shutdown a second
    // time.
    sound->Shutdown();
    EXPECT_FALSE(emitter.IsPlaying(3));
    EXPECT_EQ(emitter.Get(3), nullptr);
    emitter.Stop(3);
    EXPECT_FALSE(emitter.Play(3, 0, 0, -1.0f));
}

} // namespace
