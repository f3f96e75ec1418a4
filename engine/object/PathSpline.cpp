/*
 * Checks a path record inside a loaded file and evaluates points along it. Check reads the length,
 * step, lookup table and segments, tests that what the table names lies within the file, and fills
 * a qzPath. Evaluate relies on those checks: it turns u into a distance, finds the segment through
 * the table and computes a cubic curve point.
 */
#include "engine/object/PathSpline.h"

#include <cmath>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/resource/qzRelocation.h"

namespace {

// Keeps the distance just short of the path's end, so the table needs no entry for the end itself.
constexpr float kLastU = 0.99999f;

// Copies the bytes because the file data need not be aligned for a float.
float ReadF32(const uint8_t* at) {
    float value;
    memcpy(&value, at, sizeof value);
    return value;
}

uint32_t ReadU32(const uint8_t* at) {
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

// Compares by subtraction, so a huge byte count cannot wrap around. Zero bytes at the very end of
// the file still count as inside.
bool Inside(std::span<const uint8_t> file, const uint8_t* p, size_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(file.data());
    return p && at >= start && at - start <= file.size() && bytes <= file.size() - (at - start);
}

qzPath Refuse(const char* why) {
    qzPrintf("PathSpline::Check(ERROR) : %s\n", why);
    return qzPath{};
}

Vec3 Point(const uint8_t* segment, int index) {
    const uint8_t* p = segment + index * 12;
    return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
}

} // namespace

qzPath PathSpline::Check(const uint8_t* path, std::span<const uint8_t> file) {
    if (!Inside(file, path, qzPath::kRecordSize)) return Refuse("the path record is not inside its file");
    qzPath out;
    out.length = ReadF32(path + qzPath::kLengthAt);
    out.step = ReadF32(path + qzPath::kStepAt);
    if (!(out.length > 0.0f) || !(out.step > 0.0f) || !std::isfinite(out.length) || !std::isfinite(out.step))
        return Refuse("the path's length and step must be positive");
    // One entry per step: length 10 and step 2 give floor(4.99995) + 1 = 5 entries, 0 to 4. The
    // result is compared as a double first, since a value too large for uint32_t must not be
    // converted.
    const double entries = std::floor(double(out.length) * kLastU / double(out.step)) + 1.0;
    if (entries > double(file.size() / 4)) return Refuse("the path's lookup table is longer than its file");
    out.lookupCount = uint32_t(entries);
    out.lookup = qzSlotPointer(path + qzPath::kLookupAt);
    out.segments = qzSlotPointer(path + qzPath::kSegmentsAt);
    if (!Inside(file, out.lookup, size_t(out.lookupCount) * 4))
        return Refuse("the path's lookup table runs out of its file");
    if (!out.segments || !Inside(file, out.segments, 0))
        return Refuse("the path's segments are not inside its file");
    // Counts only whole segments up to the file's end, so an index below room can be read in full.
    const size_t room = (file.size() - size_t(out.segments - file.data())) / qzPath::kSegmentSize;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < out.lookupCount; ++i) {
        const uint32_t index = ReadU32(out.lookup + size_t(i) * 4);
        if (index >= room) return Refuse("a lookup entry names a segment outside the file");
        const float length = ReadF32(out.segments + size_t(index) * qzPath::kSegmentSize + 48);
        // Evaluate divides by this length, so zero, negative and NaN are refused.
        if (!(length > 0.0f) || !std::isfinite(length)) return Refuse("a segment's length must be positive");
        if (index > highest) highest = index;
    }
    // Evaluate may move on to the segment after a named one; it does so only while that one is here.
    out.segmentCount = uint32_t(highest + 2 <= room ? highest + 2 : highest + 1);
    // With highest 3 and room 5 the count is 5, so segment 4 may be moved on to; if its length is
    // unusable the count drops to 4.
    if (out.segmentCount > highest + 1) {
        const float length = ReadF32(out.segments + size_t(highest + 1) * qzPath::kSegmentSize + 48);
        if (!(length > 0.0f) || !std::isfinite(length)) out.segmentCount = highest + 1;
    }
    out.record = path;
    return out;
}

Vec3 PathSpline::Evaluate(const qzPath& path, float u) {
    if (!path.IsValid()) return kZeroVector;
    u = u < 0.0f ? 0.0f : (u > kLastU ? kLastU : u);
    // NaN passes both comparisons of the clamp unchanged and is caught here.
    if (!(u == u)) u = 0.0f;
    const float s = path.length * u;
    const float at = s / path.step;
    // Rounding in float can reach the count that Check worked out in double, so the last entry is
    // used then.
    const uint32_t entry = at < float(path.lookupCount) ? uint32_t(at) : path.lookupCount - 1;
    uint32_t index = ReadU32(path.lookup + size_t(entry) * 4);
    const uint8_t* segment = path.segments + size_t(index) * qzPath::kSegmentSize;
    // An entry covers a whole step, and a segment may end within it. If the named segment starts
    // at 3 with length 2, s = 5.5 lies past its end at 5 and the next one is used. At most one
    // segment is skipped.
    if (s > ReadF32(segment + 52) + ReadF32(segment + 48) && index + 1 < path.segmentCount) {
        ++index;
        segment += qzPath::kSegmentSize;
    }
    const float t = (s - ReadF32(segment + 52)) / ReadF32(segment + 48);
    const float a = 1.0f - t;
    // The cubic Bézier weights, which add up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and
    // 0.125. The curve passes through points 0 and 3.
    return Point(segment, 0) * (a * a * a) + Point(segment, 1) * (3.0f * a * a * t) +
           Point(segment, 2) * (3.0f * a * t * t) + Point(segment, 3) * (t * t * t);
}
