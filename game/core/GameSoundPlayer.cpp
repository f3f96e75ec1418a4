/*
 * Drives music, sound effects and looping sounds through one current player, with the music level,
 * fade and focus state kept in file-level variables that outlive it. The free functions reach the
 * emitters only while a player exists. PlayMusic and MusicFadeOutOrStop set up the music state,
 * then UpdateSoundFocus, called once per frame, advances the fade and pauses or resumes sound with
 * the window's focus. Loops of low ids are shared by counting their users, and a
 * PositionalLoopSound can hold one such use while it sets the loop's volume from the distance to
 * the listener.
 */
#include "game/core/GameSoundPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/platform/GameSuspend.h"
#include "engine/sound/qzSoundSystem.h"

namespace {

GameSoundPlayer* g_player = nullptr;
std::vector<int32_t> g_played;
constexpr size_t kPlayedKept = 64;
MusicState g_music;
SoundVolumeSettings g_volumes;

// Music loudness: a level of 2800 or more gives the full music volume setting.
float MusicVolumeOfLevel(int32_t level) {
    // Level 1400 gives half the setting. The default 4096 is clamped to full, so a fade from there
    // is not heard until the level falls below 2800.
    return std::clamp(float(level) / 2800.0f, 0.0f, 1.0f) * g_volumes.musicVolume;
}

void ApplyMusicLevel() {
    if (g_player && g_player->currentMusic != GameSoundPlayer::kNoMusic)
        g_player->music.SetVolume(MusicVolumeOfLevel(g_music.level), g_player->currentMusic);
}

bool LoopsMayPlayCounted() {
    return WindowHasFocus() && !IsGameSuspended();
}

void SetMusicPaused(bool paused) {
    if (!g_player || g_player->currentMusic == GameSoundPlayer::kNoMusic) return;
    qzPrintf("Pausing Music %d to %d\n", g_player->currentMusic, paused ? 1 : 0);
    // The record's use count is lowered again once the event has been handled, so a pause leaves
    // no use behind; IsMusicPaused does the same.
    if (TrackedEvent* record = g_player->music.Get(g_player->currentMusic)) {
        if (record->event) record->event->SetPaused(paused);
        --record->useCount;
    }
    g_music.musicActive = paused ? 0 : 1;
}

// Drops one user of a counted loop; the last one stops it.
void ReleaseLoop(int32_t id) {
    if (!g_player || id < 1 || id >= GameSoundPlayer::kLoopIds || g_player->loopCounts[id] <= 0) return;
    if (--g_player->loopCounts[id] == 0) g_player->effects.Stop(id);
}

} // namespace

SoundVolumeSettings& GetSoundVolumeSettings() {
    return g_volumes;
}

MusicState& GetMusicState() {
    return g_music;
}

GameSoundPlayer::GameSoundPlayer() {
    AddComponent(&effects);
    AddComponent(&music);
    if (!g_player) g_player = this;
}

// Another player still alive does not take over: the sound functions have none until a new one is
// constructed.
GameSoundPlayer::~GameSoundPlayer() {
    if (g_player == this) g_player = nullptr;
}

GameSoundPlayer* GameSoundPlayer::Current() {
    return g_player;
}

// Asking for the track that is already current restarts it, because the old one is stopped first.
void GameSoundPlayer::PlayMusic(int32_t id) {
    if (music.IsPlaying(currentMusic)) music.Stop(currentMusic);
    qzPrintf("Playing Music %d\n", id);
    currentMusic = id;
    music.Play(id, 0, 0, -1.0f);
    music.SetVolume(g_volumes.musicVolume, id);
}

void GameSoundPlayer::StopMusic() {
    if (music.IsPlaying(currentMusic)) {
        qzPrintf("Stopping Music %d\n", currentMusic);
        music.Stop(currentMusic);
    }
    // Cleared even when nothing was playing, so later volume and pause calls skip the emitter.
    currentMusic = kNoMusic;
}

int32_t PlaySoundEffect(int32_t id) {
    // Only the latest are kept: nothing may drain the list in a run without probes.
    if (g_played.size() == kPlayedKept) g_played.erase(g_played.begin());
    // The id is recorded even without a player, so the list shows what was requested, not what was
    // heard.
    g_played.push_back(id);
    if (g_player) g_player->effects.Play(id, 0, 0, g_volumes.effectsVolume);
    return id;
}

std::vector<int32_t> TakePlayedSoundEffects() {
    std::vector<int32_t> taken;
    taken.swap(g_played);
    return taken;
}

int32_t PlayLoopingSound(int32_t id, bool* counted) {
    if (counted) *counted = false;
    // Ids outside 0 to 11, and starts made while unfocused or suspended, play as plain effects and
    // join no count, so the caller owes no release.
    if (id < 0 || id >= GameSoundPlayer::kLoopIds || !LoopsMayPlayCounted()) return PlaySoundEffect(id);
    if (!g_player) return id;
    // Only the first user starts the sound; later ones share it until ReleaseLoop takes the count
    // back to 0.
    if (g_player->loopCounts[id]++ == 0) g_player->effects.Play(id, 0, 0, -1.0f);
    if (counted) *counted = true;
    return id;
}

void PlayMusic(int32_t id) {
    g_music.fadeFrames = 0;
    g_music.level = g_music.baseLevel;
    // An id above 254 starts nothing and keeps the current track. The fade is already cancelled by
    // then, so a track that was fading out plays on.
    if (id > 254) return;
    ApplyMusicLevel();
    g_music.frameCounter = 0;
    g_music.musicActive = 1;
    if (g_player) g_player->PlayMusic(id);
}

