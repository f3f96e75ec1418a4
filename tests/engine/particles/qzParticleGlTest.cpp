// Particles and lightning on the real OpenGL device (SDL's offscreen driver over Mesa), drawn through
// the layers with our particle and ribbon shaders: additive particles over black light the pixels where
// they stand and nowhere else, and a bolt between two points lights a band between them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzRandom.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "tests/support/GlFrame.h"
#include "tools/qzEffectBankWriter.h"

namespace {

// 16:9, five world units wide at 64 pixels a unit; the origin at the centre, y up.
constexpr uint32_t kWidth = 320, kHeight = 180;

struct Box {
    int x0, y0, x1, y1; // pixels, inclusive
    bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The box around a world point, half a given number of pixels wide and high.
Box Around(float wx, float wy, int halfX, int halfY) {
    const int cx = int(kWidth / 2 + wx * 64.0f), cy = int(kHeight / 2 - wy * 64.0f);
    return {cx - halfX, cy - halfY, cx + halfX, cy + halfY};
}

bool Lit(uint32_t c) {
    return ((c >> 16) & 0xFF) > 64 || ((c >> 8) & 0xFF) > 64 || (c & 0xFF) > 64;
}

// Lit pixels inside any of the boxes, and lit pixels outside all of them.
void Count(const std::vector<uint32_t>& pixels, const std::vector<Box>& boxes, uint32_t* inside,
           uint32_t* outside) {
    *inside = *outside = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (!Lit(pixels[size_t(y) * kWidth + x])) continue;
            bool in = false;
            for (const Box& b : boxes) in |= b.Holds(int(x), int(y));
            ++(in ? *inside : *outside);
        }
}

qzDynamicBufferList*& ListSlot() {
    static qzDynamicBufferList* list = nullptr;
    return list;
}

qzDynamicBufferList* TestList() {
    return ListSlot();
}

class qzParticleGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        ListSlot() = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &TestList;
        SeedThreadRandom();
        qzTransformStack::Reset();
        m_layer = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
        m_layer->clearColor = 0xFF000000u;
        const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
        m_texture = std::make_unique<qzTexture>();
        m_texture->Create(white.data(), 4, 4, QZ_ARGB, 1);
        ASSERT_TRUE(m_texture->IsReady());
        m_gl.BeginFrame();
    }
    void TearDown() override {
        m_lightning.reset();
        if (m_effect) m_effect->SetRenderGroup(nullptr);
        m_emitter.reset();
        m_effect.reset();
        m_group.reset();
        m_texture.reset();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.EndFrame();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        ListSlot() = nullptr;
        m_gl.Close();
    }

    // An additive group in the scene layer drawing the white texture.
    void MakeGroup() {
        ParticleGroupDesc d;
        d.renderList = 1;
        d.blendMode = 2;
        m_group.reset(static_cast<qzParticleRenderGroup*>(qzCreateParticleRenderer(nullptr, d, 64)));
        ASSERT_NE(m_group, nullptr);
        m_group->textureA = m_texture.get();
        m_group->SetRenderLayer(m_layer);
    }

    // The uploads of what was written, every layer recorded, executed, and the back buffer read.
    std::vector<uint32_t> Frame() {
        m_gl.RecordAndExecuteLayers(m_buffers);
        return m_gl.BackBuffer();
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    qzDynamicBufferList m_buffers;
    qzRenderLayer* m_layer = nullptr;
    std::unique_ptr<qzTexture> m_texture;
    std::unique_ptr<qzParticleRenderGroup> m_group;
    std::unique_ptr<qzParticleEffect> m_effect;
    std::unique_ptr<qzParticleEmitterBase> m_emitter;
    std::unique_ptr<qzLightningEmitter> m_lightning;
};

