// The demo's lit creatures on the real OpenGL device: the creature bank of the demo data drawn as two
// lit sprite quads in the scene layer, under the demo model's red and blue lights and their own dim
// ambient: the red light reddens the creature standing under it, the blue one the walker once it comes
// under it, and with the lights off only the ambient is left. The walk and its turn, and a missing
// bank, without a window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzSpriteQuadRenderable.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "game/demo/DemoCreatures.h"
#include "game/demo/DemoModel.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/GlFrame.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDemoCreatures.h"
#include "tools/qzDemoModel.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

using gl_frame::Channel;
using gl_frame::RgbNear;

// 64 pixels a unit: x -5..5 and y -2.8..2.8 world units.
constexpr uint32_t kWidth = 640, kHeight = 360;
constexpr uint32_t kScene = 0xFF000000u;

// The window pixel of the picture pixel (px, py) of a creature whose feet stand at handheld (x, y),
// mirrored when it faces left.
struct Spot {
    uint32_t x, y;
};
Spot PictureSpot(int32_t x, int32_t y, float px, float py, bool facesLeft) {
    const Vec3 centre = DemoCreatures::WorldCentre(x, y);
    const float unit = DemoCreatures::kUnitsPerPixel;
    const float dx = (px + 0.5f - DemoCreatures::kSide / 2.0f) * (facesLeft ? -1.0f : 1.0f);
    const float dy = py + 0.5f - DemoCreatures::kSide / 2.0f;
    return {uint32_t(kWidth / 2.0f + (centre.x + dx * unit) * 64.0f),
            uint32_t(kHeight / 2.0f - (centre.y - dy * unit) * 64.0f)};
}

// Gain of each channel of lit over base (0 where base has none).
float Gain(uint32_t lit, uint32_t base, int shift) {
    return Channel(base, shift) ? float(Channel(lit, shift)) / float(Channel(base, shift)) : 0.0f;
}

class DemoCreaturesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        qzTransformStack::Reset();
        qzLightManager::Init();
        m_bank = MakeDemoCreatureBank();
        m_model = MakeDemoModel();
        ASSERT_FALSE(m_bank.empty());
        ASSERT_FALSE(m_model.empty());
        m_held.push_back(
            m_resources.Acquire(DemoCreatures::kBankName, m_bank.data(), uint32_t(m_bank.size())));
        m_held.push_back(
            m_resources.Acquire(DemoModel::kModelName, m_model.data(), uint32_t(m_model.size())));
        m_gl.BeginFrame();
    }
    void TearDown() override {
        m_creatures.reset();
        m_lights.reset();
        qzLightManager::Init();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.EndFrame();
        m_gl.Close();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        for (qzResourceHandle* handle : m_held)
            if (handle) m_resources.Release(handle);
    }
    std::vector<uint32_t> Frame() { return m_gl.LitFrame(); }
    static uint32_t At(const std::vector<uint32_t>& pixels, Spot spot) {
        return pixels[size_t(spot.y) * kWidth + spot.x];
    }
    static void SwitchLightsOff() {
        for (uint32_t& flags : qzLightTable::Get().flags) flags &= ~qzLightTable::kFlag_On;
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<uint8_t> m_bank, m_model;
    std::vector<qzResourceHandle*> m_held;
    std::unique_ptr<DemoModel> m_lights;
    std::unique_ptr<DemoCreatures> m_creatures;
};

TEST_F(DemoCreaturesGl, TheModelsLightsColourTheCreaturesBeneathThem) {
    m_lights = std::make_unique<DemoModel>();
    ASSERT_TRUE(m_lights->AddToScene());
    m_creatures = std::make_unique<DemoCreatures>();
    ASSERT_TRUE(m_creatures->AddToScene());
    // The walker steps along until it is under the blue light, about 2.5 units right of the centre.
    while (m_creatures->WalkerX() < 156) m_creatures->Step();

    // The body (palette index 2) left of the stander's centre and right of the walker's, away from
    // the eyes and the belly: one picture pixel either way is still body.
    const Spot stander = PictureSpot(DemoCreatures::kStandX, DemoCreatures::kGroundY, 6, 14, false);
    const int32_t walkerX = m_creatures->WalkerX();
    const Spot walker = PictureSpot(walkerX, DemoCreatures::kGroundY, 26, 14, false);
    const uint32_t green = DemoCreaturePicture(0, 0)[14 * kDemoCreatureSide + 6];
    const uint32_t blue = DemoCreaturePicture(0, 1)[14 * kDemoCreatureSide + 26];

    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < 2; ++frame) pixels = Frame();
    ASSERT_GE(m_creatures->Stander()->Quad().receiver.lightCount, 1u);
    ASSERT_GE(m_creatures->Walker()->Quad().receiver.lightCount, 1u);
    const uint32_t litStander = At(pixels, stander), litWalker = At(pixels, walker);
    EXPECT_TRUE(RgbNear(At(pixels, {4, 4}), kScene, 2)) << "the lights fall on the creatures alone";

    // Lights off: the ambient alone, channel by channel.
    SwitchLightsOff();
    pixels = Frame();
    ASSERT_EQ(m_creatures->Stander()->Quad().receiver.lightCount, 0u);
    const uint32_t darkStander = At(pixels, stander), darkWalker = At(pixels, walker);
    const float* ambient = DemoCreatures::kAmbient;
    for (auto [got, colour] : {std::pair{darkStander, green}, std::pair{darkWalker, blue}}) {
        const uint32_t want = 0xFF000000u | uint32_t(Channel(colour, 16) * ambient[0] + 0.5f) << 16 |
                              uint32_t(Channel(colour, 8) * ambient[1] + 0.5f) << 8 |
                              uint32_t(Channel(colour, 0) * ambient[2] + 0.5f);
        EXPECT_TRUE(RgbNear(got, want, 3)) << std::hex << got << " want " << want;
    }

    // Red over the stander: its red grows far more than its blue; blue over the walker: the other way.
    for (int other : {8, 0})
        EXPECT_GT(Gain(litStander, darkStander, 16), 1.5f * Gain(litStander, darkStander, other))
            << std::hex << litStander << " over " << darkStander;
    EXPECT_GT(Gain(litWalker, darkWalker, 0), 1.5f * Gain(litWalker, darkWalker, 16))
        << std::hex << litWalker << " over " << darkWalker;
    EXPECT_GT(Channel(litStander, 16), Channel(darkStander, 16) + 20);
}

