#include "game/world/TileCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace tile_collision_test {

using sprite_test::ResourceService;

enum Type : uint8_t { kOpen = 0, kSolid = 1, kSlope = 2, kOneWay = 3, kWater = 4, kProfiled = 5 };

std::vector<uint8_t> Typeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add(qzTypesetWriter::SlopeUpRight(8, 7));
    writer.Add(
        {23, 7 | qzTypesetWriter::kFullTile | qzTypesetWriter::Face(2) | qzTypesetWriter::Category(2), {}});
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    qzTypesetWriter::Type profiled{40, 7 | qzTypesetWriter::kAllFaces, {}};
    profiled.profiles[0].fill(15);
    profiled.profiles[0][3] = 4; // row 3 is solid from 4 px into the tile's left face
    writer.Add(profiled);
    return writer.Write();
}

// One block of 256 x 256 px: a floor on tile row 10 (y 160-175), a wall on column 12 rows 5-9 (x 192-207,
// y 80-159), a one-way ledge at column 4 row 6 (x 64-79, y 96-111), the profiled tile at column 2 row 3,
// a slope at column 8 row 9 and water at column 1 row 9.
std::vector<uint8_t> Layer(uint16_t blocks = 1) {
    qzLayerWriter writer(2, 1);
    qzLayerWriter::Block block{};
    auto put = [&](int column, int row, uint8_t type) {
        block[size_t(row * 16 + column)] = writer.Word(1, type);
    };
    for (int c = 0; c < 16; ++c) put(c, 10, kSolid);
    for (int r = 5; r < 10; ++r) put(12, r, kSolid);
    put(4, 6, kOneWay);
    put(2, 3, kProfiled);
    put(8, 9, kSlope);
    put(1, 9, kWater);
    for (uint16_t b = 0; b < blocks; ++b) writer.AddBlock(block);
    writer.SetCell(1, 0, 256); // wraps onto block 0
    return writer.Write();
}

class TileCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(layer.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(),
                               uint32_t(m_types.size()), "test.lyr"));
        probe.layer = &layer;
        probe.filter.mode = TileFilter::kClassMask;
        probe.filter.value = 0xC0; // classes 6 and 7
    }
    static TileBody Body(int16_t x, int16_t y, int16_t prevX, int16_t prevY) {
        TileBody body;
        body.x = x, body.y = y, body.prevX = prevX, body.prevY = prevY;
        body.left = -4, body.right = 4, body.top = -8, body.bottom = 0;
        return body;
    }

    std::vector<uint8_t> m_layer = Layer();
    std::vector<uint8_t> m_types = Typeset();
    Zd::CollisionLayer layer;
    TileProbe probe;
};

TEST_F(TileCollisionTest, DepthProfileAndPointQueries) {
    struct Case {
        int32_t x, y;
        uint32_t side;
        uint32_t depth;
    };
    const Case cases[] = {
        {32 + 10, 48 + 3, 1, 7}, // the profiled row: solid from px 4, so px 10 is 7 deep
        {32 + 3, 48 + 3, 1, 0},  {32 + 10, 48 + 4, 1, 0}, // other rows are solid only at px 15
        {100, 165, 3, 6},                                 // 5 px into the floor from above
        {100, 165, 2, 11},                                // from below: 11 px to the floor's bottom face
        {20, 150, 3, 0},                                  // water is not in the filter
        {300, 165, 3, 6},                                 // block 256 wraps onto block 0
        {0, 165, 3, 0},                                   // x <= 0 is open
        {512, 165, 3, 0},                                 // past the layer
        {100, 256, 3, 0},                                 // below the layer
        {100, 0, 3, 0},                                   // y <= 0 is open
        {65536 + 100, 165, 3, 6},                         // coordinates are cut to 16 bits
        {100, 65536 + 165, 2, 11},
        {32768 + 100, 165, 3, 0},                         // and read as signed: open
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProbeCollisionLayer(c.x, c.y, c.side, probe), c.depth)
            << c.x << "," << c.y << " side " << c.side;
    EXPECT_EQ(layer.GetTileTypeAt(20, 150), kWater);
    ASSERT_NE(layer.GetTileTypeInfoAt(20, 150), nullptr);
    EXPECT_EQ(layer.GetTileTypeInfoAt(20, 150)->id, 30u);
}

