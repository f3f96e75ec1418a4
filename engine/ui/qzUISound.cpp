/*
 * Keeps the hook in one file-local pointer, null at start, which Play checks on each call.
 */
#include "engine/ui/qzUISound.h"

namespace {
qzUISound::PlayFn g_play = nullptr;
}

namespace qzUISound {

PlayFn SetPlayHook(PlayFn hook) {
    PlayFn previous = g_play;
    g_play = hook;
    return previous;
}

void Play(qzGameObject* owner, int32_t soundId, float volume) {
    if (g_play) g_play(owner, soundId, volume);
}

} // namespace qzUISound
