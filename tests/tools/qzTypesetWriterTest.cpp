#include "tools/qzTypesetWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/world/CollisionLayer.h"

namespace typeset_writer_test {

TileType Record(const qzTypesetWriter::Type& type) {
    qzTypesetWriter writer;
    writer.Add(type);
    const std::vector<uint8_t> bytes = writer.Write();
    TileType record;
    EXPECT_EQ(bytes.size(), 4 + 2 * sizeof(TileType));
    std::memcpy(&record, bytes.data() + 4 + sizeof(TileType), sizeof record);
    return record;
}

// A slope is written from its surface line: category 1, every face solid, the depth from the top is the
// solid under that line and every solid pixel is inside from each face.
TEST(qzTypesetWriterTest, ASlopeIsSolidUnderItsSurfaceFromEverySide) {
    std::array<uint8_t, 16> rising{};
    for (uint32_t c = 0; c < 16; ++c) rising[c] = uint8_t(15 - c);
    std::array<uint8_t, 16> half{};
    half.fill(8);
    for (const auto& surface : {rising, half}) {
        const TileType type = Record(qzTypesetWriter::Slope(42, 7, surface));
        EXPECT_EQ(type.id, 42u);
        EXPECT_EQ(type.Class(), 7u);
        EXPECT_EQ(type.Categories(), 1u);
        for (uint32_t side = 0; side < 4; ++side) EXPECT_TRUE(type.HasSolidFace(side));
        for (uint32_t px = 0; px < 16; ++px)
            for (uint32_t py = 0; py < 16; ++py) {
                const bool solid = py >= surface[px];
                // From the top exactly the solid under the line; a solid pixel is inside from every face.
                EXPECT_EQ(type.GetSideDepth(px, py, 2) != 0, solid) << px << "," << py;
                for (uint32_t side = 0; solid && side < 4; ++side)
                    EXPECT_NE(type.GetSideDepth(px, py, side), 0u) << px << "," << py << " side " << side;
            }
        // From the top, the depth is how far below the surface the point lies.
        EXPECT_EQ(type.GetSideDepth(4, surface[4] + 3, 2), 4u);
    }
}

} // namespace typeset_writer_test
