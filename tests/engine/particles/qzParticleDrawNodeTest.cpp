// A render group's draw of one emitter node on the recording device: the command list, the blend
// block by mode, the scene image on stage 3 in the particle layer, and the nodes that draw nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "sys/gpu/gpu.h"
#include "tests/engine/particles/ParticleGpuSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"

namespace {

using layer_test::Codes;
using layer_test::Records;
using particle_test::Settings;

// The four floats of register reg in the first upload that holds it.
std::vector<float> Register(const qzRenderContext& context, uint32_t reg) {
    for (const auto& r : Records(context)) {
        if (r.code != kCmd_VertexConstants) continue;
        const auto head = r.As<qzCmdConstants>();
        // An upload covers the registers from first to first + count - 1, and the one wanted may
        // lie anywhere inside it.
        if (reg < head.first || reg >= head.first + head.count) continue;
        std::vector<float> v(4);
        // The values follow the command head at 16 bytes a register: in an upload starting at 5,
        // register 6 lies 16 bytes into the data.
        std::memcpy(v.data(), r.at + sizeof(qzCmdConstants) + (reg - head.first) * 16, 16);
        return v;
    }
    // A register that was never uploaded gives an empty vector, which fails a comparison with four
    // floats instead of reading stray memory.
    return {};
}

// Build sets up a group, an effect and an emitter with three live particles, Drawn records the
// draw of that emitter's node, and the tests read the commands. A test may change the group or the
// node between the two.
class qzParticleDrawNodeTest : public particle_test::GpuTest {
public:
    void SetUp() override {
        GpuTest::SetUp();
        // Pools left by earlier use are dropped first, so the layer starts fresh. m_layer points
        // into them and is good until they are freed in TearDown.
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        m_layer = qzRenderList::Layer(qzRenderLayer::kBit_Particles);
        m_layer->stateBlock = {&kBlendAlpha, &kDepthTest, &kRasterCullCW};
        m_texture.ready = 1;
    }
    void TearDown() override {
        // The group and its users go first, while the layers and the device still exist.
        Drop();
        qzRenderList::FreeLayerPools();
        GpuTest::TearDown();
    }

    // A group of the description with three particles of one emitter appended this frame.
    void Build(const ParticleGroupDesc& d) {
        // Lets a test call Build once for each case. The assertions in here end only this
        // function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        Drop();
        m_group.reset(static_cast<qzParticleRenderGroup*>(qzCreateParticleRenderer(nullptr, d, 100)));
        ASSERT_NE(m_group, nullptr);
        m_group->textureA = &m_texture;
        // The group has to exist before the effect, because its attribute mask decides what the
        // effect's settings ask for.
        m_effect = Instance(Settings(10, m_group->GetAttributeMask()));
        m_effect->SetRenderGroup(m_group.get());
        m_emitter.reset(qzCreateEmitter(0, m_effect.get()));
        // An inactive emitter adds nothing of its own, which leaves exactly the three particles
        // spawned by hand.
        m_emitter->active = 0;
        // Positions are not an argument of Spawn; they are left in the shared scratch, beside the
        // velocities and lifetimes that are passed.
        qzSpawnScratch& s = qzSpawnScratch::Get();
        for (uint32_t i = 0; i < 3; ++i) {
            s.positions[i] = {float(i), 0.0f, 0.0f};
            s.velocities[i] = kZeroVector;
            s.lifetimes[i] = 5.0f;
        }
        ASSERT_EQ(m_effect->Spawn(5.0f, m_emitter.get(), 3, s.velocities, s.lifetimes), 3u);
        // The frame has to be open before the effect appends to it. The update of 0 s appends the
        // three particles without ageing them.
        m_group->BeginFrame();
        m_effect->Update(0.0f);
        ASSERT_EQ(m_group->used, 3u);
        ASSERT_EQ(Node().frameParticleCount, 3u);
    }
    void Drop() {
        // The effect lets go of the group before either is destroyed. The check covers the first
        // Build, when there is no effect yet.
        if (m_effect) m_effect->SetRenderGroup(nullptr);
        m_emitter.reset();
        m_effect.reset();
        m_group.reset();
    }
    qzEmitterRenderNode& Node() { return *m_emitter->renderNode; }
    qzRenderContext& Drawn() {
        // Clears the last recording and the context's state, so each draw is recorded from a fresh
        // start. The result is the shared context, and a later call overwrites what an earlier one
        // recorded.
        m_context.Rewind();
        m_context.Reset();
        Node().Draw(*m_layer, m_context);
        return m_context;
    }
    // The blend blocks recorded before the draw.
    std::vector<const qzBlendBlock*> BlendsBeforeDraw() {
        std::vector<const qzBlendBlock*> blocks;
        for (const auto& r : Records(Drawn())) {
            if (r.code == kCmd_DrawIndexed) break;
            if (r.code == kCmd_SetBlendState) blocks.push_back(+r.As<qzCmdBlendState>().block);
        }
        return blocks;
    }

