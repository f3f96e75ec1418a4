/*
 * Appends one descriptor record to the caller's blob: a head shared by the types, fields chosen by
 * the type, then the payload. The record names the payload through a label that is bound once the
 * payload is placed, so the caller needs to know neither position.
 */
#include "tools/qzGpuResourceRecordWriter.h"

qzBlobWriter::Label AppendGpuResourceRecord(qzBlobWriter& w, const qzGpuResourceRecordSpec& spec) {
    w.Align(8);
    const qzBlobWriter::Label record = w.Here();
    const qzBlobWriter::Label data = w.NewLabel();
    const bool hasData = !spec.data.empty();
    // Without a payload the entry is null and the data label is neither referred to nor bound.
    auto dataEntry = [&] {
        if (hasData)
            w.AppendOffset(data);
        else
            w.AppendNull();
    };
    w.AppendU32(spec.type);
    w.AppendU32(0); // no children
    w.AppendNull(); // child table
    w.AppendU32(spec.key0);
    w.AppendU32(spec.key1);
    switch (spec.type) {
    case 1:
        w.AppendU32(spec.width);
        w.AppendU32(spec.height);
        w.AppendU32(spec.flags);
        w.AppendU32(uint32_t(spec.data.size()));
        dataEntry();
        w.AppendNull(); // not read
        break;
    case 2:
    case 3:
        w.AppendU32(spec.count);
        w.AppendU32(spec.type == 2 ? spec.layoutKind : spec.flags);
        // Here the entry comes before the byte size, the reverse of type 1.
        dataEntry();
        w.AppendU32(uint32_t(spec.data.size()));
        break;
    case 4:
        w.AppendU32(spec.targetKey0);
        w.AppendU32(spec.targetKey1);
        break;
    default:
        break;
    }
    if (hasData) {
        w.Align(8);
        w.Bind(data);
        w.AppendBytes(spec.data.data(), spec.data.size());
    }
    return record;
}
