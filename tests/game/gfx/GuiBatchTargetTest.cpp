// The GUI pass through the sprite batch: one item per shown glyph at its pen, in the font's atlas and
// the text's colour, and one per image over its rectangle in its named texture, above the level's
// layers.
#include "game/gfx/GuiBatchTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzGlyphAtlasWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

// A grid atlas for a standard font: every pixel white, opaque.
std::vector<uint8_t> GridAtlas(const GlyphGridLayout& layout) {
    return WriteBlankGlyphAtlas(uint32_t(GuiFontRegistry::GridAtlasWidth(layout)),
                                uint32_t(GuiFontRegistry::GridAtlasHeight(layout)));
}

// Runs the GUI manager and the batch target against a fake render device, so the tests can read
// the queued batch records directly instead of pixels. Each test adds overlays to m_gui, draws
// them into m_target and inspects m_batch.
class GuiBatchTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        m_resources = std::make_unique<sprite_test::ResourceService>();
        for (const auto& font : GuiFontRegistry::kStandardFonts)
            m_handles.push_back(m_resources->Add(font.atlasName, GridAtlas(font.layout)));
        // The portrait is 16 x 8 texels; the image tests derive their expected scales from that
        // size.
        m_handles.push_back(m_resources->Add(
            kPortrait, qzTextureWriter::WritePicture(QZ_ARGB, 16, 8, qzTextureWriter::TestPicture(16, 8))));
        // Comes after the loop above, so the atlases are already available under the standard
        // fonts' names when the registry is created.
        GuiFontRegistry::Create();
        m_batch = std::make_unique<SpriteBatchRenderer>();
        m_cache = std::make_unique<qzTextureCache>(&m_resources->manager);
        m_target = std::make_unique<GuiBatchTarget>(m_cache.get());
    }
    void TearDown() override {
        // The target goes before the cache because its destructor gives back the texture
        // references it took. The handles are released while their manager still exists, and the
        // device is unpublished last.
        m_target.reset();
        m_cache.reset();
        m_batch.reset();
        GuiFontRegistry::Destroy();
        for (qzResourceHandle* handle : m_handles) m_resources->manager.Release(handle);
        m_resources.reset();
        m_rd.device.Unpublish();
    }

    GuiOverlay* Text(const std::string& text, uint32_t colour = 0x11223380u) {
        // The id follows from the current count. It is unique only as long as no lower id was
        // removed while a higher one remains: with just id 2 left, the next text would get id 2
        // again.
        GuiOverlay* element = m_gui.AddText(uint32_t(m_gui.Count() + 1), text, 10.0f, 20.0f, 100.0f, 64.0f,
                                            GuiManager::kGlyphFont36, colour);
        // At half scale the place (10, 20) becomes (20, 40) in unscaled text units, and the 100 x
        // 64 box becomes 200 x 128. The expected pens below are worked out in those units and then
        // halved.
        element->scaleX = element->scaleY = 0.5f;
        return element;
    }
    // The queued items' translations, in queue order.
    std::vector<std::pair<float, float>> Pens() const {
        std::vector<std::pair<float, float>> pens;
        for (uint16_t i = 0; i < m_batch->ItemCount(); ++i) {
            // Elements 12 and 13 of the 4 x 4 matrix hold the x and y translation.
            const BatchTransform& t = m_batch->TransformRecord(m_batch->ItemRecord(i).transform);
            pens.emplace_back(t.e[12], t.e[13]);
        }
        return pens;
    }
    const GuiFontRegistry::FontEntry& Font(uint32_t index) const {
        // The result of the lookup is dereferenced unchecked, so the index has to be that of a
        // registered standard font.
        return *GuiFontRegistry::Get()->Find(GuiFontRegistry::StandardFontId(index));
    }

    static constexpr const char* kPortrait = "mayor_normal_hires.tex";

    // Declared first and therefore destroyed last, after the members that were created while its
    // device was published.
    render_test::FakeRenderDevice m_rd;
    std::unique_ptr<sprite_test::ResourceService> m_resources;
    std::unique_ptr<qzTextureCache> m_cache;
    std::vector<qzResourceHandle*> m_handles;
    std::unique_ptr<SpriteBatchRenderer> m_batch;
    std::unique_ptr<GuiBatchTarget> m_target;
    GuiManager m_gui;
};

