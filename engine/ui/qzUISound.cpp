#include "engine/ui/qzUISound.h"

#include "engine/object/qzClassIds.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzSoundEmitter.h"

namespace {

// A node's sounds go through a sound emitter on the node, made the first time it plays one.
void PlayThroughEmitter(qzGameObject* owner, int32_t soundId, float volume) {
    if (!owner) return;
    auto* emitter = static_cast<qzSoundEmitter*>(owner->FindComponent(qzClassId::qzSoundEmitter));
    if (!emitter) {
        emitter = new qzSoundEmitter();
        if (!owner->AddComponent(emitter)) {
            delete emitter;
            return;
        }
    }
    emitter->Play(soundId, 0, 0, volume);
}

qzUISound::PlayFn g_play = &PlayThroughEmitter;

} // namespace

namespace qzUISound {

PlayFn SetPlayHook(PlayFn hook) {
    PlayFn previous = g_play;
    g_play = hook;
    return previous;
}

void Play(qzGameObject* owner, int32_t soundId, float volume) {
    if (g_play) g_play(owner, soundId, volume);
}

PlayFn EmitterHook() {
    return &PlayThroughEmitter;
}

} // namespace qzUISound
