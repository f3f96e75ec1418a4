/*
 * Shows a logo screen in which the logo and a tagline fade in together and a glow then rises and
 * falls once. OnEnter creates the three objects and requests their draw combinations; UpdateState
 * works out each opacity from one elapsed time; the destructor deletes them. An object that could
 * not be allocated stays null and is skipped.
 */
#include "engine/state/qzBlankWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTextComponent.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzSpriteQuadRenderable.h"
#include "engine/render/qzTexture.h"
#include "engine/state/qzTagline.h"
#include "engine/text/qzTextNode.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPixelsPerUnit = 64.0f;
constexpr uint32_t kTaglineColour = 0xffffffffu;

void SetBlankSceneClear(uint32_t colour) {
    if (qzRenderLayer* scene = qzRenderLayer::FromBit(qzRenderLayer::kBit_Scene)) {
        scene->flags |= qzRenderLayer::kFlag_ClearColor;
        scene->clearColor = colour;
    }
}

// A missing device or a zero size gives 1920 by 1080, so PlayLogo never divides by zero.
void BackBufferSize(float* width, float* height) {
    const qzRenderDevice* device = qzRenderDevice::Instance();
    *width = device && device->backBufferWidth ? float(device->backBufferWidth) : 1920.0f;
    *height = device && device->backBufferHeight ? float(device->backBufferHeight) : 1080.0f;
}

// Replaces the top byte and keeps the other three; an alpha of 127.5 is cut to 127, 0x7f.
void SetAlpha(qzAnimInstance* instance, float alpha) {
    const uint32_t byte = uint32_t(std::clamp(alpha, 0.0f, 255.0f));
    uint32_t& colour = instance->Quad().color;
    colour = (colour & 0x00ffffffu) | (byte << 24);
}

qzAnimInstance* PlayLogo(qzRenderLayer* layer, const char* bank, float depth) {
    auto* instance = new (std::nothrow) qzAnimInstance(layer);
    if (!instance) return nullptr;
    instance->Play(bank, true, 0, 1.0f);
    // Starts fully transparent, so nothing shows before UpdateState sets the first alpha.
    SetAlpha(instance, 0.0f);
    float width, height;
    BackBufferSize(&width, &height);
    instance->local.position = {0.5f / width / kPixelsPerUnit, 0.5f / height / kPixelsPerUnit, depth};
    instance->visible = 1;
    return instance;
}

} // namespace

qzBlankWorld::~qzBlankWorld() {
    delete m_tagline;
    delete m_logo;
    delete m_glow;
    SetBlankSceneClear(0);
    qzAnimBank::WaitForPageLoads();
}

void qzBlankWorld::OnEnter() {
    qzRenderLayer* ui = qzRenderLayer::FromBit(qzRenderLayer::kBit_UserInterface);
    if (ui) ui->SetCamera(&qzDefaultCamera::Get());
    m_elapsed = 0.0f;
    // What the logo, its glow and the tagline draw is made ready in this frame: their pictures come in
    // a frame or two, and the glow rises seconds later.
    constexpr uint8_t kPow2 = qzDrawSampling::kShape_WidthPow2 | qzDrawSampling::kShape_HeightPow2;
    // The range covers neither flag, either one and both, so the draws are ready whichever shape
    // the pictures turn out to have.
    for (uint8_t shape = 0; shape <= kPow2; ++shape) {
        const qzDrawSampling art = qzDrawSampling::InterfaceArt(shape);
        qzDrawWarmup::Request(qzSpriteQuadRenderable::InterfaceDrawCombination(art));
        qzDrawWarmup::Request(qzTextNode::DrawCombination(shape));
    }
    m_logo = PlayLogo(ui, kLogoBank, kLogoDepth);
    m_glow = PlayLogo(ui, kGlowBank, kGlowDepth);
    if (m_glow) m_glow->visible = 0;
    SetBlankSceneClear(kClearColor);

    BuildRandomTagline();
    // The tagline's font size and its drop below the centre both follow the logo's scale; without
    // a logo they use 1.
    const float scale = m_logo ? m_logo->local.scale.x : 1.0f;
    uint32_t targetWidth = 1920, targetHeight = 1080;
    if (ui) ui->TargetSize(&targetWidth, &targetHeight);
    // The wrap box is in world units.
    const qzTextWrap wrap{true, kTaglineWrapShare * float(targetWidth) / kPixelsPerUnit};
    m_tagline =
        new (std::nothrow) qzTextComponent(kTaglineFont, int32_t(kTaglinePixelSize * scale), kTaglineColour,
                                           TaglineBuffer(), qzTextNode::kAlign_Centred, wrap);
    if (m_tagline) m_tagline->SetLocalPosition({0.0f, -kTaglineDrop * scale, 0.0f});
}

void qzBlankWorld::UpdateState() {
    qzWorld::UpdateState();
    const float step = FrameStep();
    // The time before this step is used, so the first update draws everything at opacity 0.
    const float t = m_elapsed;
    // Rises in a straight line until the clock reaches pi: at half of pi it is 0.5, which makes
    // the logo's alpha 127.5.
    const float fadeIn = std::clamp(t / kPi, 0.0f, 1.0f);
    const float logoAlpha = fadeIn * 255.0f;
    if (m_logo) {
        m_logo->Update(step);
        SetAlpha(m_logo, logoAlpha);
    }
    if (m_tagline) {
        m_tagline->SetOpacity(fadeIn);
        if (qzTextNode* node = m_tagline->Node()) node->opacity = uint8_t(fadeIn * 255.0f);
    }
    if (m_glow) {
        m_glow->Update(step);
        // The sine would rise again from 5 pi: the glow shows once.
        const float rise = t < 3.0f * kPi ? std::clamp(std::sin((t - kPi) / 2.0f), 0.0f, 1.0f) : 0.0f;
        // The rise is 0 at pi, 1 at 2 pi and 0 again at 3 pi; before pi the sine is negative and
        // clamped to 0. The logo is fully opaque by pi, so from then on the glow's alpha is just
        // the rise times 255.
        const float glowAlpha = std::clamp(logoAlpha / 255.0f * rise, 0.0f, 1.0f) * 255.0f;
        SetAlpha(m_glow, glowAlpha);
        // Hidden until it rises and again once it has gone.
        m_glow->visible = glowAlpha > 0.0f ? 1 : 0;
    }
    if (m_tagline) m_tagline->Update(step);
    // Advanced last, so the logo, tagline and glow of one frame share the same time.
    m_elapsed += step;
}
