// The logo screen's tagline: one line built at random from fixed word lists, either a pitch for a
// made-up game ("Our current super top secret project:" and a line break, then a genre, what you do and
// where) or a list of graphics features ("Now with ..."), ending in "!".
#pragma once

#include <cstddef>
#include <cstdint>

// Uniform in 0..n from the calling thread's generator (0 for n <= 0).
int RandomIntUpTo(int n);

// Fills the tagline buffer with a new random line.
void BuildRandomTagline();
// The shared tagline buffer, empty until the first BuildRandomTagline.
const char* TaglineBuffer();

// The word lists, for checking their shape: six pitch themes of four lists each (genre, verb, target,
// closing) and the three lists of the feature line.
struct qzTaglineList {
    const char* const* words;
    size_t count;
};
inline constexpr int kTaglineThemeCount = 6;
inline constexpr int kTaglinePartCount = 4;
qzTaglineList TaglinePitchList(int theme, int part);
qzTaglineList TaglineFeatureList(int index);
