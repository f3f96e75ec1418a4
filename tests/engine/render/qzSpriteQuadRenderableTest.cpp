// Sprite quads as recorded into the command stream: what hides them, the blend and depth blocks of
// their flags, the shader pair by lighting, page-bounds mode and page format, the constants (snapping,
// depth bias, colours, lights, page bounds), and the indexed draw of the whole page or of one frame's
// quad, down to the call the device receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzShaderTable.h"
#include "tests/engine/render/AnimTestSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"

namespace sprite_quad_renderable_test {

using anim_test::AnimFixture;
using anim_test::PagesOf;
using layer_test::Record;
using layer_test::Records;

// Show registers the bank under this name and then plays it by the same name.
constexpr const char* kBank = "global:quad.anb";

// The four vectors of a constant upload starting at register first, if the stream holds one.
std::vector<float> Constants(const qzRenderContext& context, uint32_t code, uint32_t first) {
    for (const Record& r : Records(context)) {
        if (r.code != code) continue;
        const qzCmdConstants head = r.As<qzCmdConstants>();
        // An upload covers registers first to first + count - 1, so one upload can answer for
        // several. With first 13 and count 4, a request for 16 is copied from 48 bytes past the
        // header, while 17 is outside and the search goes on. If several uploads cover the
        // register, the earliest in the stream is returned.
        if (head.first > first || head.first + head.count <= first) continue;
        std::vector<float> values(4);
        std::memcpy(values.data(), r.at + sizeof(qzCmdConstants) + (first - head.first) * 16, 16);
        return values;
    }
    // An empty vector stands for "never uploaded". Tests rely on this to show that a constant was
    // left out, which a vector of zeros could not tell them.
    return {};
}

// Every component within a float's rounding of the expected value.
::testing::AssertionResult Near(const std::vector<float>& got, const std::vector<float>& want) {
    // The size check turns an empty result from Constants into a readable message, and it keeps
    // the loop below from reading past the shorter vector.
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "no such upload";
    for (size_t i = 0; i < got.size(); ++i)
        if (std::fabs(got[i] - want[i]) > 1e-6f)
            return ::testing::AssertionFailure() << "component " << i << ": " << got[i] << " != " << want[i];
    return ::testing::AssertionSuccess();
}

// Collects the blend blocks in recording order and stops at the first indexed draw, so the block
// put back after the draw is not in the list. Without a draw in the stream, every blend block
// would be returned.
std::vector<const qzBlendBlock*> BlendsBeforeDraw(const qzRenderContext& context) {
    std::vector<const qzBlendBlock*> blocks;
    for (const Record& r : Records(context)) {
        if (r.code == kCmd_DrawIndexed) break;
        // The unary plus makes a plain pointer value out of the field, so push_back binds to a
        // temporary and not to the record's member.
        if (r.code == kCmd_SetBlendState) blocks.push_back(+r.As<qzCmdBlendState>().block);
    }
    return blocks;
}

// Tests call Show or ShowPlain first, since Quad, Page and Drawn all go through the instance made
// there. The layer is borrowed from qzRenderList, while the instance belongs to the fixture.
class qzSpriteQuadTest : public AnimFixture {
protected:
    // An instance showing a ready page of the given bank source in the layer of bit layerBit.
    void Show(const qzAnimBankSource& source, uint32_t layerBit = qzRenderLayer::kBit_UserInterface) {
        // A fatal assertion returns from the function it stands in and no further. The wrapper
        // here, and the same wrapper around Show in the tests, stops the caller too, so no test
        // goes on with a null instance.
        ASSERT_NO_FATAL_FAILURE(AddBank(kBank, source));
        m_layer = qzRenderList::Layer(layerBit);
        m_instance = std::make_unique<qzAnimInstance>(m_layer);
        m_instance->Play(kBank, true, 0, 1.0f);
        // Update runs once before the page loads are pumped and once after, and then the page must
        // be ready to draw. Both steps are 0 long, so the animation gains no time on the way.
        m_instance->Update(0.0f);
        qzAnimBank::PumpPageLoads();
        m_instance->Update(0.0f);
        ASSERT_NE(m_instance->Quad().PageToDraw(), nullptr);
    }
    void ShowPlain(uint32_t layerBit = qzRenderLayer::kBit_UserInterface) {
        Show(PagesOf({0xFFFFFFFFu}, {qzAnimBankWriter::Animation("a", {0}, 0.1f)}), layerBit);
    }
    void TearDown() override {
        // The instance has to go before the base fixture takes down the banks it plays from. Left
        // to the destructor, it would be released after TearDown and outlive them.
        m_instance.reset();
        AnimFixture::TearDown();
    }

