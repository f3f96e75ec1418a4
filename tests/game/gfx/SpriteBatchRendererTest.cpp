/*
 * Tests the sprite batch by queuing items, drawing them into a command stream and reading that
 * stream back. A sprite takes a transform, a colour and an item from per-frame pools, and the item
 * is filed under a key in the layer tree; Draw walks the keys in ascending order and records the
 * state that changed before each indexed draw. The helpers replay the records into the full state
 * at each draw, so placement, colour and texture can be compared. Later tests put the batch into
 * the user-interface layer beside other nodes, the fade and the GUI, and submit whole frames.
 */
#include "game/gfx/SpriteBatchRenderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/app/qzPlatform.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/BatchLayerTree.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "tests/support/LogCapture.h"

namespace {

// Stands for no transform or no colour in an item, and is also what the Take calls return when
// their pool is full.
constexpr uint16_t kNone = BatchItem::kNone;

// ---- reading the stream back ----

struct Record {
    uint32_t code;
    // Points into the context's buffer, so a record must be read before the context is rewound and
    // recorded again.
    const uint8_t* at;
    // Copies the record out, so its address needs no particular alignment. Nothing checks that T
    // fits the code; the caller has to test the code first.
    template <class T> T As() const {
        T record;
        std::memcpy(&record, at, sizeof(T));
        return record;
    }
};

std::vector<Record> Records(const qzRenderContext& context) {
    std::vector<Record> records;
    for (const uint8_t* at = context.Start(); at < context.Cursor();) {
        const uint32_t size = qzCommandRecordSize(at, uint32_t(context.Cursor() - at));
        // The size steps to the next record. A size of 0 would repeat the same position for ever,
        // so the walk stops there, marks the test as failed and returns what it has read so far.
        if (size == 0) {
            ADD_FAILURE() << "unreadable record";
            break;
        }
        uint32_t code;
        std::memcpy(&code, at, 4);
        records.push_back({code, at});
        at += size;
    }
    return records;
}

std::vector<uint32_t> Codes(const std::vector<Record>& records) {
    std::vector<uint32_t> codes;
    for (const Record& r : records) codes.push_back(r.code);
    return codes;
}

// The device state at one indexed draw, as the stream has set it up to there.
struct DrawState {
    std::string marker;
    // Vertex registers 0 to 3 hold the own transform combined with the camera, 4 to 7 the parent
    // transform and 8 the colour.
    float vertex[9][4] = {};
    // Register 0 is 1 for a textured item and 0 otherwise; register 1 is 1 for an additive one.
    float pixel[3][4] = {};
    const qzTexture* texture = nullptr;
    const qzGpuBuffer* vertexBuffer = nullptr;
    const qzIndexBuffer* indexBuffer = nullptr;
    const qzShaderPair* pair = nullptr;
    const qzBlendBlock* blend = nullptr;
    qzCmdDrawIndexed draw = {};

    // Vertex constants 0-3 applied to a point.
    Vec3 Map(float x, float y, float z = 0.0f) const {
        // Each result is a matrix row times (x, y, z, 1), with no divide by w, which suffices for
        // the identity and orthographic cameras used here. A row {1, 0, 0, -118} takes x = 3 to
        // -115.
        const float p[4] = {x, y, z, 1.0f};
        float out[3];
        for (int row = 0; row < 3; ++row)
            out[row] =
                vertex[row][0] * p[0] + vertex[row][1] * p[1] + vertex[row][2] * p[2] + vertex[row][3] * p[3];
        return {out[0], out[1], out[2]};
    }
    uint32_t Colour() const {
        uint32_t c = 0;
        // Register 8 holds red, green, blue and alpha as fractions; the shifts pack them as
        // 0xAARRGGBB. Adding 0.5 rounds, so that 127 / 255 comes back as 127 even if the product
        // lands just below it.
        const int shift[4] = {16, 8, 0, 24};
        for (int i = 0; i < 4; ++i) c |= uint32_t(vertex[8][i] * 255.0f + 0.5f) << shift[i];
        return c;
    }
};

std::vector<DrawState> DrawStates(const qzRenderContext& context) {
    std::vector<DrawState> draws;
    // One state is carried through the whole stream, as on a device: whatever a draw does not set
    // again keeps its value from earlier draws. Each indexed draw stores a copy, so later records
    // leave it untouched.
    DrawState state;
    for (const Record& r : Records(context)) {
        switch (r.code) {
        case kCmd_VertexConstants:
        case kCmd_PixelConstants: {
            const qzCmdConstants c = r.As<qzCmdConstants>();
            float(*file)[4] = r.code == kCmd_VertexConstants ? state.vertex : state.pixel;
            const uint32_t limit = r.code == kCmd_VertexConstants ? 9 : 3;
            // One record can fill several registers. Those past the tracked range are skipped,
            // which keeps the copy inside the arrays: first 8 and count 2 stores register 8 and
            // ignores 9.
            for (uint32_t i = 0; i < c.count; ++i)
                if (c.first + i < limit)
                    std::memcpy(file[c.first + i], r.at + sizeof c + i * kConstantRegisterBytes, 16);
            break;
        }
        case kCmd_SetTexture:
            if (r.As<qzCmdTexture>().stage == 0) state.texture = r.As<qzCmdTexture>().texture;
            break;
        case kCmd_SetVertexBuffer:
            state.vertexBuffer = r.As<qzCmdVertexBuffer>().buffer;
            break;
        case kCmd_SetIndexBuffer:
            state.indexBuffer = r.As<qzCmdIndexBuffer>().buffer;
            break;
        case kCmd_SetShaderPair:
            state.pair = r.As<qzCmdShaderPair>().pair;
            break;
        case kCmd_SetBlendState:
            state.blend = r.As<qzCmdBlendState>().block;
            break;
        case kCmd_DebugMarker:
            // A marker may carry a null text, from which a std::string must not be built, so it
            // becomes an empty one.
            state.marker = r.As<qzCmdDebugMarker>().text ? r.As<qzCmdDebugMarker>().text : "";
            break;
        case kCmd_DrawIndexed:
            state.draw = r.As<qzCmdDrawIndexed>();
            draws.push_back(state);
            break;
        default:
            break;
        }
    }
    return draws;
}

// The batch writes an item's name as the debug marker before its draw, so the names in stream
// order are the draw order.
std::vector<std::string> Markers(const std::vector<DrawState>& draws) {
    std::vector<std::string> markers;
    for (const DrawState& d : draws) markers.push_back(d.marker);
    return markers;
}

// ---- queuing ----

class SpriteBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The transform stacks, the fade and the display settings are shared by the whole process,
        // so values left by another test would otherwise change the recorded stream.
        qzTransformStack::Reset();
        ScreenFade::Get().Reset();
        DisplaySettings::Get().displayMode = 0;
        batch = std::make_unique<SpriteBatchRenderer>();
        batch->SetWhiteTexture(&white);
        // The batch takes the vertex count of a draw from the item's vertex buffer; the checks on
        // the draw records expect this 4.
        for (qzVertexBuffer& quad : quads) quad.vertexCount = 4;
        // The camera passes the screen mapping through: constants 0-3 read in handheld pixels.
        camera.viewProjection.SetIdentity();
    }
    void TearDown() override {
        // The batch is the first member and would be destroyed last, after the textures and
        // buffers its items point to. Resetting it here makes it go first.
        batch.reset();
        qzTransformStack::Reset();
        DisplaySettings::Get().displayMode = 0;
    }

    // An own transform as the sprite code writes it: the 2 x 2 matrix in rows 0 and 1, the position
    // in row 3.
    uint16_t Transform(float x, float y, float m00 = 1, float m01 = 0, float m10 = 0, float m11 = 1) {
        const uint16_t index = batch->TakeTransform();
        // Points are row vectors here: x lands at x + m00 * u + m10 * v and y at y + m01 * u + m11
        // * v. The 1 after the position does not become depth, since items under key 0 are
        // expected at depth 0.
        const float e[16] = {m00, m01, 0, 0, m10, m11, 0, 0, 0, 0, 1, 0, x, y, 1, 1};
        std::memcpy(batch->TransformRecord(index).e, e, sizeof e);
        return index;
    }
    uint16_t Colour(float r, float g, float b, float a) {
        const uint16_t index = batch->TakeColor();
        // Channels run from 0 to 255, not 0 to 1; the batch turns them into whole bytes when it
        // draws.
        batch->ColorRecord(index) = {r, g, b, a};
        return index;
    }
    BatchItem Item(const char* name, uint16_t transform = kNone, uint16_t colour = kNone,
                   qzTexture* texture = nullptr, int quad = 0) {
        BatchItem item;
        item.vertexBuffer = &quads[quad];
        item.indexBuffer = &indices;
        // A null texture means the default sheet, so a test that wants an untextured item has to
        // clear the field, and the flag, afterwards.
        item.texture = texture ? texture : &sheet;
        item.transform = transform;
        item.color = colour;
        item.triangleCount = 2;
        item.flags = BatchItem::kFlag_Textured;
        item.stride = 24;
        item.name = name;
        return item;
    }
    uint16_t Add(int32_t key, const BatchItem& item) {
        const uint16_t index = batch->TakeItem();
        // The record is filled before AddItem files it under the key. By then the caller has
        // already taken the item's transform and colour, as they are arguments to Item.
        batch->ItemRecord(index) = item;
        EXPECT_TRUE(batch->AddItem(key, index));
        return index;
    }
    std::vector<DrawState> DrawFrame() {
        // Rewinding leaves just this frame in the stream and makes earlier Record pointers stale.
        // The batch itself is not emptied: its counts stay readable until EndFrame or the next
        // queuing call.
        context.Rewind();
        context.Reset();
        batch->Draw(context, &camera);
        return DrawStates(context);
    }

    std::unique_ptr<SpriteBatchRenderer> batch;
    qzRenderContext context{1u << 20};
    qzCamera camera;
    qzTexture sheet, other, white;
    qzVertexBuffer quads[2];
    qzIndexBuffer indices;
};