    qzRenderLayer* m_layer = nullptr;
    qzTexture m_texture;
    // Members are destroyed in reverse order, so the emitter goes before the effect and the effect
    // before the group, the same order as in Drop.
    std::unique_ptr<qzParticleRenderGroup> m_group;
    std::unique_ptr<qzParticleEffect> m_effect;
    std::unique_ptr<qzParticleEmitterBase> m_emitter;
    qzRenderContext m_context;
};

TEST_F(qzParticleDrawNodeTest, PlainNodeRecordsOneInstancedDrawOfItsRangeAndRestores) {
    ParticleGroupDesc d;
    d.mappingA.repeat[1] = 0.0f; // sent as 1
    // Three different cell counts, so that register 6 shows the order they are sent in: for each
    // texture cells2 and then cells1, with 1 for the count of B that is not set. That makes 4, 2,
    // 1, 3.
    d.framesA.cells1 = 2;
    d.framesA.cells2 = 4;
    d.framesB.cells1 = 3;
    ASSERT_NO_FATAL_FAILURE(Build(d));
    const qzRenderContext& c = Drawn();
    // The order is part of the check: states, shaders, textures and constants come before the
    // draw, and after it the streams are reset, the three states set again and the vertex texture
    // cleared.
    EXPECT_EQ(Codes(c), (std::vector<uint32_t>{kCmd_SetRasterState, kCmd_SetBlendState, kCmd_SetShaderPair,
                                               kCmd_SetVertexTexture, kCmd_SetTexture, kCmd_SetIndexBuffer,
                                               kCmd_VertexConstants, kCmd_BoolConstants, kCmd_Skip4,
                                               kCmd_SetInstancedStreams, kCmd_DrawIndexed, kCmd_ResetStreams,
                                               kCmd_SetBlendState, kCmd_SetDepthState, kCmd_SetRasterState,
                                               kCmd_ClearVertexTexture}));
    for (const auto& r : Records(c)) {
        if (r.code == kCmd_SetShaderPair) {
            EXPECT_EQ(+r.As<qzCmdShaderPair>().pair,
                      qzShaderTable::Pair(qzShaderTable::SelectParticleB(false, false, false, false, false)));
        }
        if (r.code == kCmd_SetVertexTexture) {
            EXPECT_EQ(+r.As<qzCmdTexture>().texture, m_group->curveTexture);
        }
        if (r.code == kCmd_BoolConstants) {
            EXPECT_EQ(+r.As<qzCmdBoolConstants>().mask, 0x5u) << "orient mode 1 and stretch mode 1";
            EXPECT_EQ(+r.As<qzCmdBoolConstants>().count, 4u);
        }
        if (r.code == kCmd_SetInstancedStreams) {
            const auto s = r.As<qzCmdInstancedStreams>();
            EXPECT_EQ(+s.instances, m_group->instanceBuffer);
            EXPECT_EQ(+s.instanceCount, 3u);
            // The group's instance buffer is shared by its nodes, so a node draws its own range,
            // starting at the instance it noted for this frame.
            EXPECT_EQ(+s.firstInstance, Node().frameCounter2);
        }
        if (r.code == kCmd_DrawIndexed) {
            const auto draw = r.As<qzCmdDrawIndexed>();
            // The indexed draw covers one quad of 6 indices and 2 triangles; the number of
            // particles appears only in the instance streams.
            EXPECT_EQ(+draw.vertexCount, 6u);
            EXPECT_EQ(+draw.primitiveCount, 2u);
        }
    }
    // The repeat of 0 set above arrives as 1, like the three left at their defaults.
    EXPECT_EQ(Register(c, 5), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Register(c, 6), (std::vector<float>{4, 2, 1, 3}));
    // World-space particles: the camera's view-projection as it is.
    const Matrix4& vp = m_layer->GetCamera()->viewProjection;
    EXPECT_EQ(Register(c, 0), (std::vector<float>{vp.m[0][0], vp.m[0][1], vp.m[0][2], vp.m[0][3]}));
    // The context no longer holds the curve texture once the draw is over.
    EXPECT_EQ(c.Cache().vertexTexture, nullptr);
}

// What the draw warm-up is asked for a group is what its node's draw binds: the pair, the mode's blend
// block, the raster block and the vertex streams, sampling its first texture and reading its curves.
TEST_F(qzParticleDrawNodeTest, TheWarmUpsCombinationIsWhatTheNodeDraws) {
    // Sides of 64 and 32 are powers of two, so both shape flags are expected in the combination.
    m_texture.width = 64, m_texture.height = 32;
    m_texture.format = QZ_DXT1;
    m_texture.levels = 1;
    for (uint32_t mode : {0u, 2u, 5u}) {
        ParticleGroupDesc d;
        d.blendMode = mode;
        ASSERT_NO_FATAL_FAILURE(Build(d));
        const qzDrawCombination warm = m_group->DrawCombination();
        const qzShaderPair* pair = nullptr;
        // Null will do as a start, because each of these three modes records a blend block of its
        // own.
        const qzBlendBlock* blend = nullptr;
        const qzRasterBlock* raster = nullptr;
        for (const auto& r : Records(Drawn())) {
            // The states recorded after the draw put the layer's back and would hide the ones it
            // used.
            if (r.code == kCmd_DrawIndexed) break;
            if (r.code == kCmd_SetShaderPair) pair = r.As<qzCmdShaderPair>().pair;
            if (r.code == kCmd_SetBlendState) blend = r.As<qzCmdBlendState>().block;
            if (r.code == kCmd_SetRasterState) raster = r.As<qzCmdRasterState>().block;
        }
        EXPECT_EQ(warm.pair, pair) << mode;
        EXPECT_EQ(warm.blend, blend) << mode;
        EXPECT_EQ(warm.raster, raster) << mode;
        EXPECT_EQ(warm.geometryFormat, qzGpuResources::kTexturedQuadFormat);
        EXPECT_EQ(warm.instanceFormat, kParticleInstanceFormat);
        EXPECT_EQ(warm.sampling.format, uint32_t(qzTexture::Format(QZ_DXT1)->deviceFormat)) << mode;
        EXPECT_EQ(warm.sampling.shape, qzDrawSampling::kShape_WidthPow2 | qzDrawSampling::kShape_HeightPow2);
        // Its curves in the kind of texture they are baked into; the vertex sampler keeps its own states.
        ASSERT_NE(m_group->curveTexture, nullptr);
        // The expected format and shape are read from the group's real curve texture, so the test
        // holds for whichever format the curves were baked into.
        const qzDrawSampling curves = qzDrawSampling::Of(*m_group->curveTexture);
        EXPECT_EQ(warm.vertexSampling.format, curves.format) << mode;
        EXPECT_EQ(warm.vertexSampling.shape, curves.shape) << mode;
        EXPECT_EQ(warm.vertexSampling.address, 0u);
        EXPECT_EQ(warm.vertexSampling.filter, 0u);
    }
}

TEST_F(qzParticleDrawNodeTest, BlendBlockFollowsTheModeAndModesPastSixKeepTheLayers) {
    namespace blend = sys::gpu::blend;
    struct Case {
        uint32_t mode;
        uint8_t enable;
        uint32_t source, destination;
    };
    const Case cases[] = {
        {0, 1, blend::kSrcAlpha, blend::kInvSrcAlpha},
        {1, 0, blend::kOne, blend::kZero},
        {2, 1, blend::kOne, blend::kOne},
        {3, 1, blend::kSrcAlpha, blend::kOne},
        {4, 1, blend::kZero, blend::kInvSrcColor},
        {5, 1, blend::kZero, blend::kSrcColor},
        {6, 1, blend::kDestColor, blend::kSrcColor},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        ParticleGroupDesc d;
        d.blendMode = k.mode;
        ASSERT_NO_FATAL_FAILURE(Build(d));
        const auto blocks = BlendsBeforeDraw();
        // Exactly one block before the draw: the mode's choice is set once and not on top of
        // another.
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0]->enable, k.enable);
        EXPECT_EQ(blocks[0]->srcBlend, k.source);
        EXPECT_EQ(blocks[0]->destBlend, k.destination);
        EXPECT_EQ(blocks[0]->colorWriteMask, 0xFu);
    }
    ParticleGroupDesc d;
    // One past the last mode with a block of its own. No blend command is recorded, and the
    // layer's state stays in force.
    d.blendMode = 7;
    ASSERT_NO_FATAL_FAILURE(Build(d));
    EXPECT_TRUE(BlendsBeforeDraw().empty());
}