    // A fresh context (nothing cached) holding one draw of the quad.
    qzRenderContext& Drawn() {
        // Clearing first keeps the records of an earlier draw out of the stream and makes state
        // that is already set get recorded again. The returned reference is m_context itself, so
        // each call replaces what an earlier result showed; tests read one draw before asking for
        // the next.
        m_context.Rewind();
        m_context.Reset();
        m_instance->Quad().Draw(*m_layer, m_context);
        return m_context;
    }
    qzSpriteQuadRenderable& Quad() { return m_instance->Quad(); }
    qzAnimPage* Page() { return m_instance->CurrentPage(); }

    qzRenderLayer* m_layer = nullptr;
    std::unique_ptr<qzAnimInstance> m_instance;
    qzRenderContext m_context;
};

TEST_F(qzSpriteQuadTest, NothingIsRecordedWithoutAPageOrWithAlphaZero) {
    qzRenderContext context;
    qzSpriteQuadRenderable bare;
    bare.Draw(*qzRenderList::Layer(qzRenderLayer::kBit_UserInterface), context);
    // A cursor still at the start means that not even a state change was written, which is
    // stricter than finding no draw.
    EXPECT_EQ(context.Cursor(), context.Start());

    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    // Alpha is the top byte of the colour. 0x00FFFFFF is white with alpha 0 and is skipped;
    // 0x01FFFFFF, with alpha 1 of 255, is the faintest colour that still draws.
    Quad().color = 0x00FFFFFFu;
    EXPECT_EQ(Drawn().Cursor(), m_context.Start());
    Quad().color = 0x01FFFFFFu;
    EXPECT_NE(Drawn().Cursor(), m_context.Start());
}

TEST_F(qzSpriteQuadTest, BlendAndDepthBlocksFollowTheFlagsInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain(qzRenderLayer::kBit_Scene)); // the scene layer draws opaque
    // The rows show two pairs of bits and one single bit. Of 0x4 and 0x8 the latter wins, of 0x1
    // and 0x2 again the latter, and the first pair is recorded before the second: 0x2 | 0x4 gives
    // alpha, then opaque. 0x10 comes after 0x1, so the additive block is the one in force at the
    // draw.
    const struct {
        uint32_t flags;
        std::vector<const qzBlendBlock*> blocks; // recorded before the draw; the last one draws
    } cases[] = {
        {0x0, {}},
        {0x1, {&kBlendAlpha}},
        {0x2, {&kBlendOpaque}},
        {0x3, {&kBlendOpaque}},
        {0x4, {&kBlendAlpha}},
        {0x8, {&kBlendAlphaRgb}},
        {0xC, {&kBlendAlphaRgb}},
        {0x10, {&kBlendAlphaAdd}},
        {0x1 | 0x10, {&kBlendAlpha, &kBlendAlphaAdd}}, // additive
        {0x2 | 0x4, {&kBlendAlpha, &kBlendOpaque}},    // opaque
        {0x8 | 0x1, {&kBlendAlphaRgb, &kBlendAlpha}},
    };
    for (const auto& c : cases) {
        Quad().quadFlags = c.flags;
        const qzRenderContext& context = Drawn();
        EXPECT_EQ(BlendsBeforeDraw(context), c.blocks) << std::hex << c.flags;
        // The layer's block is back afterwards.
        const qzBlendBlock* last = nullptr;
        // This walk covers the whole stream, past the draw where BlendsBeforeDraw stops, so the
        // last block found is the one left for the next renderable.
        for (const Record& r : Records(context))
            if (r.code == kCmd_SetBlendState) last = r.As<qzCmdBlendState>().block;
        // Without flags no blend block is recorded at all, so there is nothing to put back and
        // last stays null.
        if (!c.blocks.empty()) {
            EXPECT_EQ(last, &kBlendOpaque) << std::hex << c.flags;
        }
    }
    // 7 is 1 + 2 + 4, so the mask's lowest three bits are set and bit 8 is clear.
    EXPECT_EQ(kBlendAlphaRgb.colorWriteMask, 7u);
    EXPECT_EQ(kBlendAlphaAdd.destBlend, sys::gpu::blend::kOne);
}