TEST_F(SpriteBatchTest, KeysDrawSmallestFirstAndTheItemsOfAKeyInTheOrderAdded) {
    // One shared transform keeps placement out of the test. The two extreme keys would also expose
    // a comparison by subtraction, since INT32_MIN - 5 overflows.
    const uint16_t t = Transform(0, 0);
    Add(5, Item("a", t));
    Add(-3, Item("b", t));
    Add(5, Item("c", t));
    Add(0, Item("d", t));
    Add(-3, Item("e", t));
    Add(INT32_MIN, Item("f", t));
    Add(INT32_MAX, Item("g", t));
    EXPECT_EQ(Markers(DrawFrame()), (std::vector<std::string>{"f", "b", "e", "d", "a", "c", "g"}));
    EXPECT_EQ(batch->DrawnItems(), 7u);
}

// A key base lifts what is queued under it above everything queued without it, keeps its own order,
// saturates at the ends of the key range and goes back when its scope ends.
TEST_F(SpriteBatchTest, AKeyBaseLiftsTheKeysQueuedUnderIt) {
    const uint16_t t = Transform(0, 0);
    Add(100, Item("level", t));
    {
        SpriteBatchRenderer::KeyBaseScope over(batch.get(), 1000);
        EXPECT_EQ(batch->KeyBase(), 1000);
        Add(2, Item("sprite", t));
        Add(-1, Item("picture", t));
        // INT32_MAX + 1000 does not fit, so the key stays at INT32_MAX instead of wrapping round
        // to the bottom.
        Add(INT32_MAX, Item("top", t));
        {
            // An inner scope replaces the base instead of adding to it. Added up, 1000 and -1000
            // would give 0 and leave this key at INT32_MIN + 10; with -1000 alone it saturates at
            // INT32_MIN, where it is looked up below.
            SpriteBatchRenderer::KeyBaseScope under(batch.get(), -1000);
            Add(INT32_MIN + 10, Item("bottom", t));
        }
        EXPECT_EQ(batch->KeyBase(), 1000);
    }
    EXPECT_EQ(batch->KeyBase(), 0);
    Add(200, Item("after", t));
    EXPECT_NE(batch->Tree().Find(1002), nullptr);
    EXPECT_NE(batch->Tree().Find(999), nullptr);
    EXPECT_NE(batch->Tree().Find(INT32_MAX), nullptr);
    EXPECT_NE(batch->Tree().Find(INT32_MIN), nullptr);
    // The effective keys are INT32_MIN, 100, 200, 999, 1002 and INT32_MAX, so both items queued
    // outside the scopes stay below the lifted ones.
    EXPECT_EQ(Markers(DrawFrame()), (std::vector<std::string>{"bottom", "level", "after", "picture", "sprite", "top"}));
}

