/*
 * Runs a DemoSprite against a fake render device and follows its creatures from the sheet and
 * palette resources to the items queued in the sprite batch. AddToScene comes first, then one
 * QueueFrame per frame, and RemoveFromScene takes it all out again. The batch instance, render
 * layers, caches and release lists are shared by the whole process, so the fixture sets them up
 * for each test and checks on the way out that the texture set and palette caches are back where
 * they began.
 */
#include "game/demo/DemoSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceHandle.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

// A palette colour as the A1R5G5B5 texel it becomes.
uint16_t Texel(uint16_t color) {
    // Moves the low five bits up to bit 10 and the high five down to bit 0, keeps the middle five
    // in place and sets the top bit, the texel's alpha. For example 0x001F becomes 0x8000 | 0x7C00
    // = 0xFC00.
    return uint16_t(0x8000 | (color & 0x1F) << 10 | (color & 0x3E0) | (color >> 10 & 0x1F));
}

class DemoSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzTransformStack::Reset();
        ScreenFade::Get().Reset();
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        // The starting count for the leak check in TearDown, which compares with this and not with
        // zero, so sets cached before the test do not count against it.
        m_sets = TextureSet::CacheCount();
        m_demo = MakeDemoSprite();
        m_sheet = m_resources->Add(DemoSprite::kSheetName, m_demo.sheet);
        m_palette = m_resources->Add(DemoSprite::kPaletteName, m_demo.palette);
        // With no batch at the start, a batch found after AddToScene must be one the sprite made.
        ASSERT_EQ(SpriteBatchRenderer::Instance(), nullptr);
    }
    void TearDown() override {
        // The order matters: the sprite goes first, then the keep-alive and the release list,
        // which can still hold what the last frames drew. The cache counts below are meaningful
        // only after all three.
        m_sprite.reset();
        TextureSetKeepAlive::ReleaseAll();
        GfxReleaseList::Get().Clear();
        EXPECT_EQ(TextureSet::CacheCount(), m_sets);
        EXPECT_EQ(PaletteNode::CacheCount(), 0u);
        m_resources->manager.Release(m_sheet);
        m_resources->manager.Release(m_palette);
        qzRenderList::FreeLayerPools();
        m_resources.reset(); // runs the release lists
        // The device stays published until the release lists have run, because they can still free
        // resources that live on it.
        m_rd.device.Unpublish();
    }

    // The 15-bit colour of palette index i.
    uint16_t Colour(uint32_t i) const {
        // Colours are stored as two bytes, low byte first: index 18, entry 2 of the second row of
        // 16, is read from bytes 36 and 37.
        return uint16_t(m_demo.palette[2 * i] | m_demo.palette[2 * i + 1] << 8);
    }

    render_test::FakeRenderDevice m_rd;
    std::unique_ptr<sprite_test::ResourceService> m_resources =
        std::make_unique<sprite_test::ResourceService>();
    qzDemoSprite m_demo;
    qzResourceHandle* m_sheet = nullptr;
    qzResourceHandle* m_palette = nullptr;
    uint32_t m_sets = 0;
    // Built together with the fixture, so before SetUp publishes the device and adds the
    // resources; the constructor can rely on neither.
    std::unique_ptr<DemoSprite> m_sprite = std::make_unique<DemoSprite>();
};

TEST_F(DemoSpriteTest, TheCreaturesGoThroughTheBatchInTwoPaletteRows) {
    ASSERT_TRUE(m_sprite->AddToScene());
    EXPECT_TRUE(qzRenderList::Layer(qzRenderLayer::kBit_Scene)->Contains(m_sprite.get()));
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(m_sprite->Batch(), batch);
    EXPECT_TRUE(batch->EndOfFrameClearEnabled());
    ASSERT_NE(batch->Renderable(), nullptr);
    EXPECT_TRUE(qzRenderList::Layer(qzRenderLayer::kBit_UserInterface)->Contains(batch->Renderable()));
    EXPECT_EQ(batch->Renderable()->Camera(), &m_sprite->ScreenCamera());

    m_sprite->QueueFrame();
    // Two creatures of two textures each (the top and bottom halves): the one at depth 1 first.
    EXPECT_EQ(batch->ItemCount(), 4u);
    std::vector<int32_t> keys;
    batch->Tree().ForEachInOrder([&](const BatchLayerTree::Node& node) {
        keys.push_back(node.key);
        EXPECT_EQ(node.items.size(), 2u) << node.key;
    });
    // In-order traversal gives ascending keys. Depth 1 becomes -4096 and depth 0 stays 0, so the
    // creature at depth 1 is visited first.
    EXPECT_EQ(keys, (std::vector<int32_t>{-4096, 0}));

    // One texture per palette row, through the sheet's real conversion: index 0 transparent, the others
    // A1R5G5B5 texels of their colours.
    const TextureSet* set = m_sprite->Graphic().textureSet;
    ASSERT_NE(set, nullptr);
    const PaletteNode* palette = m_sprite->Graphic().paletteNode;
    ASSERT_EQ(set->variantCount, 2);
    EXPECT_EQ(set->variants[0].palette, palette->Row(0));
    EXPECT_EQ(set->variants[1].palette, palette->Row(1));
    for (uint32_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const qzTexture& top = set->variants[row].textures[0];
        EXPECT_EQ(top.width, 32u);
        EXPECT_EQ(top.height, 16u);
        const std::vector<uint16_t> texels = sprite_test::Texels(top);
        ASSERT_EQ(texels.size(), 32u * 16u);
        EXPECT_EQ(texels[0], 0u);                                     // a corner: index 0
        // Row 10, column 16 of the 32-wide top half. Each palette row has 16 colours, so body
        // index 2 becomes palette index 2 in row 0 and 18 in row 1.
        EXPECT_EQ(texels[10 * 32 + 16], Texel(Colour(16 * row + 2))); // the body
        EXPECT_EQ(texels[11 * 32 + 11], Texel(Colour(16 * row + 5))); // the left pupil
    }
    EXPECT_NE(Colour(2), Colour(18)); // the rows differ in the body's colour
}

