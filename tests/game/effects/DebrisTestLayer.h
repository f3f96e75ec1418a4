// The test layer of the debris tests: the entity tests' floor (y 160) and wall (x 192-207), with the
// floor's tiles at columns 11, 13, 14 and 15 replaced by open tiles of ids 34, 23, 36 and 33.
#pragma once

#include <vector>

#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace debris_test {

enum TileColumn : int { kColumnId34 = 11, kColumnId23 = 13, kColumnId36 = 14, kColumnId33 = 15 };

class DebrisLayer : public entity_test::TestLayer {
public:
    DebrisLayer() {
        qzTypesetWriter types;
        const uint32_t solid = types.Add(qzTypesetWriter::Solid(7, 7));
        const uint32_t ids[4] = {types.Add({34, 0, {}}), types.Add({23, 0, {}}), types.Add({36, 0, {}}),
                                 types.Add({33, 0, {}})};
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        auto put = [&](int column, int row, uint32_t type) {
            block[size_t(row * 16 + column)] = writer.Word(1, uint8_t(type));
        };
        for (int c = 0; c < 16; ++c) put(c, 10, solid);
        for (int r = 5; r < 10; ++r) put(12, r, solid);
        const int columns[4] = {kColumnId34, kColumnId23, kColumnId36, kColumnId33};
        for (int i = 0; i < 4; ++i) put(columns[i], 10, ids[i]);
        writer.AddBlock(block);
        m_layer = writer.Write();
        m_types = types.Write();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "debris.lyr");
    }
};

// Makes slot i of an emitter's set live at pixel (x, y) with velocity and lifetime, without the set's
// emission (no random numbers involved).
template <class Emitter>
Particle2D& Place(Emitter& e, size_t i, int32_t x, int32_t y, Fixed vx, Fixed vy, uint16_t lifetime) {
    Particles2D& set = *e.particles;
    set.emissionCount = 0;
    Particle2D& p = set.particles.at(i);
    if (p.lifetime == 0) --set.freeCount;
    p.position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
    p.velocity = FixedVec2{vx, vy};
    p.lifetime = lifetime;
    p.age = 2;
    return p;
}

} // namespace debris_test
