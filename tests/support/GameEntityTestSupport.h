// A small level for entity tests: an environment with a camera, a layer with a collision map built by
// the writers, and an entity whose body box is set by the test instead of read from a sprite frame.
#pragma once

#include <vector>

#include "game/core/RoomFlagTable.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace entity_test {

enum TileTypeIndex : uint8_t { kOpen = 0, kSolid = 1, kWater = 2, kFloor = 3, kShadow9 = 4 };

inline std::vector<uint8_t> Typeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    writer.Add(qzTypesetWriter::Solid(25, 6));
    writer.Add({9, 0, {}});
    return writer.Write();
}

// One 256 x 256 px block: floor on tile row 10 (y 160-175), a wall on column 12 rows 5-9 (x 192-207,
// y 80-159), water in rows 6-9 of columns 2-3 (x 32-63, y 96-159), a shadow tile at column 6 row 9.
inline std::vector<uint8_t> Layer() {
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    auto put = [&](int column, int row, uint8_t type) {
        block[size_t(row * 16 + column)] = writer.Word(1, type);
    };
    for (int c = 0; c < 16; ++c) put(c, 10, kSolid);
    for (int r = 5; r < 10; ++r) put(12, r, kSolid);
    for (int r = 6; r < 10; ++r) put(2, r, kWater), put(3, r, kWater);
    put(6, 9, kShadow9);
    writer.AddBlock(block);
    return writer.Write();
}

class TestLayer : public EntityLayer {
public:
    TestLayer() {
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "t.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    int32_t GetLayerDepth() const override { return depth; }
    EntityList2D* GetObjectList() override { return &objects; }
    EntityList2D* GetList(uint32_t role) override { return role < 9 ? &lists[role] : nullptr; }
    FixedVec2 GetParallaxScale() const override { return parallax; }
    // With effectsApart effects go to their own list instead of the object list.
    void AppendEffect(Entity2D* entity) override {
        if (effectsApart)
            lists[kEntityList_Effects].Append(entity);
        else
            EntityLayer::AppendEffect(entity);
    }

    bool effectsApart = false;
    std::vector<uint8_t> m_layer = Layer();
    std::vector<uint8_t> m_types = Typeset();
    Zd::CollisionLayer collision;
    EntityList2D objects;
    EntityList2D lists[9];
    int32_t depth = -40 * 4096;
    FixedVec2 parallax{kFixedOne, kFixedOne};
};

class TestEnv : public EntityEnvironment {
public:
    const Camera2D* GetCamera() const override { return &camera; }
    RoomFlagTable* GetRoomFlagTable() override { return &flags; }
    const FixedVec2* GetPlayerPosition() const override { return hasPlayer ? &player : nullptr; }
    uint8_t PlayerMaxHealth() const override { return 12; }
    uint8_t PlayerMaxMagic() const override { return 20; }
    EntityLayer* GetCurrentPlayfield() const override { return current; }

    Camera2D camera;
    RoomFlagTable flags;
    FixedVec2 player;
    bool hasPlayer = false;
    EntityLayer* current = nullptr;
};

// A layer whose solid list is a count of members, each marked with its mode.
template <class Base> class SolidCounting : public Base {
public:
    using Base::Base;
    void AddSolid(GameEntity* entity, uint8_t mode) override {
        if (!entity || entity->solidMode != 0 || mode == 0) return;
        entity->solidMode = mode;
        ++solids;
    }
    void RemoveSolid(GameEntity* entity) override {
        if (!entity || entity->solidMode == 0) return;
        entity->solidMode = 0;
        --solids;
    }
    int solids = 0;
};

// A hittable entity with a fixed body box (x -4..4, y -16..0 around its position).
class BoxEntity : public GameEntity {
public:
    using GameEntity::GameEntity;
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        out.prevX = int16_t(FixedToInt(previousPosition.x)),
        out.prevY = int16_t(FixedToInt(previousPosition.y));
        if (n != 0 && n != 1) return;
        out.left = box.left, out.right = box.right, out.top = box.top, out.bottom = box.bottom;
    }
    void Place(int32_t px, int32_t py) {
        position = previousPosition = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
    }
    TileBody box{0, 0, 0, 0, -4, 4, -16, 0};
};

} // namespace entity_test
