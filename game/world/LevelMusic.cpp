/*
 * Turns requests for music into fades and cue starts. SetAreaMusic and PlayJingle record the
 * wanted number and start a fade; UpdateMusic, run once a frame, waits the fade out and then makes
 * the wanted number the playing one. The playing numbers live in the MusicPlayer, so a new
 * LevelMusic takes them over instead of restarting the track. A jingle goes before the area track,
 * whose number stays in playingAreaMusic meanwhile.
 */
#include "game/world/LevelMusic.h"

#include "game/core/GameSoundPlayer.h"

namespace {

// The game's music numbers, in their own order; the cue ids follow the cue list.
constexpr MusicCue kCues[29] = {
    {249, "MUSIC_SEQ_SONG1"},
    {250, "MUSIC_SEQ_SONG2"},
    {251, "MUSIC_SEQ_SONG3"},
    {230, "MUSIC_SEQ_DAY_TRAVEL_1"},
    {227, "MUSIC_SEQ_BURNING_TOWN"},
    {226, "MUSIC_SEQ_BOSS_BATTLE"},
    {233, "MUSIC_SEQ_FILE_SELECT"},
    {236, "MUSIC_SEQ_FOUND_ITEM"},
    {244, "MUSIC_SEQ_GORVO_CONVERSATION"},
    {247, "MUSIC_SEQ_SOLVED_PUZZLE"},
    {232, "MUSIC_SEQ_END_CREDITS1"},
    {248, "MUSIC_SEQ_SOMETHING_IS_WRONG"},
    {229, "MUSIC_SEQ_DANCE_ROOM1"},
    {228, "MUSIC_SEQ_CAVERNS1"},
    {240, "MUSIC_SEQ_LAST_CHALLENGE"},
    {245, "MUSIC_SEQ_GORVO_FINAL_BATTLE"},
    {231, "MUSIC_SEQ_DAY_TRAVEL_2"},
    {239, "MUSIC_SEQ_LABYRINTHS_AMBIENT"},
    {235, "MUSIC_SEQ_FINAL_PUZZLE_FANFARE_AFTERGLOW"},
    {234, "MUSIC_SEQ_FINAL_PUZZLE_BUILDUP_HOLD"},
    {252, "MUSIC_SEQ_STAGE_CLEAR"},
    {254, "MUSIC_SEQ_TOWN_BELL_DANGER1"},
    {237, "MUSIC_SEQ_GENIE_ROOM"},
    {241, "MUSIC_SEQ_NPC_TALK_01"},
    {242, "MUSIC_SEQ_NPC_TALK_02"},
    {243, "MUSIC_SEQ_PANDEMONIUM"},
    {246, "MUSIC_SEQ_SHOP"},
    {253, "MUSIC_SEQ_TITLE_SCREEN"},
    {238, "MUSIC_SEQ_LABYRINTH_02"},
};

// Runs parallel to kCues, with entry number - 1 in both: number 8 finds cue 236 and 400 frames, so
// a row moved in one table must move in the other.
constexpr uint32_t kJingleFrames[29] = {7980, 10980, 7740, 8040, 8580,  6000, 4620, 400,  6060, 270,
                                        8760, 2580,  3900, 2040, 11040, 7920, 8340, 8580, 3000, 1380,
                                        360,  320,   4812, 4452, 4061,  3987, 4661, 5879, 8520};

class SoundFunctionsPlayer : public MusicPlayer {
public:
    void PlayCue(int32_t cueId) override { PlayMusic(cueId); }
    void FadeOut(int32_t frames) override { MusicFadeOutOrStop(frames); }
    uint32_t Clock() const override { return uint32_t(GetMusicState().frameCounter); }
};

} // namespace

const MusicCue* AreaMusicCue(uint32_t number) {
    return number >= 1 && number <= 29 ? &kCues[number - 1] : nullptr;
}

uint32_t JingleLength(uint32_t number) {
    return number >= 1 && number <= 29 ? kJingleFrames[number - 1] : 0;
}

MusicPlayer& MusicPlayer::Shared() {
    static SoundFunctionsPlayer player;
    return player;
}

// Requested equals playing, so the first update starts no new track. A jingle carried over ends at
// that update, since jingleLength is still 0 and the clock cannot be below it.
LevelMusic::LevelMusic(MusicPlayer& player)
    : player(player), requestedAreaMusic(player.playingAreaMusic), requestedJingle(player.playingJingle) {}

void LevelMusic::SetAreaMusic(uint8_t number) {
    if (number == 0) {
        fadeCountdown = kAreaFadeFrames;
        player.FadeOut(kAreaFadeFrames);
    }
    if (number == player.playingAreaMusic || number == requestedAreaMusic) return;
    // A playing track is faded first: the new number waits through 30 updates and takes over at
    // the 31st.
    if (player.playingAreaMusic != 0 && requestedJingle == 0 && player.playingJingle == 0) {
        fadeCountdown = kAreaFadeFrames;
        player.FadeOut(kAreaFadeFrames);
        requestedAreaMusic = number;
        return;
    }
    // Nothing plays, or a jingle does: the new track starts at the next update, and a playing jingle
    // ends there since its length is now 0.
    fadeCountdown = 0;
    jingleLength = 0;
    requestedAreaMusic = number;
}

void LevelMusic::PlayJingle(uint8_t number) {
    jingleLength = JingleLength(number);
    // The jingle waits 10 updates for the area track to fade, or starts at the next update when
    // none plays.
    if (player.playingAreaMusic != 0) {
        fadeCountdown = kJingleFadeFrames;
        player.FadeOut(kJingleFadeFrames);
    } else {
        fadeCountdown = 0;
    }
    requestedJingle = number;
}

void LevelMusic::StartCue(uint8_t number) {
    const MusicCue* cue = AreaMusicCue(number);
    player.PlayCue(cue ? cue->id : 0);
}

void LevelMusic::UpdateMusic() {
    if (fadeCountdown > 0) {
        --fadeCountdown;
        return;
    }
    if (requestedJingle != 0 || player.playingJingle != 0) {
        // Equal numbers mean the jingle has started, so the clock, restarted by its cue, counts
        // the jingle's own frames.
        if (requestedJingle == player.playingJingle) {
            if (player.Clock() >= jingleLength) {
                player.FadeOut(0);
                // playingAreaMusic still equals the requested track here, so this flag is what
                // makes the next update start that track again.
                jingleFinished = 1;
                player.playingJingle = 0;
                requestedJingle = 0;
            }
            return;
        }
        player.playingJingle = requestedJingle;
        StartCue(requestedJingle);
        return;
    }
    // The flag equals the playing jingle (0) unless a jingle has just ended.
    if (requestedAreaMusic == player.playingAreaMusic && jingleFinished == player.playingJingle) return;
    jingleFinished = 0;
    player.playingAreaMusic = requestedAreaMusic;
    if (requestedAreaMusic != 0) StartCue(requestedAreaMusic);
}