TEST_F(qzSpriteQuadTest, DepthWriteAndPointFilteringLastForTheDrawOnly) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    Quad().quadFlags =
        qzSpriteQuadRenderable::kQuad_DepthWriteOnly | qzSpriteQuadRenderable::kQuad_PointFilter;
    std::vector<std::string> seen;
    for (const Record& r : Records(Drawn())) {
        // Each record becomes a word, so that one comparison checks both the values and their
        // order around the draw. Any depth block other than kDepthWriteOnly counts as the layer's,
        // and below any filter other than point counts as linear.
        if (r.code == kCmd_SetDepthState)
            seen.push_back(r.As<qzCmdDepthState>().block == &kDepthWriteOnly ? "write-only" : "layer");
        if (r.code == kCmd_SamplerFilter) {
            const qzCmdSamplerPair filter = r.As<qzCmdSamplerPair>();
            EXPECT_EQ(filter.stage, 0u);
            EXPECT_EQ(filter.first, filter.second);
            seen.push_back(filter.first == uint32_t(sys::gpu::TextureFilter::kPoint) ? "point" : "linear");
        }
        if (r.code == kCmd_DrawIndexed) seen.push_back("draw");
    }
    // Both states are set before the draw and put back after it, depth first each time. A missing
    // restore would leak into whatever is drawn next.
    EXPECT_EQ(seen, (std::vector<std::string>{"write-only", "point", "draw", "layer", "linear"}));
}

TEST_F(qzSpriteQuadTest, TheShaderPairFollowsLayerLightingPageBoundsAndFormat) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    // Slots go up in steps of 16 with lighting: a lit quad with n lights takes 16 x (n + 1), so 0
    // lights give 16, 1 gives 32 and 4 give 80. The scene layer has its own slot at 96, and flag
    // 0x400 adds 4 to the plain slot 0.
    const struct {
        uint32_t layerBit;
        uint32_t flags;
        uint32_t lights;
        int32_t slot;
    } cases[] = {
        {qzRenderLayer::kBit_UserInterface, 0, 0, 0},      {qzRenderLayer::kBit_Scene, 0, 0, 96},
        {qzRenderLayer::kBit_UserInterface, 0x400, 0, 4},  {qzRenderLayer::kBit_UserInterface, 0x100, 0, 16},
        {qzRenderLayer::kBit_UserInterface, 0x100, 1, 32}, {qzRenderLayer::kBit_UserInterface, 0x100, 4, 80},
        {qzRenderLayer::kBit_UserInterface, 0, 3, 0}, // lights count only when lit
    };
    for (const auto& c : cases) {
        // Changing m_layer is enough because Drawn hands the layer to Draw as an argument; the
        // instance stays the one built for the user interface layer.
        m_layer = qzRenderList::Layer(c.layerBit);
        Quad().quadFlags = c.flags;
        Quad().receiver.lightCount = c.lights;
        const qzShaderPair* recorded = nullptr;
        const qzShaderPair* marker = nullptr;
        for (const Record& r : Records(Drawn())) {
            if (r.code == kCmd_SetShaderPair) recorded = r.As<qzCmdShaderPair>().pair;
            // The skip record is read with the layout of a shader pair record, since it carries
            // the same pair pointer. The check below fails if the two ever differ.
            if (r.code == kCmd_Skip4) marker = r.As<qzCmdShaderPair>().pair;
        }
        EXPECT_EQ(recorded, qzShaderTable::Pair(c.slot)) << c.slot;
        EXPECT_EQ(marker, recorded) << c.slot;
    }
}