// The tile tests read each record where it lies; the answers must be those of the whole record copied
// out, for every filter mode, side and point, with the typeset at an odd address (the sanitizer checks
// every read's alignment).
TEST_F(TileCollisionTest, ProbesReadRecordsInPlaceAsACopiedRecordAnswers) {
    std::vector<uint8_t> shifted(m_types.size() + 1);
    std::copy(m_types.begin(), m_types.end(), shifted.begin() + 1);
    const uint8_t* types = shifted.data() + 1;
    Zd::CollisionLayer odd;
    ASSERT_TRUE(
        odd.Bind(m_layer.data(), uint32_t(m_layer.size()), types, uint32_t(m_types.size()), "odd.lyr"));
    // The record a probe at (x, y) meets, copied out whole; none where the probes find none.
    auto copied = [&](int32_t x, int32_t y, TileType& out) {
        const int16_t sx = int16_t(x), sy = int16_t(y);
        if (sx >= odd.PixelWidth() || sy >= odd.PixelHeight()) return false;
        const uint8_t index = (sx < 1 || sy < 1) ? 0 : odd.GetTileTypeAt(sx, sy);
        if (index >= odd.TypeCount()) return false;
        std::memcpy(&out, types + 4 + size_t(index) * TileType::kRecordSize, sizeof out);
        return true;
    };
    auto filter = [](uint32_t mode, uint32_t value) {
        TileFilter f;
        f.mode = mode, f.value = value;
        return f;
    };
    TileFilter notBoth = filter(0, 0);
    notBoth.notAllOf = kCategory1 | kCategory2;
    TileFilter allOfTwo = filter(TileFilter::kClassMask, 0x1C0);
    allOfTwo.allOf = kCategory2;
    const TileFilter filters[] = {
        filter(TileFilter::kClassMask, 0xC0),
        filter(TileFilter::kClassMask, 0xC0).Excluding(kCategory2),
        filter(TileFilter::kClassMask, 0xC0).RequiringAny(kCategory1 | kCategory2),
        filter(TileFilter::kClassEquals, 8),
        filter(TileFilter::kIdMask, 1u << 7 | 1u << 8 | 1u << (40 & 31)),
        filter(TileFilter::kIdEquals, 40),
        notBoth,
        allOfTwo,
    };
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t y = -7; y < 272; y += 3)
        for (int32_t x = -7; x < 530; x += 5) points.push_back({x, y});
    for (int32_t wrap : {65536, 32768, -65536})
        points.push_back({wrap + 100, 165}), points.push_back({100, wrap + 165});
    uint32_t solidAnswers = 0;
    for (const auto& [x, y] : points) {
        TileType type;
        const bool found = copied(x, y, type);
        const uint32_t px = uint32_t(int16_t(x) & 15), py = uint32_t(int16_t(y) & 15);
        for (const TileFilter& f : filters)
            for (uint32_t side = 0; side < 4; ++side)
                for (bool face : {false, true}) {
                    const uint32_t tileSide = OppositeSide(side);
                    const uint32_t depth = found && TileMatches(type, px, py, tileSide, f, face, false)
                                               ? type.GetSideDepth(px, py, tileSide)
                                               : 0;
                    ASSERT_EQ(odd.GetPenetration(x, y, side, f, face), depth)
                        << x << "," << y << " side " << side << " mode " << f.mode << " face " << face;
                    solidAnswers += depth != 0;
                    for (bool checkDepth : {false, true})
                        ASSERT_EQ(odd.TestTile(x, y, side, f, face, checkDepth),
                                  found && TileMatches(type, px, py, tileSide, f, face, checkDepth))
                            << x << "," << y << " side " << side << " mode " << f.mode << " face " << face
                            << " depth " << checkDepth;
                }
    }
    // The grid meets solid tiles from every side, not only open air.
    EXPECT_GT(solidAnswers, 1000u);
}

