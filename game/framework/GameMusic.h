// Stand-in for the game's music control until the sound issue brings it: it keeps what was asked so
// that the state switch's music handling can be seen.
#pragma once

#include <cstdint>

// frames > 0: fade the music out over that many frames; 0: stop it at once.
void MusicFadeOutOrStop(uint32_t frames);
// Follows the window's input focus with the sound.
void UpdateSoundFocus();

struct GameMusicRecord {
    uint32_t fadeRequests = 0;
    uint32_t lastFadeFrames = 0;
    uint32_t focusUpdates = 0;
};
GameMusicRecord& GameMusicLog();
