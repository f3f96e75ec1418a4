/*
 * Holds the live settings and moves them between the display settings, the first player's input
 * map and the 128-byte settings record of the save. Init sets the defaults and captures the
 * current bindings, so it must run before LoadFromSave, which falls back on those captured codes.
 * SaveToBytes writes the same layout that LoadFromSave reads, and a change to one offset has to be
 * made in both.
 */
#include "game/progress/GameSettingsManager.h"

#include <algorithm>
#include <cstring>

#include "engine/app/DisplaySettings.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"

namespace {

// A NaN fails both comparisons and becomes 0, so the conversions to bytes in SaveToBytes stay in
// range.
float Clamp01(float v) {
    return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
}

uint32_t BuiltInPad(uint32_t bindable) {
    return kDefaultControls[GameSettingsManager::kBindableActions[bindable]].padButton;
}
uint8_t BuiltInKey(uint32_t bindable) {
    return kDefaultControls[GameSettingsManager::kBindableActions[bindable]].key;
}

} // namespace

GameSettingsManager& GameSettingsManager::Instance() {
    static GameSettingsManager manager;
    return manager;
}

qzInputMap* GameSettingsManager::FirstMap() {
    qzInputManager* input = qzEngineServices::InputManager();
    return input ? &input->Map(0) : nullptr;
}

void GameSettingsManager::Init() {
    qzPrintf("GameSettingsManager::Init()\n");
    musicVolume = 1.0f;
    effectsVolume = 1.0f;
    brightness = 0.5f;
    vibration = 1;
    CaptureKeyBindings();
    CapturePadBindings();
    qzPrintf("End GameSettingsManager::Init()\n");
}

void GameSettingsManager::CaptureKeyBindings() {
    const qzInputMap* map = FirstMap();
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t i = 0; i < kBindableCount; ++i) {
            const uint32_t slot = map ? map->PadButton(kBindableActions[i]) : BuiltInPad(i);
            capturedBindings[row][i] = slot;
            lastCapturedRow[i] = slot;
        }
}

// Collects the codes in a local array first, because SetPadBindings writes them back to the same
// map. The defaults are copied last, once padCodes and keys are filled; copied earlier they would
// hold the previous bindings.
void GameSettingsManager::CapturePadBindings() {
    const qzInputMap* map = FirstMap();
    uint32_t codes[kBindableCount];
    for (uint32_t i = 0; i < kBindableCount; ++i) {
        codes[i] = map ? map->PadButton(kBindableActions[i]) : BuiltInPad(i);
        keys[i] = map ? map->Key(kBindableActions[i]) : BuiltInKey(i);
    }
    SetPadBindings(codes, kBindableCount);
    std::memcpy(defaultPadCodes, padCodes, sizeof padCodes);
    std::memcpy(defaultKeys, keys, sizeof keys);
}

// With fewer than 13 codes, the remaining bindings keep their values both here and in the map.
void GameSettingsManager::SetPadBindings(const uint32_t* codes, uint32_t count) {
    count = std::min(count, kBindableCount);
    for (uint32_t i = 0; i < count; ++i) padCodes[i] = codes[i];
    if (qzInputMap* map = FirstMap())
        for (uint32_t i = 0; i < count; ++i) map->SetPadButton(kBindableActions[i], padCodes[i]);
}

void GameSettingsManager::SetVibration(uint32_t value) {
    // Anything but 1 turns vibration off, so 2 gives 0 and not on.
    vibration = value == 1 ? 1 : 0;
}

void GameSettingsManager::LoadFromSave(const uint8_t* record) {
    // The volumes are the program's current ones (from its settings file), clamped there too.
    DisplaySettings& display = DisplaySettings::Get();
    musicVolume = display.musicVolume = Clamp01(display.musicVolume);
    effectsVolume = display.effectsVolume = Clamp01(display.effectsVolume);
    brightness = Clamp01(record[2] / 255.0f);
    SetVibration(record[3]);
    if (!bindingsReload) return;
    bindingsReload = 0;
    // Keys take bytes 60 to 72 and pad codes bytes 76 to 127, the last code ending exactly at the
    // record's 128 bytes. Keys are taken as stored, while pad codes are range-checked.
    for (uint32_t i = 0; i < kBindableCount; ++i) {
        keys[i] = record[60 + i];
        uint32_t code;
        std::memcpy(&code, record + 76 + 4 * i, sizeof code);
        padCodes[i] = code <= qzInputMap::kUnmappedButton ? code : defaultPadCodes[i];
    }
    WriteBindingsToMap();
}

void GameSettingsManager::WriteBindingsToMap() {
    qzInputMap* map = FirstMap();
    if (!map) return;
    for (uint32_t i = 0; i < kBindableCount; ++i) {
        map->SetPadButton(kBindableActions[i], padCodes[i]);
        map->SetKey(kBindableActions[i], keys[i]);
    }
}

void GameSettingsManager::SaveToBytes(uint8_t* record) const {
    // The conversion truncates: half brightness is 127.5, stored as 127 and read back as about
    // 0.498.
    record[0] = uint8_t(Clamp01(musicVolume) * 255.0f);
    record[1] = uint8_t(Clamp01(effectsVolume) * 255.0f);
    record[2] = uint8_t(Clamp01(brightness) * 255.0f);
    record[3] = vibration;
    std::memcpy(record + 60, keys, kBindableCount);
    for (uint32_t i = 0; i < kBindableCount; ++i) std::memcpy(record + 76 + 4 * i, &padCodes[i], 4);
    // The four captured rows fill bytes 4 to 55, with each code cut to its low byte. LoadFromSave
    // does not read them back.
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t i = 0; i < kBindableCount; ++i)
            record[4 + row * kBindableCount + i] = uint8_t(capturedBindings[row][i]);
}
