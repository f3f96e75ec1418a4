// Nine-slice nodes: border fractions, the regions and buffers for several boxes and size factors,
// building once the pages have loaded, the recorded draw, hiding, and the collision size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzRenderCommands.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/ui/NineSliceNode.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using layer_test::Codes;
using layer_test::Records;
using ui_test::UIFixture;

// A bank of one size x size page whose "default" frame carries the entries.
qzAnimBankSource SquareBank(uint32_t size, const qzAnimNamedSetSource& named) {
    // The picture is plain grey because the tests look at geometry and recorded commands, not at
    // pixels. An empty set gives a frame without entries.
    qzAnimBankSource source;
    source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, size, size,
                                                           anim_test::Solid(size, size, 0xFF808080u)));
    qzAnimAnimationSource animation = qzAnimBankWriter::Animation("default", {0}, 0.1f);
    animation.frames[0].named = named;
    source.animations.push_back(animation);
    return source;
}

class NineSliceNodeTest : public UIFixture {
protected:
    // A node set up on the bank and updated until its geometry is ready.
    NineSliceNode* Ready(const char* bank, float xFactor, float yFactor) {
        // The parent's child list keeps the node until TearDown deletes it, so tests must not
        // delete it themselves.
        auto* node = new NineSliceNode();
        m_parent.AddChild(node);
        node->Setup(xFactor, yFactor, bank);
        node->Update(0.0f);
        qzAnimBank::PumpPageLoads();
        // Pages arrive only through the pump and geometry is built in Update, so the two
        // alternate. The limit of four rounds ends the loop for a node that never gets ready; it
        // is returned all the same, so callers assert GeometryReady first.
        for (int i = 0; i < 4 && !node->GeometryReady(); ++i) {
            node->Update(0.0f);
            qzAnimBank::PumpPageLoads();
        }
        return node;
    }
    void TearDown() override {
        // Deletes the nodes while the UI kit and the banks are still up. Each child is unlinked
        // before its deletion, and the first child is read anew each time, so the loop never
        // follows a deleted node.
        while (qzGameObject* child = m_parent.FirstChild()) {
            m_parent.RemoveChild(child);
            delete child;
        }
        UIFixture::TearDown();
    }
    qzUINode m_parent;
    // Holds the names whose c_str() is handed to AddBank and Setup. A deque leaves its elements in
    // place on push_back, so earlier pointers stay valid; a vector could move the strings as it
    // grows.
    std::deque<std::string> m_banks;
};

TEST_F(NineSliceNodeTest, GeometryFollowsTheBoxesAndSizeFactors) {
    const struct {
        const char* name;
        uint32_t size;
        qzAnimNamedSetSource named;
        float xFactor, yFactor;
        // Fractions of the frame, with the left and right sides at 0 and 2 and the top and bottom
        // at 1 and 3. A centred 101 x 80 box in a 100-pixel frame gives (100 - 101) / 2 / 100 =
        // -0.005 at the sides and (100 - 80) / 2 / 100 = 0.1 above and below.
        float borders[4];
        // A border of 0 drops its row or column: 3 x 3 cells with four borders, 1 x 3 when both
        // side borders are 0, and a single cell when there are none.
        size_t regions;
        // At 64 pixels a unit, 96 pixels are 1.5 units; with an x factor of 3 the half width is
        // 1.5 * 3 / 2 = 2.25.
        float halfWidth, halfHeight; // of the drawn rectangle
    } cases[] = {
        {"thirds",
         96,
         {AnimNamedBox("9slice", 0, 0, 32, 32), AnimNamedBox("world_collision", 0, 0, 96, 96)},
         3.0f,
         1.0f,
         {1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3},
         9,
         2.25f,
         0.75f},
        {"whole frame", 96, {AnimNamedBox("9slice", 0, 0, 96, 96)}, 2.0f, 2.0f, {0, 0, 0, 0}, 1, 1.5f, 1.5f},
        {"no 9slice entry", 64, {}, 1.0f, 1.0f, {0, 0, 0, 0}, 1, 0.5f, 0.5f},
        // Slightly negative fractions stay (thin cells of negative width); further out they become 0.
        {"overhanging",
         100,
         {AnimNamedBox("9slice", 0, 0, 101, 80)},
         1.0f,
         1.0f,
         {-0.005f, 0.1f, -0.005f, 0.1f},
         9,
         50.5f / 64, // the thin edge cells reach past the rectangle
         50.0f / 64},
        {"far overhanging",
         100,
         {AnimNamedBox("9slice", 0, 0, 110, 80)},
         1.0f,
         1.0f,
         {0, 0.1f, 0, 0.1f},
         3,
         50.0f / 64,
         50.0f / 64},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a bank name of its own, since the banks of earlier cases are still there.
        const std::string bank = "global:slice" + std::to_string(index++) + ".anb";
        m_banks.push_back(bank);
        AddBank(m_banks.back().c_str(), SquareBank(c.size, c.named));
        NineSliceNode* node = Ready(m_banks.back().c_str(), c.xFactor, c.yFactor);
        ASSERT_TRUE(node->GeometryReady());
        for (int b = 0; b < 4; ++b) EXPECT_NEAR(node->borders[b], c.borders[b], 1e-6f) << b;
        EXPECT_EQ(node->BuildRegions().size(), c.regions);
        // Regions share no vertices: nine of them make 36 vertices and 54 indices.
        EXPECT_EQ(node->vertexCount, 4 * c.regions);
        EXPECT_EQ(node->indexCount, 6 * c.regions);
        ASSERT_EQ(node->Vertices().size(), 4 * c.regions);
        // The bounds start inside out, so the first vertex sets all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const NineSliceVertex& v : node->Vertices()) {
            minX = std::fmin(minX, v.x), maxX = std::fmax(maxX, v.x);
            minY = std::fmin(minY, v.y), maxY = std::fmax(maxY, v.y);
            EXPECT_EQ(v.z, 0.0f);
        }
        EXPECT_FLOAT_EQ(maxX, c.halfWidth);
        EXPECT_FLOAT_EQ(minX, -c.halfWidth);
        EXPECT_FLOAT_EQ(maxY, c.halfHeight);
        EXPECT_FLOAT_EQ(minY, -c.halfHeight);
        EXPECT_NE(node->vertexBuffer, nullptr);
        EXPECT_NE(node->indexBuffer, nullptr);
    }
}

