// A reproducible text for the text benchmarks: words drawn from a list by a fixed linear congruential
// sequence, each followed by a space or, now and then, a line break, until the text is long enough.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline std::string BenchWords(std::initializer_list<const char*> list, size_t length, uint32_t breakEvery) {
    const std::vector<const char*> words(list);
    std::string text;
    uint32_t state = 12345;
    while (text.size() < length) {
        state = state * 214013u + 2531011u;
        text += words[(state >> 16) % words.size()];
        text += (state >> 8) % breakEvery == 0 ? "\n" : " ";
    }
    return text;
}
