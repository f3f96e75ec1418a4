// A level layer for benchmarks: one block (256 x 256 px) with a floor from tile row 11 down and walls on
// columns 0 and 15 above it, and a list for each role as on a level's layer, updated in the level's order.
#pragma once

#include <cstdint>
#include <vector>

#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

class qzBenchFloorLayer : public EntityLayer {
public:
    explicit qzBenchFloorLayer(const char* name) {
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        m_types = types.Write();
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                if (r >= 11 || c == 0 || c == 15) block[size_t(r * 16 + c)] = writer.Word(1, 1);
        writer.AddBlock(block);
        m_layer = writer.Write();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       name);
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    EntityList2D* GetObjectList() override { return &lists[kEntityList_Pickups]; }
    EntityList2D* GetList(uint32_t role) override { return role < 9 ? &lists[role] : nullptr; }
    void AppendEffect(Entity2D* entity) override { lists[kEntityList_Effects].Append(entity); }

    // The level's update order.
    static constexpr uint32_t kUpdateOrder[] = {
        kEntityList_Projectiles, kEntityList_Enemies,    kEntityList_ItemGet,  kEntityList_Effects,
        kEntityList_Pickups,     kEntityList_Background, kEntityList_Scripted, kEntityList_Npcs};
    void UpdateLists() {
        for (uint32_t role : kUpdateOrder) lists[role].UpdateAll();
    }

    std::vector<uint8_t> m_types, m_layer;
    Zd::CollisionLayer collision;
    EntityList2D lists[9];
};