TEST_F(NineSliceNodeTest, ThirdsKeepTheCornersAtNaturalSize) {
    AddBank("global:box.anb", SquareBank(96, {AnimNamedBox("9slice", 0, 0, 32, 32),
                                              AnimNamedBox("world_collision", 0, 0, 96, 96)}));
    // The rectangle is 1.5 * 3 = 4.5 by 1.5 units. The 32-pixel borders are 0.5 units and ignore
    // the factors, which leaves 4.5 - 2 * 0.5 = 3.5 by 0.5 for the centre.
    NineSliceNode* node = Ready("global:box.anb", 3.0f, 1.0f);
    ASSERT_TRUE(node->GeometryReady());
    const std::vector<NineSliceRegion> regions = node->BuildRegions();
    ASSERT_EQ(regions.size(), 9u);
    // Top-left corner: 0.5 x 0.5 units at the rectangle's corner, the image's top-left third.
    EXPECT_FLOAT_EQ(regions[0].half.x, 0.25f);
    // With the rectangle's corner at (-2.25, 0.75), a half size of 0.25 puts the region's centre
    // at (-2, 0.5).
    EXPECT_FLOAT_EQ(regions[0].half.y, 0.25f);
    EXPECT_FLOAT_EQ(regions[0].centre.x, -2.0f);
    EXPECT_FLOAT_EQ(regions[0].centre.y, 0.5f);
    EXPECT_FLOAT_EQ(regions[0].uv[3][0], 0.0f); // top-left corner at u 0, v 0
    EXPECT_NEAR(regions[0].uv[3][1], 0.0f, 1e-6f);
    // Corners run bottom-left, bottom-right, top-right, top-left, so uv[1] lies opposite uv[3]. v
    // grows downwards while y grows upwards.
    EXPECT_NEAR(regions[0].uv[1][0], 1.0f / 3, 1e-6f);
    EXPECT_NEAR(regions[0].uv[1][1], 1.0f / 3, 1e-6f);
    // The centre stretches to 3.5 x 0.5 and samples the middle third.
    EXPECT_FLOAT_EQ(regions[4].half.x, 1.75f);
    EXPECT_FLOAT_EQ(regions[4].half.y, 0.25f);
    EXPECT_NEAR(regions[4].uv[0][0], 1.0f / 3, 1e-6f);
    EXPECT_NEAR(regions[4].uv[0][1], 2.0f / 3, 1e-6f);
    // Indices run v, v+1, v+3, v+3, v+1, v+2 per region.
    const std::vector<uint16_t> firstTwo(node->Indices().begin(), node->Indices().begin() + 12);
    EXPECT_EQ(firstTwo, (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    float w = 0, h = 0;
    ASSERT_TRUE(node->GetCollisionSize(&w, &h));
    // The 96-pixel collision box grows with the factors, to 1.5 * 3 by 1.5 * 1.
    EXPECT_FLOAT_EQ(w, 4.5f);
    EXPECT_FLOAT_EQ(h, 1.5f);
    // A later size rebuilds at once.
    node->SetScale(1.0f, 1.0f);
    // No Update comes between, so SetScale itself has rebuilt the vertices. The corner is still
    // 0.5 wide, while the centre shrinks to 1.5 - 2 * 0.5 = 0.5, half of which is 0.25.
    EXPECT_FLOAT_EQ(node->Vertices()[1].x - node->Vertices()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(node->BuildRegions()[4].half.x, 0.25f);
}

TEST_F(NineSliceNodeTest, NothingIsBuiltBeforeThePagesLoad) {
    AddBank("global:box.anb", SquareBank(96, {}));
    auto* node = new NineSliceNode();
    m_parent.AddChild(node);
    node->Setup(1, 1, "global:box.anb");
    EXPECT_FALSE(node->BankLoaded());
    // An update before the pump must pass without building: no geometry and no buffer.
    node->Update(0.0f);
    EXPECT_FALSE(node->GeometryReady());
    EXPECT_EQ(node->vertexBuffer, nullptr);
    qzAnimBank::PumpPageLoads();
    // The pump only brings the pages in; the next update builds the geometry and has the node in
    // the layer.
    node->Update(0.0f);
    EXPECT_TRUE(node->GeometryReady());
    EXPECT_TRUE(qzRenderList::Layer(qzRenderLayer::kBit_UserInterface)->Contains(&node->renderable));
}

TEST_F(NineSliceNodeTest, DrawRecordsOneIndexedDrawWithTheTintAndHidesOutOfView) {
    AddBank("global:box.anb", SquareBank(96, {AnimNamedBox("9slice", 0, 0, 32, 32)}));
    NineSliceNode* node = Ready("global:box.anb", 2.0f, 1.0f);
    node->GetTransformComponent()->SetPosition({3.0f, -1.0f, 40.0f});
    node->sprite->Quad().color = 0x80FF8000u;
    // Carries the new position into the world matrix, whose fourth column holds the translation.
    node->Update(0.0f);
    EXPECT_EQ(node->renderable.world.m[0][3], 3.0f);
    EXPECT_EQ(node->renderable.world.m[1][3], -1.0f);
    qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    qzRenderContext context;
    node->Draw(*layer, context);
    const std::vector<uint32_t> codes = Codes(context);
    // Only the first four commands are checked for their order; the draw and the tint are looked
    // for anywhere in the recording.
    const std::vector<uint32_t> start(codes.begin(), codes.begin() + 4);
    EXPECT_EQ(start, (std::vector<uint32_t>{kCmd_SetShaderPair, kCmd_SetVertexBuffer, kCmd_SetIndexBuffer,
                                            kCmd_SetTexture}));
    int draws = 0;
    bool tint = false;
    for (const layer_test::Record& r : Records(context)) {
        if (r.code == kCmd_DrawIndexed) {
            const auto draw = r.As<qzCmdDrawIndexed>();
            EXPECT_EQ(draw.vertexCount, 36u);
            EXPECT_EQ(draw.startIndex, 0u);
            // Nine regions of two triangles each.
            EXPECT_EQ(draw.primitiveCount, 18u);
            ++draws;
        }
        if (r.code == kCmd_PixelConstants && r.As<qzCmdConstants>().first == 1) {
            float values[4];
            // The constant's four floats follow directly behind the command's header.
            std::memcpy(values, r.at + sizeof(qzCmdConstants), sizeof values);
            EXPECT_FLOAT_EQ(values[0], 1.0f);
            EXPECT_FLOAT_EQ(values[1], 128.0f / 255.0f);
            EXPECT_FLOAT_EQ(values[2], 0.0f);
            EXPECT_FLOAT_EQ(values[3], 1.0f); // the colour's alpha is not used
            // Without this flag the test would pass when no tint is recorded, as the checks above
            // would not run.
            tint = true;
        }
    }
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(tint);
    // Hidden: the geometry is moved out of view but kept.
    node->Hide();
    node->Update(0.0f);
    // Only the drawn matrix moves. The component keeps its position, so Show and one update bring
    // x back to 3 with the same buffers.
    EXPECT_EQ(node->renderable.world.m[0][3], NineSliceNode::kHiddenX);
    EXPECT_NE(node->vertexBuffer, nullptr);
    node->Show();
    node->Update(0.0f);
    EXPECT_EQ(node->renderable.world.m[0][3], 3.0f);
}

} // namespace
