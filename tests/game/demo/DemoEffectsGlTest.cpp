// The demo's effects drawn end to end on the real OpenGL device (SDL's offscreen driver over Mesa):
// the demo bank through a particle manager on the engine's own layers, its groups drawing additively
// into the scene layer, and the frame read back. A burst, as the demo's burst key starts it, brightens
// the frame around the point it comes from while it lives, and the frame falls back once its
// particles are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzRandom.h"
#include "engine/core/qzServices.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzParticleManager.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "game/demo/DemoEffects.h"
#include "tests/support/GlFrame.h"
#include "tools/qzEffectBankWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

// 64 pixels a unit, the origin (where the demo's effects start) at the centre, y up.
constexpr uint32_t kWidth = 320, kHeight = 180;
constexpr float kStep = 1.0f / 60.0f;

qzDynamicBufferList*& ListSlot() {
    static qzDynamicBufferList* list = nullptr;
    return list;
}
qzDynamicBufferList* TestList() {
    return ListSlot();
}

// The demo's bolt runs along y = 2, and its jagged band comes down to about y = 1.1: what is measured
// lies below it.
constexpr float kBoltClear = 0.9f;

int64_t FixedCounter() {
    return 987654;
}

bool Lit(uint32_t c) {
    return gl_frame::Channel(c, 16) > 32 || gl_frame::Channel(c, 8) > 32 || gl_frame::Channel(c, 0) > 32;
}

// Lit pixels below the bolt, and the largest distance (in units) from a lit pixel to the nearest of the
// points.
struct Lighting {
    uint32_t lit = 0;
    float farthest = 0.0f;
};
Lighting Measure(const std::vector<uint32_t>& pixels, const std::vector<Vec3>& points) {
    Lighting out;
    for (uint32_t py = 0; py < kHeight; ++py)
        for (uint32_t px = 0; px < kWidth; ++px) {
            const float wx = (float(px) + 0.5f - kWidth / 2.0f) / 64.0f;
            const float wy = (kHeight / 2.0f - float(py) - 0.5f) / 64.0f;
            if (wy > kBoltClear || !Lit(pixels[size_t(py) * kWidth + px])) continue;
            ++out.lit;
            float nearest = 1e9f;
            for (const Vec3& p : points) nearest = std::min(nearest, std::hypot(p.x - wx, p.y - wy));
            out.farthest = std::max(out.farthest, nearest);
        }
    return out;
}

class DemoEffectsGl : public ::testing::Test {
protected:
    void SetUp() override {
        // The same particles on every run.
        sys::SetClockForTest(&FixedCounter, 1000000);
        SeedThreadRandom();
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        ListSlot() = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &TestList;
        qzTransformStack::Reset();
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = 0xFF000000u;
        m_bank = WriteEffectBank(MakeDemoEffectBank());
        m_texture = qzTextureWriter::TestTexture();
        m_held.push_back(
            m_resources.Acquire("autoload:demo.tex", m_texture.data(), uint32_t(m_texture.size())));
        m_held.push_back(m_resources.Acquire(DemoEffects::kBank, m_bank.data(), uint32_t(m_bank.size())));
        // The layers the engine gives every world's manager.
        m_manager = std::make_unique<qzParticleManager>(qzRenderList::Layer(qzRenderLayer::kBit_Scene),
                                                        qzRenderList::Layer(qzRenderLayer::kBit_Scene),
                                                        qzRenderList::Layer(qzRenderLayer::kBit_Particles));
        m_gl.BeginFrame();
    }
    void TearDown() override {
        m_effects.Clear();
        if (m_manager) m_manager->Clear();
        m_manager.reset();
        qzTextureCache::Instance().FinishUploads();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.EndFrame();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        ListSlot() = nullptr;
        for (qzResourceHandle* handle : m_held)
            if (handle) m_resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        m_gl.Close();
        sys::SetClockForTest(nullptr, 0);
    }

    // One engine frame: the demo's effects and the manager step, the uploads, the cull, the layers
    // recorded and executed; the back buffer read when asked.
    std::vector<uint32_t> Frame(bool burst = false, bool read = false) {
        m_effects.Update(m_manager.get(), kStep, burst);
        m_manager->Update(kStep);
        qzTextureCache::Instance().FinishUploads();
        m_gl.RecordAndExecuteLayers(m_buffers);
        return read ? m_gl.BackBuffer() : std::vector<uint32_t>();
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    qzDynamicBufferList m_buffers;
    std::vector<uint8_t> m_bank, m_texture;
    std::vector<qzResourceHandle*> m_held;
    std::unique_ptr<qzParticleManager> m_manager;
    DemoEffects m_effects;
};

TEST_F(DemoEffectsGl, BurstLightsTheFrameWhereItsParticlesAreUntilTheyDie) {
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_TRUE(m_effects.IsRunning());
    // The fountain stops and its particles die out (they live at most 1.8 s); the bolt runs above the
    // picture, so the frame goes dark.
    m_effects.Fountain()->active = 0;
    for (int i = 0; i < 120; ++i) Frame();
    const Lighting quiet = Measure(Frame(false, true), {});
    EXPECT_EQ(quiet.lit, 0u);

    Frame(true);
    ASSERT_NE(m_effects.Burst(), nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    const std::vector<uint32_t> pixels = Frame(false, true);
    const qzParticleEffect* burst = m_effects.Burst()->instance;
    ASSERT_NE(burst, nullptr);
    std::vector<Vec3> points(burst->Set().positions, burst->Set().positions + burst->LiveCount());
    ASSERT_GT(points.size(), 100u);
    const Lighting shown = Measure(pixels, points);
    EXPECT_GT(shown.lit, 500u);
    // A particle's quad reaches at most its largest scale (1 unit) times the half-diagonal from its
    // centre: lit only around the burst's particles, in a frame 5 units wide.
    EXPECT_LT(shown.farthest, 1.45f) << "lit only where the burst's particles are";

    // They live 1 s.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(Measure(Frame(false, true), {}).lit, 0u);
}

} // namespace
