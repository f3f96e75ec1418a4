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

qzTypesetWriter::Type qzTypesetWriter::Slope(uint32_t id, uint32_t cls,
                                             const std::array<uint8_t, 16>& surface) {
    Type type{id, cls | kAllFaces | Category(1), {}};
    for (uint32_t i = 0; i < 16; ++i) {
        // Seen from the left or right, row i starts at its first solid column from that side (16: none).
        uint8_t fromLeft = 16, fromRight = 16;
        for (uint32_t c = 0; c < 16; ++c)
            if (surface[c] <= i) {
                if (fromLeft == 16) fromLeft = uint8_t(c);
                fromRight = uint8_t(15 - c);
            }
        type.profiles[0][i] = fromLeft;
        type.profiles[1][i] = fromRight;
        type.profiles[2][i] = surface[i];
        type.profiles[3][i] = 0; // solid down to the tile's bottom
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
