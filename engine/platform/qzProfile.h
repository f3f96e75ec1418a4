// The user profile: the one local player profile and the manager that creates it. Without a Steam
// client the profile is offline: it has no statistics to wait for, so it is usable as soon as it has
// been activated. Engine thread only.
#pragma once

#include <cstdint>

class qzProfile {
public:
    // Logs "qzProfile::SetActive( %s )\n" with "true" or "false" and sets the active byte; activating
    // clears the ready byte until the profile code has found the profile usable again.
    void SetActive(bool active);

    // Set by the engine's profile-activation state; the frame loop runs the profile jobs only while it
    // is set.
    uint8_t active = 0;
    // Set by the profile code once the profile is usable.
    uint8_t ready = 0;
    int32_t profileIndex = 0;
};

class qzProfileManager {
public:
    // Creates the profile once: index 0, inactive, not ready.
    static void Init();
    // Drops the pending profile jobs' links and deletes the profile.
    static void Shutdown();
    // The profile, or null before Init.
    static qzProfile* Profile();
    // Once per frame: an active profile becomes ready (offline there is nothing to wait for) and one
    // step of the profile jobs runs. Nothing without an active profile.
    static void RunFrame();
};
