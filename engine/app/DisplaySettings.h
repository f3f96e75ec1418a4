// Program-wide display and sound values kept outside the settings store: read from the settings file
// at start-up, changed by the window-mode switches and the options menu, written back at exit.
#pragma once

#include <cstdint>

struct DisplaySettings {
    int32_t resolutionWidth = 1920; // also in EngineSettings::kResolutionX
    int32_t resolutionHeight = 1080;
    int32_t displayMode = 0; // 0 full, 1 stretch, 2 original ("resMode")
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;

    static DisplaySettings& Get();
    // Sets both resolution values and EngineSettings::kResolutionX.
    static void SetResolution(int32_t width, int32_t height);
};
