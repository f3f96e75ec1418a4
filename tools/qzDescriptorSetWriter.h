// Writer of descriptor sets (placement files): the relocated byte, five {count, table} pairs for
// tables A to E, then the tables and what they point at, everything 8-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct qzDescriptorSetSource {
    // A record of table B or C. Its two offsets (B: bytes 48 and 64, C: bytes 8 and 24) are filled
    // in, relative to the record, to point at first and second written after it; an empty block
    // leaves a null entry. Byte 0 (the record's relocated byte) is written as 0.
    struct Record {
        std::vector<uint8_t> body; // at least 72 bytes for B, 32 for C; padded with zeros up to that
        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
    };

    std::vector<std::vector<uint8_t>> tableA; // descriptor records, written as they stand
    std::vector<Record> tableB;
    std::vector<Record> tableC;
    std::vector<std::vector<uint8_t>> tableD; // descriptor records
    std::vector<std::string> strings;         // table E: each a u32 prefix (the text's length), then the text
};

std::vector<uint8_t> WriteDescriptorSet(const qzDescriptorSetSource& source);

// A zeroed descriptor record of size bytes (at least 16) that starts with classId.
std::vector<uint8_t> MakeDescriptorRecord(uint32_t classId, size_t size = 16);
// Stores a little-endian word at byte at of a record, growing it when needed.
void SetRecordU32(std::vector<uint8_t>& record, size_t at, uint32_t value);

// A path of cubic Bezier segments as a record of table B: total length at byte 36, lookup step at 40,
// the lookup table (one u32 segment index per step of the length) in its first block and the
// segments (four control points, length, start distance: 56 bytes each) in its second.
struct qzPathSegmentSource {
    float points[4][3];
    float length;
};
// Lengths are taken as given; the starts run on from 0. The lookup table names, for each step, the
// segment its distance falls in. A step of 0 or less writes an empty lookup table.
qzDescriptorSetSource::Record MakePathRecord(const std::vector<qzPathSegmentSource>& segments, float step);
