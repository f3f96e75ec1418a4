// Level music with a fake player and clock: area tracks, jingles, fades, and the two tables.
#include "game/world/LevelMusic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the music does, by frame; the clock counts frames since the last cue.
class FakePlayer : public MusicPlayer {
public:
    // Events are stamped with the frame number, so a call made between two runs carries the number
    // of the last frame run. Starting a cue zeroes the clock, and a jingle's length is measured
    // against that clock.
    void PlayCue(int32_t cueId) override {
        events.push_back(std::to_string(frame) + " play " + std::to_string(cueId));
        clock = 0;
    }
    void FadeOut(int32_t frames) override {
        events.push_back(std::to_string(frame) + " fade " + std::to_string(frames));
    }
    uint32_t Clock() const override { return clock; }

    // One frame: the level's update, then the clock.
    void Run(LevelMusic& music, uint32_t frames) {
        // The clock steps after the update: a cue played in frame 12 is seen at clock 1 in frame
        // 13 and at clock 270 in frame 282.
        for (uint32_t i = 0; i < frames; ++i) {
            ++frame;
            music.UpdateMusic();
            ++clock;
        }
    }

    std::vector<std::string> events;
    uint32_t frame = 0;
    uint32_t clock = 0;
};

using Events = std::vector<std::string>;

} // namespace

TEST(LevelMusic, TablesMapNumbersToCuesAndLengths) {
    struct Case {
        uint32_t number;
        int32_t cue;
        const char* name;
        uint32_t length;
    };
    const Case cases[] = {
        {1, 249, "MUSIC_SEQ_SONG1", 7980},
        {4, 230, "MUSIC_SEQ_DAY_TRAVEL_1", 8040},
        {10, 247, "MUSIC_SEQ_SOLVED_PUZZLE", 270},
        {19, 235, "MUSIC_SEQ_FINAL_PUZZLE_FANFARE_AFTERGLOW", 3000},
        {29, 238, "MUSIC_SEQ_LABYRINTH_02", 8520},
    };
    for (const Case& c : cases) {
        const MusicCue* cue = AreaMusicCue(c.number);
        ASSERT_NE(cue, nullptr) << c.number;
        EXPECT_EQ(cue->id, c.cue);
        EXPECT_STREQ(cue->name, c.name);
        EXPECT_EQ(JingleLength(c.number), c.length);
    }
    // These numbers have no entry. The cue comes back null and the length 0, so a caller must test
    // the cue before reading it.
    for (uint32_t outside : {0u, 30u, 255u}) {
        EXPECT_EQ(AreaMusicCue(outside), nullptr);
        EXPECT_EQ(JingleLength(outside), 0u);
    }
}

TEST(LevelMusic, AskingForWhatPlaysOrIsAskedForChangesNothing) {
    FakePlayer player;
    // Set before the music is built, because LevelMusic takes its first request from what the
    // player already plays.
    player.playingAreaMusic = 4;
    LevelMusic music(player);
    music.SetAreaMusic(4);
    music.SetAreaMusic(5);
    const Events afterFirst = player.events;
    music.SetAreaMusic(5);
    EXPECT_EQ(player.events, afterFirst);
    EXPECT_EQ(afterFirst, (Events{"0 fade 30"}));
    EXPECT_EQ(music.requestedAreaMusic, 5);
    EXPECT_EQ(music.fadeCountdown, 30);
}

TEST(LevelMusic, AJingleFadesTheAreaTrackPlaysItsLengthAndHandsBack) {
    FakePlayer player;
    LevelMusic music(player);
    music.SetAreaMusic(4);
    player.Run(music, 1);
    music.PlayJingle(10);
    player.Run(music, 300);
    // Ten fade frames, 2 to 11, come before the jingle in frame 12. Its length of 270 is reached
    // in frame 282, which cuts it with a fade of 0, and the area track starts again one frame
    // later.
    EXPECT_EQ(player.events,
              (Events{"1 play 230", "1 fade 10", "12 play 247", "282 fade 0", "283 play 230"}));
    EXPECT_EQ(player.playingJingle, 0);
    EXPECT_EQ(player.playingAreaMusic, 4);
}

TEST(LevelMusic, AreaMusicDuringAJingleEndsItAtOnceWithoutAFade) {
    FakePlayer player;
    LevelMusic music(player);
    music.PlayJingle(8); // nothing plays: no fade
    player.Run(music, 5);
    music.SetAreaMusic(5);
    player.Run(music, 3);
    // The cut is stamped 6, not 5: the request waits for the next update, which ends the jingle,
    // and the track follows a frame later.
    EXPECT_EQ(player.events, (Events{"1 play 236", "6 fade 0", "7 play 227"}));
}

TEST(LevelMusic, SilenceFadesOverThirtyFramesAndStaysSilent) {
    FakePlayer player;
    LevelMusic music(player);
    music.SetAreaMusic(14);
    player.Run(music, 1);
    music.SetAreaMusic(0);
    player.Run(music, 100);
    // Both fades carry frame 1, so they come before the next update, and the hundred frames that
    // follow add no event.
    EXPECT_EQ(player.events, (Events{"1 play 228", "1 fade 30", "1 fade 30"}));
    EXPECT_EQ(player.playingAreaMusic, 0);
}

TEST(LevelMusic, ANewLevelKeepsTheTrackAndEndsALeftoverJingle) {
    FakePlayer player;
    {
        // The player outlives this LevelMusic and keeps the playing numbers, which is how the next
        // one learns of track 2 and jingle 21.
        LevelMusic first(player);
        first.SetAreaMusic(2);
        player.Run(first, 1);
        first.PlayJingle(21);
        player.Run(first, 15);
    }
    ASSERT_EQ(player.playingJingle, 21);
    LevelMusic next(player);
    EXPECT_EQ(next.requestedAreaMusic, 2);
    next.SetAreaMusic(2);
    player.Run(next, 2);
    EXPECT_EQ(player.events, (Events{"1 play 250", "1 fade 10", "12 play 252", "17 fade 0", "18 play 250"}));
}
