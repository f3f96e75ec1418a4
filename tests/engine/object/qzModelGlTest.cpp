// Models on the real OpenGL device (SDL's offscreen driver over Mesa): a textured mesh from a written
// model file drawn in the scene layer with our mesh shaders, lit by one coloured light under a black
// ambient and dark with the light off; and a skinned mesh moved on screen by the bone track of its
// node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/object/qzModel.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/object/GlTestSupport.h"
#include "tests/engine/render/ModelTestSupport.h"
#include "tests/support/GlFrame.h"

namespace {

using namespace model_test;
using gl_frame::RgbNear;

constexpr uint32_t kTexel = 0xFFF0F0F0u;
// Half the square's side in world units: 8 pixels at 64 pixels a unit.
constexpr float kHalf = 0.125f;

void PutHalves(std::vector<uint8_t>& bytes, std::initializer_list<float> values) {
    for (float v : values) {
        const uint16_t h = FloatToHalf(v);
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&h),
                     reinterpret_cast<const uint8_t*>(&h) + 2);
    }
}

// The square's corners; both windings are listed, so culling keeps one of them.
const Vec3 kCorners[4] = {{-kHalf, -kHalf, 0}, {-kHalf, kHalf, 0}, {kHalf, kHalf, 0}, {kHalf, -kHalf, 0}};
const std::vector<uint16_t> kBothWindings = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};

// Vertices of format 9 or 20 (bone 0 with full weight), normals along -z (towards the viewer).
qzModelSpec Square(bool skinned) {
    std::vector<uint8_t> bytes;
    for (const Vec3& p : kCorners) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(&p.x);
        bytes.insert(bytes.end(), at, at + 12);
        if (skinned) {
            for (uint8_t b : {255, 0, 0, 0}) bytes.push_back(b); // weights
            for (uint8_t b : {0, 0, 0, 0}) bytes.push_back(b);   // indices
        }
        PutHalves(bytes, {0.0f, 0.0f, -1.0f, 0.0f, 0.5f, 0.5f});
    }
    qzModelSpec spec;
    spec.resources = {Texture(kTexel), Vertices(skinned ? 1 : 0, bytes, 4), Indices(kBothWindings)};
    qzModelNodeGroupSpec group;
    group.meshes = {Mesh()};
    group.meshes[0].min = {-kHalf, -kHalf, -0.1f};
    group.meshes[0].max = {kHalf, kHalf, 0.1f};
    if (skinned) group.nodeIds = {7};
    spec.groups = {group};
    return spec;
}

class qzModelGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_gl.Open(&m_resources, QZ_SHADER_SOURCES, kWidth, kHeight));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        qzRenderList::Layer(qzRenderLayer::kBit_Scene)->clearColor = kScene;
        m_gl.BeginFrame();
        qzLightManager::Init();
    }
    void TearDown() override {
        m_model.reset();
        qzLightManager::Init();
        for (int i = 0; i < 4; ++i) qzLightManager::AmbientColor()[i] = 1.0f;
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        m_gl.Close();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        for (qzResourceHandle* h : m_held) m_resources.Release(h);
    }
    void Load(const qzModelSpec& spec) {
        m_files.push_back(qzModelWriter::Write(spec));
        m_held.push_back(
            m_resources.Acquire("m:square.qz3d", m_files.back().data(), uint32_t(m_files.back().size())));
        m_model = std::make_unique<qzModel>("m:square.qz3d", nullptr, nullptr);
        ASSERT_EQ(m_model->MeshCount(), 1u);
    }
    std::vector<uint32_t> Frame() {
        m_model->Update(0.0f);
        m_model->FirstGroup().meshes->UpdateWorldBounds();
        qzLightManager::Update(qzRenderList::Layer(qzRenderLayer::kBit_Scene)->GetCamera());
        gl_frame::RunLayerFrame(m_gl.device);
        return m_gl.BackBuffer();
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * kWidth + x];
    }

    qzResourceManager m_resources;
    gl_frame::LayerWindow m_gl;
    std::vector<std::vector<uint8_t>> m_files;
    std::vector<qzResourceHandle*> m_held;
    std::unique_ptr<qzModel> m_model;
};

TEST_F(qzModelGl, ALitTexturedMeshTakesTheColourOfItsLight) {
    m_files.reserve(2);
    ASSERT_NO_FATAL_FAILURE(Load(Square(false)));
    // Under a white ambient the texture shows as it is.
    std::vector<uint32_t> pixels = Frame();
    EXPECT_TRUE(RgbNear(At(pixels, 32, 18), kTexel, 3));
    EXPECT_TRUE(RgbNear(At(pixels, 4, 4), kScene, 2));

    // A black ambient and one green light in front of the square.
    float* ambient = qzLightManager::AmbientColor();
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    qzLightTable::SlotRef light;
    const float green[4] = {0.25f, 1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(qzLightTable::Set(&light, 100.0f, {0.0f, 0.0f, -1.0f}, green));
    qzLightTable::Get().flags[light.index] |= qzLightTable::kFlag_On;
    pixels = Frame();
    ASSERT_EQ(m_model->FirstGroup().meshes->receiver.lightCount, 1u);
    const uint32_t lit = At(pixels, 32, 18);
    EXPECT_GT(gl_frame::Channel(lit, 8), 200) << std::hex << lit;
    EXPECT_LT(gl_frame::Channel(lit, 16), 80) << std::hex << lit;
    EXPECT_LT(gl_frame::Channel(lit, 0), 10) << std::hex << lit;

    qzLightTable::Get().flags[light.index] &= ~qzLightTable::kFlag_On;
    EXPECT_TRUE(RgbNear(At(Frame(), 32, 18), 0xFF000000u, 3));
}

TEST_F(qzModelGl, ASkinnedMeshFollowsItsBoneTrack) {
    qzModelSpec spec = Square(true);
    spec.hasSkeleton = true;
    spec.skeleton.length = 2.0f;
    qzModelTrackSpec track;
    track.boneId = 7;
    // 16 pixels right at 1 s.
    track.positions = {{0, {0, 0, 0}}, {1, {0.25f, 0, 0}}};
    spec.skeleton.tracks = {track};
    m_files.reserve(2);
    ASSERT_NO_FATAL_FAILURE(Load(spec));

    std::vector<uint32_t> pixels = Frame();
    EXPECT_TRUE(RgbNear(At(pixels, 32, 18), kTexel, 3));
    EXPECT_TRUE(RgbNear(At(pixels, 45, 18), kScene, 2));

    m_model->SetTime(1.0f);
    pixels = Frame();
    EXPECT_TRUE(RgbNear(At(pixels, 45, 18), kTexel, 3)) << "moved right with its bone";
    EXPECT_TRUE(RgbNear(At(pixels, 28, 18), kScene, 2));
}

} // namespace