TEST_F(SpriteBatchTest, ItemsRecordTheirStateOnlyWhenItChangesThenAnIndexedDraw) {
    sheet.samplerWords[0] = 3; // clamp
    sheet.samplerWords[1] = 2; // linear
    const uint16_t t = Transform(10, 20);
    const uint16_t c = Colour(255, 255, 255, 255);
    Add(0, Item("first", t, c));
    Add(0, Item("same sheet", t, c));
    BatchItem plain = Item("untextured", t, c, nullptr, 1);
    // Item has put the default sheet in place of the null argument, so the texture is cleared here
    // and the flags are replaced by a set without the textured one.
    plain.texture = nullptr;
    plain.flags = BatchItem::kFlag_Translucent;
    Add(0, plain);
    DrawFrame();
    const std::vector<Record> records = Records(context);
    const std::vector<uint32_t> expected = {
        // the first item: every state
        kCmd_SetVertexBuffer, kCmd_SamplerAddress, kCmd_SamplerFilter, kCmd_SetTexture, kCmd_SetShaderPair,
        kCmd_VertexConstants, kCmd_VertexConstants, kCmd_VertexConstants, kCmd_PixelConstants,
        kCmd_PixelConstants, kCmd_PixelConstants, kCmd_SetBlendState, kCmd_SetIndexBuffer, kCmd_DebugMarker,
        kCmd_DrawIndexed,
        // the same sheet, transform and colour: the filters are always sent
        kCmd_SamplerFilter, kCmd_DebugMarker, kCmd_DrawIndexed,
        // untextured: its quad, pixel constant 0 off and the white texture
        kCmd_SetVertexBuffer, kCmd_PixelConstants, kCmd_SetTexture, kCmd_DebugMarker, kCmd_DrawIndexed};
    // The check stops the test on a mismatch because the reads below pick records by position: 1
    // is the sampler address and 2 the filter.
    ASSERT_EQ(Codes(records), expected);

    const qzCmdSamplerPair address = records[1].As<qzCmdSamplerPair>();
    EXPECT_EQ(address.stage, 0u);
    // One address word serves both halves of the pair, and the filter word below does the same.
    EXPECT_EQ(address.first, 3u);
    EXPECT_EQ(address.second, 3u);
    const qzCmdSamplerPair filter = records[2].As<qzCmdSamplerPair>();
    EXPECT_EQ(filter.first, 2u);
    EXPECT_EQ(filter.second, 2u);

    const std::vector<DrawState> draws = DrawStates(context);
    ASSERT_EQ(draws.size(), 3u);
    for (const DrawState& d : draws) {
        EXPECT_EQ(d.pair, qzShaderTable::Pair(qzShaderTable::kSlot_Sprite2D));
        EXPECT_EQ(d.blend, SpriteBatchRenderer::BlendBlock());
        EXPECT_EQ(d.indexBuffer, &indices);
        EXPECT_EQ(d.draw.primitiveType, uint32_t(sys::gpu::PrimitiveType::kTriangleList));
        EXPECT_EQ(d.draw.vertexCount, 4u);
        EXPECT_EQ(d.draw.startIndex, 0u);
        EXPECT_EQ(d.draw.primitiveCount, 2u);
        EXPECT_EQ(d.pixel[1][0], 0.0f); // not additive
        EXPECT_EQ(d.pixel[2][0], 0.0f);
    }
    EXPECT_EQ(draws[0].texture, &sheet);
    EXPECT_EQ(draws[0].pixel[0][0], 1.0f);
    EXPECT_EQ(draws[2].texture, &white);
    EXPECT_EQ(draws[2].vertexBuffer, &quads[1]);
    EXPECT_EQ(draws[2].pixel[0][0], 0.0f);
    // The premultiplied blend of the 2-D pipeline.
    EXPECT_EQ(SpriteBatchRenderer::BlendBlock()->srcBlend, sys::gpu::blend::kOne);
    EXPECT_EQ(SpriteBatchRenderer::BlendBlock()->destBlend, sys::gpu::blend::kInvSrcAlpha);
}

TEST_F(SpriteBatchTest, AnAdditiveItemSetsPixelConstantOne) {
    BatchItem item = Item("glow", Transform(0, 0));
    // The flag is added to the textured one, not put in its place. The second item has to switch
    // the constant back to 0, or the glow would carry over to everything after it.
    item.flags |= BatchItem::kFlag_Additive;
    Add(0, item);
    Add(0, Item("plain", Transform(0, 0)));
    const std::vector<DrawState> draws = DrawFrame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].pixel[1][0], 1.0f);
    EXPECT_EQ(draws[1].pixel[1][0], 0.0f);
}

TEST_F(SpriteBatchTest, AnItemWithoutTrianglesRecordsNothing) {
    BatchItem item = Item("empty", Transform(0, 0), Colour(1, 2, 3, 4));
    item.triangleCount = 0;
    Add(0, item);
    DrawFrame();
    // An item with no triangles is passed over before its state is recorded, so not even its
    // colour or vertex buffer reaches the stream, and it does not count as drawn.
    EXPECT_EQ(context.Used(), 0u);
    EXPECT_EQ(batch->DrawnItems(), 0u);
}

struct ColourStep {
    // When false the item gets no colour record and the colour below goes unused.
    bool coloured;
    BatchColor colour;
    uint16_t flags; // besides textured
    uint32_t expected;
};
struct ColourCase {
    const char* name;
    // The steps are queued under one key in one frame, because the colour of a step depends on the
    // items drawn before it.
    std::vector<ColourStep> steps;
};

TEST_F(SpriteBatchTest, TheColourRules) {
    // 127.9 is truncated to 127, so the expected colour has 0x7F for green where rounding would
    // give 0x80.
    const BatchColor orange = {255, 127.9f, 0, 255};
    const BatchColor blue = {0, 0, 255, 128};
    // The first run item follows no other run item, so it ignores its orange and draws in the
    // white a frame begins with; the second follows one and takes its blue.
    const uint16_t run = BatchItem::kFlag_ColorRun;
    const ColourCase cases[] = {
        {"the first colourless item draws white", {{false, {}, 0, 0xFFFFFFFFu}}},
        {"a colour record's floats are truncated to bytes", {{true, orange, 0, 0xFFFF7F00u}}},
        {"a colourless item after a coloured one draws with 0x01010101",
         {{true, orange, 0, 0xFFFF7F00u}, {false, {}, 0, 0x01010101u}, {false, {}, 0, 0x01010101u}}},
        {"a coloured item after a colourless one takes its colour",
         {{false, {}, 0, 0xFFFFFFFFu}, {true, blue, 0, 0x800000FFu}}},
        {"a colour-run item takes its colour only after another run item",
         {{true, orange, run, 0xFFFFFFFFu},
          {true, blue, run, 0x800000FFu},
          {true, orange, run, 0xFFFF7F00u}}},
        {"a colour-run item without a record keeps the colour",
         {{true, blue, 0, 0x800000FFu}, {false, {}, run, 0x800000FFu}}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new frame, and with it the colour rules: the fourth case begins white
        // again although the one before it ended on 0x01010101.
        batch->EndFrame();
        for (const ColourStep& step : c.steps) {
            // The zeros just reserve a colour record; the next line fills it with the colour of
            // the step.
            BatchItem item = Item("step", Transform(0, 0), step.coloured ? Colour(0, 0, 0, 0) : kNone);
            if (step.coloured) batch->ColorRecord(item.color) = step.colour;
            item.flags |= step.flags;
            Add(0, item);
        }
        const std::vector<DrawState> draws = DrawFrame();
        ASSERT_EQ(draws.size(), c.steps.size());
        for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i].Colour(), c.steps[i].expected) << i;
    }
}

TEST_F(SpriteBatchTest, ItemsSharingATransformDecomposeItOnce) {
    const uint16_t shared = Transform(40, 50);
    Add(0, Item("a", shared));
    Add(0, Item("b", shared));
    Add(0, Item("c", shared));
    Add(0, Item("d", Transform(60, 70)));
    const std::vector<DrawState> draws = DrawFrame();
    // Four items use two transforms, and the three sharing one follow each other, so the work is
    // done twice. The positions below show that the reused result still places the third item like
    // the first.
    EXPECT_EQ(batch->Decompositions(), 2u);
    ASSERT_EQ(draws.size(), 4u);
    const Vec3 a = draws[0].Map(0, 0), c = draws[2].Map(0, 0), d = draws[3].Map(0, 0);
    EXPECT_FLOAT_EQ(c.x, a.x);
    EXPECT_FLOAT_EQ(c.y, a.y);
    EXPECT_FLOAT_EQ(a.x, 40 - 128);
    EXPECT_FLOAT_EQ(d.x, 60 - 128);
}

