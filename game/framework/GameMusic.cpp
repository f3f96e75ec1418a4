/*
 * Counts fade requests and focus updates in one shared record and plays nothing itself.
 */
#include "game/framework/GameMusic.h"

GameMusicRecord& GameMusicLog() {
    static GameMusicRecord record;
    return record;
}

void MusicFadeOutOrStop(uint32_t frames) {
    ++GameMusicLog().fadeRequests;
    GameMusicLog().lastFadeFrames = frames;
}

void UpdateSoundFocus() {
    ++GameMusicLog().focusUpdates;
}