TEST_F(GuiBatchTargetTest, ATextQueuesOneItemPerGlyphAtItsPenInTheAtlasAndColour) {
    Text("AB C");
    m_gui.Draw(*m_target);
    // Font 36 draws with standard font 1: advance 16, space 16, line height 36; the element's place is
    // doubled, the baseline one line below it, and all of it scaled by 0.5.
    const float baseline = (40.0f + 36.0f) * 0.5f;
    // In text units the pens are 20, 36 and 68: the space queues nothing but still advances by 16.
    // Halved they are 10, 18 and 34, and the baseline is 38.
    EXPECT_EQ(Pens(), (std::vector<std::pair<float, float>>{
                          {10.0f, baseline}, {18.0f, baseline}, {34.0f, baseline}}));
    ASSERT_EQ(m_batch->ItemCount(), 3u);
    EXPECT_NE(m_batch->Tree().Find(GuiBatchTarget::kKey), nullptr);
    EXPECT_EQ(m_batch->ColorCount(), 1u); // one record for the run of one colour
    const BatchColor& colour = m_batch->ColorRecord(m_batch->ItemRecord(0).color);
    EXPECT_EQ(colour.r, 0x11);
    EXPECT_EQ(colour.g, 0x22);
    EXPECT_EQ(colour.b, 0x33);
    EXPECT_EQ(colour.a, 0x80);
    for (uint16_t i = 0; i < 3; ++i) {
        const BatchItem& item = m_batch->ItemRecord(i);
        EXPECT_EQ(item.texture, Font(1).texture);
        EXPECT_NE(item.vertexBuffer, nullptr);
        EXPECT_EQ(item.triangleCount, 2);
        EXPECT_TRUE(item.flags & BatchItem::kFlag_Textured);
        const BatchTransform& t = m_batch->TransformRecord(item.transform);
        // The matrix carries the bare scale because a glyph's quad already has the glyph's size.
        // Images differ: their quad is shared by every size, so the texture size goes into the
        // matrix.
        EXPECT_EQ(t.e[0], 0.5f);
        EXPECT_EQ(t.e[5], 0.5f);
    }
    // The same glyph shares its quad.
    m_batch->EndFrame();
    // Added while the first text still exists, so it gets id 2 and removing id 1 leaves just this
    // one to draw.
    Text("AA");
    m_gui.RemoveOverlay(1);
    m_gui.Draw(*m_target);
    ASSERT_EQ(m_batch->ItemCount(), 2u);
    EXPECT_EQ(m_batch->ItemRecord(0).vertexBuffer, m_batch->ItemRecord(1).vertexBuffer);
}