struct PlacementCase {
    const char* name;
    float m00, m01, m10, m11; // the 2 x 2 matrix the sprite code writes
    float x, y;               // position in whole pixels
    int32_t key;
    // Set for a sheet that must not be mirrored; a matrix that flips x is then drawn as if it did
    // not.
    bool noMirroring;
    int32_t displayMode;
    // Most cases use (3, 4): with two different values, swapped axes or a wrong sign move the
    // result.
    float u, v;          // a point of the sprite
    float sx, sy, depth; // where it lands: handheld pixels mapped about the screen centre, depth
};

TEST_F(SpriteBatchTest, TheOwnTransformPlacesTheSpriteOnTheScreenAndTheKeyBecomesItsDepth) {
    // Half the square root of 2, the sine and cosine of an eighth of a turn. For five eighths, (3,
    // 4) gives x = 10 - 3h + 4h = 10 + h and y = 20 - 3h - 4h = 20 - 7h, where h is this value.
    constexpr float kHalfRoot2 = 0.70710678f;
    const PlacementCase cases[] = {
        {"identity", 1, 0, 0, 1, 10, 20, 0, false, 0, 3, 4, 13 - 128, 96 - 24, 0},
        {"layer key to depth", 1, 0, 0, 1, 10, 20, -4096 * 5, false, 0, 0, 0, 10 - 128, 96 - 20,
         -20480.0f / 4194304.0f},
        {"flip x", -1, 0, 0, 1, 10, 20, 0, false, 0, 3, 4, 7 - 128, 96 - 24, 0},
        {"flip y", 1, 0, 0, -1, 10, 20, 0, false, 0, 3, 4, 13 - 128, 96 - 16, 0},
        {"a quarter turn takes x down the screen", 0, 1, -1, 0, 10, 20, 0, false, 0, 3, 4, 6 - 128, 96 - 23,
         0},
        {"scale 2", 2, 0, 0, 2, 10, 20, 0, false, 0, 3, 4, 16 - 128, 96 - 28, 0},
        {"a half turn (or both flips)", -1, 0, 0, -1, 10, 20, 0, false, 0, 3, 4, 7 - 128, 96 - 16, 0},
        {"three quarters of a turn", 0, -1, 1, 0, 10, 20, 0, false, 0, 3, 4, 14 - 128, 96 - 17, 0},
        {"five eighths of a turn", -kHalfRoot2, -kHalfRoot2, kHalfRoot2, -kHalfRoot2, 10, 20, 0, false, 0, 3,
         4, 10 + kHalfRoot2 - 128, 96 - (20 - 7 * kHalfRoot2), 0},
        {"three eighths of a turn", -kHalfRoot2, kHalfRoot2, -kHalfRoot2, -kHalfRoot2, 10, 20, 0, false, 0, 3,
         4, 10 - 7 * kHalfRoot2 - 128, 96 - (20 - kHalfRoot2), 0},
        {"flip x of a quarter turn", 0, -1, -1, 0, 10, 20, 0, false, 0, 3, 4, 6 - 128, 96 - 17, 0},
        {"a sheet without mirroring ignores flip x", -1, 0, 0, 1, 10, 20, 0, true, 0, 3, 4, 13 - 128, 96 - 24,
         0},
        {"the stretch display mode widens x", 1, 0, 0, 1, 10, 20, 0, false, 1, 3, 4, (13 - 128) * 1.7778f,
         96 - 24, 0},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        batch->EndFrame();
        // The mode is global and therefore set for each case. In mode 1 x is stretched about the
        // screen centre: 13 - 128 = -115 becomes about -204.4, while y is left alone.
        DisplaySettings::Get().displayMode = c.displayMode;
        BatchItem item = Item("sprite", Transform(c.x, c.y, c.m00, c.m01, c.m10, c.m11));
        item.noMirroring = c.noMirroring ? 1 : 0;
        Add(c.key, item);
        const std::vector<DrawState> draws = DrawFrame();
        ASSERT_EQ(draws.size(), 1u);
        const Vec3 p = draws[0].Map(c.u, c.v);
        EXPECT_NEAR(p.x, c.sx, 1e-3f);
        EXPECT_NEAR(p.y, c.sy, 1e-3f);
        // Depth is the key divided by 4194304, so a step of one key is about 2.4e-7. The tolerance
        // is below that, and a key off by one would fail.
        EXPECT_NEAR(p.z, c.depth, 1e-7f);
    }
}

// A mixed batch as the texture sets queue it: turned, flipped, scaled, tinted, untextured and additive
// sprites on two sheets and two quads under a few keys. Each draw must carry the sprite's own placement,
// colour and pixel switches, and the stream between two draws must hold exactly the state that changed.
struct MixedSprite {
    const char* name;
    float m00, m01, m10, m11; // as the sprite code writes them
    float x, y;
    int32_t key;
    // Where the sprite's (u, v) lands in handheld pixels: (x + a u + b v, y + c u + d v).
    float a, b, c, d;
    // When false the item has no colour record; packed is then white before any coloured sprite
    // and 0x01010101 after one.
    bool coloured;
    BatchColor colour;
    uint32_t packed; // the colour drawn, 0xAARRGGBB
    int sheet;       // 0 or 1; -1 untextured
    int quad;
    bool additive;
    bool noMirroring;
};