TEST_F(TileCollisionTest, ABodyInOpenAirIsOneTheResolversLeaveAlone) {
    auto body = [](int16_t x, int16_t y, int16_t left, int16_t right) {
        TileBody b = Body(x, y, x, int16_t(y - 3));
        b.left = left, b.right = right;
        return b;
    };
    auto classes = [this](uint32_t mask) {
        TileProbe p = probe;
        p.filter.value = mask;
        return p;
    };
    struct Case {
        const char* name;
        TileBody body;
        TileProbe probe;
        bool open;
    };
    const Case cases[] = {
        {"high in the air", body(100, 60, -4, 4), probe, true},
        {"standing on the floor", body(100, 159, -4, 4), probe, true},
        {"sunk into the floor", body(100, 165, -4, 4), probe, false},
        {"just left of the wall", body(187, 120, -4, 4), probe, true},
        {"touching the wall", body(188, 120, -4, 4), probe, false},
        {"its box clear, its centre column in the wall", body(200, 120, -20, -12), probe, false},
        {"in water the filter does not take", body(20, 150, -4, 4), probe, true},
        {"in water the filter takes", body(20, 150, -4, 4), classes(0x1C0), false},
        {"on the profiled tile's open part", body(36, 52, -2, 2), probe, false},
        {"under the one-way ledge", body(72, 120, -4, 4), probe, true},
        {"past the layer's right edge", body(600, 60, -4, 4), probe, true},
        {"reaching left of the layer", body(3, 60, -4, 4), probe, false},
        {"reaching past the 16-bit range", body(32765, 60, -4, 4), probe, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TileBodyInOpenAir(c.body, c.probe), c.open) << c.name;

    // Wherever it says open, the floor snap and both resolver modes return 0 and leave the body as it
    // was, and no point of the box or its centre column meets a tile from any side.
    const TileProbe probes[] = {probe, classes(0x1C0), classes(0x80)};
    const int16_t moves[][2] = {{0, -3}, {0, 3}, {-2, 0}, {2, 0}, {0, 0}};
    uint32_t open = 0, closed = 0;
    for (const TileProbe& p : probes)
        for (int16_t y = -6; y < 270; y += 5)
            for (int16_t x = -6; x < 530; x += 5)
                for (const auto& move : moves) {
                    TileBody b = Body(x, y, int16_t(x - move[0]), int16_t(y - move[1]));
                    if (!TileBodyInOpenAir(b, p)) {
                        ++closed;
                        continue;
                    }
                    ++open;
                    for (int32_t mode = 0; mode < 3; ++mode) {
                        TileBody moved = b;
                        const uint32_t r = mode == 0   ? SnapTileBodyToFloor(moved, p, 3)
                                           : mode == 1 ? ResolveTileCollision(moved, p, true)
                                                       : ResolveTileCollision(moved, p, false);
                        ASSERT_EQ(r, 0u) << x << "," << y << " mode " << mode;
                        ASSERT_EQ(std::memcmp(&moved, &b, sizeof b), 0) << x << "," << y << " mode " << mode;
                    }
                    for (int32_t py = b.y + b.top; py <= b.y + b.bottom; ++py)
                        for (int32_t px = b.x + b.left; px <= b.x + b.right; ++px)
                            for (uint32_t side = 0; side < 4; ++side)
                                ASSERT_EQ(ProbeCollisionLayer(px, py, side, p), 0u) << px << "," << py;
                }
    // The sweep meets both answers many times.
    EXPECT_GT(open, 10000u);
    EXPECT_GT(closed, 1000u);
}

// A memo answers as a fresh look at the tiles would, along flights through the layer, and not after the
// layer is bound to other tiles or the filter changes.
TEST_F(TileCollisionTest, AnOpenAirMemoAnswersAsAFreshLook) {
    TileProbe wet = probe;
    wet.filter.value = 0x1C0; // water too
    struct Flight {
        int16_t x, y, dx, dy;
    };
    const Flight flights[] = {{100, 20, 0, 3},  {20, 100, 0, 2}, {70, 10, 0, 5},   {150, 150, 1, 0},
                              {180, 100, 2, 1}, {36, 30, 0, 1},  {500, 100, 3, 0}, {10, 150, -1, 0}};
    uint32_t remembered = 0;
    for (const Flight& f : flights) {
        OpenAirMemo memo;
        for (int16_t step = 0; step < 60; ++step) {
            const TileBody b = Body(int16_t(f.x + f.dx * step), int16_t(f.y + f.dy * step), f.x, f.y);
            // The filter changes now and then during the flight.
            const TileProbe& p = step % 20 < 10 ? probe : wet;
            const bool fresh = TileBodyInOpenAir(b, p);
            ASSERT_EQ(TileBodyInOpenAir(b, p, &memo), fresh) << f.x << "," << f.y << " step " << step;
            remembered += fresh && memo.binding == layer.Binding();
        }
    }
    EXPECT_GT(remembered, 100u);

    // Bound again, to a layer with a floor on row 3: the memo of the old tiles does not answer.
    const TileBody high = Body(100, 60, 100, 57);
    OpenAirMemo memo;
    ASSERT_TRUE(TileBodyInOpenAir(high, probe, &memo));
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    for (int c = 0; c < 16; ++c) block[size_t(3 * 16 + c)] = writer.Word(1, kSolid);
    writer.AddBlock(block);
    const std::vector<uint8_t> other = writer.Write();
    ASSERT_TRUE(layer.Bind(other.data(), uint32_t(other.size()), m_types.data(), uint32_t(m_types.size()),
                           "other.lyr"));
    EXPECT_NE(layer.Binding(), memo.binding);
    EXPECT_FALSE(TileBodyInOpenAir(high, probe, &memo));
    EXPECT_FALSE(TileBodyInOpenAir(high, probe));
    // Released, the layer has no tiles at all.
    layer.Release();
    EXPECT_EQ(layer.Binding(), 0u);
    EXPECT_TRUE(TileBodyInOpenAir(high, probe, &memo));
}

TEST_F(TileCollisionTest, EdgeSamples) {
    struct Case {
        int16_t left, right;
        uint32_t spacing;
        std::vector<int32_t> samples;
    };
    const Case cases[] = {
        {0, 40, 16, {100, 116, 132, 140}},
        {0, 32, 16, {100, 116, 132}},
        {0, 0, 16, {100}},
        {5, 4, 16, {}}, // end before start
        {0, 40, 0, {100, 140}},
    };
    for (const Case& c : cases) {
        TileBody body;
        body.x = 100;
        body.left = c.left, body.right = c.right;
        int32_t out[16];
        const uint32_t n = EdgeSamples(body, 2, c.spacing, out, 16);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.samples) << c.left << ".." << c.right;
    }
    TileBody far;
    far.x = int16_t(0x7FFF - 16);
    EXPECT_EQ(EdgeSamples(far, 3, 16, nullptr, 0), 0u);
}

