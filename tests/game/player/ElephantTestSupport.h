// A room for the elephant form's tests, built by the writers, and an elephant driven by button words
// frame by frame with fixed boxes instead of sprite frames.
#pragma once

#include <memory>

#include "game/player/PlayerElephantForm.h"
#include "game/world/EntityFactory.h"
#include "tests/game/player/HumanStateTestSupport.h"

namespace elephant_test {

enum Type : uint8_t { kOpen = 0, kFloor, kWall37, kWall34, kWater, kThin };

inline std::vector<uint8_t> Typeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add(qzTypesetWriter::Solid(37, 7));
    writer.Add(qzTypesetWriter::Solid(34, 7));
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    // A thin floor: met from above only.
    writer.Add(
        {25, 6 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces | qzTypesetWriter::Category(2), {}});
    return writer.Write();
}

// Three blocks of 256 px side by side, the floor on row 10 (feet at y 159):
// block 0: a gap in the floor at x 96-143 and a thin floor at x 192-239, y 112;
// block 1: plain floor, water at x 480-511, y 128-159;
// block 2: a wall of id 37 at x 576-591 and one of id 34 at x 704-719, both y 128-159.
inline std::vector<uint8_t> Layer() {
    qzLayerWriter writer(3, 1);
    qzLayerWriter::Block blocks[3]{};
    auto put = [&](int block, int column, int row, uint8_t type) {
        blocks[block][size_t(row * 16 + column)] = writer.Word(1, type);
    };
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 16; ++c)
            if (b != 0 || c < 6 || c > 8) put(b, c, 10, kFloor);
    for (int c = 12; c < 15; ++c) put(0, c, 7, kThin);
    for (int r = 8; r < 10; ++r) {
        put(1, 14, r, kWater), put(1, 15, r, kWater);
        put(2, 4, r, kWall37), put(2, 12, r, kWall34);
    }
    for (uint16_t b = 0; b < 3; ++b) writer.SetCell(b, 0, writer.AddBlock(blocks[b]));
    return writer.Write();
}

class RoomLayer : public entity_test::TestLayer {
public:
    RoomLayer() {
        m_layer = Layer();
        m_types = Typeset();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "elephant.lyr");
    }
};

// Her body -10..10 x -24..0 about her feet; the charge box reaches 14 px ahead of her.
class Elephant : public human_test::DrivenForm<PlayerElephantForm, 10, 24> {
public:
    using DrivenForm::DrivenForm;
    void AttackBox(CollisionBox& out) override {
        const bool left = FacingLeft();
        out.left = int16_t(left ? -14 : 0), out.right = int16_t(left ? 0 : 14), out.top = -20,
        out.bottom = -4;
    }
    bool FacingLeft() const { return (flags & kFlag_FlipX) != 0; }
};

class ElephantTest : public ::testing::Test {
protected:
    static constexpr uint64_t kStompBit = uint64_t(1) << PlayerElephantForm::kItemStomp;

    // Standing on the floor at x facing right (left when asked), settled into idle.
    std::unique_ptr<Elephant> Make(int32_t x, bool facingLeft = false, uint64_t itemBits = 0,
                                   uint16_t health = 12) {
        SetSlotItems(itemBits);
        PlayerHumanSetup setup;
        setup.health = health;
        setup.position = FixedVec2{FixedFromInt(x), FixedFromInt(159)};
        setup.squeezed = &squeezed;
        auto e = std::make_unique<Elephant>(&env, &layer, setup);
        e->readsGameTick = false;
        e->host = &host;
        e->SetFlipX(facingLeft);
        e->Frames(2, 0);
        return e;
    }
    void SetUp() override {
        PlayerEntryCode = 0;
        GameTick::Get().frameCounter = 1;
        SetSlotItems(0);
        SetSlotCostume(0);
        host.camera = &env.camera;
    }
    void TearDown() override {
        SetSlotItems(0);
        SetSlotCostume(0);
    }
    static void SetSlotItems(uint64_t bits) {
        GameData& data = GameData::Get();
        uint8_t* p = data.Block() + GameData::kList6Offset + 8 * data.CurrentSlot();
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
    }
    static void SetSlotCostume(uint8_t costume) {
        GameData& data = GameData::Get();
        data.Block()[GameData::kCostumeOffset + 80 * data.CurrentSlot()] = costume;
    }
    EntityList2D& Enemies() { return layer.lists[kEntityList_Enemies]; }

    entity_test::TestEnv env;
    RoomLayer layer;
    human_test::RecordingHost host;
    uint8_t squeezed = 0;
};

} // namespace elephant_test