TEST_F(GuiBatchTargetTest, GlyphLimitVisibilityAndAlphaDecideWhatIsQueued) {
    // The limit counts characters, spaces included, while the items count only the glyphs with
    // ink. For "ab cde" a limit of 4 covers a, b, the space and c, which gives three items.
    const struct {
        const char* name;
        uint32_t limit;
        bool visible;
        uint32_t colour;
        uint32_t items;
    } cases[] = {
        {"whole", GuiOverlay::kNoGlyphLimit, true, 0xFFFFFFFFu, 5},
        {"the space counts", 3, true, 0xFFFFFFFFu, 2},
        {"cut at four", 4, true, 0xFFFFFFFFu, 3},
        {"cut before the space", 2, true, 0xFFFFFFFFu, 2},
        {"nothing typed yet", 0, true, 0xFFFFFFFFu, 0},
        {"hidden", GuiOverlay::kNoGlyphLimit, false, 0xFFFFFFFFu, 0},
        {"transparent", GuiOverlay::kNoGlyphLimit, true, 0xFFFFFF00u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiOverlay* element = Text("ab cde", c.colour);
        element->glyphLimit = c.limit;
        element->visible = c.visible;
        m_gui.Draw(*m_target);
        EXPECT_EQ(m_batch->ItemCount(), c.items);
        // Removing the element and ending the frame brings both counts back to zero, so each case
        // starts clean and its text gets id 1 again.
        m_gui.RemoveOverlay(element->id);
        m_batch->EndFrame();
    }
}

TEST_F(GuiBatchTargetTest, MarkersHighlightAndWordsWrapToTheNextLine) {
    // Box 100 units wide: the markers take room in their word but move no pen; "A%B% " reaches 80 and
    // "CD#E#" (80) goes to the next line.
    GuiOverlay* element = Text("A%B% CD#E#", 0x10203040u);
    // 50 wide at half scale gives the 100 units the wrap works with. Both words need 80, and 160
    // does not fit.
    element->width = 50.0f;
    m_gui.Draw(*m_target);
    // The baselines come to 38 and 56, one scaled line height of 18 apart.
    const float first = (40.0f + 36.0f) * 0.5f, second = first + 36.0f * 0.5f;
    EXPECT_EQ(Pens(),
              (std::vector<std::pair<float, float>>{
                  {10.0f, first}, {18.0f, first}, {10.0f, second}, {18.0f, second}, {26.0f, second}}));
    ASSERT_EQ(m_batch->ItemCount(), 5u);
    // Packs the record with red in the top byte and alpha in the lowest, the layout in which the
    // overlay's colour is given, so the two compare directly.
    auto colour = [&](uint16_t i) {
        const BatchColor& c = m_batch->ColorRecord(m_batch->ItemRecord(i).color);
        return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | uint32_t(c.a);
    };
    EXPECT_EQ(colour(0), 0x10203040u);
    // A marker switches its highlight on and the next one of its kind switches it off, so only the
    // B between the two signs is yellow. The alpha stays 0x40, which lets a text fade as a whole.
    EXPECT_EQ(colour(1), 0xFFFF0040u); // '%': yellow, the base alpha
    EXPECT_EQ(colour(2), 0x10203040u);
    EXPECT_EQ(colour(3), 0x10203040u);
    EXPECT_EQ(colour(4), 0xFFFFFF40u); // '#': white, the base alpha
}

TEST_F(GuiBatchTargetTest, AlignmentCentresLinesInTheBox) {
    GuiOverlay* element = Text("AB");
    // Together the two flags centre the text both ways: (200 - 32) / 2 = 84 across and (128 - 36)
    // / 2 = 46 down. That puts the pens at 52 and 60 and the baseline at 61.
    element->flags = 0x02 | 0x10;
    m_gui.Draw(*m_target);
    // Box 200 x 128 units: the line of 32 starts 84 in, the one line of 36 lies 46 down.
    EXPECT_EQ(Pens(), (std::vector<std::pair<float, float>>{
                          {(20.0f + 84.0f) * 0.5f, (40.0f + 36.0f + 46.0f) * 0.5f},
                          {(36.0f + 84.0f) * 0.5f, (40.0f + 36.0f + 46.0f) * 0.5f}}));
}

TEST_F(GuiBatchTargetTest, FontIdsOfTheRegistryDrawInTheirOwnAtlasAndOthersInStandardFontOne) {
    // Pairs of font id and expected standard font index. Ids 1 and 3 find the fonts at index 0 and
    // 2, while 36 and 99 both end up at index 1.
    for (const auto& [id, index] :
         std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {3, 2}, {36, 1}, {99, 1}}) {
        SCOPED_TRACE(id);
        // Compares addresses, so the result must be the registry's own entry and not an equal
        // copy.
        EXPECT_EQ(GuiBatchTarget::ResolveFont(id), &Font(index));
        GuiOverlay* element = Text("A");
        element->font = id;
        m_gui.Draw(*m_target);
        ASSERT_EQ(m_batch->ItemCount(), 1u);
        EXPECT_EQ(m_batch->ItemRecord(0).texture, Font(index).texture);
        m_gui.RemoveOverlay(element->id);
        m_batch->EndFrame();
    }
}

TEST_F(GuiBatchTargetTest, AGlyphOverTheBatchBudgetIsDroppedWithTheBatchLogLine) {
    while (m_batch->ItemCount() < SpriteBatchRenderer::kPoolSize - 2) m_batch->TakeItem();
    // Created after the pool was filled, so it holds only what the draw itself logs.
    LogCapture log;
    Text("ABCDE");
    m_gui.Draw(*m_target);
    // Two places were left for five glyphs: the first two are queued and the other three dropped.
    EXPECT_EQ(m_batch->ItemCount(), SpriteBatchRenderer::kPoolSize);
    EXPECT_TRUE(log.Contains("the item pool is full"));
    // The full pool is to be reported by its own line alone, without a second error from adding an
    // item that was never obtained.
    EXPECT_FALSE(log.Contains("AddItem(ERROR)"));
}