TEST_F(TileCollisionTest, OneWayLedgeLandsOnlyFromAbove) {
    struct Case {
        const char* name;
        TileBody body;
        int16_t expectedY, expectedX;
        uint32_t snapBits;
    };
    const Case cases[] = {
        {"falling onto it", Body(72, 100, 72, 95), 95, 72, 8},
        {"rising through it", Body(72, 100, 72, 115), 100, 72, 0},
        {"walking into it", Body(66, 100, 60, 100), 100, 66, 0},
    };
    for (const Case& c : cases) {
        TileBody body = c.body;
        const uint32_t resolved = ResolveTileCollision(body, probe, false);
        EXPECT_EQ(resolved, 0u) << c.name;
        EXPECT_EQ(SnapTileBodyToFloor(body, probe, 3), c.snapBits) << c.name;
        EXPECT_EQ(body.y, c.expectedY) << c.name;
        EXPECT_EQ(body.x, c.expectedX) << c.name;
    }
}

TEST_F(TileCollisionTest, DirectionalModeResolvesOnlyTheSidesMovedTowards) {
    struct Case {
        int16_t prevX, prevY;
        bool directional;
        int16_t expectedX;
        uint32_t bits;
    };
    // The body's right edge is 3 px into the wall (x 194 at the wall's 192).
    const Case cases[] = {
        {185, 150, true, 187, 2},
        {190, 150, true, 190, 0}, // not moved: no side is resolved
        {190, 155, false, 187, 2},
        {195, 150, true, 190, 0}, // moved left
    };
    for (const Case& c : cases) {
        TileBody body = Body(190, 150, c.prevX, c.prevY);
        body.bottom = -1;
        EXPECT_EQ(ResolveTileCollision(body, probe, c.directional), c.bits) << c.prevX << "," << c.prevY;
        EXPECT_EQ(body.x, c.expectedX) << c.prevX << "," << c.prevY;
    }
    TileProbe none = probe;
    none.layer = nullptr;
    TileBody body = Body(190, 150, 185, 150);
    EXPECT_EQ(ResolveTileCollision(body, none, false), 0u);
    EXPECT_EQ(body.x, 190);
}

