// The sound system: one per process, made on first use. Only its master volume is here so far.
#pragma once

class qzSoundSystem {
public:
    // 0..1; the scripts' "volume" sets it.
    float masterVolume = 1.0f;
};

// The process's sound system, made with its defaults on the first call. Engine thread.
qzSoundSystem* GetSoundSystem();
