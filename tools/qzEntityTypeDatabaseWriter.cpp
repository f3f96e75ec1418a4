/*
 * Lays the database out front to back through one qzBlobWriter: header, the two offset tables, the
 * descriptor records, then the strings. Labels stand for positions not known yet, so they are made
 * before the tables that name them and bound when their target is reached.
 */
#include "tools/qzEntityTypeDatabaseWriter.h"

#include "tools/qzBlobWriter.h"
#include "tools/qzDescriptorSetWriter.h"

namespace {

using Label = qzBlobWriter::Label;

// Bytes before each record, and the least a record takes.
constexpr size_t kPrefixSize = 8;
constexpr size_t kMinRecordSize = 16;

} // namespace

std::vector<uint8_t> MakeNamedDescriptorRecord(uint32_t classId, uint32_t name, size_t size) {
    std::vector<uint8_t> record = MakeDescriptorRecord(classId, size);
    // The index takes bytes 8 to 11, so size has to be at least 12 for it to lie inside the
    // record.
    SetRecordU32(record, 8, name);
    return record;
}

std::vector<uint8_t> WriteEntityTypeDatabase(const qzEntityTypeDatabaseSource& source) {
    qzBlobWriter w;
    const Label descriptorTable = w.NewLabel(), stringTable = w.NewLabel();

    w.AppendU8(0); // relocated flag
    w.AppendZeros(3);
    w.AppendU32(uint32_t(source.descriptors.size()));
    w.AppendOffset(descriptorTable);
    w.AppendCountAndOffset(uint32_t(source.strings.size()), stringTable);

    std::vector<Label> descriptors, strings;
    for (size_t i = 0; i < source.descriptors.size(); ++i) descriptors.push_back(w.NewLabel());
    for (size_t i = 0; i < source.strings.size(); ++i) strings.push_back(w.NewLabel());
    w.Bind(descriptorTable);
    w.AppendOffsetTable(descriptors);
    w.Bind(stringTable);
    w.AppendOffsetTable(strings);

    for (size_t i = 0; i < source.descriptors.size(); ++i) {
        const std::vector<uint8_t>& record = source.descriptors[i];
        w.Align(8);
        w.Bind(descriptors[i]);
        // The label is bound ahead of the prefix, so a table entry points at the prefix and the
        // record's byte 0 lies 8 bytes after it.
        w.AppendZeros(kPrefixSize);
        w.AppendBytes(record);
        // A 10-byte record gets 6 zeros here, a 24-byte one none.
        if (record.size() < kMinRecordSize) w.AppendZeros(kMinRecordSize - record.size());
    }
    for (size_t i = 0; i < source.strings.size(); ++i) {
        w.Align(8);
        w.Bind(strings[i]);
        w.AppendU32(uint32_t(source.strings[i].size()));
        w.AppendText(source.strings[i]);
    }
    w.Align(8);
    return w.Finish();
}