TEST_F(qzSpriteQuadTest, TwoTextureFormatsBindTheSecondTextureToStageOne) {
    const std::vector<uint32_t> picture = anim_test::Solid(4, 4, 0xFF808080u);
    // Each format gets its own bank under the same name, which is why the end of the loop body has
    // to undo the whole setup before the next round.
    for (uint32_t format : {4u, 5u, 6u}) {
        SCOPED_TRACE(format);
        qzAnimBankSource source;
        source.pages = {qzAnimBankWriter::PageOfPictures(format, 4, 4, picture, picture)};
        source.animations = {qzAnimBankWriter::Animation("a", {0}, 0.1f)};
        ASSERT_NO_FATAL_FAILURE(Show(source));
        ASSERT_NE(Page()->secondTexture, nullptr);
        const qzShaderPair* pair = nullptr;
        qzTexture* stage1 = nullptr;
        bool cleared = false;
        for (const Record& r : Records(Drawn())) {
            if (r.code == kCmd_SetShaderPair) pair = r.As<qzCmdShaderPair>().pair;
            // Stage 1 must receive the page's second texture. The clear record names its stage in
            // its value, so 1 there means that stage 1 is emptied and the texture does not stay
            // bound for other draws.
            if (r.code == kCmd_SetTexture && r.As<qzCmdTexture>().stage == 1)
                stage1 = r.As<qzCmdTexture>().texture;
            if (r.code == kCmd_ClearTexture && r.As<qzCmdWord>().value == 1) cleared = true;
        }
        EXPECT_EQ(pair, qzShaderTable::Pair(int32_t(7 - format))); // format 4 -> 3, 5 -> 2, 6 -> 1
        EXPECT_EQ(stage1, Page()->secondTexture);
        EXPECT_TRUE(cleared);
        // The order matters: first the instance lets go of the bank, then pending page work is
        // pumped, then the handles are released. Emptying the list leaves no released handle
        // behind in the fixture.
        m_instance.reset();
        qzAnimBank::PumpPageLoads();
        for (qzResourceHandle* handle : m_handles) m_resources.Release(handle);
        m_handles.clear();
    }
}

TEST_F(qzSpriteQuadTest, SnappingRoundsTheTranslationToWholePixels) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    Matrix4 world;
    world.SetIdentity();
    // Translations sit in column 3. Both values fall between pixels at 64 pixels to a unit: 1.01
    // is 64.64 pixels and -0.3 is -19.2.
    world.m[0][3] = 1.01f;
    world.m[1][3] = -0.3f;
    Quad().SetWorldMatrix(world);
    const Matrix4& view = m_layer->GetCamera()->ViewMatrix();
    // With no sideways move in the view, the x translation of view x world is the world's own, so
    // the numbers below can be compared directly.
    ASSERT_EQ(view.m[0][3], 0.0f);
    // Register 0 is row 0 of view x world, register 1 row 1: their w is the translation.
    EXPECT_FLOAT_EQ(Constants(Drawn(), kCmd_VertexConstants, 0)[3], 1.01f);
    Quad().snap = 1;
    // 64.64 + 0.5 has the floor 65, giving 65 / 64 = 1.015625. For y, -19.2 + 0.5 = -18.7 has the
    // floor -19, giving -0.296875. The y check reads m_context, so it looks at this same draw.
    EXPECT_FLOAT_EQ(Constants(Drawn(), kCmd_VertexConstants, 0)[3], 65.0f / 64.0f);
    EXPECT_FLOAT_EQ(Constants(m_context, kCmd_VertexConstants, 1)[3],
                    std::floor(-0.3f * 64.0f + 0.5f) / 64.0f);
}