// What to expect after a number of queued frames. The sheet frame is (frames - 1) / 8 % 4, so 81
// gives 80 / 8 = 10 and 10 % 4 = 2. The walker starts at 128, gains a pixel a frame up to 208 at
// frame 80, and is back at 128 at frame 160.
struct StepCase {
    uint32_t frames; // queued so far
    uint32_t sheetFrame;
    int32_t walkerX;
    bool facesLeft;
};

TEST_F(DemoSpriteTest, TheAnimationStepsEveryEightFramesAndTheWalkerTurnsAtTheEnds) {
    ASSERT_TRUE(m_sprite->AddToScene());
    const StepCase cases[] = {
        {1, 0, 129, false},  {8, 0, 136, false}, {9, 1, 137, false}, {32, 3, 160, false},
        {33, 0, 161, false}, {80, 1, 208, true}, {81, 2, 207, true}, {160, 3, 128, false},
    };
    // Runs on across the cases, so their frame numbers must ascend; a smaller one would queue
    // nothing and fail the Tick check.
    uint32_t queued = 0;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.frames);
        for (; queued < c.frames; ++queued) {
            m_sprite->QueueFrame();
            m_sprite->Batch()->EndFrame();
        }
        EXPECT_EQ(m_sprite->Tick(), c.frames);
        EXPECT_EQ(m_sprite->Graphic().frameIndex, c.sheetFrame); // the last frame queued
        EXPECT_EQ(m_sprite->WalkerX(), c.walkerX);               // the next one's
        EXPECT_EQ(m_sprite->WalkerFacesLeft(), c.facesLeft);
    }
}

TEST_F(DemoSpriteTest, AMissingResourceKeepsNothing) {
    struct Case {
        const char* sheet;
        const char* palette;
        const char* message;
    };
    // One resource is good in each case, so the failure comes with the other half available, and
    // that half must not be kept either.
    const Case cases[] = {{DemoSprite::kSheetName, "test:none.pal", "no palette"},
                          {"test:none.an4", DemoSprite::kPaletteName, "no sprite sheet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture log;
        DemoSprite sprite(c.sheet, c.palette);
        EXPECT_FALSE(sprite.AddToScene());
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_FALSE(sprite.IsAdded());
        EXPECT_EQ(SpriteBatchRenderer::Instance(), nullptr);
        EXPECT_EQ(qzRenderList::Layer(qzRenderLayer::kBit_Scene)->RenderableCount(), 0u);
        EXPECT_EQ(sprite.Graphic().paletteNode, nullptr);
        EXPECT_EQ(sprite.Graphic().sheet, nullptr);
    }
}

TEST_F(DemoSpriteTest, AnExistingBatchIsUsedAndOutlivesTheCreatures) {
    // Made before AddToScene, so the sprite finds an instance and uses it in place of making its
    // own.
    SpriteBatchRenderer batch;
    ASSERT_TRUE(m_sprite->AddToScene());
    EXPECT_EQ(m_sprite->Batch(), &batch);
    EXPECT_FALSE(batch.EndOfFrameClearEnabled()); // its owner's choice
    m_sprite->QueueFrame();
    EXPECT_EQ(batch.ItemCount(), 4u);
    // The batch is a local and dies at the end of this body, before TearDown destroys the sprite,
    // so the sprite has to leave it here.
    m_sprite->RemoveFromScene();
    EXPECT_EQ(SpriteBatchRenderer::Instance(), &batch);
    EXPECT_EQ(batch.Renderable(), nullptr);
    EXPECT_EQ(qzRenderList::Layer(qzRenderLayer::kBit_UserInterface)->RenderableCount(), 0u);
    batch.EndFrame();
}

TEST_F(DemoSpriteTest, RemovingLeavesTheLayersAndLetsGoOfWhatItMade) {
    ASSERT_TRUE(m_sprite->AddToScene());
    m_sprite->QueueFrame();
    m_sprite->RemoveFromScene();
    EXPECT_FALSE(m_sprite->IsAdded());
    EXPECT_EQ(SpriteBatchRenderer::Instance(), nullptr);
    EXPECT_EQ(qzRenderList::Layer(qzRenderLayer::kBit_Scene)->RenderableCount(), 0u);
    EXPECT_EQ(qzRenderList::Layer(qzRenderLayer::kBit_UserInterface)->RenderableCount(), 0u);
    // Nothing queued after leaving.
    m_sprite->QueueFrame();
    // Still 1 from the one frame queued while in the scene: a call after removal does not advance
    // the animation.
    EXPECT_EQ(m_sprite->Tick(), 1u);
    // What the frame drew stays for the frame's keep-alive and the pins, then goes.
    TextureSetKeepAlive::ReleaseAll();
    GfxReleaseList::Get().Clear();
    EXPECT_EQ(TextureSet::CacheCount(), m_sets);
    EXPECT_EQ(SpriteSheetNode::CacheCount(), 0u);
}

} // namespace
