/*
 * Records the draw that puts the frame image on the back buffer as one full-screen triangle. Draw
 * picks the shader pair by brightness, then sets the viewport or the texture scale by window mode,
 * using ClientSize and Letterbox, and last binds the source, draws and puts the stage's addressing
 * back. It records into the context it is given and needs the shader table loaded and a device
 * with a back buffer that has a size.
 */
#include "engine/render/qzFinalBlit.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzShaderTable.h"

namespace gpu = sys::gpu;

namespace {

// Calling Get during static initialisation builds the blit before main starts; the pointer itself
// serves no other purpose.
[[maybe_unused]] qzFinalBlit* const g_blitBuiltBeforeMain = &qzFinalBlit::Get();

// Adds 0.5 and truncates, kept within 16 bits.
uint16_t Rounded(float value) {
    const float rounded = value + 0.5f;
    // Written as a negated comparison so that NaN also gives 0; converting NaN or an out-of-range
    // float to an integer is undefined.
    if (!(rounded > 0.0f)) return 0;
    if (rounded >= 65535.0f) return 65535;
    return static_cast<uint16_t>(rounded);
}

uint16_t Word(uint32_t value) {
    return value < 65535u ? uint16_t(value) : uint16_t(65535u);
}

} // namespace

qzFinalBlit::qzFinalBlit() : qzRenderable(0) {}

qzFinalBlit& qzFinalBlit::Get() {
    static qzFinalBlit blit;
    return blit;
}

bool qzFinalBlit::Letterbox(uint32_t width, uint32_t height, uint32_t clientWidth, uint32_t clientHeight,
                            uint32_t backWidth, uint32_t backHeight, Box* box) {
    if (clientWidth == 0 || clientHeight == 0 || backWidth == 0 || backHeight == 0) return false;
    // Cross-multiplying compares the two aspects exactly, without float rounding, and the 64-bit
    // product cannot overflow.
    if (uint64_t(clientWidth) * backHeight == uint64_t(clientHeight) * backWidth) return false;
    const float aspect = float(backWidth) / float(backHeight);
    const float w = float(width), h = float(height), cw = float(clientWidth), ch = float(clientHeight);
    // A client area wider than the picture gets bars left and right, a taller one above and below.
    // With a 1920 x 1080 window and back buffer and a 2400 x 1080 client area, margin is (2400 -
    // 1920) * 1920 / 2400 = 384, so the box is 1536 wide and starts at x 192.
    if (cw >= aspect * ch) {
        const float margin = (cw - aspect * ch) * w / cw;
        *box = {Rounded(margin / 2.0f), 0, Rounded(w - margin), Word(height)};
    } else {
        const float margin = (ch - cw / aspect) * h / ch;
        *box = {0, Rounded(margin / 2.0f), Word(width), Rounded(h - margin)};
    }
    return true;
}

void qzFinalBlit::ClientSize(uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    const qzRenderDevice* device = qzRenderDevice::Instance();
    if (!device) return;
    *width = device->windowWidth;
    *height = device->windowHeight;
    SDL_Window* window = device->PresentParams().window;
    if (!window) return;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    // A window without an area (minimised) shows nothing; the picture keeps its layout.
    if (w > 0 && h > 0) *width = uint32_t(w), *height = uint32_t(h);
}

void qzFinalBlit::Draw(qzRenderLayer&, qzRenderContext& context) {
    const qzRenderDevice* device = qzRenderDevice::Instance();
    if (!qzShaderTable::IsLoaded() || !device) return;
    const uint32_t backWidth = device->backBufferWidth, backHeight = device->backBufferHeight;
    // The texel sizes below divide by both sides.
    if (backWidth == 0 || backHeight == 0) return;

    const float brightness = device->brightness;
    if (std::fabs(brightness - 0.5f) > kNeutralBand) {
        context.SetShaderPair(qzShaderTable::Pair(qzShaderTable::kSlot_FinalBlitBrightness));
        // Brightness 0.5 would give an exponent of 1 and 0.8 gives 0.7; a brighter setting means a
        // smaller exponent.
        const float exponent[4] = {1.5f - brightness, 0.0f, 0.0f, 0.0f};
        context.SetPixelConstant(0, exponent);
    } else {
        context.SetShaderPair(qzShaderTable::Pair(qzShaderTable::kSlot_FinalBlit));
    }

    // Half a back-buffer texel in x and y, then a scale that stays 1 unless stretch mode replaces
    // it.
    float texel[4] = {0.5f / float(backWidth), 0.5f / float(backHeight), 1.0f, 1.0f};
    const uint32_t width = device->windowWidth, height = device->windowHeight;
    uint32_t clientWidth = 0, clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    if (windowMode == kMode_Letterbox) {
        Box box;
        if (Letterbox(width, height, clientWidth, clientHeight, backWidth, backHeight, &box)) {
            // The clear runs with the viewport over the whole window, so the bars become opaque
            // black; the viewport then narrows to the box for the draw.
            context.SetViewport(0, 0, Word(width), Word(height), 0.0f, 1.0f);
            context.WriteClear(true, false, 0xFF000000u, 1.0f, 0);
            context.SetViewport(box.x, box.y, box.width, box.height, 0.0f, 1.0f);
        }
    } else if (windowMode == kMode_Stretch && width != 0 && height != 0) {
        texel[2] = float(clientWidth) / float(width);
        texel[3] = float(clientHeight) / float(height);
    }
    context.SetVertexConstants(0, texel, 1);

    // Clamping keeps the linear filter from mixing in the opposite edge at the picture's border.
    // Wrap is put back after the draw for whatever is recorded next.
    RecordStageStatePair(context, 0, gpu::address::kClamp, gpu::address::kClamp);
    // Its own filter, not the last sprite's: the stretch reads between texels.
    context.WriteSamplerFilter(0, uint32_t(gpu::TextureFilter::kLinear),
                               uint32_t(gpu::TextureFilter::kLinear));
    context.SetRenderTargetTexture(0, sourceTarget);
    context.WriteSkip4();
    context.SetVertexBuffer(qzGpuResources::FullScreenTriangle());
    context.WriteDraw(uint32_t(gpu::PrimitiveType::kTriangleList), 0, 1);
    RecordStageStatePair(context, 0, gpu::address::kWrap, gpu::address::kWrap);
    context.ClearTextureStage(0);
}