TEST_F(qzSpriteQuadTest, ColoursLightsAndPageBoundsReachTheirRegisters) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    // The bytes are alpha, red, green, blue from the top: 0x80, 0xFF, 0x40, 0x00 arrive as red 1,
    // green 64 / 255, blue 0, alpha 128 / 255. In the second colour 0x33 is 51, and 51 / 255 = 0.2
    // in blue.
    Quad().color = 0x80FF4000u;
    Quad().secondColor = 0x00000033u;
    Quad().quadFlags = qzSpriteQuadRenderable::kQuad_Lit | qzSpriteQuadRenderable::kQuad_PageBounds;
    const float ambient[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    std::copy(ambient, ambient + 4, qzLightManager::AmbientColor());
    // The ambient colour is written before Update so that this frame uses it. The receiver's
    // lights are filled in afterwards, because Update can change the receiver's light count
    // itself.
    qzLightManager::Update(m_layer->GetCamera());
    Quad().receiver.lightCount = 2;
    Quad().receiver.lights[0] = {{1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0}};
    Quad().receiver.lights[1] = {{5, 6, 7, 8}, {1, 0, 0, 0}};
    Quad().pixelConstant[1] = 0.5f;
    const qzRenderContext& context = Drawn();
    EXPECT_TRUE(
        Near(Constants(context, kCmd_PixelConstants, 0), {1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f}));
    EXPECT_TRUE(Near(Constants(context, kCmd_PixelConstants, 1), {0.0f, 0.0f, 0.2f, 0.0f}));
    EXPECT_EQ(Constants(context, kCmd_VertexConstants, 8),
              (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f})); // the frame's ambient
    // Lights start at register 13 and take two registers each, position then colour. The first
    // light fills 13 and 14, the second 15 and 16, so 16 holds the second light's colour.
    EXPECT_EQ(Constants(context, kCmd_VertexConstants, 13), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Constants(context, kCmd_VertexConstants, 16), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_TRUE(Constants(context, kCmd_VertexConstants, 17).empty()); // two lights, four registers
    // The page is 4 by 4 pixels and centred on its origin. Its bounds go up as a corner at (-2,
    // -2) pixels and a size of 4 by 4, all divided by 64.
    const float unit = 1.0f / 64.0f;
    EXPECT_EQ(Constants(context, kCmd_VertexConstants, 29),
              (std::vector<float>{-2 * unit, -2 * unit, 4 * unit, 4 * unit}));
    EXPECT_EQ(Constants(context, kCmd_PixelConstants, 2), (std::vector<float>{0.0f, 0.5f, 0.0f, 1.0f}));

    // A count past the receiver's four lights uploads the four it holds, no more.
    Quad().receiver.lightCount = 6;
    // Light 3 has the colour {0, 3, 0, 0} and lands in register 13 + 2 x 3 + 1 = 20. That is the
    // last one used, so 21 must be absent even with a count of 6.
    for (uint32_t i = 2; i < qzLightReceiver::kMaxLights; ++i)
        Quad().receiver.lights[i] = {{float(i), 0, 0, 1}, {0, float(i), 0, 0}};
    EXPECT_EQ(Constants(Drawn(), kCmd_VertexConstants, 20), (std::vector<float>{0, 3, 0, 0}));
    EXPECT_TRUE(Constants(m_context, kCmd_VertexConstants, 21).empty());
    Quad().receiver.lightCount = 2;

    // The receiver's own ambient takes the place of the frame's in register 8, and the two
    // components not set here arrive as 0.
    Quad().receiver.ambientOverride[0] = 0.25f;
    Quad().receiver.ambientOverride[3] = 1.0f;
    EXPECT_EQ(Constants(Drawn(), kCmd_VertexConstants, 8), (std::vector<float>{0.25f, 0, 0, 1}));
}

