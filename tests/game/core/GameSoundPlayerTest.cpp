/*
 * Plays music, effects and loops through the game's sound calls on a sound system with manual
 * output and a project built in memory. The results are read from the shared music state, from the
 * player's own counters and from the captured log. That state is global, so the fixture resets it
 * before each test. UpdateSoundFocus acts as one frame: it advances a running fade and reacts to a
 * change of window focus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/sound/qzSoundSystem.h"
#include "game/core/GameSoundPlayer.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

// The print hook is a plain function without a context argument, so the text it receives is
// gathered in a global.
std::string g_log;
void Capture(const char* text) {
    g_log += text;
}

class GameSoundPlayerTest : public ::testing::Test {
protected:
    // The order counts: the log hook and the default state come first, then the sound system, then
    // the project, and the player last, as it works on both. An ASSERT that fails here skips the
    // test body.
    void SetUp() override {
        g_log.clear();
        qzSetPrintHook(&Capture);
        SetWindowHasFocus(true);
        GetMusicState() = MusicState{};
        GetSoundVolumeSettings() = SoundVolumeSettings{};
        ASSERT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
        auto bytes = WriteSoundProject(MakeCueProject(480));
        ASSERT_TRUE(GetSoundSystem()->LoadProject(bytes.data(), bytes.size()));
        player = new GameSoundPlayer();
        // Creating the player is enough to make it the current one, which the free functions such
        // as PlayMusic work through.
        ASSERT_EQ(GameSoundPlayer::Current(), player);
    }
    // The player goes while the sound system still runs, and the hook last, so that lines logged
    // during the shutdown still end up in Capture.
    void TearDown() override {
        delete player;
        GetSoundSystem()->Shutdown();
        qzSetPrintHook(nullptr);
    }
    // Reads the volume of the current music's event, or -1 when there is no record or no event, a
    // value no real volume has.
    float MusicVolume() {
        TrackedEvent* record = player->music.Get(player->currentMusic);
        if (!record) return -1.0f;
        float v = record->event ? record->event->Volume() : -1.0f;
        // Get counts its caller as a user of the record, so the use is given back here; otherwise
        // the record would look busy for ever.
        --record->useCount;
        return v;
    }
    // Null until SetUp gets that far. TearDown runs even after a failed SetUp, and deleting null
    // does nothing.
    GameSoundPlayer* player = nullptr;
};

TEST_F(GameSoundPlayerTest, FadeOutLowersTheLevelFrameByFrameThenStops) {
    PlayMusic(230);
    EXPECT_NE(g_log.find("Playing Music 230\n"), std::string::npos);
    ASSERT_TRUE(player->music.IsPlaying(230));
    MusicFadeOutOrStop(90);
    // The step is 4096 / 90 = 45.5 cut to 45. The fade thus ends by its frame count, as 90 steps
    // only remove 4050 and leave a level of 46.
    EXPECT_EQ(GetMusicState().fadeStep, -45);
    for (int frame = 1; frame < 90; ++frame) {
        UpdateSoundFocus();
        ASSERT_EQ(GetMusicState().level, 4096 - 45 * frame);
        ASSERT_TRUE(player->music.IsPlaying(230)) << frame;
        if (frame == 10) {
            // A second call keeps the remaining frames and level and changes only the step.
            MusicFadeOutOrStop(30);
            // Frames left are 90 - 10 = 80 and the level is 4096 - 450 = 3646. The new step comes
            // from the full level, 4096 / 30 = 136, not from what is left of it.
            EXPECT_EQ(GetMusicState().fadeFrames, 80);
            EXPECT_EQ(GetMusicState().level, 3646);
            EXPECT_EQ(GetMusicState().fadeStep, -136);
            // Puts the old step back so that the expected level of the outer loop holds for the
            // remaining frames.
            GetMusicState().fadeStep = -45;
        }
    }
    // After 89 frames the level is 4096 - 4005 = 91, and 2800 is the level that counts as full
    // volume.
    EXPECT_FLOAT_EQ(MusicVolume(), 91.0f / 2800.0f);
    UpdateSoundFocus();
    EXPECT_EQ(GetMusicState().level, 46);
    EXPECT_FALSE(player->music.IsPlaying(230));
    // 121 is what currentMusic holds while no music is playing.
    EXPECT_EQ(player->currentMusic, 121);
    EXPECT_NE(g_log.find("Stopping Music 230\n"), std::string::npos);
    EXPECT_EQ(GetMusicState().frameCounter, 80); // the second call reset it
}

TEST_F(GameSoundPlayerTest, MusicLevelAndIdsAboveTheTable) {
    GetSoundVolumeSettings().musicVolume = 0.5f;
    SetMusicVolume(1400);
    PlayMusic(240);
    // The level set before the start has no effect on the new music; it has to be set again
    // afterwards, giving 0.5 * 1400 / 2800 = 0.25.
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f); // the setting alone when it starts
    SetMusicVolume(1400);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.25f);
    SetMusicVolume(5600);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f); // 2800 and above: the full setting

    // Odd values are planted to show what PlayMusic touches for an id it has no music for: the
    // fade ends and the level returns to 5600, but the counter and the current music stay.
    GetMusicState().fadeFrames = 7;
    GetMusicState().level = 10;
    GetMusicState().frameCounter = 3;
    PlayMusic(255);
    EXPECT_EQ(GetMusicState().fadeFrames, 0);
    EXPECT_EQ(GetMusicState().level, 5600);
    EXPECT_EQ(GetMusicState().frameCounter, 3);
    EXPECT_EQ(player->currentMusic, 240);

    // A fade of zero frames stops the music within the call, without waiting for an update.
    MusicFadeOutOrStop(0);
    EXPECT_EQ(player->currentMusic, 121);
    EXPECT_FALSE(IsMusicPaused());
    g_log.clear();
    PauseMusic(); // no music: only the flag
    EXPECT_EQ(g_log, "");
}

// Two objects share one playing loop. Each counted start raises the loop's count, each release
// lowers it, and the sound stops only when the count reaches 0.
TEST_F(GameSoundPlayerTest, CountedLoopsPlayOnceAndStopWithTheLastRelease) {
    PositionalLoopSound first, second;
    bool counted = false;
    EXPECT_EQ(PlayLoopingSound(3, &counted), 3);
    first.Start(3, 127, FixedVec2{}, counted);
    EXPECT_TRUE(counted);
    EXPECT_EQ(PlayLoopingSound(3, &counted), 3);
    second.Start(3, 127, FixedVec2{}, counted);
    EXPECT_EQ(player->loopCounts[3], 2);
    EXPECT_EQ(player->effects.PlayingCount(), 1);
    first.Release();
    first.Release(); // a record gives its user back once
    EXPECT_TRUE(player->effects.IsPlaying(3));
    EXPECT_EQ(player->loopCounts[3], 1);
    second.Release();
    EXPECT_FALSE(player->effects.IsPlaying(3));
    EXPECT_EQ(player->loopCounts[3], 0);
    // Ids from 12 up, and any id without focus, play as plain effects, uncounted.
    PlayLoopingSound(12);
    SetWindowHasFocus(false);
    PlayLoopingSound(4);
    SetWindowHasFocus(true);
    EXPECT_EQ(player->loopCounts[4], 0);
    // These are ids 12 and 4; loop 3 has already stopped.
    EXPECT_EQ(player->effects.PlayingCount(), 2);
}

// A loop started without focus, or a plain effect of a loop id, is not a counted user: its release
// leaves another object's shared loop playing. A counted loop stopped by the focus loss is given back.
TEST_F(GameSoundPlayerTest, OnlyACountedStartIsGivenBack) {
    PositionalLoopSound shared, unfocused, plain;
    bool counted = false;
    // Each start is read after its play: the counted flag is set by the call.
    auto start = [&counted](PositionalLoopSound& loop) {
        // The play is a statement of its own because C++ does not fix the order in which arguments
        // are evaluated: counted could be read before the call has set it.
        const int32_t id = PlayLoopingSound(8, &counted);
        loop.Start(id, 127, FixedVec2{}, counted);
    };
    start(shared);
    EXPECT_TRUE(counted);
    SetWindowHasFocus(false);
    start(unfocused);
    EXPECT_FALSE(counted);
    SetWindowHasFocus(true);
    // Without the fourth argument the record is not a counted user, so its release leaves the
    // count alone.
    plain.Start(PlaySoundEffect(8), 127, FixedVec2{});
    unfocused.Release();
    plain.Release();
    EXPECT_EQ(player->loopCounts[8], 1);
    EXPECT_TRUE(player->effects.IsPlaying(8));
    player->effects.Stop(8); // as the focus loss stops it
    // The count must drop although the sound is already silent, or the next start of loop 8 would
    // find a user that no longer exists.
    shared.Release();
    EXPECT_EQ(player->loopCounts[8], 0);
}

// The level stays at 4051 while the focus is away, though the frame counter goes on to 3. The
// frame that regains the focus neither fades nor counts, and the one after it continues with 4006
// and 4.
TEST_F(GameSoundPlayerTest, LosingFocusPausesMusicAndLoopsAndRegainingSkipsThatFramesFade) {
    PlayMusic(250);
    PlayLoopingSound(8);
    MusicFadeOutOrStop(90);
    struct Step {
        bool focus;
        bool paused;
        bool loopPlaying;
        int level;
        int frameCounter;
    } steps[] = {
        {true, false, true, 4051, 1}, {false, true, false, 4051, 2}, {false, true, false, 4051, 3},
        {true, false, true, 4051, 3}, {true, false, true, 4006, 4},
    };
    for (const Step& s : steps) {
        SetWindowHasFocus(s.focus);
        UpdateSoundFocus();
        EXPECT_EQ(IsMusicPaused(), s.paused);
        EXPECT_EQ(player->effects.IsPlaying(8), s.loopPlaying);
        EXPECT_EQ(GetMusicState().level, s.level);
        EXPECT_EQ(GetMusicState().frameCounter, s.frameCounter);
    }
    EXPECT_NE(g_log.find("Pausing Music 250 to 1\n"), std::string::npos);
    EXPECT_NE(g_log.find("Pausing Music 250 to 0\n"), std::string::npos);
    // Stopping and restarting the loop for the focus does not change its number of users.
    EXPECT_EQ(player->loopCounts[8], 1);
}

// Each whole range beyond the dead zone costs one step of volume: 127 - (10 - 4) = 121. With
// vertical set, the y distance is charged too, another 9 - 4 = 5, which gives 116. The result does
// not fall below minimum, and a range of 0 gives maximum at once.
TEST_F(GameSoundPlayerTest, PositionalVolumeFollowsTheDistance) {
    struct Case {
        int dx, dy; // in ranges
        uint8_t deadZone, vertical;
        int minimum, maximum;
        Fixed range;
        int expected;
    } cases[] = {
        {10, 0, 4, 0, 0, 127, kFixedOne * 8, 121},
        {-10, 0, 4, 0, 0, 127, kFixedOne * 8, 121},
        {3, 0, 4, 0, 0, 127, kFixedOne * 8, 127},
        {10, 9, 4, 1, 0, 127, kFixedOne * 8, 116},
        {10, 9, 4, 0, 0, 127, kFixedOne * 8, 121},
        {200, 0, 0, 0, 20, 127, kFixedOne * 8, 20},
        {10, 0, 4, 0, 0, 100, 0, 100},
    };
    // The sound has to be playing, as the records below only refer to it by id.
    PlayLoopingSound(5);
    for (const Case& c : cases) {
        PositionalLoopSound loop;
        loop.id = 5;
        loop.deadZone = c.deadZone;
        loop.vertical = c.vertical;
        loop.minimum = c.minimum;
        loop.maximum = c.maximum;
        loop.range = c.range;
        // Away from the origin, because a zero vector counts as no listener.
        const FixedVec2 listener{kFixedOne * 100, kFixedOne * 100};
        const int stepX = c.range ? c.range : kFixedOne;
        // Half a range further out: the division truncates toward zero on either side.
        const int half = c.dx < 0 ? -stepX / 2 : stepX / 2;
        // At -10.5 ranges, truncation gives 10 and a volume of 121, where flooring would give 11
        // and 120.
        loop.source = {listener.x + c.dx * stepX + half, listener.y + c.dy * stepX};
        EXPECT_FALSE(loop.Update(listener));
        EXPECT_EQ(loop.lastVolume, c.expected) << c.dx << "," << c.dy;
    }
    // No listener or no source: nothing changes.
    PositionalLoopSound idle;
    idle.id = 5;
    idle.lastVolume = 9;
    idle.source = {kFixedOne, kFixedOne};
    idle.Update(FixedVec2::kZero);
    EXPECT_EQ(idle.lastVolume, 9);
    // A self-deleting record goes once its sound is no longer heard.
    auto* gone = new PositionalLoopSound;
    gone->id = 6;
    gone->selfDelete = 1;
    // True means that the record has deleted itself, so gone must not be used or deleted after
    // this call. Sound 6 was never started.
    EXPECT_TRUE(gone->Update(FixedVec2{kFixedOne, kFixedOne}));
}

} // namespace