TEST_F(TileCollisionTest, IterativeResolver) {
    struct Order {
        uint32_t push[4];
        uint32_t order[4];
    };
    const Order orders[] = {
        {{3, 1, 1, 0}, {3, 2, 1, 0}},
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
        {{2, 0, 2, 1}, {1, 3, 2, 0}},
    };
    for (const Order& o : orders) {
        uint32_t order[4];
        IterativeSideOrder(o.push, order);
        EXPECT_EQ(std::vector<uint32_t>(order, order + 4), std::vector<uint32_t>(o.order, o.order + 4));
    }
    // Sunk 5 px into the floor: pushed up to stand on it.
    TileBody body = Body(100, 165, 100, 160);
    EXPECT_EQ(ResolveTileCollisionIterative(body, probe) & 8, 8u);
    EXPECT_EQ(body.y, 159);
    EXPECT_EQ(body.x, 100);
}

TEST_F(TileCollisionTest, BrokenTypesetAndLayerReadOpen) {
    // A count past the file's records: only the records inside are read.
    std::vector<uint8_t> types = m_types;
    types[0] = 200;
    types.resize(4 + 72 * 3 + 10);
    Zd::CollisionLayer cut;
    ASSERT_TRUE(
        cut.Bind(m_layer.data(), uint32_t(m_layer.size()), types.data(), uint32_t(types.size()), "t"));
    EXPECT_EQ(cut.TypeCount(), 3u);
    TileProbe p = probe;
    p.layer = &cut;
    EXPECT_EQ(ProbeCollisionLayer(100, 165, 3, p), 6u);        // type 1 is inside
    EXPECT_EQ(ProbeCollisionLayer(32 + 10, 48 + 3, 1, p), 0u); // type 5 is not
    // A layer that does not fit answers open.
    LogCapture log;
    Zd::CollisionLayer broken;
    EXPECT_FALSE(broken.Bind(m_layer.data(), uint32_t(m_layer.size() - 1), m_types.data(),
                             uint32_t(m_types.size()), "cut.lyr"));
    EXPECT_TRUE(log.Contains("cut.lyr"));
    p.layer = &broken;
    EXPECT_EQ(ProbeCollisionLayer(100, 165, 3, p), 0u);
}

TEST_F(TileCollisionTest, ATypesetWhoseCountDisagreesWithItsSizeIsNamedInTheLog) {
    const uint32_t records = uint32_t((m_types.size() - 4) / TileType::kRecordSize);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t typesRead;
        bool logged;
    };
    std::vector<uint8_t> half = m_types;
    half.resize(4 + TileType::kRecordSize * (records / 2) + 30);
    std::vector<uint8_t> trailing = m_types;
    trailing.push_back(0);
    qzTypesetWriter water;
    water.Add({23, 7 | qzTypesetWriter::kFullTile | qzTypesetWriter::Category(2), {}});
    const Case cases[] = {
        {"as written", m_types, records, false},
        {"water only, no solid face", water.Write(), 0, true},
        // No type with a solid face: refused, not played open everywhere.
        {"zeroed", std::vector<uint8_t>(m_types.size(), 0), 0, true},
        {"cut in half", half, records / 2, true},
        {"one byte past its records", trailing, records, true},
        {"three bytes", {1, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Zd::CollisionLayer bound;
        EXPECT_EQ(bound.Bind(m_layer.data(), uint32_t(m_layer.size()), c.bytes.data(), uint32_t(c.bytes.size()),
                             "test.lyr", "broken.typ"),
                  c.typesRead > 0)
            << c.what;
        EXPECT_EQ(bound.TypeCount(), c.typesRead) << c.what;
        EXPECT_EQ(log.Contains("broken.typ"), c.logged) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.Contains("test.lyr")) << c.what;
        }
    }
    // Each layer view binds the set (the playfield's and the level's own): its fault is said once.
    const std::vector<uint8_t> zeroed(m_types.size(), 0);
    LogCapture again;
    Zd::CollisionLayer bound;
    EXPECT_FALSE(bound.Bind(m_layer.data(), uint32_t(m_layer.size()), zeroed.data(), uint32_t(zeroed.size()),
                            "test.lyr", "broken.typ"));
    EXPECT_TRUE(again.Lines().empty());
}