TEST_F(qzSpriteQuadTest, TheLightsOfTheTableReachALitQuad) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    Quad().quadFlags = qzSpriteQuadRenderable::kQuad_Lit;
    Matrix4 world;
    world.SetIdentity();
    world.m[0][3] = 3.0f;
    Quad().SetWorldMatrix(world);
    // The bounds do not follow from SetWorldMatrix alone in this test; they are brought up to date
    // before the light manager looks at the quad.
    Quad().UpdateWorldBounds();
    qzCamera camera;
    camera.view.SetIdentity();
    camera.view.m[0][3] = -2.0f;
    camera.projection.SetIdentity();
    m_layer->SetCamera(&camera);

    // The light table is shared by the whole process, so it is emptied here and again at the end
    // to keep lights from crossing between tests.
    qzLightTable::Clear();
    qzLightTable::SlotRef red, black;
    const float redColor[4] = {1.0f, 0.0f, 0.0f, 0.0f}, blackColor[4] = {};
    ASSERT_TRUE(qzLightTable::Set(&red, 1.0f, {3.5f, 0.0f, 0.0f}, redColor));
    // The black light sits right at the quad's position and the red one half a unit off, so
    // distance cannot be why the black one is left out.
    ASSERT_TRUE(qzLightTable::Set(&black, 1.0f, {3.0f, 0.0f, 0.0f}, blackColor));
    qzLightTable::Get().flags[red.index] |= qzLightTable::kFlag_On;
    qzLightTable::Get().flags[black.index] |= qzLightTable::kFlag_On;
    qzLightManager::Update(&camera);
    const qzRenderContext& context = Drawn();
    // The view moves x by -2, so the light at 3.5 is uploaded at 1.5.
    EXPECT_EQ(Constants(context, kCmd_VertexConstants, 13),
              (std::vector<float>{1.5f, 0, 0, 1})); // view space
    EXPECT_EQ(Constants(context, kCmd_VertexConstants, 14), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_TRUE(Constants(context, kCmd_VertexConstants, 15).empty()); // the black light never shows

    // Switched off, the light no longer reaches the quad; unlit, none is sent.
    qzLightTable::Get().flags[red.index] &= ~qzLightTable::kFlag_On;
    qzLightManager::Update(&camera);
    EXPECT_EQ(Quad().receiver.lightCount, 0u);
    EXPECT_TRUE(Constants(Drawn(), kCmd_VertexConstants, 13).empty());
    // The light is switched on again first, so that the missing upload below comes from the quad
    // being unlit. An unlit quad sends no ambient in register 8 either.
    qzLightTable::Get().flags[red.index] |= qzLightTable::kFlag_On;
    qzLightManager::Update(&camera);
    Quad().quadFlags = 0;
    EXPECT_TRUE(Constants(Drawn(), kCmd_VertexConstants, 13).empty());
    EXPECT_TRUE(Constants(m_context, kCmd_VertexConstants, 8).empty());
    // The camera is a local of this test, so the layer must drop its pointer before the camera
    // goes out of scope.
    m_layer->SetCamera(nullptr);
    qzLightTable::Clear();
}

TEST_F(qzSpriteQuadTest, DepthBiasMovesTheProjectionsDepthTerm) {
    ASSERT_NO_FATAL_FAILURE(ShowPlain());
    qzCamera camera;
    Matrix4::Perspective(camera.projection, 1.0f, 1.0f, 1.0f, 100.0f);
    camera.view.SetIdentity();
    m_layer->SetCamera(&camera);
    Matrix4 world;
    world.SetIdentity();
    world.m[2][3] = 10.0f;
    Quad().SetWorldMatrix(world);

    Quad().depthBias = 2.0f;
    // The expected matrix comes from the camera for the quad's position, 10 units ahead. Register
    // 6 holds row 2 of the projection, the row that makes depth.
    const Matrix4 biased = camera.DepthBiasedProjection(2.0f, {0.0f, 0.0f, 10.0f});
    EXPECT_EQ(Constants(Drawn(), kCmd_VertexConstants, 6),
              (std::vector<float>{biased.m[2][0], biased.m[2][1], biased.m[2][2], biased.m[2][3]}));

    // With the mode byte the far plane moves in by 10 x the bias: 100 -> 80, near stays 1.
    Quad().depthBiasMode = 1;
    const std::vector<float> row2 = Constants(Drawn(), kCmd_VertexConstants, 6);
    // Row 2 holds far / (far - near) and -near x far / (far - near). With near 1 and far 80 these
    // are 80 / 79 and -80 / 79.
    EXPECT_NEAR(row2[2], 80.0f / 79.0f, 1e-5f);
    EXPECT_NEAR(row2[3], -80.0f / 79.0f, 1e-5f);
    m_layer->SetCamera(nullptr);
}

