/*
 * Lays out a descriptor set front to back through a qzBlobWriter: header, five offset tables, then
 * the records and strings the tables point at. Since each part refers to later ones, a label is
 * made for every target first and bound when the writer reaches it. The record helpers prepare the
 * input: MakePathRecord turns curve segments into a table B record, using SetRecordU32 for each
 * word.
 */
#include "tools/qzDescriptorSetWriter.h"

#include <algorithm>
#include <cstring>

#include "tools/qzBlobWriter.h"

std::vector<uint8_t> MakeDescriptorRecord(uint32_t classId, size_t size) {
    std::vector<uint8_t> record(std::max<size_t>(size, 16));
    SetRecordU32(record, 0, classId);
    return record;
}

void SetRecordU32(std::vector<uint8_t>& record, size_t at, uint32_t value) {
    // Growing fills any gap with zeros, so words may be stored in any order, even into an empty
    // vector.
    if (record.size() < at + 4) record.resize(at + 4);
    for (size_t i = 0; i < 4; ++i) record[at + i] = uint8_t(value >> (8 * i));
}

namespace {

using Label = qzBlobWriter::Label;

std::vector<Label> NewLabels(qzBlobWriter& w, size_t count) {
    std::vector<Label> labels;
    for (size_t i = 0; i < count; ++i) labels.push_back(w.NewLabel());
    return labels;
}

void WriteDescriptors(qzBlobWriter& w, const std::vector<std::vector<uint8_t>>& records,
                      const std::vector<Label>& labels) {
    for (size_t i = 0; i < records.size(); ++i) {
        w.Align(8);
        // Binding must follow the alignment, or the label would name the padding instead of the
        // record.
        w.Bind(labels[i]);
        w.AppendBytes(records[i]);
    }
}

void WriteRecords(qzBlobWriter& w, const std::vector<qzDescriptorSetSource::Record>& records,
                  const std::vector<Label>& labels, size_t minSize, size_t firstAt, size_t secondAt) {
    for (size_t i = 0; i < records.size(); ++i) {
        const qzDescriptorSetSource::Record& record = records[i];
        w.Align(8);
        w.Bind(labels[i]);
        const size_t start = w.AppendBytes(record.body);
        // The minimum size must cover both offset fields, since the patches below write 8 bytes at
        // each: 64 + 8 = 72 for table B and 24 + 8 = 32 for table C.
        if (record.body.size() < minSize) w.AppendZeros(minSize - record.body.size());
        w.PatchU8(start, 0);
        // Whatever the caller's body held in these fields is cleared, so an empty block ends up
        // with a null entry.
        w.PatchU64(start + firstAt, 0);
        w.PatchU64(start + secondAt, 0);
        const size_t blocks[2] = {firstAt, secondAt};
        const std::vector<uint8_t>* data[2] = {&record.first, &record.second};
        for (int b = 0; b < 2; ++b) {
            if (data[b]->empty()) continue;
            w.Align(8);
            // The offset counts from the record's own label, not from the start of the set, and is
            // taken after aligning so that it names the block's first byte.
            w.PatchOffset(start + blocks[b], w.Here(), labels[i]);
            w.AppendBytes(*data[b]);
        }
    }
}

} // namespace

std::vector<uint8_t> WriteDescriptorSet(const qzDescriptorSetSource& source) {
    qzBlobWriter w;
    Label tables[5];
    for (Label& t : tables) t = w.NewLabel();
    const size_t counts[5] = {source.tableA.size(), source.tableB.size(), source.tableC.size(),
                              source.tableD.size(), source.strings.size()};

    w.AppendU8(0); // relocated byte
    w.AppendZeros(3);
    w.AppendU32(uint32_t(counts[0]));
    w.AppendOffset(tables[0]);
    for (int t = 1; t < 5; ++t) w.AppendCountAndOffset(uint32_t(counts[t]), tables[t]);

    std::vector<Label> entries[5];
    for (int t = 0; t < 5; ++t) {
        // The entry labels are used by the table at once but bound only when the records are
        // written below, so all five tables stand ahead of the first record.
        entries[t] = NewLabels(w, counts[t]);
        w.Align(8);
        w.Bind(tables[t]);
        w.AppendOffsetTable(entries[t]);
    }

    WriteDescriptors(w, source.tableA, entries[0]);
    WriteRecords(w, source.tableB, entries[1], 72, 48, 64);
    WriteRecords(w, source.tableC, entries[2], 32, 8, 24);
    WriteDescriptors(w, source.tableD, entries[3]);
    for (size_t i = 0; i < source.strings.size(); ++i) {
        w.Align(8);
        w.Bind(entries[4][i]);
        w.AppendU32(uint32_t(source.strings[i].size()));
        w.AppendText(source.strings[i]);
    }
    w.Align(8);
    return w.Finish();
}

qzDescriptorSetSource::Record MakePathRecord(const std::vector<qzPathSegmentSource>& segments, float step) {
    auto putFloat = [](std::vector<uint8_t>& out, size_t at, float value) {
        uint32_t bits;
        memcpy(&bits, &value, sizeof bits);
        SetRecordU32(out, at, bits);
    };
    qzDescriptorSetSource::Record record;
    record.body.assign(72, 0);
    float total = 0.0f;
    for (const qzPathSegmentSource& segment : segments) {
        // Each segment takes 56 bytes: 4 points of 12 bytes, the length at 48 and the distance at
        // which it starts at 52. The start is stored before the length is added, so the first is
        // 0.
        const size_t at = record.second.size();
        record.second.resize(at + 56);
        for (int p = 0; p < 4; ++p)
            for (int c = 0; c < 3; ++c)
                putFloat(record.second, at + size_t(p * 12 + c * 4), segment.points[p][c]);
        putFloat(record.second, at + 48, segment.length);
        putFloat(record.second, at + 52, total);
        total += segment.length;
    }
    putFloat(record.body, 36, total);
    putFloat(record.body, 40, step);
    if (step > 0.0f && !segments.empty()) {
        // One entry for distance 0 and one for each whole step: a total of 8 with step 2 gives 5
        // entries.
        const uint32_t count = uint32_t(total / step) + 1;
        uint32_t segment = 0;
        float end = segments[0].length;
        // Distances only grow, so the segment index moves forward and never restarts. With lengths
        // 3 and 5 and step 2 the distances 0, 2, 4, 6, 8 give 0, 0, 1, 1, 1: a distance on a
        // boundary belongs to the next segment, and the end of the path stays in the last one.
        for (uint32_t i = 0; i < count; ++i) {
            const float distance = float(i) * step;
            while (segment + 1 < segments.size() && distance >= end) end += segments[++segment].length;
            SetRecordU32(record.first, size_t(i) * 4, segment);
        }
    }
    return record;
}