TEST_F(GuiBatchTargetTest, APageOfTextBoxLinesFitsTheBatch) {
    // Three full lines of a dialogue page, the widths the word wrap gives them.
    const std::string line(40, 'x');
    for (int k = 0; k < 3; ++k) {
        GuiOverlay* element = m_gui.AddText(uint32_t(100 + k), line, 46.0f, 218.0f + 20.0f * float(k), 320.0f,
                                            64.0f, GuiManager::kGlyphFont36, 0x6ACCFFFFu);
        // At this scale the width of 320 holds about 1066 text units, and 40 glyphs of 16 need
        // 640, so no line wraps.
        element->scaleX = element->scaleY = 0.3f;
    }
    LogCapture log;
    m_gui.Draw(*m_target);
    // 3 lines of 40 glyphs give 120 items, each with a transform of its own.
    EXPECT_EQ(m_batch->ItemCount(), 120u);
    EXPECT_EQ(m_batch->TransformCount(), 120u);
    EXPECT_FALSE(log.Contains("pool is full"));
    // One record per text, although all three have the same colour: a record is shared within a
    // run but not between elements.
    EXPECT_EQ(m_batch->ColorCount(), 3u);
}

TEST_F(GuiBatchTargetTest, AnImageQueuesOneItemInItsTextureOverItsRectangle) {
    // The width of 480 and height of 100 given here do not affect the result. The size drawn is
    // the texture's size times the scale.
    GuiOverlay* element = m_gui.AddImage(1, kPortrait, 100.0f, 96.0f, 480.0f, 100.0f);
    element->scaleX = element->scaleY = 0.18f;
    element->colour = 0xFFFFFF80u;
    // The first frame acquires the texture; it shows once the cache has uploaded it.
    m_gui.Draw(*m_target);
    EXPECT_EQ(m_batch->ItemCount(), 0u);
    EXPECT_EQ(m_cache->References(kPortrait), 1);
    // Completes the pending upload, without which the next draw would queue nothing again.
    m_cache->FinishUploads();
    m_batch->EndFrame();

    m_gui.Draw(*m_target);
    ASSERT_EQ(m_batch->ItemCount(), 1u);
    EXPECT_EQ(m_cache->References(kPortrait), 1); // one reference however often it draws
    const BatchItem& item = m_batch->ItemRecord(0);
    // Acquired only to learn the pointer, then given back at once. The texture survives that
    // because the target still holds its own reference.
    qzTexture* texture = m_cache->Acquire(kPortrait);
    m_cache->Release(kPortrait);
    EXPECT_EQ(item.texture, texture);
    EXPECT_TRUE(texture->IsReady());
    EXPECT_NE(item.vertexBuffer, nullptr);
    EXPECT_EQ(item.triangleCount, 2);
    EXPECT_EQ(item.stride, qzVertexBuffer::kQuadStride);
    EXPECT_TRUE(item.flags & BatchItem::kFlag_Textured);
    EXPECT_NE(m_batch->Tree().Find(GuiBatchTarget::kKey), nullptr);
    // The 16 x 8 texture scaled, from widget (100, 96): the logical screen's top, 28 left of it.
    const BatchTransform& t = m_batch->TransformRecord(item.transform);
    // The shared quad is one unit in size, so the matrix scales it to 16 * 0.18 = 2.88 by 8 * 0.18
    // = 1.44.
    EXPECT_FLOAT_EQ(t.e[0], 16.0f * 0.18f);
    EXPECT_FLOAT_EQ(t.e[5], 8.0f * 0.18f);
    // The widget place (128, 96) is the logical screen's top left corner, hence 100 - 128 = -28
    // and 96 - 96 = 0.
    EXPECT_FLOAT_EQ(t.e[12], -28.0f);
    EXPECT_FLOAT_EQ(t.e[13], 0.0f);
    const BatchColor& colour = m_batch->ColorRecord(item.color);
    EXPECT_EQ(colour.a, 0x80);
    EXPECT_EQ(colour.r, 0xFF);

    // A second image shares the unit quad.
    m_batch->EndFrame();
    m_gui.AddImage(2, kPortrait, 0.0f, 0.0f, 10.0f, 10.0f);
    m_gui.Draw(*m_target);
    ASSERT_EQ(m_batch->ItemCount(), 2u);
    EXPECT_EQ(m_batch->ItemRecord(0).vertexBuffer, m_batch->ItemRecord(1).vertexBuffer);

    // The target's reference goes with it.
    m_batch->EndFrame();
    // The cache has to outlive the target, whose destructor releases the reference it kept since
    // the first draw.
    m_target.reset();
    EXPECT_EQ(m_cache->References(kPortrait), 0);
}