TEST_F(SpriteBatchTest, AMixedBatchRecordsEachSpritesPlacementColourAndOnlyTheStateThatChanged) {
    constexpr float kCos30 = 0.8660254f, kSin30 = 0.5f;
    // Channels outside the byte range are clamped and one that is not a number counts as 0, so
    // {300, -5, nan, 255} is drawn as 0xFFFF0000.
    const float nan = std::nanf("");
    sheet.samplerWords[0] = 3;
    other.samplerWords[1] = 2;
    // In the order they draw: keys ascending, then the order added (the table is queued shuffled).
    // clang-format off
    const MixedSprite sprites[] = {
        // name             m00     m01     m10     m11     x    y    key    a       b       c       d
        {"plain",           1,      0,      0,      1,      10,  20,  -8192, 1,      0,      0,      1,
         false, {},                     0xFFFFFFFFu, 0,  0, false, false},
        {"flip x",          -1,     0,      0,      1,      30,  40,  -8192, -1,     0,      0,      1,
         false, {},                     0xFFFFFFFFu, 0,  0, false, false},
        {"tinted",          1,      0,      0,      1,      50,  60,  -8192, 1,      0,      0,      1,
         true,  {255, 128, 64, 131.6f}, 0x83FF8040u, 0,  1, false, false},
        {"flip y",          1,      0,      0,      -1,     70,  80,  -4096, 1,      0,      0,      -1,
         true,  {255, 128, 64, 131.6f}, 0x83FF8040u, 1,  1, false, false},
        {"quarter turn",    0,      1,      -1,     0,      90,  100, -4096, 0,      -1,     1,      0,
         true,  {300, -5, nan, 255},    0xFFFF0000u, 1,  0, false, false},
        {"turned 30",       kCos30, kSin30, -kSin30, kCos30, 110, 120, -4096, kCos30, -kSin30, kSin30, kCos30,
         false, {},                     0x01010101u, -1, 0, false, false},
        {"half turn",       -1,     0,      0,      -1,     130, 140, 0,     -1,     0,      0,      -1,
         true,  {0, 0, 255, 255},       0xFF0000FFu, -1, 1, true,  false},
        {"scaled 2",        2,      0,      0,      2,      150, 160, 0,     2,      0,      0,      2,
         true,  {0, 0, 255, 255},       0xFF0000FFu, 0,  1, true,  false},
        {"unmirrored flip", -1,     0,      0,      1,      170, 180, 4096,  1,      0,      0,      1,
         true,  {10, 20, 30, 40},       0x280A141Eu, 0,  1, false, true},
        {"flipped turn",    0,      -1,     -1,     0,      190, 10,  4096,  0,      -1,     -1,     0,
         true,  {10, 20, 30, 40},       0x280A141Eu, 1,  1, false, false},
    };
    // clang-format on
    constexpr size_t kCount = sizeof sprites / sizeof sprites[0];
    qzTexture* const sheets[2] = {&sheet, &other};
    // The order in which pool records are taken. Table entry 3 takes the first one, so pool order
    // and draw order disagree, and a batch that drew in pool order would fail.
    const size_t queueOrder[kCount] = {3, 0, 6, 4, 1, 8, 5, 2, 9, 7}; // the draw order within a key kept
    std::vector<uint16_t> items(kCount);
    for (const size_t i : queueOrder) {
        const MixedSprite& s = sprites[i];
        BatchItem item =
            Item(s.name, Transform(s.x, s.y, s.m00, s.m01, s.m10, s.m11),
                 s.coloured ? Colour(0, 0, 0, 0) : kNone, s.sheet >= 0 ? sheets[s.sheet] : nullptr, s.quad);
        if (s.coloured) batch->ColorRecord(item.color) = s.colour;
        // For these sprites Item fell back to the default sheet, so the texture and the textured
        // flag have to be removed again.
        if (s.sheet < 0) {
            item.texture = nullptr;
            item.flags = 0;
        }
        if (s.additive) item.flags |= BatchItem::kFlag_Additive;
        item.noMirroring = s.noMirroring ? 1 : 0;
        items[i] = batch->TakeItem();
        batch->ItemRecord(items[i]) = item;
    }
    // Queued per key in table order, keys interleaved.
    for (const int32_t key : {0, 4096, -8192, -4096})
        for (size_t i = 0; i < kCount; ++i)
            if (sprites[i].key == key) {
                // The records are already filled, so they go to AddItem directly and not through
                // Add, which would take new ones. The keys arrive unsorted and the tree has to
                // order them.
                ASSERT_TRUE(batch->AddItem(key, items[i]));
            }

    const std::vector<DrawState> draws = DrawFrame();
    ASSERT_EQ(draws.size(), kCount);
    for (size_t i = 0; i < kCount; ++i) {
        const MixedSprite& s = sprites[i];
        const DrawState& d = draws[i];
        SCOPED_TRACE(s.name);
        // Ties the draw to its table row; without it a wrong order would show up as a puzzling
        // mismatch of placement or colour.
        EXPECT_EQ(d.marker, s.name);
        // Constants 0-3 with the camera passing the screen mapping through: x - 128 and 96 - y.
        const float expected[4][4] = {{s.a, s.b, 0, s.x - 128},
                                      {-s.c, -s.d, 0, 96 - s.y},
                                      {0, 0, 1, float(s.key) / 4194304.0f},
                                      {0, 0, 0, 1}};
        // Row 1 is negated because y grows upwards after the mapping. For the quarter turn, with c
        // = 1, d = 0 and y = 100, it is {-1, 0, 0, -4}. Row 2 holds the depth, -4096 / 4194304 for
        // that key.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(d.vertex[row][column], expected[row][column], 1e-6f) << row << column;
        EXPECT_EQ(d.Colour(), s.packed);
        const float channels[4] = {float((s.packed >> 16) & 0xFF), float((s.packed >> 8) & 0xFF),
                                   float(s.packed & 0xFF), float(s.packed >> 24)};
        // Compared exactly, which shows that a channel is cut to a byte before the division: 131.6
        // has to arrive as 131 / 255.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(d.vertex[8][k], channels[k] / 255.0f) << k;
        EXPECT_EQ(d.pixel[0][0], s.sheet >= 0 ? 1.0f : 0.0f);
        EXPECT_EQ(d.pixel[1][0], s.additive ? 1.0f : 0.0f);
        EXPECT_EQ(d.pixel[2][0], 0.0f);
        EXPECT_EQ(d.texture, s.sheet >= 0 ? sheets[s.sheet] : &white);
        EXPECT_EQ(d.vertexBuffer, &quads[s.quad]);
        EXPECT_EQ(d.indexBuffer, &indices);
        EXPECT_EQ(d.pair, qzShaderTable::Pair(qzShaderTable::kSlot_Sprite2D));
        EXPECT_EQ(d.blend, SpriteBatchRenderer::BlendBlock());
    }

    // The records between one draw and the next: what a sprite changes against the one before it, the
    // sampler filters of every textured sprite, the marker and the draw.
    std::vector<std::vector<uint32_t>> between(1);
    for (const Record& r : Records(context)) {
        between.back().push_back(r.code);
        // Each draw closes its list and opens the next. List 0 is the first draw with all the
        // initial state, so the comparison starts at 1, and an empty list is left over at the end.
        if (r.code == kCmd_DrawIndexed) between.emplace_back();
    }
    for (size_t i = 1; i < kCount; ++i) {
        const MixedSprite& s = sprites[i];
        const MixedSprite& last = sprites[i - 1];
        SCOPED_TRACE(s.name);
        const bool textured = s.sheet >= 0, lastTextured = last.sheet >= 0;
        qzTexture* const texture = textured ? sheets[s.sheet] : &white;
        qzTexture* const lastTexture = lastTextured ? sheets[last.sheet] : &white;
        const uint32_t address = textured ? texture->samplerWords[0] : 0;
        // Untextured sprites leave the address modes as they were.
        uint32_t lastAddress = 0;
        // Walks back to the nearest textured sprite. For "scaled 2" the two before it are
        // untextured, so its address mode is compared with that of "quarter turn" on the other
        // sheet.
        for (size_t k = i; k-- > 0;)
            if (sprites[k].sheet >= 0) {
                lastAddress = sheets[sprites[k].sheet]->samplerWords[0];
                break;
            }
        std::vector<uint32_t> expected;
        if (s.quad != last.quad) expected.push_back(kCmd_SetVertexBuffer);
        if (textured && address != lastAddress) expected.push_back(kCmd_SamplerAddress);
        if (textured) expected.push_back(kCmd_SamplerFilter);
        if (textured && texture != lastTexture) expected.push_back(kCmd_SetTexture);
        expected.push_back(kCmd_VertexConstants); // every sprite has its own transform
        // Colours are compared by value, not by record: "flip y" has a colour record of its own
        // with the same channels as "tinted", so nothing is sent for it.
        if (s.packed != last.packed) expected.push_back(kCmd_VertexConstants);
        if (textured != lastTextured) expected.push_back(kCmd_PixelConstants);
        if (s.additive != last.additive) expected.push_back(kCmd_PixelConstants);
        // The white texture is bound after the pixel constants, whereas a sheet is bound before
        // the vertex constants. Two separate conditions keep these places apart, since the lists
        // are compared in order.
        if (!textured && texture != lastTexture) expected.push_back(kCmd_SetTexture);
        expected.push_back(kCmd_DebugMarker);
        expected.push_back(kCmd_DrawIndexed);
        EXPECT_EQ(between[i], expected);
    }
}

