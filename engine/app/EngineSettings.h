// The engine's shared settings block: words addressed by fixed numbers, each holding a number, a
// float or a text. A text word holds a pointer, so the words are wider than 32 bits here; what each
// word means is fixed by its number.
#pragma once

#include <cstdint>

class EngineSettings {
public:
    static constexpr uint32_t kWordCount = 512;

    static constexpr uint32_t kAchievementCount = 53;
    static constexpr uint32_t kApplicationName = 110;
    static constexpr uint32_t kTrackingId = 111;
    static constexpr uint32_t kGameSetting = 221;
    static constexpr uint32_t kResolutionX = 321;

    // Out-of-range word numbers read as 0 / 0.0 / null and are not written (with a log line).
    static int32_t GetInt(uint32_t word);
    static void SetInt(uint32_t word, int32_t value);
    static float GetFloat(uint32_t word);
    static void SetFloat(uint32_t word, float value);
    // Texts are not copied: the caller keeps them alive.
    static const char* GetText(uint32_t word);
    static void SetText(uint32_t word, const char* text);
};