TEST_F(DemoCreaturesGl, TheWalkerTurnedLeftIsDrawnMirrored) {
    m_creatures = std::make_unique<DemoCreatures>();
    ASSERT_TRUE(m_creatures->AddToScene());
    SwitchLightsOff();
    while (!m_creatures->WalkerFacesLeft()) m_creatures->Step();
    // Past the turn, the walk goes back the way it came; let it come away from the right end.
    for (int i = 0; i < 8; ++i) m_creatures->Step();
    const int32_t x = m_creatures->WalkerX();
    ASSERT_TRUE(m_creatures->WalkerFacesLeft());
    const std::vector<uint32_t> pixels = Frame();
    // Picture column 6 (body) now lies right of the centre and column 26 left of it; the picture's
    // own left edge (column 1, outside the outline) shows nothing.
    const Spot body = PictureSpot(x, DemoCreatures::kGroundY, 6, 14, true);
    const Spot empty = PictureSpot(x, DemoCreatures::kGroundY, 1, 2, true);
    EXPECT_GT(body.x, uint32_t(kWidth / 2 + DemoCreatures::WorldCentre(x, 0).x * 64.0f));
    EXPECT_FALSE(RgbNear(At(pixels, body), kScene, 8)) << std::hex << At(pixels, body);
    EXPECT_TRUE(RgbNear(At(pixels, empty), kScene, 2)) << std::hex << At(pixels, empty);
}

// ---- without a window ----

class DemoCreaturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzTransformStack::Reset();
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        m_bank = MakeDemoCreatureBank();
        m_held = m_resources.Acquire(DemoCreatures::kBankName, m_bank.data(), uint32_t(m_bank.size()));
    }
    void TearDown() override {
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        if (m_held) m_resources.Release(m_held);
        qzRenderList::FreeLayerPools();
        m_rd.device.Unpublish();
    }

    render_test::FakeRenderDevice m_rd;
    qzResourceManager m_resources;
    std::vector<uint8_t> m_bank;
    qzResourceHandle* m_held = nullptr;
};

TEST_F(DemoCreaturesTest, TheWalkerGoesToAndFroAPixelAFrame) {
    struct Case {
        uint32_t tick;
        int32_t x;
        bool facesLeft;
    };
    constexpr int32_t span = DemoCreatures::kWalkRight - DemoCreatures::kWalkLeft;
    const Case cases[] = {
        {0, DemoCreatures::kWalkLeft, false},
        {1, DemoCreatures::kWalkLeft + 1, false},
        {uint32_t(span - 1), DemoCreatures::kWalkRight - 1, false},
        {uint32_t(span), DemoCreatures::kWalkRight, true},
        {uint32_t(2 * span - 1), DemoCreatures::kWalkLeft + 1, true},
        {uint32_t(2 * span), DemoCreatures::kWalkLeft, false},
    };
    DemoCreatures creatures;
    ASSERT_TRUE(creatures.AddToScene());
    EXPECT_TRUE(creatures.Stander()->InLayer());
    EXPECT_TRUE(creatures.Walker()->Quad().quadFlags & qzSpriteQuadRenderable::kQuad_Lit);
    for (const Case& c : cases) {
        while (creatures.Tick() < c.tick) creatures.Step();
        EXPECT_EQ(creatures.WalkerX(), c.x) << c.tick;
        EXPECT_EQ(creatures.WalkerFacesLeft(), c.facesLeft) << c.tick;
    }
    // The stander keeps its place; the walker stands where its tick put it, turned its way.
    creatures.Step();
    EXPECT_EQ(creatures.Stander()->local.position.x, DemoCreatures::WorldCentre(DemoCreatures::kStandX, 0).x);
    EXPECT_EQ(creatures.Walker()->local.position.x,
              DemoCreatures::WorldCentre(DemoCreatures::kWalkLeft, 0).x);
    EXPECT_GT(creatures.Walker()->local.scale.x, 0.0f);
    EXPECT_NEAR(creatures.Walker()->Playback().totalTime, (2 * span + 1) * kDemoCreatureFrameTime / 8.0f,
                1e-3f);
}

TEST_F(DemoCreaturesTest, WithoutTheBankNothingIsKept) {
    LogCapture log;
    DemoCreatures creatures("autoload:nothing.anb");
    EXPECT_FALSE(creatures.AddToScene());
    EXPECT_TRUE(log.Contains("DemoCreatures::AddToScene(ERROR)"));
    EXPECT_FALSE(creatures.IsAdded());
    EXPECT_EQ(creatures.layerMask, 0u);
    creatures.Step();
    EXPECT_EQ(creatures.Tick(), 0u);
}

} // namespace
