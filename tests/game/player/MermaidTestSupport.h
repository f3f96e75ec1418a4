// A pool for the mermaid's tests, built by the writers, and a mermaid driven by button words frame by
// frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace mermaid_test {

enum Type : uint8_t { kOpen = 0, kSolid, kWater, kWaterEdge, kThin };

inline std::vector<uint8_t> Typeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    writer.Add({31, 4, {}});
    writer.Add(qzTypesetWriter::Solid(25, 6));
    return writer.Write();
}

// One 256 x 256 px block: floor on row 10 (y 160); a pool in columns 1-6 rows 5-9 (x 16-111, y 80-159)
// with water-edge tiles in column 7 (x 112-127); a lone water-edge tile at column 9 row 9 (x 144-159);
// a thin floor in columns 10-11 of row 7 (x 160-191, y 112); a wall in column 14 rows 8-9 (x 224-239).
inline std::vector<uint8_t> Layer() {
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    auto put = [&](int column, int row, uint8_t type) {
        block[size_t(row * 16 + column)] = writer.Word(1, type);
    };
    for (int c = 0; c < 16; ++c) put(c, 10, kSolid);
    for (int r = 5; r < 10; ++r) {
        for (int c = 1; c < 7; ++c) put(c, r, kWater);
        put(7, r, kWaterEdge);
    }
    put(9, 9, kWaterEdge);
    put(10, 7, kThin), put(11, 7, kThin);
    for (int r = 8; r < 10; ++r) put(14, r, kSolid);
    writer.AddBlock(block);
    return writer.Write();
}

class Pool : public entity_test::TestLayer {
public:
    Pool() {
        m_layer = Layer();
        m_types = Typeset();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "pool.lyr");
    }
    EntityList2D& Projectiles() { return lists[kEntityList_Projectiles]; }
    EntityList2D& Enemies() { return lists[kEntityList_Enemies]; }
};

// Her boxes without sprite frames: the body -6..6 x -24..0 around her position; box 2 (the ram) -8..8 x
// -16..0 when ramBox is set.
class Mermaid : public human_test::DrivenForm<PlayerMermaidForm, 6, 24> {
public:
    using DrivenForm::DrivenForm;
    void AttackBox(CollisionBox& out) override {
        if (ramBox) out.left = -8, out.right = 8, out.top = -16, out.bottom = 0;
    }
    bool ramBox = false;
};

class MermaidTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerEntryCode = 0;
        GameSrand(40);
        SetSlotItems(0);
    }
    void TearDown() override {
        for (EntityList2D& list : pool.lists) list.DeleteAll();
        pool.objects.DeleteAll();
        env.deleteQueue.DeleteAll();
    }
    // At (x, y) px, her host set; off the floor her contacts start clear.
    std::unique_ptr<Mermaid> Make(int32_t x, int32_t y) {
        PlayerHumanSetup setup;
        setup.position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        setup.health = 12;
        setup.maxHealth = 12;
        setup.squeezed = &squeezed;
        auto m = std::make_unique<Mermaid>(&env, &pool, setup);
        m->readsGameTick = false;
        m->host = &host;
        if (y != 159) m->tileContacts = m->previousTileContacts = 0;
        return m;
    }
    static void SetSlotItems(uint64_t bits) {
        GameData& data = GameData::Get();
        uint8_t* p = data.Block() + GameData::kList6Offset + 8 * data.CurrentSlot();
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
    }
    template <class T> std::vector<T*> Listed(EntityList2D& list) {
        std::vector<T*> found;
        for (Entity2D* e = list.head; e; e = e->next)
            if (auto* t = dynamic_cast<T*>(e)) found.push_back(t);
        return found;
    }

    entity_test::TestEnv env;
    Pool pool;
    human_test::RecordingHost host;
    uint8_t squeezed = 0;
};

} // namespace mermaid_test