TEST_F(SpriteBatchTest, TheCameraTakesTheMappedScreen) {
    // An orthographic camera over the handheld screen puts the screen's top-left pixel at (-1, 1).
    Matrix4::Orthographic(camera.viewProjection, 256, 192, 0, 1);
    Add(0, Item("corner", Transform(0, 0)));
    const std::vector<DrawState> draws = DrawFrame();
    ASSERT_EQ(draws.size(), 1u);
    // The batch first maps (0, 0) to (-128, 96) and (256, 192) to (128, -96). Dividing by half the
    // screen, 128 and 96, gives (-1, 1) and (1, -1).
    const Vec3 topLeft = draws[0].Map(0, 0), bottomRight = draws[0].Map(256, 192);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-6f);
    EXPECT_NEAR(topLeft.y, 1.0f, 1e-6f);
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-6f);
    EXPECT_NEAR(bottomRight.y, -1.0f, 1e-6f);
}

TEST_F(SpriteBatchTest, AParentTransformFillsConstantsFourToSevenUntilAnItemWithoutOne) {
    const uint16_t own = Transform(0, 0);
    const uint16_t parent = batch->TakeTransform();
    // Column form, translation in the last column.
    const float e[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1};
    // The parent matrix reaches its registers as stored, with the translation in the fourth
    // column. An own transform keeps its position in row 3, so the two layouts must not be
    // swapped.
    std::memcpy(batch->TransformRecord(parent).e, e, sizeof e);
    BatchItem child = Item("child", own);
    child.parentTransform = parent;
    Add(0, child);
    Add(0, Item("alone", own));
    const std::vector<DrawState> draws = DrawFrame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[0].vertex[4][3], 5.0f);
    EXPECT_FLOAT_EQ(draws[0].vertex[5][3], 6.0f);
    // The second item has no parent, so the identity has to be sent again; otherwise it would be
    // moved by the (5, 6) of the item before it.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_FLOAT_EQ(draws[1].vertex[4 + row][col], row == col ? 1.0f : 0.0f) << row << col;
}

TEST_F(SpriteBatchTest, The513thSpriteOfAFrameIsDroppedAndTheNextFrameDrawsNormally) {
    LogCapture log;
    // The mark begins at a fixed value before anything has been taken, and it stands at 512 once
    // the pools have filled up.
    EXPECT_EQ(batch->HighWater(SpriteBatchRenderer::kPool_Items), SpriteBatchRenderer::kHighWaterStart);
    // Sprites as the texture sets queue them: one transform, one colour, one item each.
    auto queueSprite = [&](int i) {
        // Room in all three pools is checked before anything is taken. A dropped sprite therefore
        // leaves no transform or colour behind without an item.
        if (!batch->HasRoom(1, 1, 1)) return false;
        Add(i % 7, Item("sprite", Transform(float(i % 256), 0), Colour(255, 255, 255, 255)));
        return true;
    };
    int queued = 0;
    // Of the 600 attempts 512 are accepted and 88 refused, yet the refusals log a single line for
    // each of the three pools.
    for (int i = 0; i < 600; ++i) queued += queueSprite(i) ? 1 : 0;
    EXPECT_EQ(queued, 512);
    size_t fullLines = 0;
    for (const std::string& line : log.Lines()) fullLines += line.find("pool is full") != std::string::npos;
    EXPECT_EQ(fullLines, 3u); // one per pool and frame
    // Calls that skip HasRoom get the "none" index from a full pool, so a caller has to test the
    // result before using it as a record index.
    EXPECT_EQ(batch->TakeTransform(), kNone);
    EXPECT_EQ(batch->TakeColor(), kNone);
    EXPECT_EQ(batch->TakeItem(), kNone);
    EXPECT_EQ(batch->HighWater(SpriteBatchRenderer::kPool_Items), 512u);
    DrawFrame();
    EXPECT_EQ(batch->DrawnItems(), 512u);

    // Ends the frame and with it the full state of the pools. The log is cleared as well, so that
    // the last check sees lines from the new frame alone.
    batch->EndFrame();
    log.Clear();
    EXPECT_TRUE(queueSprite(0));
    EXPECT_EQ(Markers(DrawFrame()), std::vector<std::string>{"sprite"});
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SpriteBatchTest, ASpriteNeedingMoreItemsThanAreLeftTakesNothing) {
    // 510 of 512 items are gone, which leaves 2: a sprite that needs 3 is refused and one that
    // needs 2 fits. Asking takes nothing, as the counts show.
    for (int i = 0; i < 510; ++i) batch->TakeItem();
    EXPECT_FALSE(batch->HasRoom(1, 1, 3));
    EXPECT_EQ(batch->TransformCount(), 0u);
    EXPECT_EQ(batch->ItemCount(), 510u);
    EXPECT_TRUE(batch->HasRoom(1, 1, 2));
}

TEST_F(SpriteBatchTest, AnItemNotTakenThisFrameIsRefused) {
    LogCapture log;
    // Index 3 lies inside the pool, but no item has been taken yet. Its record would be stale, so
    // it is turned away and no key is created for it.
    EXPECT_FALSE(batch->AddItem(0, 3));
    EXPECT_TRUE(batch->Tree().IsEmpty());
    EXPECT_TRUE(log.Contains("not taken"));
}

TEST_F(SpriteBatchTest, TheEndOfTheFrameEmptiesPoolsAndKeysOnlyWhenEnabled) {
    Add(1, Item("a", Transform(0, 0), Colour(1, 1, 1, 1)));
    // Clearing is off until it is enabled, so this first callback leaves the item in place.
    SpriteBatchRenderer::EndOfFrameCallback(batch.get());
    EXPECT_EQ(batch->ItemCount(), 1u);
    batch->EnableEndOfFrameClear(true);
    SpriteBatchRenderer::EndOfFrameCallback(batch.get());
    EXPECT_EQ(batch->TransformCount(), 0u);
    EXPECT_EQ(batch->ColorCount(), 0u);
    EXPECT_EQ(batch->ItemCount(), 0u);
    EXPECT_TRUE(batch->Tree().IsEmpty());
    DrawFrame();
    EXPECT_EQ(context.Used(), 0u);
}

TEST_F(SpriteBatchTest, TheFirstQueueAfterADrawStartsTheNextFrameWhenNothingClearedIt) {
    Add(0, Item("first frame", Transform(0, 0)));
    DrawFrame();
    // Transform is evaluated before Add takes its item, so taking the transform is what starts the
    // new frame. The item must not start another one, or the transform would be lost; hence both
    // counts are 1.
    Add(0, Item("second frame", Transform(0, 0)));
    EXPECT_EQ(batch->ItemCount(), 1u);
    EXPECT_EQ(batch->TransformCount(), 1u);
    EXPECT_EQ(Markers(DrawFrame()), std::vector<std::string>{"second frame"});
}

TEST_F(SpriteBatchTest, TheBatchIsServiceEightWhileItLives) {
    EXPECT_EQ(SpriteBatchRenderer::Instance(), batch.get());
    EXPECT_EQ(qzServices::Get(qzServices::kSlot_SpriteRenderer), batch.get());
    {
        // A second batch does not take over the service slot while the first one holds it.
        SpriteBatchRenderer second;
        EXPECT_EQ(SpriteBatchRenderer::Instance(), batch.get());
    }
    batch.reset();
    EXPECT_EQ(SpriteBatchRenderer::Instance(), nullptr);
}

