// Baking of a template's twelve tracks into a curve block: 12 rows of 256 samples over a particle's
// life (sample b stands for life fraction b / 256), which the render groups stack into one float
// texture so that the particle shader reads its curves by age.
#pragma once

#include <cstddef>
#include <cstdint>

struct qzCurveTrack;
struct qzTemplateTracks;

inline constexpr uint32_t kCurveSamples = 256;
inline constexpr uint32_t kCurveRows = 12;
inline constexpr size_t kCurveBlockFloats = kCurveSamples * kCurveRows;

// Rows: 0 scale X, 1 scale Y (scale X with uniform scale; both 1.0 without keys), 2..4 rotation X, Y,
// Z, 5..7 the running integrals of spin X, Y, Z, 8..11 the four colour curves.
void BuildCurveBlock(const qzTemplateTracks& tracks, float* out);
// One row of the track's Bezier keys (at most eight are read): zeros without keys, the first start
// value before the first key, the last end value after the last key.
void SampleTrack(const qzCurveTrack& track, float* out);
// The running integral of the track from its first key's start (samples before it hold the start
// value itself); after the last key each sample adds the last end value / 256.
void SampleTrackIntegral(const qzCurveTrack& track, float* out);