TEST_F(qzParticleGl, AdditiveBurstLightsThePixelsWhereItsParticlesStandAndNowhereElse) {
    ASSERT_NO_FATAL_FAILURE(MakeGroup());
    uint32_t inside = 0, outside = 0;
    Count(Frame(), {}, &inside, &outside);
    EXPECT_EQ(outside, 0u) << "black before the burst";

    qzEffectSettings s = {0,         0,    0,    0,   0, 0, 16, int32_t(m_group->GetAttributeMask()),
                          {0, 0, 0}, 1.5f, 3.6f, 0.0f};
    m_effect = std::make_unique<qzParticleEffect>();
    ASSERT_TRUE(m_effect->Init(s));
    // Squares of 0.0625 units each side of their centre (4 pixels), in full white all their life.
    m_effect->tracks.scaleXMin = m_effect->tracks.scaleXMax = 0.0625f;
    m_effect->tracks.uniformScale = 1;
    for (int c = 0; c < 4; ++c) {
        m_effect->tracks.colourMin[c] = m_effect->tracks.colourMax[c] = 255;
        m_effect->tracks.colour[c].keyCount = 1;
        m_effect->tracks.colour[c].keys[0] = StraightBezierKey(0.0f, 1.0f, 1.0f, 1.0f);
    }
    m_effect->SetRenderGroup(m_group.get());
    m_emitter.reset(qzCreateEmitter(0, m_effect.get()));
    m_emitter->active = 0; // the burst below is all it shows
    const Vec3 at[3] = {{-1.0f, 0.5f, 0.0f}, {0.0f, -0.75f, 0.0f}, {1.5f, 0.25f, 0.0f}};
    qzSpawnScratch& scratch = qzSpawnScratch::Get();
    for (uint32_t i = 0; i < 3; ++i) {
        scratch.positions[i] = at[i];
        scratch.velocities[i] = kZeroVector;
        scratch.lifetimes[i] = 5.0f;
    }
    ASSERT_EQ(m_effect->Spawn(5.0f, m_emitter.get(), 3, scratch.velocities, scratch.lifetimes), 3u);
    m_group->BeginFrame();
    m_effect->Update(0.0f);
    ASSERT_EQ(m_group->used, 3u);

    const std::vector<uint32_t> pixels = Frame();
    std::vector<Box> boxes;
    for (const Vec3& p : at) boxes.push_back(Around(p.x, p.y, 5, 5));
    Count(pixels, boxes, &inside, &outside);
    EXPECT_EQ(outside, 0u);
    EXPECT_GE(inside, 3u * 36u) << "three squares of about 8 x 8 pixels";
    for (const Vec3& p : at) {
        const Box centre = Around(p.x, p.y, 0, 0);
        EXPECT_TRUE(gl_frame::RgbNear(pixels[size_t(centre.y0) * kWidth + centre.x0], 0xFFFFFFFFu, 8));
    }
}

TEST_F(qzParticleGl, BoltBetweenTwoPointsLightsABandBetweenThem) {
    ASSERT_NO_FATAL_FAILURE(MakeGroup());
    auto scalar = [](uint32_t type, float v) { return PropComposite(type, {0}, {PropScalar(v)}); };
    const std::vector<uint8_t> bytes = WriteLightningDescription(
        {4, -1, 0, 0, 2, 1, 0.0f, 0.0f},
        {PropPhase(1, 0.0f, 0.0f), PropComposite(33, {0}, {PropVector(-1.0f, 0.0f, 0.0f)}),
         PropComposite(34, {0}, {PropVector(1.5f, 0.5f, 0.0f)}), scalar(36, 1.0f), scalar(37, 0.25f)});
    m_lightning.reset(static_cast<qzLightningEmitter*>(qzCreateEmitter(4, nullptr)));
    m_lightning->SetDescription(bytes.data(), false);
    m_lightning->AttachRenderGroup(m_group.get());
    m_lightning->Update(1.0f / 60.0f);
    ASSERT_TRUE(m_lightning->renderable.IsInLayer(qzRenderLayer::kBit_Scene));

    const std::vector<uint32_t> pixels = Frame();
    // Along the line from (-1, 0) to (1.5, 0.5): lit within the half width (8 pixels) of it.
    uint32_t near = 0, far = 0, ends = 0;
    const float ax = -1.0f, ay = 0.0f, dx = 2.5f, dy = 0.5f, len2 = dx * dx + dy * dy;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (!Lit(pixels[size_t(y) * kWidth + x])) continue;
            const float wx = (float(x) + 0.5f - kWidth / 2.0f) / 64.0f,
                        wy = (kHeight / 2.0f - float(y) - 0.5f) / 64.0f;
            const float t = ((wx - ax) * dx + (wy - ay) * dy) / len2;
            const float px = ax + t * dx - wx, py = ay + t * dy - wy;
            const float distance = std::sqrt(px * px + py * py) * 64.0f;
            if (t < -0.01f || t > 1.01f)
                ++ends;
            else if (distance <= 9.0f)
                ++near;
            else
                ++far;
        }
    EXPECT_EQ(far, 0u);
    EXPECT_EQ(ends, 0u);
    // The band: 2.55 units long (163 pixels) and 16 pixels wide.
    EXPECT_GT(near, 163u * 12u);
    const Box middle = Around(0.25f, 0.25f, 0, 0);
    EXPECT_TRUE(Lit(pixels[size_t(middle.y0) * kWidth + middle.x0]));
}

} // namespace
