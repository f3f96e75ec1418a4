// Paths of placement files: cubic Bezier segments with a lookup table from distance to segment, read
// from a relocated path record (a record of the file's first record table).
//
// Record: total length (f32) at byte 36, lookup step (f32, distance per lookup entry) at 40, the
// lookup table (u32 segment index per entry) through the pointer at 48, the segments through the
// pointer at 64. Segment: P0, P1, P2, P3 (three floats each), its length, the distance it starts at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/qzMath.h"

// A path record checked against the file it lies in.
struct qzPath {
    static constexpr size_t kLengthAt = 36;
    static constexpr size_t kStepAt = 40;
    static constexpr size_t kLookupAt = 48;
    static constexpr size_t kSegmentsAt = 64;
    static constexpr size_t kRecordSize = 72;
    static constexpr size_t kSegmentSize = 56;

    const uint8_t* record = nullptr;
    float length = 0.0f;
    float step = 0.0f;
    const uint8_t* lookup = nullptr;
    uint32_t lookupCount = 0;
    const uint8_t* segments = nullptr;
    // Segments known to lie in the file: every one a lookup entry names, and the one after it when
    // that one is in the file too.
    uint32_t segmentCount = 0;

    bool IsValid() const { return record != nullptr; }
};

namespace PathSpline {

// Checks the relocated record at path: it, its lookup entries and the segments they name lie inside
// file; length and step are positive, and so is every named segment's length. An invalid qzPath,
// with a log line, otherwise.
qzPath Check(const uint8_t* path, std::span<const uint8_t> file);

// The point at u (clamped to [0, 0.99999]) of the path's length; the origin for an invalid path.
Vec3 Evaluate(const qzPath& path, float u);

} // namespace PathSpline
