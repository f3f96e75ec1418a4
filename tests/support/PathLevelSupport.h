// A layer whose collision map is drawn cell by cell with path tiles, and level records of path
// travellers placed on it, for the path follower's and its subclasses' tests.
#pragma once

#include <string>
#include <vector>

#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityLayer.h"
#include "game/world/LevelObjectSpawn.h"
#include "tools/qzTileTypeGrid.h"

namespace path_test {

constexpr Fixed Px(int32_t p) {
    return FixedFromInt(p);
}

// Cells: '-' plain path, 'a' to 'f' corners 16 to 21. The rectangle, drawn from cell (2, 2): top left
// (19) and top right (21) corners over bottom left (16) and bottom right (18) ones, joined by plain
// cells. The line: a bottom-left corner and, five cells on, a bottom-right one.
inline const std::vector<std::string> kRectangle = {"d---f", "-...-", "a---c"};
inline const std::vector<std::string> kLine = {"a----c"};

class PathLayer : public EntityLayer {
public:
    // Rows drawn from cell (column, row) of a layer of blocksWide x blocksHigh blocks.
    PathLayer(int32_t column, int32_t row, const std::vector<std::string>& rows, uint16_t blocksWide = 1,
              uint16_t blocksHigh = 1)
        : grid(blocksWide, blocksHigh) {
        grid.Draw(column, row, rows);
        Bind();
    }
    explicit PathLayer(const qzTileTypeGrid& drawn) : grid(drawn) { Bind(); }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    EntityList2D* GetObjectList() override { return &objects; }
    EntityList2D* GetList(uint32_t role) override { return role < 9 ? &lists[role] : nullptr; }

    qzTileTypeGrid grid;
    std::vector<uint8_t> layerBytes, typeBytes;
    Zd::CollisionLayer collision;
    EntityList2D objects;
    EntityList2D lists[9];

private:
    void Bind() {
        layerBytes = grid.WriteLayer();
        typeBytes = qzTileTypeGrid::WriteTypeset();
        collision.Bind(layerBytes.data(), uint32_t(layerBytes.size()), typeBytes.data(),
                       uint32_t(typeBytes.size()), "path.lyr");
    }
};

// A record at pixel (x, y) with the path speed and record bytes 6 (flips), 1 and 2 (room-flag ids).
inline LevelObjectRecord Record(uint16_t type, int16_t x, int16_t y, uint16_t speed = 0, uint8_t flips = 0,
                                uint8_t first = 0, uint8_t second = 0) {
    LevelObjectRecord r{};
    r.type = type;
    r.x = x, r.y = y;
    r.params[1] = first, r.params[2] = second;
    r.params[4] = uint8_t(speed), r.params[5] = uint8_t(speed >> 8);
    r.params[6] = flips;
    return r;
}

} // namespace path_test
