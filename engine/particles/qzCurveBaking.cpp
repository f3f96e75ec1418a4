/*
 * Turns the keyed Bezier tracks of a particle template into rows of kCurveSamples evenly spaced
 * values, so that a curve can be read by index. BuildCurveBlock picks the track and the kind of
 * each row, and one shared walk over the keys fills it with either the curve's value or its
 * running integral.
 */
#include "engine/particles/qzCurveBaking.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzPropertyRecord.h"

namespace {

// The key's cubic at s: both its time and its value follow the four points.
void KeyPoint(const qzBezierKey& key, float s, float* x, float* y) {
    EvaluateBezierKey(reinterpret_cast<const uint8_t*>(&key), s, x, y);
}

float Interpolate(float x0, float y0, float x1, float y1, float t) {
    const float span = x1 - x0;
    // An empty or backward span gives the later value and avoids a division by zero.
    return span > 0.0f ? y0 + (t - x0) / span * (y1 - y0) : y1;
}

// Both rows walk the keys alike; integral selects what a sample holds.
void Sample(const qzCurveTrack& track, float* out, bool integral) {
    std::fill(out, out + kCurveSamples, 0.0f);
    // Limits the walk to the key array, whatever count the track carries.
    const uint32_t keys = std::min(track.keyCount, qzCurveTrack::kMaxKeys);
    if (keys == 0) return;
    uint32_t b = 0;
    const float t0 = track.keys[0].p0[0];
    if (t0 > 0.0f) {
        // Samples before the first key hold its starting value: with 64 samples and a first key at
        // 0.5, that is samples 0 to 31.
        const float first = std::min(std::trunc(t0 * float(kCurveSamples)), float(kCurveSamples));
        for (; b < uint32_t(first); ++b) out[b] = track.keys[0].p0[1];
    }
    float sum = 0.0f;
    for (uint32_t k = 0; k < keys && b < kCurveSamples; ++k) {
        const qzBezierKey& key = track.keys[k];
        // The key's width in samples; the walk takes two steps per whole sample, so a width of 16
        // gives 32. A key narrower than one sample gets no steps.
        const float span = (key.p1[0] - key.p0[0]) * float(kCurveSamples);
        // Unordered or huge spans are clamped: the walk never needs more points than samples allow.
        const int n = span > 0.0f ? 2 * int(std::min(std::trunc(span), 4.0f * kCurveSamples)) : 0;
        float px = key.p0[0], py = key.p0[1];
        for (int j = 1; j < n && b < kCurveSamples; ++j) {
            float x, y;
            KeyPoint(key, float(j) / float(n), &x, &y);
            // Fills the samples that lie before the new point. One step may pass none or several,
            // and b never goes back, so no sample is written twice.
            while (b < kCurveSamples && float(b) / float(kCurveSamples) < x) {
                const float t = float(b) / float(kCurveSamples);
                const float v = Interpolate(px, py, x, y, t);
                // sum is the area up to the previous point; the trapezoid from there to t
                // completes it.
                out[b] = integral ? sum + (py + v) * 0.5f * (t - px) : v;
                ++b;
            }
            // Adds the whole step's trapezoid: values 1 and 3 over a width of 0.1 add 0.2.
            sum += (py + y) * 0.5f * (x - px);
            px = x;
            py = y;
        }
    }
    const float last = track.keys[keys - 1].p1[1];
    for (; b < kCurveSamples; ++b) {
        // Past the keys the value stays constant, so the integral grows evenly: a last value of 2
        // with 64 samples adds 1/32 each time.
        if (integral)
            out[b] = (b > 0 ? out[b - 1] : 0.0f) + last / float(kCurveSamples);
        else
            out[b] = last;
    }
}

} // namespace

void SampleTrack(const qzCurveTrack& track, float* out) {
    Sample(track, out, false);
}

void SampleTrackIntegral(const qzCurveTrack& track, float* out) {
    Sample(track, out, true);
}

// The block has twelve rows, so out needs room for 12 * kCurveSamples floats: two of scale, three
// of rotation, three of integrated spin and four of colour.
void BuildCurveBlock(const qzTemplateTracks& tracks, float* out) {
    auto row = [out](uint32_t r) { return out + r * kCurveSamples; };
    const qzCurveTrack& scaleY = tracks.uniformScale != 0 ? tracks.scaleX : tracks.scaleY;
    const qzCurveTrack* scales[2] = {&tracks.scaleX, &scaleY};
    for (uint32_t r = 0; r < 2; ++r) {
        // A scale track without keys means scale 1; sampling it would give 0, as it does for the
        // other rows.
        if (scales[r]->keyCount == 0)
            std::fill(row(r), row(r) + kCurveSamples, 1.0f);
        else
            SampleTrack(*scales[r], row(r));
    }
    SampleTrack(tracks.rotationX, row(2));
    SampleTrack(tracks.rotationY, row(3));
    SampleTrack(tracks.rotationZ, row(4));
    SampleTrackIntegral(tracks.spinX, row(5));
    SampleTrackIntegral(tracks.spinY, row(6));
    SampleTrackIntegral(tracks.spinZ, row(7));
    for (uint32_t c = 0; c < 4; ++c) SampleTrack(tracks.colour[c], row(8 + c));
}
