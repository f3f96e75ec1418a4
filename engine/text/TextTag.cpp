/*
 * Turns attribute text into tag settings and applies them to the shared TextTagEffects while
 * glyphs are placed. A parser maps a name to an index with FindAttribute and passes that index to
 * SetAttribute; Begin then writes the settings into the effects and End takes them back. Settings
 * and the wave's phase live in the tag object, so they last from one Begin to the next.
 */
#include "engine/text/TextTag.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Leaves out untouched on failure. Text after the number is ignored: "1.5px" reads as 1.5.
bool ReadFloat(const char* value, float& out) {
    char* end = nullptr;
    // Finiteness is tested after narrowing, because 1e39 is finite as a double but not as a float.
    const double read = std::strtod(value, &end);
    // A value that is no number, or no finite one, would throw glyphs off the screen: keep the default.
    if (end == value || !std::isfinite(static_cast<float>(read))) return false;
    out = static_cast<float>(read);
    return true;
}

} // namespace

// Two names may share an index. The index -1 ends the search in FindAttribute, so each table needs
// that last record.
const TextTagAttribute ColourTag::kAttributes[] = {{"color", 0}, {"c", 0}, {"", -1}};
const TextTagAttribute ShakeTag::kAttributes[] = {{"offsetx", 0}, {"offsety", 1}, {"", -1}};
const TextTagAttribute WaveTag::kAttributes[] = {{"offsety", 0}, {"increment", 1}, {"speed", 2}, {"", -1}};

// Lengths are compared first, so "c" does not match "color".
int32_t TextTag::FindAttribute(const char* name, size_t length) const {
    if (!attributes || !name) return -1;
    for (const TextTagAttribute* record = attributes; record->index != -1; ++record)
        if (strnlen(record->name, sizeof record->name) == length &&
            std::memcmp(record->name, name, length) == 0)
            return record->index;
    return -1;
}

void ColourTag::SetAttribute(int32_t index, const char* value) {
    if (index != 0) return;
    char* end = nullptr;
    const long read = std::strtol(value, &end, 16);
    // No hexadecimal digit was read, as with "#FF0000": the colour stays as it was.
    if (end == value) return;
    colour = 0xFF000000u | (static_cast<uint32_t>(read) & 0x00FFFFFFu);
}

void ColourTag::Begin(TextTagEffects& effects) {
    savedColour = effects.colour;
    // Colour bits come from the tag, alpha from the current text: 0xFFFF0000 over 0x80FFFFFF gives
    // 0x80FF0000.
    colour = (colour & 0x00FFFFFFu) | (savedColour & 0xFF000000u);
    effects.colour = colour;
}

void ColourTag::End(TextTagEffects& effects) {
    effects.colour = savedColour;
}

void ShakeTag::SetAttribute(int32_t index, const char* value) {
    if (index == 0) ReadFloat(value, amplitudeX);
    if (index == 1) ReadFloat(value, amplitudeY);
}

void ShakeTag::Begin(TextTagEffects& effects) {
    effects.jitter = true;
    effects.jitterX = amplitudeX;
    effects.jitterY = amplitudeY;
}

void ShakeTag::End(TextTagEffects& effects) {
    effects.jitter = false;
    effects.jitterX = effects.jitterY = 0.0f;
}

void WaveTag::SetAttribute(int32_t index, const char* value) {
    if (index == 0) ReadFloat(value, amplitude);
    if (index == 1) ReadFloat(value, increment);
    if (index == 2) ReadFloat(value, speed);
}

void WaveTag::Begin(TextTagEffects& effects) {
    // Each call moves the phase, so a second Begin in one frame would double the speed. At speed 8
    // and a step of 0.016 s it advances by 0.128.
    phase += speed * timeStep;
    effects.wave = true;
    effects.waveAmplitude = amplitude;
    effects.waveIncrement = increment;
    effects.wavePhase = phase;
}

void WaveTag::End(TextTagEffects& effects) {
    effects.wave = false;
}
