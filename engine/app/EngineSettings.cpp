/*
 * Keeps the settings in one fixed array of unions, with At as the bounds check shared by the typed
 * accessors.
 */
#include "engine/app/EngineSettings.h"

#include "engine/core/qzLog.h"

namespace {

// No tag records which member was stored last, so a word must be read with the getter matching its
// setter.
union Word {
    int32_t number;
    float real;
    const char* text;
};

// Written by the first thread at start-up and read by every thread afterwards; single words.
Word g_words[EngineSettings::kWordCount];

Word* At(uint32_t word) {
    // Word 511 is the last valid one; 512 already gets the log line and null.
    if (word < EngineSettings::kWordCount) return &g_words[word];
    qzPrintf("EngineSettings: word %u out of range\n", word);
    return nullptr;
}

} // namespace

int32_t EngineSettings::GetInt(uint32_t word) {
    Word* w = At(word);
    return w ? w->number : 0;
}

void EngineSettings::SetInt(uint32_t word, int32_t value) {
    Word* w = At(word);
    if (!w) return;
    w->text = nullptr; // clears the upper half
    w->number = value;
}

float EngineSettings::GetFloat(uint32_t word) {
    Word* w = At(word);
    return w ? w->real : 0.0f;
}

void EngineSettings::SetFloat(uint32_t word, float value) {
    Word* w = At(word);
    if (!w) return;
    w->text = nullptr;
    w->real = value;
}

// Null also for a word not yet set, as g_words starts zeroed.
const char* EngineSettings::GetText(uint32_t word) {
    Word* w = At(word);
    return w ? w->text : nullptr;
}

void EngineSettings::SetText(uint32_t word, const char* text) {
    if (Word* w = At(word)) w->text = text;
}
