// Reading a render context's command stream back in tests: its records in order with their codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/qzRenderCommands.h"
#include "engine/render/qzRenderContext.h"

namespace recorded {

// Steps through a context's bytes from Start() to Cursor(), each record's size leading to the
// next. Records point into that buffer, so use them before it is overwritten or freed.
struct Record {
    uint32_t code;
    const uint8_t* at;
    // Copied because the bytes may not be aligned for T; the caller picks T to suit code.
    template <class T> T As() const {
        T record;
        std::memcpy(&record, at, sizeof(T));
        return record;
    }
};

inline std::vector<Record> Records(const qzRenderContext& context) {
    std::vector<Record> records;
    for (const uint8_t* at = context.Start(); at < context.Cursor();) {
        const uint32_t size = qzCommandRecordSize(at, uint32_t(context.Cursor() - at));
        // A zero size would never advance the walk; records already read are still returned.
        if (size == 0) {
            ADD_FAILURE() << "unreadable record";
            break;
        }
        uint32_t code;
        std::memcpy(&code, at, 4);
        records.push_back({code, at});
        at += size;
    }
    return records;
}

inline std::vector<uint32_t> Codes(const std::vector<Record>& records) {
    std::vector<uint32_t> codes;
    for (const Record& r : records) codes.push_back(r.code);
    return codes;
}

} // namespace recorded
