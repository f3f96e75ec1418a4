#include "tools/qzTypesetWriter.h"

qzTypesetWriter::Type qzTypesetWriter::SlopeUpRight(uint32_t id, uint32_t cls) {
    Type type{id, cls | kAllFaces, {}};
    for (uint32_t i = 0; i < 16; ++i) {
        type.profiles[0][i] = uint8_t(15 - i); // from the left: solid below the diagonal
        type.profiles[1][i] = 0;               // from the right: the high side is a wall
        type.profiles[2][i] = uint8_t(15 - i); // from the top: column i's surface is 15 - i down
        type.profiles[3][i] = 0;               // from the bottom: solid at once
    }
    return type;
}

std::vector<uint8_t> qzTypesetWriter::Write() const {
    std::vector<uint8_t> out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(m_types.size() - 1));
    for (const Type& type : m_types) {
        put32(type.id);
        put32(type.flags);
        for (const auto& profile : type.profiles) out.insert(out.end(), profile.begin(), profile.end());
    }
    return out;
}
