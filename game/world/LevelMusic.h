// What plays while a level runs: the area's track, jingles that interrupt it and hand back to it, and the
// fades between them. Music numbers run from 1 to 29; the music player turns them into sound cues.
#pragma once

#include <cstdint>

struct MusicCue {
    int32_t id;
    const char* name;
};

// The cue of a music number; none outside 1..29.
const MusicCue* AreaMusicCue(uint32_t number);
// Frames a music number plays as a jingle; 0 outside 1..29.
uint32_t JingleLength(uint32_t number);

// The music player as the level's music drives it, with what it plays: the shared state outlives any
// level, so a track asked for again by the next level plays on.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    // Starts a cue (0: none); the clock restarts at 0.
    virtual void PlayCue(int32_t cueId) = 0;
    // Fades the music out over frames; 0 stops it at once.
    virtual void FadeOut(int32_t frames) = 0;
    // Frames since a track was last started.
    virtual uint32_t Clock() const = 0;

    // The game's player: the sound functions' music and their frame counter.
    static MusicPlayer& Shared();

    uint8_t playingAreaMusic = 0;
    uint8_t playingJingle = 0;
};

class LevelMusic {
public:
    static constexpr uint16_t kAreaFadeFrames = 30;
    static constexpr uint16_t kJingleFadeFrames = 10;

    // Asks for what already plays, so a level entered with the same track keeps it.
    explicit LevelMusic(MusicPlayer& player);

    // Asks for an area track; 0 asks for silence.
    void SetAreaMusic(uint8_t number);
    // Plays a track once for its jingle length; then the area track starts again.
    void PlayJingle(uint8_t number);
    // Once per frame, also while the level changes rooms or ends.
    void UpdateMusic();

    MusicPlayer& player;
    uint8_t requestedAreaMusic = 0;
    uint8_t requestedJingle = 0;
    uint32_t jingleLength = 0;
    uint16_t fadeCountdown = 0;
    uint8_t jingleFinished = 0;

private:
    void StartCue(uint8_t number);
};