// Notes the GUI calls and the depth of transform stack 0 at each.
class NoteGui : public SpriteBatchGui {
public:
    void DrawLayer1(qzRenderContext&) override { Note("layer1"); }
    void UpdateAll() override { Note("update"); }
    void TickFrameCountdown() override { Note("countdown"); }
    void DrawLayer0(qzRenderContext&) override { Note("layer0"); }
    void DrawLetterbox(qzRenderContext&) override { Note("letterbox"); }
    void Note(const char* what) {
        calls.push_back(what);
        // Stored at the same position as the call, so depths[i] belongs to calls[i].
        depths.push_back(qzTransformStack::Depth(0));
    }
    std::vector<std::string> calls;
    std::vector<int> depths;
};

TEST_F(SpriteBatchTest, TheGuiDrawsAroundTheItemsAndTheStacksEndAsTheyBegan) {
    NoteGui gui;
    batch->SetGui(&gui);
    Add(0, Item("sprite", Transform(0, 0)));
    const int depth0 = qzTransformStack::Depth(0), depth1 = qzTransformStack::Depth(1);
    // Focus is process-wide state, so it is saved here and put back at the end of the test.
    const bool focus = WindowHasFocus();
    SetWindowHasFocus(true);
    DrawFrame();
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"layer1", "update", "countdown", "layer0", "letterbox"}));
    // Layer 1 is drawn with two entries pushed on stack 0 and the other four calls with one. Draw
    // has to pop them all, as the checks below show for both stacks.
    EXPECT_EQ(gui.depths, (std::vector<int>{depth0 + 2, depth0 + 1, depth0 + 1, depth0 + 1, depth0 + 1}));
    EXPECT_EQ(qzTransformStack::Depth(0), depth0);
    EXPECT_EQ(qzTransformStack::Depth(1), depth1);
    EXPECT_EQ(batch->CurrentStack(), 0);

    // Without the input focus the GUI is not updated.
    gui.calls.clear();
    // Losing focus stops UpdateAll alone; the countdown and the drawing go on.
    SetWindowHasFocus(false);
    DrawFrame();
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"layer1", "countdown", "layer0", "letterbox"}));
    SetWindowHasFocus(focus);
}

// ---- the layer tree ----

TEST(BatchLayerTree, StaysBalancedAndOrderedOverManyKeysAndIsReusedAfterClear) {
    BatchLayerTree tree;
    BatchItem items[2];
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    uint32_t seed = 7;
    std::vector<int32_t> added;
    // The second round runs on the cleared tree with new keys, since the seed carries on. Nodes or
    // items left from the first round would upset the counts.
    for (int round = 0; round < 2; ++round) {
        tree.Clear();
        added.clear();
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 214013u + 2531011u;
            // Keys fall between -16384 and 16383, so -20000 below is certain to be missing. Equal
            // keys may turn up; they share a node, which is why items and nodes are counted
            // separately.
            const int32_t key = int32_t((seed >> 16) & 0x7FFF) - 16384;
            tree.Add(key, &items[i & 1]);
            added.push_back(key);
        }
        ASSERT_TRUE(tree.IsBalanced());
        std::vector<int32_t> keys;
        size_t items_seen = 0;
        tree.ForEachInOrder([&](const BatchLayerTree::Node& node) {
            keys.push_back(node.key);
            items_seen += node.items.size();
        });
        EXPECT_EQ(items_seen, added.size());
        EXPECT_EQ(keys.size(), tree.NodeCount());
        // Strictly ascending, so the walk is ordered and no key has two nodes.
        for (size_t i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1], keys[i]);
        ASSERT_NE(tree.Find(added.front()), nullptr);
        // The first key was added with items[0]. Later items under the same key go behind it, so
        // it must still be at the front.
        EXPECT_EQ(tree.Find(added.front())->items.front(), &items[0]);
        EXPECT_EQ(tree.Find(-20000), nullptr);
    }
}

// ---- the renderable in the user-interface layer ----

class SpriteBatchRenderableTest : public SpriteBatchTest {
protected:
    void SetUp() override {
        SpriteBatchTest::SetUp();
        // The layers are global, so they are freed and set up afresh to begin without renderables
        // from elsewhere.
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
    }
    void TearDown() override {
        qzRenderList::FreeLayerPools();
        qzDefaultCamera::Get().Init();
        // The base part comes last, as it destroys the batch that the renderables in the layers
        // draw from.
        SpriteBatchTest::TearDown();
    }
};

TEST_F(SpriteBatchRenderableTest, TheUserInterfaceLayerRecordsTheBatchThroughItsCamera) {
    qzRenderLayer* ui = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    std::unique_ptr<SpriteBatchRenderable> renderable(SpriteBatchRenderable::CreateInUiLayer(*batch));
    ASSERT_NE(renderable, nullptr);
    EXPECT_TRUE(ui->Contains(renderable.get()));
    EXPECT_EQ(renderable->layerMask, 1u << qzRenderLayer::kBit_UserInterface);
    EXPECT_EQ(batch->Renderable(), renderable.get());
    ui->SetCamera(&camera);

    Add(2, Item("late", Transform(0, 0)));
    Add(-2, Item("early", Transform(0, 0)));
    // A frame is prepared before it is recorded; the tests that record layers keep to this order.
    qzRenderList::PrepareFrame();
    context.Reset();
    qzRenderList::RecordFrame(context);
    const std::vector<DrawState> draws = DrawStates(context);
    EXPECT_EQ(Markers(draws), (std::vector<std::string>{"early", "late"}));
    ASSERT_FALSE(draws.empty());
    // The layer's camera: the handheld origin lands at (-128, 96) before the camera's pixel pull.
    const Vec3 origin = draws[0].Map(0, 0);
    EXPECT_NEAR(origin.x, camera.viewProjection.TransformPoint({-128, 96, 0}).x, 1e-4f);

    // Kept as a bare address to look up in the layer afterwards; the object is gone by then and
    // must not be read through it.
    const qzRenderable* gone = renderable.get();
    renderable.reset();
    EXPECT_FALSE(ui->Contains(gone));
    // The count covers the second renderable too, the one that draws the cover, so destroying the
    // owner takes both out of the layer.
    EXPECT_EQ(ui->RenderableCount(), 0u);
    EXPECT_EQ(batch->Renderable(), nullptr);
}

// Marks each pass it is asked for in the stream: a debug marker and a draw.
void MarkDraw(qzRenderContext& context, const char* what) {
    context.WriteDebugMarker(what);
    // The same kind of draw record as a batch item makes, so the stream readers list both in one
    // order.
    context.DrawIndexedTriangles(4, 0, 2);
}

class MarkGui : public SpriteBatchGui {
public:
    void DrawLayer1(qzRenderContext& context) override { MarkDraw(context, "layer1"); }
    void UpdateAll() override {}
    void TickFrameCountdown() override {}
    void DrawLayer0(qzRenderContext& context) override { MarkDraw(context, "layer0"); }
    void DrawLetterbox(qzRenderContext& context) override { MarkDraw(context, "letterbox"); }
};

