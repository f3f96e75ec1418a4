/*
 * Keeps one process-wide record, built on first use, and mirrors the width alone into the engine's
 * settings block.
 */
#include "engine/app/DisplaySettings.h"

#include "engine/app/EngineSettings.h"

DisplaySettings& DisplaySettings::Get() {
    static DisplaySettings settings;
    return settings;
}

void DisplaySettings::SetResolution(int32_t width, int32_t height) {
    Get().resolutionWidth = width;
    Get().resolutionHeight = height;
    EngineSettings::SetInt(EngineSettings::kResolutionX, width);
}