TEST_F(TileCollisionTest, BuildTakesTheTypesetByAssetName) {
    ResourceService resources;
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    block[10 * 16 + 3] = writer.Word(1, kSolid);
    writer.AddBlock(block);
    writer.SetTileTypeAsset(uint16_t(AssetNameTable::Find("types.typ")));
    qzResourceHandle* types = resources.Add("types.typ", m_types);
    qzResourceHandle* lyr = resources.Add("test:level.lyr", writer.Write());
    {
        Zd::CollisionLayer built("test:level.lyr");
        EXPECT_EQ(built.GetTileTypeAt(50, 165), kSolid);
        ASSERT_NE(built.GetTileTypeInfoAt(50, 165), nullptr);
        EXPECT_EQ(built.GetTileTypeInfoAt(50, 165)->id, 7u);
    }
    resources.manager.Release(lyr);
    resources.manager.Release(types);

    writer.SetTileTypeAsset(0);
    LogCapture log;
    lyr = resources.Add("test:untyped.lyr", writer.Write());
    Zd::CollisionLayer untyped;
    untyped.Build(lyr);
    EXPECT_TRUE(log.Contains("without a defined typeset"));
    EXPECT_EQ(untyped.GetTileTypeInfoAt(50, 165), nullptr);
    untyped.Release();
    resources.manager.Release(lyr);
}

TEST(TileBodyTest, LandOnBoxAndRotatedOverlap) {
    TileBody platform;
    platform.x = 100, platform.y = 100, platform.prevX = 100, platform.prevY = 100;
    platform.left = -16, platform.right = 16, platform.top = 0, platform.bottom = 8;
    struct Land {
        int16_t y, prevY;
        uint32_t bits;
        int16_t expectedY;
    };
    const Land lands[] = {{101, 97, 8, 99}, {104, 104, 0, 104}, {90, 85, 0, 90}};
    for (const Land& l : lands) {
        TileBody body;
        body.x = 100, body.y = l.y, body.prevX = 100, body.prevY = l.prevY;
        body.left = -4, body.right = 4, body.top = -8, body.bottom = 0;
        EXPECT_EQ(LandOnBox(body, platform), l.bits) << l.y;
        EXPECT_EQ(body.y, l.expectedY) << l.y;
        EXPECT_EQ(body.bottom, 1); // stays grown
    }

    TileBody target;
    target.x = 120, target.y = 100;
    target.left = 0, target.right = 4, target.top = 0, target.bottom = 4;
    struct Turn {
        uint16_t angle;
        bool overlaps;
    };
    // A long thin box pointing right from (100, 100): it reaches the target only when it points right.
    const Turn turns[] = {{0, true},       {0x4000, false}, {0x8000, false},
                          {0xC000, false}, {0x0400, true},  {0x3000, false}};
    for (const Turn& t : turns) {
        CollisionBox arm;
        arm.x = 100, arm.y = 101;
        arm.left = 0, arm.right = 30, arm.top = 0, arm.bottom = 1;
        arm.angle = t.angle;
        EXPECT_EQ(OverlapsRotatedBox(arm, target), t.overlaps) << std::hex << t.angle;
    }
}

} // namespace tile_collision_test