// Something else in the user-interface layer at a depth of its own, as a UI kit node is.
class MarkRenderable : public qzRenderable {
public:
    // The z translation of the world matrix, by which the layer decides whether the node draws
    // before or after the batch.
    explicit MarkRenderable(float z) { world.m[2][3] = z; }
    void Draw(qzRenderLayer&, qzRenderContext& context) override { MarkDraw(context, "node"); }
};

// What drew, in stream order: the marker of each indexed draw, "fade" for the fade's strip.
std::vector<std::string> DrawOrder(const qzRenderContext& context) {
    std::vector<std::string> order;
    std::string marker;
    // An indexed draw goes by the last marker before it. The fade draws a strip without indices,
    // so its record code is enough to tell it apart.
    for (const Record& r : Records(context)) {
        if (r.code == kCmd_DebugMarker)
            marker = r.As<qzCmdDebugMarker>().text ? r.As<qzCmdDebugMarker>().text : "";
        else if (r.code == kCmd_DrawIndexed)
            order.push_back(marker);
        else if (r.code == kCmd_Draw)
            order.push_back("fade");
    }
    return order;
}

// A node nearer the screen than the batch (the pause menu's, however deep) draws over the level and
// under the fade and the bars; one farther draws under everything.
TEST_F(SpriteBatchRenderableTest, TheFadeAndTheBarsCoverWhatTheLayerDrawsOverTheLevel) {
    qzRenderLayer* ui = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    std::unique_ptr<SpriteBatchRenderable> renderable(SpriteBatchRenderable::CreateInUiLayer(*batch));
    ASSERT_NE(renderable, nullptr);
    // The fade and the letterbox are drawn by a second renderable in the same layer. That lets a
    // node come after the level and still be covered by them.
    EXPECT_TRUE(ui->Contains(&renderable->CoverRenderable()));
    ui->SetCamera(&camera);
    MarkGui gui;
    batch->SetGui(&gui);
    // A quad of the test's: the fade makes its own only on a device.
    qzVertexBuffer fadeQuad;
    fadeQuad.vertexCount = 4;
    // The fade is a shared object and is handed a pointer to a local here, so the pointer has to
    // be cleared before the test returns.
    ScreenFade::Get().quad = &fadeQuad;
    // Even at z = -40000 the node stays under the cover; at 50 it moves ahead of the whole batch.
    // Brightness 0 leaves out the fade but not the letterbox.
    const struct {
        float z;
        int32_t brightness;
        std::vector<std::string> order;
    } cases[] = {
        {-1.0f, -8, {"layer1", "level", "layer0", "node", "fade", "letterbox"}},
        {-40000.0f, -8, {"layer1", "level", "layer0", "node", "fade", "letterbox"}},
        {-1.0f, 12, {"layer1", "level", "layer0", "node", "fade", "letterbox"}},
        {50.0f, -8, {"node", "layer1", "level", "layer0", "fade", "letterbox"}},
        {-1.0f, 0, {"layer1", "level", "layer0", "node", "letterbox"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << ", brightness " << c.brightness);
        MarkRenderable node(c.z);
        ASSERT_TRUE(ui->Add(&node));
        ScreenFade::Get().brightness[0] = c.brightness;
        Add(0, Item("level", Transform(0, 0)));
        qzRenderList::PrepareFrame();
        context.Rewind();
        context.Reset();
        qzRenderList::RecordFrame(context);
        EXPECT_EQ(DrawOrder(context), c.order);
        // The layer refers to the node, which dies at the end of this pass, so it is taken out
        // first.
        ui->Remove(&node);
        batch->EndFrame();
    }
    // Reset clears the levels, and the quad pointer is cleared separately. The batch lets go of
    // the GUI in the same way, since both objects are locals and their holders live on.
    ScreenFade::Get().Reset();
    ScreenFade::Get().quad = nullptr;
    batch->SetGui(nullptr);
}

// A published device that only reports its sizes, and a render-thread object that is never started:
// SubmitFrame records the layers and posts into its queue.
class SubmitTarget {
public:
    SubmitTarget() {
        // The sizes are filled in before Publish makes the device visible to the rest of the
        // engine.
        device.backBufferWidth = device.windowWidth = 1920;
        device.backBufferHeight = device.windowHeight = 1080;
        device.Publish();
        Rewind();
    }
    // No thread takes the messages that a submission posts, so they are popped and deleted here.
    // The device is then withdrawn and the contexts are emptied for the next user.
    ~SubmitTarget() {
        while (qzMessage* m = thread.Queue().TryPop()) delete m;
        device.Unpublish();
        Rewind();
    }
    static void Rewind() {
        // Both frame contexts are global, and a submission records into the one chosen by the
        // device's update index, so both are rewound.
        for (uint32_t i = 0; i < 2; ++i) {
            qzRenderContext::Get(i).Rewind();
            qzRenderContext::Get(i).Reset();
        }
    }
    qzRenderDevice device;
    qzRenderThread thread;
};

TEST_F(SpriteBatchRenderableTest, ASubmittedFrameEmptiesTheBatchOnlyAfterRecordingIt) {
    std::unique_ptr<SpriteBatchRenderable> renderable(SpriteBatchRenderable::CreateInUiLayer(*batch));
    ASSERT_NE(renderable, nullptr);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "clear enabled" : "clear disabled");
        // Built anew in each round, so each submission starts with an empty queue and empty
        // contexts.
        SubmitTarget target;
        batch->EnableEndOfFrameClear(enabled);
        Add(0, Item("queued", Transform(0, 0), Colour(1, 2, 3, 4)));
        qzRenderList::PrepareFrame();
        // Preparing a frame must not empty the batch, because the items are read later, during the
        // submission.
        EXPECT_EQ(batch->ItemCount(), 1u) << "before the submission";
        ASSERT_TRUE(qzRenderList::SubmitFrame());
        // The clear belongs after the recording: the stream has to hold the item in both rounds,
        // even where the counts below are back at 0.
        EXPECT_EQ(Markers(DrawStates(qzRenderContext::Get(target.device.updateFrameIndex))),
                  std::vector<std::string>{"queued"});
        EXPECT_EQ(batch->ItemCount(), enabled ? 0u : 1u);
        EXPECT_EQ(batch->TransformCount(), enabled ? 0u : 1u);
        EXPECT_EQ(batch->ColorCount(), enabled ? 0u : 1u);
        EXPECT_EQ(batch->Tree().IsEmpty(), enabled);
        // With clearing disabled the item is still queued, so the round ends the frame itself.
        batch->EndFrame();
    }
}

TEST_F(SpriteBatchRenderableTest, ARenderableOutlivingItsBatchDrawsNothing) {
    std::unique_ptr<SpriteBatchRenderable> renderable(SpriteBatchRenderable::CreateInUiLayer(*batch));
    ASSERT_NE(renderable, nullptr);
    Add(0, Item("gone", Transform(0, 0)));
    // The batch goes first here. Its destructor has to clear the renderable's pointer, because the
    // renderable stays in the layer and is asked to draw again below.
    batch.reset();
    EXPECT_EQ(renderable->Batch(), nullptr);
    qzRenderList::PrepareFrame();
    context.Reset();
    qzRenderList::RecordFrame(context);
    EXPECT_TRUE(DrawStates(context).empty());
}

} // namespace
