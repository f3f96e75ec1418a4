// What the combat tests share: the frame step and frame entries as a bank holds them.
#pragma once

#include <cstring>
#include <vector>

#include "tools/qzAnimBankWriter.h"

// One frame at sixty frames a second.
inline constexpr float kStep = 1.0f / 60.0f;

// The data of a named entry as a bank holds it: the type word, then the payload.
inline std::vector<uint8_t> EntryData(const qzAnimNamedEntrySource& source) {
    std::vector<uint8_t> data(4);
    std::memcpy(data.data(), &source.type, 4);
    data.insert(data.end(), source.payload.begin(), source.payload.end());
    return data;
}