void MusicFadeOutOrStop(int32_t frames) {
    if (frames != 0) {
        if (g_music.fadeFrames == 0) {
            g_music.fadeFrames = frames;
            g_music.level = g_music.baseLevel;
        }
        g_music.musicActive = 0;
        g_music.frameCounter = 0;
        // Integer division: 4096 over 60 frames gives a step of -68 and leaves level 16 at the
        // end. The stop in UpdateSoundFocus therefore goes by the frame count, not by the level
        // reaching 0.
        g_music.fadeStep = -(g_music.baseLevel / frames);
        return;
    }
    g_music.fadeFrames = 0;
    if (g_player) g_player->StopMusic();
    g_music.musicActive = 0;
    g_music.frameCounter = 0;
}

void SetMusicVolume(int32_t level) {
    g_music.fadeFrames = 0;
    // Both levels are set, so the next PlayMusic or fade also starts from this one.
    g_music.baseLevel = g_music.level = level;
    ApplyMusicLevel();
}

bool IsMusicPaused() {
    if (!g_player || g_player->currentMusic == GameSoundPlayer::kNoMusic) return false;
    TrackedEvent* record = g_player->music.Get(g_player->currentMusic);
    if (!record) return false;
    bool paused = false;
    if (record->event) record->event->GetPaused(&paused);
    --record->useCount;
    return paused;
}

void PauseMusic() {
    SetMusicPaused(true);
}

void ResumeMusic() {
    SetMusicPaused(false);
}

void UpdateSoundFocus() {
    if (WindowHasFocus()) {
        // Only a pause made by the focus loss is lifted here; music that was already paused when
        // the focus went stays paused.
        if (g_music.focusPause) {
            g_music.focusPause = 0;
            ResumeMusic();
            for (int32_t id = 0; g_player && id < GameSoundPlayer::kLoopIds; ++id) {
                // The counts were kept while the loops were stopped, so they tell which ones still
                // have users and must start again.
                if (g_player->loopCounts[id] <= 0) continue;
                g_player->effects.Play(id, 0, 0, LoopsMayPlayCounted() ? -1.0f : g_volumes.effectsVolume);
            }
            return; // no fade step and no frame count this frame
        }
    } else if (!IsMusicPaused()) {
        g_music.focusPause = 1;
        PauseMusic();
        for (int32_t id = 0; g_player && id < GameSoundPlayer::kLoopIds; ++id)
            if (g_player->loopCounts[id] > 0) g_player->effects.Stop(id);
    }
    // The fade stands still without focus, so it resumes where it left off.
    if (g_music.fadeFrames != 0 && WindowHasFocus()) {
        g_music.level += g_music.fadeStep;
        --g_music.fadeFrames;
        ApplyMusicLevel();
        if (g_music.fadeFrames == 0 && g_music.fadeStep < 0 && g_player) g_player->StopMusic();
    }
    ++g_music.frameCounter;
}

// ---- positional loops ------------------------------------------------------------------------

void PositionalLoopSound::Start(int32_t soundId, int32_t maximumVolume, const FixedVec2& listener,
                                bool countedStart) {
    // Must come before id is overwritten: it gives back the use held under the old id.
    Release();
    counted = countedStart;
    maximum = maximumVolume == -1 ? 127 : maximumVolume;
    id = soundId;
    // Must stay last, because Update may delete this record.
    if (listener.IsNonZero()) Update(listener);
}

bool PositionalLoopSound::Update(const FixedVec2& listener) {
    const bool none = id == 0 || id == -1;
    // After a true result the caller must drop its pointer. Release runs first so that a counted
    // use is not lost with the record.
    if (selfDelete && (none || !g_player || !g_player->effects.IsPlaying(id))) {
        Release();
        delete this;
        return true;
    }
    // A zero vector means no position, so the volume last set stays in force.
    if (none || !listener.IsNonZero() || !source.IsNonZero()) return false;
    // With no range every distance is inside the dead zone: the loop plays at its maximum.
    int32_t volume = maximum;
    if (range != 0) {
        // Horizontal distance in volume steps, centred on 64. With range 8192 (2 pixels) and a
        // source 100 pixels to the right, p is 64 + 50 = 114. A dead zone of 10 puts hi at 74, so
        // a maximum of 127 drops by 40 to 87.
        const int32_t p = 64 + FixedDiv(FixedWrapSub(source.x, listener.x), range) / kFixedOne;
        const int32_t lo = 64 - deadZone, hi = 64 + deadZone;
        if (p < lo)
            volume = maximum - (lo - p);
        else if (p > hi)
            volume = maximum - (p - hi);
        volume = std::max(volume, minimum);
        if (vertical) {
            const int32_t t =
                std::abs(FixedDiv(FixedWrapSub(source.y, listener.y), range) / kFixedOne) - deadZone;
            // Vertical steps come off on top of the horizontal loss: 60 pixels at the same range
            // are 30 steps, less the dead zone 20, taking 87 to 67. The minimum still holds.
            if (t > 0) volume = std::max(volume - t, minimum);
        }
    }
    lastVolume = static_cast<int8_t>(volume);
    if (g_player) g_player->effects.SetVolume(float(lastVolume) / 127.0f * g_volumes.effectsVolume, id);
    return false;
}

void PositionalLoopSound::Release() {
    // Only a start that was counted gives a user back: a loop played uncounted (no focus, or a plain
    // effect of a low id) must not stop another object's shared loop. A counted loop stopped by the
    // focus loss is still given back, or it would restart with the focus and never end.
    if (!counted) return;
    // Cleared so that a second Release gives nothing back.
    counted = 0;
    ReleaseLoop(id);
}
