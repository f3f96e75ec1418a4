// The player's settings: music and effects volumes, brightness, vibration, and the key and pad
// bindings of the 13 bindable actions, as the save block's settings record stores them. Engine thread
// only.
#pragma once

#include <cstdint>

#include "engine/text/TextSubstitution.h"

class qzInputMap;

class GameSettingsManager {
public:
    static constexpr uint32_t kBindableCount = 13;
    static constexpr uint32_t kRows = 4;
    static constexpr uint32_t kRecordSize = 128;
    static constexpr uint32_t kSubstitutionCapacity = 64;
    // Input-map actions of the bindable actions, the four directions first.
    static constexpr uint8_t kBindableActions[kBindableCount] = {12, 4, 8, 10, 0, 1, 2, 3, 5, 6, 7, 9, 11};

    static GameSettingsManager& Instance();

    // The defaults (full volumes, half brightness, vibration on) and the bindings captured from the
    // first player's input map.
    void Init();
    void CaptureKeyBindings();
    void CapturePadBindings();
    // Stores count codes (at most 13) and writes them into the first player's pad mapping.
    void SetPadBindings(const uint32_t* codes, uint32_t count);
    void SetVibration(uint32_t value);
    // Reads a 128-byte record; the volumes are taken from the display settings instead. The keys and pad
    // codes are taken only when a bindings reload was asked for (the request is then dropped); a pad code
    // that names no button becomes its action's default.
    void LoadFromSave(const uint8_t* record);
    void SaveToBytes(uint8_t* record) const;

    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    float brightness = 0.5f;
    uint8_t vibration = 1;
    // Set by the input side when stored bindings are to be applied again.
    uint8_t bindingsReload = 0;
    uint32_t capturedBindings[kRows][kBindableCount] = {};
    uint32_t lastCapturedRow[kBindableCount] = {};
    uint32_t padCodes[kBindableCount] = {};
    uint32_t defaultPadCodes[kBindableCount] = {};
    uint8_t keys[kBindableCount] = {};
    uint8_t defaultKeys[kBindableCount] = {};
    // Bar-delimited tokens for texts, 64 at most; empty until a caller fills it, and kept by Init.
    TextSubstitution substitution{kSubstitutionCapacity};

private:
    // The first player's input map; none without an engine.
    static qzInputMap* FirstMap();
    void WriteBindingsToMap();
};
