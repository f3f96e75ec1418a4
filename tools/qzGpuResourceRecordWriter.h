// Writer of GPU-handle descriptor records: the top-level records of kinds 1-4 of a model file (texture,
// vertex buffer, index buffer, other) that typed GPU-handle creation reads once the file is relocated.
// Layout: see qzGpuTypedDescriptor in engine/render/qzGpuHandleTable.h.
//
//     qzBlobWriter w;
//     ... the file header and the root record, whose child table lists the record labels ...
//     qzBlobWriter::Label mesh = AppendGpuResourceRecord(w, spec);
#pragma once

#include <cstdint>
#include <vector>

#include "tools/qzBlobWriter.h"

struct qzGpuResourceRecordSpec {
    uint32_t type = 0; // 1 texture, 2 vertex buffer, 3 index buffer, 4 other
    uint32_t key0 = 0, key1 = 0;
    uint32_t width = 0, height = 0;          // texture
    uint32_t flags = 0;                      // texture, index buffer
    uint32_t count = 0;                      // vertices or indices
    uint32_t layoutKind = 0;                 // vertex buffer
    uint32_t targetKey0 = 0, targetKey1 = 0; // other
    std::vector<uint8_t> data;               // written after the record; none: a null entry
};

// Appends the record at the next multiple of 8, then its data (8-aligned), and returns the label of the
// record's start (for the parent's child table). A record of another type gets the type word and keys
// only, so that readers can be shown refusing it.
qzBlobWriter::Label AppendGpuResourceRecord(qzBlobWriter& writer, const qzGpuResourceRecordSpec& spec);