TEST_F(qzParticleDrawNodeTest, ParticleLayerBindsTheSceneImageClampedThenRestoresWrap) {
    ParticleGroupDesc d;
    d.renderList = 2;
    ASSERT_NO_FATAL_FAILURE(Build(d));
    // Collects the events on stage 3 and the draw in the order they occur, since the order is what
    // matters: clamping has to be on before the draw, and wrap comes back before the stage is
    // cleared.
    std::vector<std::string> seen;
    for (const auto& r : Records(Drawn())) {
        if (r.code == kCmd_SetRenderTargetTexture) {
            EXPECT_EQ(+r.As<qzCmdRenderTargetTexture>().stage, 3u);
            EXPECT_EQ(+r.As<qzCmdRenderTargetTexture>().index, 1);
            seen.push_back("target");
        }
        if (r.code == kCmd_SamplerAddress) {
            const auto a = r.As<qzCmdSamplerPair>();
            EXPECT_EQ(+a.stage, 3u);
            // Both directions get the same address mode, so looking at the first is enough to name
            // it.
            EXPECT_EQ(+a.first, +a.second);
            seen.push_back(a.first == sys::gpu::address::kClamp ? "clamp" : "wrap");
        }
        if (r.code == kCmd_DrawIndexed) seen.push_back("draw");
        if (r.code == kCmd_ClearTexture && r.As<qzCmdWord>().value == 3) seen.push_back("clear 3");
        if (r.code == kCmd_SetShaderPair) {
            // The last argument is the only one that differs from the plain node's pair; it
            // selects the shaders for a draw with the scene image.
            EXPECT_EQ(+r.As<qzCmdShaderPair>().pair,
                      qzShaderTable::Pair(qzShaderTable::SelectParticleB(false, false, false, false, true)));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"target", "clamp", "draw", "wrap", "clear 3"}));
}

