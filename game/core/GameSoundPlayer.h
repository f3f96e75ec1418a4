// The game's sound interface: the world object that carries the effects and music emitters, the
// music state (level, fades, pause on focus loss), counted looping sounds and distance-controlled
// loops. Sound id 121 means no music. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object/qzSoundEmitter.h"
#include "engine/object/qzWorldObject.h"
#include "game/core/Fixed.h"

// The music and effects volumes (0..1) the sound functions multiply in; the options write them.
struct SoundVolumeSettings {
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
};
SoundVolumeSettings& GetSoundVolumeSettings();

class GameSoundPlayer : public qzWorldObject {
public:
    static constexpr int32_t kNoMusic = 121;
    static constexpr int32_t kLoopIds = 12;

    // Becomes the player the sound functions use while none is set.
    GameSoundPlayer();
    ~GameSoundPlayer() override;

    void PlayMusic(int32_t id);
    void StopMusic();

    // The player the sound functions act on; none before the host world makes one.
    static GameSoundPlayer* Current();

    qzSoundEmitter effects;
    qzSoundEmitter music;
    int32_t currentMusic = kNoMusic;
    int32_t loopCounts[kLoopIds] = {};
};

// The global music state.
struct MusicState {
    int32_t level = 4096;
    int32_t baseLevel = 4096;
    int32_t fadeFrames = 0;
    int32_t fadeStep = 0;
    uint8_t musicActive = 0;
    int32_t frameCounter = 0;
    uint8_t focusPause = 0;
};
MusicState& GetMusicState();

int32_t PlaySoundEffect(int32_t id);
// The ids PlaySoundEffect was asked for since the last call, oldest first (the last 64 at most): what
// a probe line reports of the sounds a frame made.
std::vector<int32_t> TakePlayedSoundEffects();
// counted, when given, says whether this start joined the loop's users (and so owes a release).
int32_t PlayLoopingSound(int32_t id, bool* counted = nullptr);
void PlayMusic(int32_t id);
void MusicFadeOutOrStop(int32_t frames);
void SetMusicVolume(int32_t level);
bool IsMusicPaused();
void PauseMusic();
void ResumeMusic();
// The per-frame step: pauses everything while the window has lost focus, runs the music fade.
void UpdateSoundFocus();

// A level object's looping sound whose volume follows the distance to the listener.
struct PositionalLoopSound {
    int32_t id = 0;  // 0 or -1: none
    Fixed range = 0; // 20.12 pixels per volume step
    int32_t minimum = 0;
    int32_t maximum = 127;
    uint8_t deadZone = 0; // in volume steps
    FixedVec2 source;
    uint8_t selfDelete = 0; // heap-made records delete themselves once their sound has ended
    int8_t lastVolume = 0;
    uint8_t vertical = 0; // vertical distance lowers the volume too
    uint8_t counted = 0;  // the sound is a counted loop user this record releases once

    // countedStart: soundId came from a counted PlayLoopingSound start.
    void Start(int32_t soundId, int32_t maximumVolume, const FixedVec2& listener, bool countedStart = false);
    // True when the record released itself and was deleted.
    bool Update(const FixedVec2& listener);
    void Release();
};
