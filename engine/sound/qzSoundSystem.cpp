#include "engine/sound/qzSoundSystem.h"

qzSoundSystem* GetSoundSystem() {
    static qzSoundSystem system;
    return &system;
}
