// Where the UI kit's sounds go: a node's state change and a group's focus move play a sound id through
// one hook. The program points it at its sound emitters; tests install a recorder. Without a hook a
// sound is dropped.
#pragma once

#include <cstdint>

class qzGameObject;

namespace qzUISound {

using PlayFn = void (*)(qzGameObject* owner, int32_t soundId, float volume);

// Installs the hook (null: sounds are dropped); returns the one it replaces.
PlayFn SetPlayHook(PlayFn hook);
// Plays soundId for owner at volume through the hook.
void Play(qzGameObject* owner, int32_t soundId, float volume);

} // namespace qzUISound
