// Shader byte code for device tests, assembled from text; an assembler error fails the test.
#pragma once

#include <gtest/gtest.h>
#include <mojoshader.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qzTest {

inline std::vector<uint8_t> Assemble(const char* source) {
    const MOJOSHADER_parseData* data =
        MOJOSHADER_assemble(nullptr, source, unsigned(std::strlen(source)), nullptr, 0, nullptr, 0, nullptr,
                            0, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<uint8_t> bytes;
    if (data->error_count == 0) bytes.assign(data->output, data->output + data->output_len);
    for (int i = 0; i < data->error_count; ++i) ADD_FAILURE() << data->errors[i].error;
    MOJOSHADER_freeParseData(data);
    return bytes;
}

} // namespace qzTest