TEST_F(qzSpriteQuadTest, TheWholePageOrOneFramesQuadIsDrawnFromTheSharedIndexBuffer) {
    qzAnimBankSource source = PagesOf({0xFFFFFFFFu}, {qzAnimBankWriter::Animation("a", {0, 0}, 0.1f)});
    // The two quads are the left and right halves of the 4 by 4 page, one for each frame of the
    // animation.
    source.pages[0].quads = {qzAnimBankWriter::QuadOfRegion(0, 0, 2, 4, 4, 4),
                             qzAnimBankWriter::QuadOfRegion(2, 0, 2, 4, 4, 4)};
    ASSERT_NO_FATAL_FAILURE(Show(source));

    std::vector<uint32_t> codes;
    qzCmdDrawIndexed draw{};
    for (const Record& r : Records(Drawn())) {
        codes.push_back(r.code);
        if (r.code == kCmd_SetTexture) {
            EXPECT_EQ(+r.As<qzCmdTexture>().texture, Page()->mainTexture);
        }
        if (r.code == kCmd_SetVertexBuffer) {
            EXPECT_EQ(+r.As<qzCmdVertexBuffer>().buffer, Page()->quadBuffer);
        }
        if (r.code == kCmd_SetIndexBuffer) {
            EXPECT_EQ(+r.As<qzCmdIndexBuffer>().buffer, qzAnimPage::QuadIndexBuffer());
        }
        if (r.code == kCmd_DrawIndexed) draw = r.As<qzCmdDrawIndexed>();
    }
    // The marker, then the stage, streams and the draw, in that order.
    const std::vector<uint32_t> tail = {kCmd_Skip4, kCmd_SetTexture, kCmd_SetVertexBuffer,
                                        kCmd_SetIndexBuffer, kCmd_DrawIndexed};
    EXPECT_NE(std::search(codes.begin(), codes.end(), tail.begin(), tail.end()), codes.end());
    EXPECT_EQ(draw.primitiveType, 4u);
    // Two quads make 2 x 4 = 8 vertices and 2 x 2 = 4 triangles; an untouched firstIndex draws
    // them all from index 0.
    EXPECT_EQ(draw.vertexCount, 8u);
    EXPECT_EQ(draw.startIndex, 0u);
    EXPECT_EQ(draw.primitiveCount, 4u);

    // One frame's quad: the device gets 4 vertices from index 6, two triangles.
    Quad().firstIndex = 6;
    qzRenderContext& context = Drawn();
    // Taking the calls here throws away what the device received during setup, so the count below
    // sees the calls of Execute alone.
    m_gpu.fake->TakeCalls();
    context.Execute(m_gpu.device);
    const std::vector<std::string> calls = m_gpu.fake->TakeCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) {
                                // rfind with position 0 tests for a prefix, so the call may carry
                                // more text after the arguments. Each quad uses six indices, so 6
                                // starts the second one.
                                return call.rfind("DrawIndexedPrimitive(4, 0, 0, 4, 6, 2)", 0) == 0;
                            }),
              1);

    // A frame past the page's quads, or a start whose six indices run past them, would read past its
    // vertices: nothing is drawn.
    for (int32_t first : {12, 7}) {
        // The page has 2 x 6 = 12 indices, 0 to 11. A start of 12 is already past them, and 7
        // would need indices up to 12.
        Quad().firstIndex = first;
        for (const Record& r : Records(Drawn())) EXPECT_NE(r.code, uint32_t(kCmd_DrawIndexed)) << first;
    }
}

} // namespace sprite_quad_renderable_test
