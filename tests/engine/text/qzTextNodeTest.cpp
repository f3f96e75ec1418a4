/*
 * Checks which device calls a text node's draw turns into: strips and textures per glyph, extra
 * passes for shadow and outline, and the clip and colour constants. The fixture brings up GPU
 * resources, shaders and render layers over the font fixture; Make builds and updates a text, and
 * Record runs the node's draw on the fake device and returns the calls as strings. The tests set
 * fields on the node between those two steps, then count calls by prefix.
 */
#include "engine/text/qzTextNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzTextComponent.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/text/FontTestSupport.h"
#include "tools/qzShaderPakWriter.h"

namespace {

using font_test::kInconsolata;

// The node's recording, executed on the recording fake device.
class qzTextNodeTest : public font_test::FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        ASSERT_TRUE(qzGpuResources::CreateAll());
        qzShaderPakWriter writer;
        ASSERT_TRUE(writer.AddPlainShaders());
        // Load reads the shaders through the resource manager, so the pak has to be added before
        // it.
        ASSERT_TRUE(AddFile(qzShaderPakWriter::kPakFileName, writer.Write()));
        ASSERT_TRUE(qzShaderTable::Load(&resources, device.device.Device()));
        qzRenderList::Init();
        qzTransformStack::Reset();
        qzDefaultCamera::Get().Update(0.0f);
    }
    void TearDown() override {
        // The text goes first, while the layers and GPU resources still exist; the rest is undone
        // in the reverse order of SetUp.
        text.reset();
        qzRenderList::FreeLayerPools();
        qzShaderTable::ReleaseAll(device.device.Device());
        qzGpuResources::ReleaseAll();
        FontFixture::TearDown();
    }

    // The reference comes from the component held in text, so it must not be used after the next
    // Make, which replaces that component.
    qzTextNode& Make(const char* string) {
        text = std::make_unique<qzTextComponent>(kInconsolata, 32, 0xFFFFFFFFu, string);
        text->Update(0.0f);
        return *text->Node();
    }
    // Records the node's draw and runs it on the fake device; the device calls it made.
    std::vector<std::string> Record(qzTextNode& node) {
        qzRenderContext context;
        context.Reset();
        // Drops the calls logged so far, so that the result holds just those of this draw.
        device.Take();
        node.Draw(*qzRenderList::Layer(qzRenderLayer::kBit_UserInterface), context);
        context.Execute(device.device);
        return device.Take();
    }
    static size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
        size_t n = 0;
        // Searching backwards from position 0 can match only at the start of the call.
        for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }

    std::unique_ptr<qzTextComponent> text;
};

TEST_F(qzTextNodeTest, DrawsOneStripPerGlyphWithATexture) {
    const struct {
        const char* text;
        uint32_t glyphLimit;
        uint8_t opacity;
        size_t strips;
    } cases[] = {
        {"abc", qzTextNode::kNoGlyphLimit, 255, 3},
        {"a c", qzTextNode::kNoGlyphLimit, 255, 2}, // the space has no texture
        {"abcd", 2, 255, 2},                        // a typewriter reveal
        {"a c", 2, 255, 1},                         // the space counts towards the limit
        {"abc", qzTextNode::kNoGlyphLimit, 0, 0},   // transparent
        {"", qzTextNode::kNoGlyphLimit, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qzTextNode& node = Make(c.text);
        node.glyphLimit = c.glyphLimit;
        node.opacity = c.opacity;
        const std::vector<std::string> calls = Record(node);
        EXPECT_EQ(Count(calls, "DrawPrimitive(5, 0, 2)"), c.strips);
        EXPECT_EQ(Count(calls, "SetTexture(0, tex"), c.strips);
    }
}

TEST_F(qzTextNodeTest, AShadowDrawsOnceAtItsOffsetOrFourTimesAsAnOutline) {
    qzTextNode& node = Make("abc");
    node.shadow = 1;
    // Three glyphs, each drawn for the shadow and for the text: 3 * 2 = 6.
    EXPECT_EQ(Count(Record(node), "DrawPrimitive(5, 0, 2)"), 6u);
    node.outlineSize = 0.02f;
    // Four outline passes and the text itself: 3 * (4 + 1) = 15.
    EXPECT_EQ(Count(Record(node), "DrawPrimitive(5, 0, 2)"), 15u);
}

TEST_F(qzTextNodeTest, OnlyAClippedNodeSendsTheClipConstant) {
    // One constant per line: glyphs of a line share it.
    qzTextNode& node = Make("ab\ncd");
    EXPECT_EQ(Count(Record(node), "SetPixelShaderConstantF(1,"), 0u);
    node.clipBottom = 0.5f;
    EXPECT_TRUE(node.IsClipped());
    EXPECT_EQ(Count(Record(node), "SetPixelShaderConstantF(1,"), 2u);
}

TEST_F(qzTextNodeTest, TheColourIsSentOnceWithTheOpacityInItsAlpha) {
    qzTextNode& node = Make("abc");
    node.color = 0xFFFF0000u;
    text->Update(0.0f);
    // 51 / 255 = 0.2, the fourth value of the constant expected below.
    node.opacity = 51;
    const std::vector<std::string> calls = Record(node);
    // The first count takes in every send to register 0, the second only the right value; both at
    // 1 mean the three glyphs share one send.
    EXPECT_EQ(Count(calls, "SetPixelShaderConstantF(0,"), 1u);
    EXPECT_EQ(Count(calls, "SetPixelShaderConstantF(0, 1, 1 0 0 0.2)"), 1u);
}

} // namespace