TEST_F(GuiBatchTargetTest, HiddenTransparentEmptyOrUnknownImagesQueueNothing) {
    // The first row is the control: it differs from each of the next three in a single value, so a
    // missing item there can be put down to that value.
    const struct {
        const char* name;
        const char* texture;
        bool visible;
        uint32_t colour;
        float scale;
        bool logged;
    } cases[] = {
        {"shown", kPortrait, true, 0xFFFFFFFFu, 1.0f, false},
        {"hidden", kPortrait, false, 0xFFFFFFFFu, 1.0f, false},
        {"transparent", kPortrait, true, 0xFFFFFF00u, 1.0f, false},
        {"zero scale", kPortrait, true, 0xFFFFFFFFu, 0.0f, false},
        {"unknown name", "no_such.tex", true, 0xFFFFFFFFu, 1.0f, true},
        {"no name", "", true, 0xFFFFFFFFu, 1.0f, true},
    };
    // Uploaded before the first draw.
    m_cache->Acquire(kPortrait);
    // With the texture ready, an empty batch cannot be explained by an upload still in progress.
    // The reference taken above keeps it loaded for all cases.
    m_cache->FinishUploads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiOverlay* element = m_gui.AddImage(1, c.texture, 0.0f, 0.0f, 10.0f, 10.0f);
        element->scaleX = element->scaleY = c.scale;
        element->visible = c.visible;
        element->colour = c.colour;
        LogCapture log;
        m_gui.Draw(*m_target);
        // Only the control row queues an item.
        EXPECT_EQ(m_batch->ItemCount(), std::string(c.name) == "shown" ? 1u : 0u);
        EXPECT_EQ(log.Contains("there is no texture"), c.logged);
        // Said once per name.
        log.Clear();
        // The second draw meets the same bad name again and has to stay silent, otherwise a
        // lasting overlay would fill the log at every frame.
        m_gui.Draw(*m_target);
        EXPECT_FALSE(log.Contains("there is no texture"));
        m_gui.RemoveOverlay(1);
        m_batch->EndFrame();
    }
    m_cache->Release(kPortrait);
}

TEST(GuiImagePlace, TextureSizeTimesScaleFromTheWidgetPlace) {
    struct Case {
        const char* name;
        float x, y, scaleX, scaleY;
        bool flipped;
        // The place expected for a texture of 100 x 20. The second row gives 160 - 128 = 32 and
        // 232 - 96 = 136. A negative x scale selects the full 256 x 192 screen and the y scale is
        // then ignored. A flipped image starts at its right edge, 0 + 100, and has a width of
        // -100, which mirrors its columns without needing another quad.
        GuiBatchTarget::QuadPlace want;
    } cases[] = {
        {"scaled texture", 128.0f, 96.0f, 0.5f, 0.5f, false, {0.0f, 0.0f, 50.0f, 10.0f}},
        {"whole size", 160.0f, 232.0f, 1.0f, 1.0f, false, {32.0f, 136.0f, 100.0f, 20.0f}},
        {"negative scale: the screen", 128.0f, 96.0f, -0.18f, 0.3f, false, {0.0f, 0.0f, 256.0f, 192.0f}},
        {"flipped runs from its right edge", 128.0f, 96.0f, 1.0f, 1.0f, true, {100.0f, 0.0f, -100.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiOverlay element;
        element.x = c.x;
        element.y = c.y;
        element.scaleX = c.scaleX;
        element.scaleY = c.scaleY;
        element.flipped = c.flipped;
        // The texture size is passed in, so the placement can be checked without a device, a cache
        // or a loaded texture.
        const GuiBatchTarget::QuadPlace place = GuiBatchTarget::ImagePlace(element, 100.0f, 20.0f);
        EXPECT_FLOAT_EQ(place.left, c.want.left);
        EXPECT_FLOAT_EQ(place.top, c.want.top);
        EXPECT_FLOAT_EQ(place.width, c.want.width);
        EXPECT_FLOAT_EQ(place.height, c.want.height);
    }
    // The setters' place: from the logical screen's corner, y upward; 10 up puts the top at 86.
    GuiOverlay element;
    element.SetScreenX(10.0f);
    element.SetScreenY(10.0f);
    // The x setter adds the corner's 128, while the y setter subtracts from its 96.
    EXPECT_FLOAT_EQ(element.x, 138.0f);
    EXPECT_FLOAT_EQ(element.y, 86.0f);
}

} // namespace
