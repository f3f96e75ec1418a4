/*
 * Steps a brightness level per screen on each game tick and paints screen 0's level over the view
 * as one tinted quad. Start sets the mode and the frame counters, Update turns them into a level,
 * and Draw reads that level when the batch records its cover. Tick and drawing meet in the arrays
 * of the instance from Get. The quad's vertex buffer is made on demand and kept until ReleaseQuad.
 */
#include "game/gfx/ScreenFade.h"

#include "engine/app/qzPlatform.h"
#include "engine/core/qzMath.h"
#include "engine/platform/GameSuspend.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/core/PanicLog.h"
#include "game/gfx/SpriteBatchRenderer.h"

namespace {

struct FadeVertex {
    float x, y, z;
    float u, v;
    uint32_t color;
};
// CreateQuad hands an array of these to the buffer as raw bytes, so the layout has to match the
// quad format's stride.
static_assert(sizeof(FadeVertex) == qzVertexBuffer::kQuadStride);

} // namespace

ScreenFade& ScreenFade::Get() {
    static ScreenFade fade;
    return fade;
}

void ScreenFade::Reset() {
    for (int s = 0; s < kScreenCount; ++s) {
        brightness[s] = 0;
        mode[s] = kMode_Idle;
        remaining[s] = 0;
        total[s] = 0;
    }
}

void ScreenFade::Start(int screen, int32_t newMode, uint16_t frames, int32_t startBrightness) {
    if (screen < 0 || screen >= kScreenCount) {
        Panicf("screen fade on screen %d, which does not exist", screen);
        return;
    }
    mode[screen] = newMode;
    remaining[screen] = frames;
    total[screen] = frames;
    // Shows until the first update, which works the level out from the mode and counters alone;
    // the ramp does not begin from this value.
    brightness[screen] = startBrightness;
}

void ScreenFade::StartBoth(int32_t newMode, uint16_t frames, int32_t startBrightness) {
    for (int s = 0; s < kScreenCount; ++s) Start(s, newMode, frames, startBrightness);
}

bool ScreenFade::IsRunning(int screen) const {
    return screen >= 0 && screen < kScreenCount && mode[screen] != kMode_Idle;
}

void ScreenFade::Update() {
    if (!WindowHasFocus() || IsGameSuspended()) return;
    for (int s = 0; s < kScreenCount; ++s) UpdateScreen(s);
}

void ScreenFade::UpdateScreen(int screen) {
    if (screen < 0 || screen >= kScreenCount) return;
    int32_t endLevel;
    switch (mode[screen]) {
    case kMode_ToBlack:
    case kMode_ToBlack2:
        endLevel = kBlack;
        break;
    case kMode_FromBlack:
    case kMode_FromBlack2:
    case kMode_FromWhite:
        endLevel = 0;
        break;
    case kMode_ToWhite:
        endLevel = kWhite;
        break;
    default:
        // Idle or unknown modes leave the brightness as it is, so a finished fade to black stays
        // black until something else is started.
        return;
    }
    const int32_t r = remaining[screen];
    const int32_t t = total[screen];
    // A fade of no frames ends at once rather than dividing by zero.
    if (r == 0 || t == 0) {
        brightness[screen] = endLevel;
        mode[screen] = kMode_Idle;
        remaining[screen] = 0;
        return;
    }
    // More frames left than in all (written directly) would leave the -16..16 range.
    const int32_t part = 16 * (r < t ? r : t) / t;
    // A ToBlack fade of 4 frames has parts 16, 12, 8 and 4, giving levels 0, -4, -8 and -12; the
    // fifth update takes the branch above and sets -16.
    switch (mode[screen]) {
    case kMode_ToBlack:
    case kMode_ToBlack2:
        brightness[screen] = part - 16;
        break;
    case kMode_FromBlack:
    case kMode_FromBlack2:
        brightness[screen] = -part;
        break;
    case kMode_ToWhite:
        brightness[screen] = 16 - part;
        break;
    default: // kMode_FromWhite
        brightness[screen] = part;
        break;
    }
    // r is at least 1 here, so the unsigned counter cannot wrap.
    remaining[screen] = static_cast<uint16_t>(r - 1);
}

uint32_t ScreenFade::QuadColor(int32_t level) {
    if (level == 0) return 0;
    int32_t magnitude = level < 0 ? -level : level;
    // The brightness field is public and may hold more; an alpha above 255 would lose its high
    // bits in the shift below.
    if (magnitude > 16) magnitude = 16;
    // Level -8 gives 8 * 0.0625 * 255 = 127.5, cut to 127, hence 0x7F000000.
    const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(magnitude) * 0.0625f * 255.0f);
    const uint32_t rgb = level < 0 ? 0x000000u : 0xFFFFFFu;
    return alpha << 24 | rgb;
}

bool ScreenFade::CreateQuad() {
    const qzRenderDevice* device = qzRenderDevice::Instance();
    if (!device) return false;
    const float w = static_cast<float>(device->backBufferWidth);
    const float h = static_cast<float>(device->backBufferHeight);
    // Strip order: top left, bottom left, top right, bottom right. Y runs downwards as negative
    // values.
    const FadeVertex vertices[4] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
        {0.0f, -h, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
        {w, 0.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
        {w, -h, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
    };
    quad = qzVertexBuffer::CreateWithData(qzVertexBuffer::kQuadFormat, 4, vertices);
    // Draw centres the quad by this size, so it must describe the buffer just made, not a later
    // back buffer.
    quadWidth = w;
    quadHeight = h;
    return quad != nullptr;
}

void ScreenFade::ReleaseQuad() {
    // If the release is not queued the pointer stays, so the buffer is not lost and a later call
    // can try again.
    if (quad && quad->ReleaseLater()) quad = nullptr;
}

void ScreenFade::Draw(SpriteBatchRenderer& batch, qzRenderContext& context) {
    if (!quad && !CreateQuad()) return;
    const int32_t level = brightness[0];
    if (level == 0) return;
    // Must come before RecordConstants, which sends the batch's current colour to the shaders.
    batch.SetCurrentColor(QuadColor(level));

    // RecordConstants reads the top of stack 0, so an identity entry keeps the quad unmoved and
    // unscaled; the Pop below balances it.
    qzTransformStack::Push(Vec3{0.0f, 0.0f, 0.0f}, kIdentityQuat, Vec3{1.0f, 1.0f, 1.0f}, 0, 0);
    context.SetVertexBuffer(quad);
    context.SetShaderPair(SpriteBatchRenderer::ShaderPair());
    // The screen mapping takes (x, y) to (x - offset x, offset y - y): the quad spans x 0..w and
    // y -h..0, so these offsets put its centre on the view's. Its back-buffer size in screen pixels is
    // then more than the view shows (192 rows fill the window's height).
    batch.RecordConstants(context, quadWidth * 0.5f, -quadHeight * 0.5f, false, false);
    context.SetBlendState(SpriteBatchRenderer::BlendBlock());
    context.WriteDraw(static_cast<uint32_t>(sys::gpu::PrimitiveType::kTriangleStrip), 0, 2);
    qzTransformStack::Pop(0);
    batch.SetCurrentColor(SpriteBatchRenderer::kWhite);
}