TEST_F(qzParticleDrawNodeTest, SecondPassFacingNodeUploadsTheCameraRotation) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    // The two bits are added to the flags the node already has, so it stays visible and still
    // draws.
    Node().nodeFlags |= 0x2 | 0x4;
    Node().position = {5.0f, 6.0f, 7.0f};
    const qzRenderContext& c = Drawn();
    const qzShaderPair* second =
        qzShaderTable::Pair(qzShaderTable::SelectParticleB(true, false, false, false, false));
    std::vector<const qzShaderPair*> pairs;
    for (const auto& r : Records(c))
        if (r.code == kCmd_SetShaderPair) pairs.push_back(+r.As<qzCmdShaderPair>().pair);
    ASSERT_FALSE(pairs.empty());
    // Only the last pair recorded is checked, whatever was bound before it.
    EXPECT_EQ(pairs.back(), second);
    const Matrix4& view = m_layer->GetCamera()->ViewMatrix();
    // Registers 7 and 9 hold columns of the view matrix laid out as rows. For a rotation the
    // transpose is the inverse, so they turn from camera space back to world space.
    EXPECT_EQ(Register(c, 7), (std::vector<float>{view.m[0][0], view.m[1][0], view.m[2][0], 0.0f}));
    EXPECT_EQ(Register(c, 9), (std::vector<float>{view.m[0][2], view.m[1][2], view.m[2][2], 0.0f}));
    // The node matrix carries the node's position.
    Matrix4 facing;
    facing.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) facing.m[r][k] = view.m[k][r];
    facing.m[0][3] = 5.0f;
    facing.m[1][3] = 6.0f;
    facing.m[2][3] = 7.0f;
    Matrix4 wvp;
    // The node's matrix is applied first and the view-projection second. Register 0 is the first
    // row of the product, where the plain node sends the view-projection alone.
    Matrix4::Multiply(wvp, m_layer->GetCamera()->viewProjection, facing);
    EXPECT_EQ(Register(c, 0), (std::vector<float>{wvp.m[0][0], wvp.m[0][1], wvp.m[0][2], wvp.m[0][3]}));
}

TEST_F(qzParticleDrawNodeTest, NodesWithNothingToShowRecordNothing) {
    // Not marked ready, unlike the fixture's texture, so it can play the second texture that has
    // not arrived.
    qzTexture pending;
    const struct {
        const char* name;
        void (*spoil)(qzParticleDrawNodeTest&, qzTexture&);
    } cases[] = {
        {"hidden node", [](qzParticleDrawNodeTest& t, qzTexture&) { t.Node().nodeFlags &= ~0x80u; }},
        {"no particles", [](qzParticleDrawNodeTest& t, qzTexture&) { t.Node().frameParticleCount = 0; }},
        {"texture A not ready", [](qzParticleDrawNodeTest& t, qzTexture&) { t.m_texture.ready = 0; }},
        {"texture B not ready", [](qzParticleDrawNodeTest& t, qzTexture& b) { t.m_group->textureB = &b; }},
        {"no texture A", [](qzParticleDrawNodeTest& t, qzTexture&) { t.m_group->textureA = nullptr; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(Build({}));
        // Shows that the same node does draw before it is spoiled, so an empty recording
        // afterwards is due to that one change.
        ASSERT_FALSE(Codes(Drawn()).empty());
        k.spoil(*this, pending);
        EXPECT_TRUE(Codes(Drawn()).empty());
        // The texture belongs to the fixture and outlives the case, so its flag is put back by
        // hand. The other changes vanish when the next Build makes a new group and node.
        m_texture.ready = 1;
    }
}

} // namespace
