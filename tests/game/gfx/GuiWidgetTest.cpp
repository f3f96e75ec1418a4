// The widgets as the 2-D frame records them: quad sizes from their textures, the vertices of their
// quads, the tint images leave to one another, and one bind, stream and strip per widget.
#include "game/gfx/GuiButton.h"
#include "game/gfx/GuiImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/qzEngineServices.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzRenderDevice.h"
#include "sys/gpu/gpu.h"
#include "tests/game/gfx/GuiWidgetTestSupport.h"

namespace {

using widget_test::Draw;

// Image hands a new widget to the manager, which owns it from then on; the returned pointer serves
// until the manager is replaced or destroyed. The 64 x 64 box it passes does not set the quad's
// size, which comes from the texture.
class GuiWidgetTest : public widget_test::Fixture {
protected:
    GuiImage* Image(int32_t id, const char* texture, int32_t x, int32_t y, float scaleX = 1.0f,
                    float scaleY = 1.0f, bool resetTint = false) {
        auto* image = new GuiImage(x, y, 64, 64, id, texture, resetTint, scaleX, scaleY);
        EXPECT_TRUE(gui->Add(image));
        return image;
    }
};

// The scale multiplies the texture's size, so 100 x 20 at 0.5 gives 50 x 10. One negative scale,
// in either direction, switches both sides to the whole 256 x 192 screen.
TEST_F(GuiWidgetTest, QuadSizeIsTheTexturesTimesTheScaleOrTheWholeScreen) {
    AddTexture("wide.tex", 100, 20);
    AddTexture("square.tex", 128, 64);
    const struct {
        const char* texture;
        float scaleX, scaleY;
        float width, height;
    } cases[] = {
        {"wide.tex", 0.5f, 0.5f, 50.0f, 10.0f},
        {"square.tex", 1.0f, 1.0f, 128.0f, 64.0f},
        {"wide.tex", -1.0f, 1.0f, 256.0f, 192.0f},
        {"square.tex", 2.0f, -0.5f, 256.0f, 192.0f},
        {"nowhere.tex", 1.0f, 1.0f, 0.0f, 0.0f}, // not registered: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture);
        // A local that is never added to the manager, so the next case starts without it.
        GuiImage image(0, 0, 10, 10, 1, c.texture, false, c.scaleX, c.scaleY);
        cache->FinishUploads();
        Frame(); // a texture still loading at construction is sized when it has loaded
        EXPECT_FLOAT_EQ(image.QuadWidth(), c.width);
        EXPECT_FLOAT_EQ(image.QuadHeight(), c.height);
        // Corner 3 is opposite corner 0, so their difference must repeat the reported size.
        EXPECT_FLOAT_EQ(image.Quad()[3].x - image.Quad()[0].x, c.width);
        EXPECT_FLOAT_EQ(image.Quad()[3].y - image.Quad()[0].y, c.height);
    }
    Image(1, "nowhere.tex", 0, 0);
    // A null texture name is accepted and leaves the widget without a texture.
    Image(2, nullptr, 0, 0);
    cache->FinishUploads();
    EXPECT_TRUE(Frame().empty()) << "no texture, or one that cannot be found, draws nothing";
}

TEST_F(GuiWidgetTest, QuadVerticesRunTopLeftBottomLeftTopRightBottomRightWithInsetTexels) {
    AddTexture("wide.tex", 100, 20);
    GuiImage* image = Image(1, "wide.tex", 10, 30);
    // The pointer is read again after SetAlpha and SetFlipped below: the setters rewrite the same
    // four vertices in place.
    const GuiVertex* q = image->Quad();
    const float lo = 0.001f, hi = 0.999f;
    // The order suits a triangle strip. From (10, 30) the 100 x 20 texture reaches x 110 and y 50,
    // and the texels stay 0.001 inside the edges.
    const GuiVertex want[4] = {{10, 30, 0, lo, lo, 0xFFFFFFFFu},
                               {10, 50, 0, lo, hi, 0xFFFFFFFFu},
                               {110, 30, 0, hi, lo, 0xFFFFFFFFu},
                               {110, 50, 0, hi, hi, 0xFFFFFFFFu}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(q[i].x, want[i].x);
        EXPECT_FLOAT_EQ(q[i].y, want[i].y);
        EXPECT_FLOAT_EQ(q[i].z, 0.0f);
        EXPECT_FLOAT_EQ(q[i].u, want[i].u);
        EXPECT_FLOAT_EQ(q[i].v, want[i].v);
        EXPECT_EQ(q[i].colour, want[i].colour);
    }
    // Half alpha: byte 127, truncated.
    image->SetAlpha(0.5f);
    // 0.5 x 255 is 127.5 and truncates to 127, which is 0x7F in the top byte; the white below it
    // is untouched.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i].colour, 0x7FFFFFFFu) << i;
    // Flipped once, the left and right texels trade places; a second flip changes nothing.
    for (int round = 0; round < 2; ++round) {
        // SetFlipped sets a state and does not toggle it, so the second round must find the same
        // texels as the first.
        image->SetFlipped();
        EXPECT_FLOAT_EQ(q[0].u, hi);
        EXPECT_FLOAT_EQ(q[1].u, hi);
        EXPECT_FLOAT_EQ(q[2].u, lo);
        EXPECT_FLOAT_EQ(q[3].u, lo);
    }
    ASSERT_NE(image->Vertices(), nullptr);
    EXPECT_EQ(image->Vertices()->vertexCount, 4u);
}

// The constructor takes widget space as given, but the setters count from the logical screen's
// corner at (128, 96). SetY(10) moves up, to 96 - 10 = 86, and SetX(0) gives 128. The quad follows
// each call at once.
TEST_F(GuiWidgetTest, ImageSettersTakePlacesFromTheScreensCornerWithYUp) {
    AddTexture("wide.tex", 100, 20);
    GuiImage* image = Image(1, "wide.tex", 0, 0);
    image->SetY(10);
    EXPECT_EQ(image->y, 86);
    EXPECT_FLOAT_EQ(image->Quad()[0].y, 86.0f);
    image->SetX(0);
    EXPECT_EQ(image->x, 128);
    EXPECT_FLOAT_EQ(image->Quad()[0].x, 128.0f);
    image->SetX(-20);
    // x is 128 - 20 = 108, and the right edge lies the texture's 100 further on.
    EXPECT_FLOAT_EQ(image->Quad()[3].x, 108.0f + 100.0f);
}

TEST_F(GuiWidgetTest, ButtonsStoreTheirBoxTwiceScaledAndShowTheirStatesTexture) {
    qzTexture* down = AddTexture("down.tex", 40, 20);
    qzTexture* up = AddTexture("up.tex", 30, 10);
    qzTexture* chosen = AddTexture("chosen.tex", 60, 30);
    // The stored box is the given one times the scale times two: 100 x 0.5 x 2 = 100 and 50 x 0.3
    // x 2 = 30.
    GuiButton three(5, 6, 100, 50, 1, "down.tex", "up.tex", "chosen.tex", 0.5f, 0.3f);
    EXPECT_EQ(three.width, 100);
    EXPECT_EQ(three.height, 30);
    // The selected texture decides the quad.
    EXPECT_FLOAT_EQ(three.quadWidth, 30.0f);
    EXPECT_FLOAT_EQ(three.quadHeight, 9.0f);
    EXPECT_EQ(three.ShownTexture(), up);
    three.SetSelected(true);
    EXPECT_EQ(three.ShownTexture(), chosen);

    GuiButton two(5, 6, 10, 10, 2, "down.tex", "up.tex", 1.0f, 1.0f);
    // With two textures the down one stands in for the selected one, so its width of 40 is used
    // and not the 30 of the up texture.
    EXPECT_FLOAT_EQ(two.quadWidth, 40.0f);
    two.SetSelected(true);
    EXPECT_EQ(two.ShownTexture(), down) << "a selected two-texture button shows its down texture";

    // Brightness is the grey of every vertex; the setters store as given.
    two.SetBrightness(100);
    two.SetAlpha(0.5f);
    // Brightness 100 is 0x64 in red, green and blue, and alpha 0.5 truncates to 0x7F.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(two.Quad()[i].colour, 0x7F646464u) << i;
    two.SetX(20);
    // A button takes 20 as it is, where an image's SetX would add the 128 of the screen's corner.
    EXPECT_FLOAT_EQ(two.Quad()[0].x, 20.0f);

    // Unselected, the button asks for its up texture, which is null. The setter call after it
    // checks that a button with nothing to show can still be changed.
    GuiButton missing(0, 0, 10, 10, 3, "down.tex", nullptr, 1.0f, 1.0f);
    EXPECT_EQ(missing.ShownTexture(), nullptr);
    missing.SetBrightness(7);
    gui->Add(new GuiButton(0, 0, 10, 10, 4, "down.tex", nullptr, 1.0f, 1.0f));
    EXPECT_TRUE(Frame().empty()) << "without the texture its state asks for, a button draws nothing";
}

// An opaque image that does not reset draws with whatever tint the widget before it left, so the
// result for the second widget depends on the first one's settings and on the drawing order by id.
TEST_F(GuiWidgetTest, ATranslucentImageLeavesItsTintToAnOpaqueOneThatDoesNotReset) {
    AddTexture("a.tex", 8, 8);
    const struct {
        const char* name;
        float firstAlpha;
        bool firstAlphaTint;
        bool secondReset;
        uint32_t firstTint, secondTint;
    } cases[] = {
        {"translucent then plain", 0.5f, false, false, 0x7FFFFFFFu, 0x7FFFFFFFu},
        {"translucent then reset", 0.5f, false, true, 0x7FFFFFFFu, 0xFFFFFFFFu},
        {"opaque then plain", 1.0f, false, false, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"alpha-tinted at 0.99 resets", 0.99f, true, false, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh manager, as ids 1 and 2 would be refused in the old one. The
        // assignment deletes the old manager, so the new one has to be made current afterwards.
        gui = std::make_unique<GuiManager>();
        GuiManager::SetCurrent(gui.get());
        // The alpha-tint case also passes true for the reset flag, so its first image carries both
        // flags.
        GuiImage* first = Image(1, "a.tex", 0, 0, 1.0f, 1.0f, c.firstAlphaTint);
        first->alphaTint = c.firstAlphaTint ? 1 : 0;
        first->SetAlpha(c.firstAlpha);
        Image(2, "a.tex", 0, 0, 1.0f, 1.0f, c.secondReset);
        const std::vector<Draw> draws = Frame();
        ASSERT_EQ(draws.size(), 2u);
        // 0.99 x 255 truncates to 252 with the alpha-tint flag and a reset flag.
        const uint32_t firstTint = c.firstAlphaTint ? 0xFCFFFFFFu : c.firstTint;
        EXPECT_EQ(draws[0].Tint(), firstTint);
        EXPECT_EQ(draws[1].Tint(), c.secondReset ? 0xFFFFFFFFu : (c.firstAlphaTint ? firstTint : c.secondTint));
    }
}

// Two widgets with one texture and separate vertex buffers show what is shared: the bind is
// recorded once for both, the stream once for each.
TEST_F(GuiWidgetTest, EachWidgetBindsOnceSetsItsStreamOnlyOnChangeAndDrawsOneStrip) {
    qzTexture* texture = AddTexture("a.tex", 8, 8);
    GuiImage* first = Image(1, "a.tex", 0, 0);
    GuiImage* second = Image(2, "a.tex", 20, 0);
    const std::vector<Draw> draws = Frame();
    ASSERT_EQ(draws.size(), 2u);
    for (const Draw& d : draws) {
        EXPECT_EQ(d.code, uint32_t(kCmd_Draw));
        EXPECT_EQ(d.primitiveType, uint32_t(sys::gpu::PrimitiveType::kTriangleStrip));
        // Four vertices in a strip make two triangles.
        EXPECT_EQ(d.primitiveCount, 2u);
        EXPECT_EQ(d.texture, texture);
        EXPECT_EQ(d.addressU, GuiImage::kAddressMode);
        EXPECT_EQ(d.addressV, GuiImage::kAddressMode);
    }
    EXPECT_EQ(draws[0].vertices, static_cast<const qzGpuBuffer*>(first->Vertices()));
    EXPECT_EQ(draws[1].vertices, static_cast<const qzGpuBuffer*>(second->Vertices()));
    EXPECT_EQ(widget_test::CountCodes(context, kCmd_SetTexture), 1u) << "the shared texture is bound once";
    EXPECT_EQ(widget_test::CountCodes(context, kCmd_SetVertexBuffer), 2u);

    // The same widget twice in a row sets its stream once.
    context.Rewind();
    context.Reset();
    first->Draw(context);
    first->Draw(context);
    EXPECT_EQ(widget_test::CountCodes(context, kCmd_SetVertexBuffer), 1u);
    EXPECT_EQ(widget_test::CountCodes(context, kCmd_Draw), 2u);
}

// Widget space has the logical screen at x 128 to 384 and y 96 to 288, so its centre is (256,
// 192). The top-right corner (384, 96) lands at 384 - 256 = 128 and, with y turned upwards, 192 -
// 96 = 96. Stretching multiplies x and leaves y alone.
TEST_F(GuiWidgetTest, TheWidgetMappingTakesWidgetSpaceToTheCentredScreenStretchedInStretchMode) {
    AddTexture("a.tex", 8, 8);
    Image(1, "a.tex", 0, 0);
    const struct {
        int32_t mode;
        float stretch;
    } cases[] = {{0, 1.0f}, {SpriteBatchRenderer::kStretchDisplayMode, SpriteBatchRenderer::kStretchFactor}};
    for (const auto& c : cases) {
        DisplaySettings::Get().displayMode = c.mode;
        const std::vector<Draw> draws = Frame();
        ASSERT_EQ(draws.size(), 1u);
        const auto [x, y] = draws[0].Map(384.0f, 96.0f); // the logical screen's top-right corner
        EXPECT_FLOAT_EQ(x, 128.0f * c.stretch) << c.mode;
        EXPECT_FLOAT_EQ(y, 96.0f) << c.mode;
    }
}

// The engine's hook is given a lambda that captures nothing, so the test's buffer list has to be
// reachable from file scope.
qzDynamicBufferList* g_widgetBuffers = nullptr;

// A widget whose texture loads while a frame is recorded writes its quad from the draw: under the engine's
// frame loop that must be the copy the recorded frame uploads, never the one the render thread may still
// be uploading for the frame before, and the upload must come before the draw that reads it.
TEST_F(GuiWidgetTest, AWidgetSizedDuringADrawFillsTheCopyItsFrameUploadsAndRecordsTheUploadFirst) {
    auto list = std::make_unique<qzDynamicBufferList>();
    g_widgetBuffers = list.get();
    qzEngineServices::Get().dynamicBuffers = [] { return g_widgetBuffers; };
    qzRenderDevice& device = *qzRenderDevice::Instance();
    constexpr uint8_t kUploading = 0xA5;
    // A new name for each round gives a texture that the cache has not loaded yet, which the late
    // sizing depends on.
    int serial = 0;
    // Images and buttons each run with 0 to 3 earlier update frames, so the draw falls on both
    // frame indices and on buffers with and without previous writes.
    for (const bool button : {false, true})
        for (uint32_t updateFrames = 0; updateFrames < 4; ++updateFrames) {
            SCOPED_TRACE(testing::Message() << (button ? "button" : "image") << " after " << updateFrames
                                            << " frames written on the update side");
            // Registered, not yet loaded: the widget sizes its quad at the first draw after it has.
            const std::string name = "late" + std::to_string(serial++) + ".tex";
            handles.push_back(resources->Add(
                name, qzTextureWriter::WritePicture(QZ_ARGB, 32, 16, qzTextureWriter::TestPicture(32, 16))));
            std::unique_ptr<GuiButton> buttonWidget;
            std::unique_ptr<GuiImage> imageWidget;
            if (button)
                buttonWidget =
                    std::make_unique<GuiButton>(40, 50, 16, 16, 1, name.c_str(), name.c_str(), 1.0f, 1.0f);
            else
                imageWidget = std::make_unique<GuiImage>(40, 50, 16, 16, 1, name.c_str(), false, 1.0f, 1.0f);
            GuiElement& widget = button ? static_cast<GuiElement&>(*buttonWidget) : *imageWidget;
            qzVertexBuffer* buffer = button ? buttonWidget->Vertices() : imageWidget->Vertices();
            // Only a buffer with separate copies can keep the render thread's data apart from the
            // new quad.
            ASSERT_TRUE(buffer && buffer->IsDynamic());
            uint32_t u = 0;
            // The last pass moves to the frame to be drawn without writing. With updateFrames 3,
            // frames 0, 1 and 2 set the alpha and flip, and frame 3 only flips, leaving u at 1.
            for (uint32_t frame = 0; frame <= updateFrames; ++frame) {
                u = frame & 1;
                device.updateFrameIndex = u;
                if (frame < updateFrames) widget.SetAlpha(frame & 1 ? 0.5f : 1.0f);
                list->Flip(u);
            }
            // The render thread uploads the frame before's copy while this frame is recorded.
            const uint8_t before = buffer->frameCopy[u ^ 1];
            GuiVertex uploading[4];
            // A fixed byte pattern stands for the data being uploaded; a single byte changed by
            // the draw shows up in the comparison below.
            std::memset(uploading, kUploading, sizeof uploading);
            std::memcpy(buffer->cpuCopies[before], uploading, sizeof uploading);
            // The texture becomes ready only now, after the last flip, so the draw below is the
            // first chance to size the quad.
            cache->FinishUploads();
            // Clears earlier commands, so that the records examined below come from this draw.
            context.Rewind();
            context.Reset();
            widget.Draw(context);
            ASSERT_EQ(widget_test::Draws(context).size(), 1u);
            EXPECT_EQ(std::memcmp(buffer->cpuCopies[before], uploading, sizeof uploading), 0);
            const uint8_t mine = buffer->frameCopy[u];
            // Sharing a copy with the frame before would make the checks on the two copies
            // contradict each other.
            ASSERT_NE(mine, before);
            const GuiVertex* quad = button ? buttonWidget->Quad() : imageWidget->Quad();
            // The frame's own copy must equal the widget's quad byte for byte, over the same four
            // vertices that the pattern covered.
            EXPECT_EQ(std::memcmp(buffer->cpuCopies[mine], quad, sizeof uploading), 0);
            // The picture is 32 wide at scale 1, so this width proves that the quad was sized
            // during the draw and not left empty.
            EXPECT_FLOAT_EQ(quad[3].x - quad[0].x, 32.0f);
            EXPECT_EQ(buffer->writtenCounts[mine], 4u);
            EXPECT_NE(buffer->WriteCopy(), buffer->cpuCopies[mine])
                << "the next update writes the other copy";
            // The upload of this buffer is recorded, and before the draw.
            size_t upload = SIZE_MAX, draw = SIZE_MAX, at = 0;
            for (const layer_test::Record& r : layer_test::Records(context)) {
                // Uploads of other buffers do not count: the record must name this widget's
                // buffer.
                if (r.code == kCmd_UploadDynamicBuffer && r.As<qzCmdVertexBuffer>().buffer == buffer)
                    upload = at;
                if (r.code == kCmd_Draw || r.code == kCmd_DrawIndexed) draw = at;
                ++at;
            }
            EXPECT_LT(upload, draw);
            // Both frame contexts are emptied while the widget still exists, so the next round
            // starts without commands that point at this round's buffer.
            for (uint32_t i = 0; i < 2; ++i) {
                qzRenderContext::Get(i).Rewind();
                qzRenderContext::Get(i).Reset();
            }
        }
    // The hook is removed before the list is freed at the end of the test, and the device's frame
    // index goes back to 0 for the tests that follow.
    qzEngineServices::Get().dynamicBuffers = nullptr;
    g_widgetBuffers = nullptr;
    device.updateFrameIndex = 0;
}

} // namespace
