// Lightning emitters over the recording device: phases and their cross-fades, stopping, the bolt's
// ribbon geometry, the rebuild interval, refused descriptions and the recorded draw.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTexture.h"
#include "tests/engine/particles/ParticleGpuSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzEffectBankWriter.h"

namespace {

// A record of one scalar. The tests below show type 37 setting a bolt's width and type 36 its
// growth, the share of the line from start to end that the ribbon covers.
qzPropertyBytes Scalar(uint32_t type, float value) {
    return PropComposite(type, {0}, {PropScalar(value)});
}
// A record of one vector; types 33 and 34 place the start and the end of the bolt.
qzPropertyBytes Vector(uint32_t type, float x, float y, float z) {
    return PropComposite(type, {0}, {PropVector(x, y, z)});
}
// interval is the time between new shapes, with 0 for a new one each frame, and side lets the
// inner points leave the straight line.
qzPropertyBytes Rebuild(float interval, float side) {
    return PropComposite(39, {0, 0, 0}, {PropScalar(interval), PropScalar(side), PropScalar(0.0f)});
}

// The defaults are the smallest description that is accepted: two points make one segment, and one
// segment makes one quad.
LightningEmitterDesc Header(uint32_t points = 2, uint32_t bolts = 1) {
    return {4, -1, 0, 0, points, bolts, 0.0f, 0.0f};
}

class qzLightningEmitterTest : public particle_test::GpuTest {
protected:
    // The emitter owns up to its vertex buffer, so it goes before the base fixture takes the
    // device down.
    void TearDown() override {
        m_emitter.reset();
        GpuTest::TearDown();
    }

    // Replaces the emitter of an earlier call, so a reference returned before is dead afterwards.
    // The bytes stay in m_bytes for comparison with what the emitter writes back.
    qzLightningEmitter& Make(const LightningEmitterDesc& header,
                             const std::vector<qzPropertyBytes>& records) {
        m_bytes = WriteLightningDescription(header, records);
        m_emitter.reset(static_cast<qzLightningEmitter*>(qzCreateEmitter(4, nullptr)));
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(m_emitter != nullptr);
        // SetDescription returns false for an accepted description as well as for a refused one,
        // so the result does not tell them apart. The tests look at the emitter's state and the
        // log instead.
        EXPECT_FALSE(m_emitter->SetDescription(m_bytes.data(), false));
        return *m_emitter;
    }
    const LightningVertex* Vertices() const {
        return reinterpret_cast<const LightningVertex*>(m_emitter->vertexBuffer->WriteCopy());
    }

    std::vector<uint8_t> m_bytes;
    std::unique_ptr<qzLightningEmitter> m_emitter;
};

TEST_F(qzLightningEmitterTest, WithoutPhaseMarkersBoltsKeepTheNeutralState) {
    // Both records stand outside any phase block and so are never applied: width and growth stay 0
    // in spite of the 5 and the 1.
    qzLightningEmitter& e = Make(Header(), {Scalar(37, 5.0f), Scalar(36, 1.0f)});
    e.Update(0.1f);
    EXPECT_EQ(e.bolts[0].state, 2u);
    EXPECT_EQ(e.bolts[0].colorA, 0xFFFFFFFFu);
    EXPECT_EQ(e.bolts[0].colorB, 0u);
    EXPECT_EQ(e.bolts[0].width, 0.0f) << "no phase block applies the width record";
    EXPECT_EQ(e.bolts[0].growth, 0.0f);
    // Live count is points times bolts, here 2 * 1, while the buffer holds four vertices for each
    // segment.
    EXPECT_EQ(e.LiveCount(), 2u);
    EXPECT_EQ(e.vertexBuffer->vertexCount, 4u);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(Vertices()[v].position[1], 0.0f) << "a ribbon of no width";
}

TEST_F(qzLightningEmitterTest, PhasesAdvanceByDurationAndStoppingPlaysPhaseThree) {
    struct Case {
        bool hasPhase3;
        // Phase 3 lasts 0.5 s, so updates of 0.25 s see it at clock 0 and 0.25, and the third
        // moves on to state 4. Without a phase 3 the first update after the stop goes straight to
        // 4.
        std::vector<uint32_t> statesAfterStop; // per update after the stop
    };
    for (const Case& k : {Case{true, {3, 3, 4}}, Case{false, {4}}}) {
        SCOPED_TRACE(k.hasPhase3);
        // A phase marker takes its number, duration and blend time, and the records after it
        // belong to that phase. Each phase sets its own width, so the width tells which one was
        // applied.
        std::vector<qzPropertyBytes> records = {PropPhase(1, 0.5f, 0.0f), Scalar(37, 1.0f),
                                                PropPhase(2, 0.0f, 0.0f), Scalar(37, 2.0f)};
        if (k.hasPhase3) {
            records.push_back(PropPhase(3, 0.5f, 0.0f));
            records.push_back(Scalar(37, 3.0f));
        }
        qzLightningEmitter& e = Make(Header(), records);
        // Clock 0, 0.25, then 0.5 ends phase 1 and phase 2 applies in the same update.
        const float widths[] = {1, 1, 2, 2, 2, 2, 2, 2};
        for (float want : widths) {
            e.Update(0.25f);
            EXPECT_EQ(e.bolts[0].width, want);
        }
        EXPECT_EQ(e.bolts[0].state, 2u) << "a phase of duration 0 never ends by itself";
        EXPECT_EQ(e.phaseMarker, 1u);

        // Clearing the flag only asks for the stop; the updates that follow play it out.
        e.active = 0;
        for (uint32_t want : k.statesAfterStop) {
            e.Update(0.25f);
            EXPECT_EQ(e.bolts[0].state, want);
            if (want == 3) {
                EXPECT_EQ(e.bolts[0].width, 3.0f);
            }
        }
        // With a phase 3 the points still count in the update that reaches state 4 and are gone
        // one update later. Without one they are gone at once.
        EXPECT_EQ(e.LiveCount(), k.hasPhase3 ? 2u : 0u);
        e.Update(0.25f);
        EXPECT_EQ(e.phaseMarker, 4u);
        EXPECT_EQ(e.active, 0);
        EXPECT_EQ(e.LiveCount(), 0u);
    }
}

TEST_F(qzLightningEmitterTest, BlendTimeCrossFadesFromThePreviousPhase) {
    // Phase 1 turns colour A black and the width to 4 over a blend of 1 s from the neutral state.
    qzLightningEmitter& e =
        Make(Header(), {PropPhase(1, 0.0f, 1.0f), PropComposite(25, {0, 0}, {PropColour(0xFF000000u)}),
                        Scalar(37, 4.0f)});
    // The updates see the blend at 0, 0.25, 0.5, 0.75 and 1, then past its end. Width is 4 times
    // that share. A colour channel falls from 255 and drops its fraction: 255 * 0.75 = 191.25
    // gives 0xBF, and 127.5 gives 0x7F. Alpha is 0xFF at both ends and does not change. The phase
    // has duration 0, so nothing cuts the blend short.
    const struct {
        float width;
        uint32_t colour;
    } frames[] = {{0.0f, 0xFFFFFFFFu}, {1.0f, 0xFFBFBFBFu}, {2.0f, 0xFF7F7F7Fu},
                  {3.0f, 0xFF3F3F3Fu}, {4.0f, 0xFF000000u}, {4.0f, 0xFF000000u}};
    for (const auto& f : frames) {
        e.Update(0.25f);
        EXPECT_FLOAT_EQ(e.bolts[0].width, f.width);
        EXPECT_EQ(e.bolts[0].colorA, f.colour) << std::hex << e.bolts[0].colorA;
    }
}

TEST_F(qzLightningEmitterTest, TwoPointsMakeOneQuadFromTheStartAsFarAsTheGrowthReaches) {
    struct Case {
        Vec3 end;
        float growth;
        float corners[4][2]; // x, y of vertices 0..3
    };
    // The bolt starts at (1, 0, 0) with width 2, so the corners lie 1 to either side of the line.
    // Growth 0.5 towards x = 5 reaches 1 + 0.5 * 4 = 3. Vertices 0 and 1 run from start to end on
    // the left of the direction, 2 and 3 come back on the right; a bolt towards -x therefore
    // begins at y = -1. With growth 0 the quad has no length but keeps its width and its four
    // vertices.
    const Case cases[] = {
        {{5, 0, 0}, 0.5f, {{1, 1}, {3, 1}, {3, -1}, {1, -1}}},
        {{5, 0, 0}, 1.0f, {{1, 1}, {5, 1}, {5, -1}, {1, -1}}},
        {{5, 0, 0}, 0.0f, {{1, 1}, {1, 1}, {1, -1}, {1, -1}}},
        {{1, 4, 0}, 1.0f, {{0, 0}, {0, 4}, {2, 4}, {2, 0}}},
        {{-3, 0, 0}, 1.0f, {{1, -1}, {-3, -1}, {-3, 1}, {1, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.growth);
        // The marker has to come first, since records without a phase before them are not applied.
        qzLightningEmitter& e =
            Make(Header(), {PropPhase(1, 0.0f, 0.0f), Vector(33, 1, 0, 0),
                            Vector(34, k.end.x, k.end.y, k.end.z), Scalar(37, 2.0f), Scalar(36, k.growth)});
        e.Update(0.1f);
        ASSERT_EQ(e.vertexBuffer->vertexCount, 4u);
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(Vertices()[v].position[0], k.corners[v][0], 1e-5f) << v;
            EXPECT_NEAR(Vertices()[v].position[1], k.corners[v][1], 1e-5f) << v;
            EXPECT_EQ(Vertices()[v].colorA, 0xFFFFFFFFu);
        }
    }
}

TEST_F(qzLightningEmitterTest, RebuildIntervalKeepsTheShapeBetweenCrossings) {
    auto run = [&](float interval) {
        // Nine points on a line along x, so a y other than 0 is sideways displacement. Each run
        // makes a new emitter, and its clock starts from 0.
        qzLightningEmitter& e =
            Make(Header(9), {PropPhase(1, 0.0f, 0.0f), Vector(34, 8, 0, 0), Scalar(36, 1.0f),
                             Scalar(37, 1.0f), Rebuild(interval, 2.0f)});
        std::vector<std::vector<float>> shapes;
        for (int frame = 0; frame < 9; ++frame) {
            // 0.125 is exact in binary, so the sums reach 0.5 and 1.0 without rounding and the
            // rebuilds fall on predictable frames.
            e.Update(0.125f);
            std::vector<float> ys;
            // The heights are copied out because the next update works on the same points.
            for (uint32_t i = 0; i < e.pointsPerBolt; ++i) ys.push_back(e.points[i].y);
            EXPECT_EQ(ys.front(), 0.0f);
            EXPECT_EQ(ys.back(), 0.0f) << "the ends stay on the line";
            shapes.push_back(ys);
        }
        return shapes;
    };
    // Interval 0: a new shape every frame once the bolt has a length.
    const auto every = run(0.0f);
    for (size_t f = 2; f < every.size(); ++f) EXPECT_NE(every[f], every[f - 1]) << f;
    // Interval 0.5 at steps of 0.125: rebuilt when the bolt's time reaches 0.5 and 1.0 (frames 3, 7).
    const auto timed = run(0.5f);
    // Until the first rebuild the inner points lie on the straight line, so frames 0 to 2 have no
    // displacement at all.
    const std::vector<float> straight(9, 0.0f);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(timed[f], straight) << f;
    EXPECT_NE(timed[3], straight);
    for (int f = 4; f < 7; ++f) EXPECT_EQ(timed[f], timed[3]) << f;
    EXPECT_NE(timed[7], timed[6]);
    EXPECT_EQ(timed[8], timed[7]);
}

TEST_F(qzLightningEmitterTest, DescriptionsOutsideTheLimitsAreRefused) {
    // One record more than the 31 that are accepted at the end of this test.
    std::vector<qzPropertyBytes> tooMany(32, Scalar(37, 1.0f));
    const struct {
        const char* name;
        LightningEmitterDesc header;
        std::vector<qzPropertyBytes> records;
    } cases[] = {
        {"one point", Header(1), {}},
        {"no bolts", Header(2, 0), {}},
        {"32 records", Header(), tooMany},
        {"more segments than 16-bit indices reach", Header(16386), {}},
        {"as many as they reach", Header(8193, 3), {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A valid description goes in first, with values unlike those of the cases, so that a
        // refusal can be seen to leave the old points, bolts and records in place.
        qzLightningEmitter& e = Make(Header(3, 2), {Scalar(37, 1.0f)});
        const std::vector<uint8_t> bytes = WriteLightningDescription(k.header, k.records);
        // Capture starts after the valid description, so the message can only come from the
        // refused one.
        LogCapture log;
        EXPECT_FALSE(e.SetDescription(bytes.data(), false));
        EXPECT_TRUE(log.Contains("qzLightningEmitter"));
        EXPECT_EQ(e.pointsPerBolt, 3u);
        EXPECT_EQ(e.boltCount, 2u);
        EXPECT_EQ(e.PropertyCount(), 1u);
    }
    // 31 records are taken.
    std::vector<qzPropertyBytes> most(31, Scalar(37, 1.0f));
    qzLightningEmitter& e = Make(Header(), most);
    EXPECT_EQ(e.PropertyCount(), 31u);
    std::vector<uint8_t> back(e.DescriptionSize());
    e.GetDescription(back.data());
    // Writing the description back gives the same bytes that were read.
    EXPECT_EQ(back, m_bytes);
}

TEST_F(qzLightningEmitterTest, DrawRecordsTheBoltsWithTheGroupsMaterial) {
    ParticleGroupDesc d;
    d.blendMode = 2;
    std::unique_ptr<qzParticleRenderGroup> group(
        static_cast<qzParticleRenderGroup*>(qzCreateParticleRenderer(nullptr, d, 0)));
    qzTexture texture;
    texture.ready = 1;
    group->textureA = &texture;
    qzRenderList::FreeLayerPools();
    qzRenderList::Init();
    qzRenderLayer& layer = *qzRenderList::Layer(qzRenderLayer::kBit_Particles);
    qzRenderContext context;
    {
        qzLightningEmitter& e = Make(Header(4, 2), {PropPhase(1, 0.0f, 0.0f), Vector(34, 3, 0, 0),
                                                    Scalar(36, 1.0f), Scalar(37, 1.0f)});
        e.Update(0.1f);
        e.renderable.Draw(layer, context);
        EXPECT_TRUE(layer_test::Codes(context).empty()) << "no render group";
        e.AttachRenderGroup(group.get());
        EXPECT_EQ(group->userCount, 1);
        e.Update(0.1f);
        e.renderable.Draw(layer, context);
        bool drawn = false;
        for (const auto& r : layer_test::Records(context)) {
            // Only blend states before the draw matter here; one recorded later belongs to
            // restoring the state.
            if (r.code == kCmd_SetBlendState && !drawn) {
                // The unary plus makes a copy of the field, so EXPECT_EQ does not bind a reference
                // to a member of the recorded command.
                EXPECT_EQ(+r.As<qzCmdBlendState>().block, ParticleBlendBlock(2));
            }
            if (r.code == kCmd_SetVertexBuffer) {
                EXPECT_EQ(+r.As<qzCmdVertexBuffer>().buffer, e.vertexBuffer);
            }
            if (r.code == kCmd_DrawIndexed) {
                drawn = true;
                // Four points give 3 segments a bolt and 6 for two bolts: 6 * 4 = 24 vertices and
                // 6 * 2 = 12 triangles.
                EXPECT_EQ(+r.As<qzCmdDrawIndexed>().vertexCount, 24u) << "3 segments of 2 bolts";
                EXPECT_EQ(+r.As<qzCmdDrawIndexed>().primitiveCount, 12u);
            }
        }
        EXPECT_TRUE(drawn);
        m_emitter.reset();
    }
    EXPECT_EQ(group->userCount, 0);
    qzRenderList::FreeLayerPools();
}

// What the draw warm-up is asked for a group's bolts is what their draw binds: the ribbons' pair for the
// group's textures and layer, the mode's blend block, the depth block they draw over (the layer's, or
// none with draw flag 1), the raster block and the ribbons' vertices, sampling the first texture.
TEST_F(qzLightningEmitterTest, TheWarmUpsCombinationIsWhatTheBoltsDraw) {
    struct Case {
        uint32_t blendMode, drawFlag, renderList;
        bool textureB;
        uint32_t textureBMode;
    };
    const Case cases[] = {{2, 0, 1, false, 0}, {0, 1, 2, false, 0}, {5, 0, 2, true, 1}, {1, 1, 1, true, 0}};
    qzRenderList::FreeLayerPools();
    qzRenderList::Init();
    qzRenderLayer& layer = *qzRenderList::Layer(qzRenderLayer::kBit_Particles);
    // The layer's blocks are what is in force for any state the draw does not set itself.
    layer.stateBlock = {&kBlendAlpha, &kDepthTest, &kRasterCullCW};
    qzTexture a, b;
    for (qzTexture* t : {&a, &b}) {
        t->ready = 1;
        // Both sides are powers of two, which is what the two shape flags expected below state.
        t->width = 64, t->height = 32;
        t->format = QZ_DXT1;
        t->levels = 1;
    }
    for (const Case& c : cases) {
        ParticleGroupDesc d;
        d.blendMode = c.blendMode;
        d.renderList = c.renderList;
        d.textureBMode = c.textureBMode;
        std::unique_ptr<qzParticleRenderGroup> group(
            static_cast<qzParticleRenderGroup*>(qzCreateParticleRenderer(nullptr, d, 0)));
        ASSERT_NE(group, nullptr);
        group->textureA = &a;
        group->textureB = c.textureB ? &b : nullptr;
        group->SetRenderLayer(&layer);
        qzLightningEmitter& e =
            Make({4, -1, 0, c.drawFlag, 4, 2, 0.0f, 0.0f},
                 {PropPhase(1, 0.0f, 0.0f), Vector(34, 3, 0, 0), Scalar(36, 1.0f), Scalar(37, 1.0f)});
        e.AttachRenderGroup(group.get());
        e.Update(0.1f);
        qzRenderContext context;
        e.renderable.Draw(layer, context);

        const qzShaderPair* pair = nullptr;
        // Starts from the layer's states and lets recorded commands replace them, so a state the
        // bolts leave alone compares as the layer's.
        const qzBlendBlock* blend = layer.stateBlock.blend;
        const qzDepthBlock* depth = layer.stateBlock.depth;
        const qzRasterBlock* raster = layer.stateBlock.raster;
        const qzGpuBuffer* vertices = nullptr;
        bool drawn = false;
        for (const auto& r : layer_test::Records(context)) {
            // Stops at the draw, as state set afterwards is not what the bolts were drawn with.
            if (r.code == kCmd_DrawIndexed) {
                drawn = true;
                break;
            }
            if (r.code == kCmd_SetShaderPair) pair = r.As<qzCmdShaderPair>().pair;
            if (r.code == kCmd_SetBlendState) blend = r.As<qzCmdBlendState>().block;
            if (r.code == kCmd_SetDepthState) depth = r.As<qzCmdDepthState>().block;
            if (r.code == kCmd_SetRasterState) raster = r.As<qzCmdRasterState>().block;
            if (r.code == kCmd_SetVertexBuffer) vertices = r.As<qzCmdVertexBuffer>().buffer;
        }
        ASSERT_TRUE(drawn) << c.blendMode;
        ASSERT_NE(vertices, nullptr);
        const qzDrawCombination warm = e.renderable.DrawCombination();
        EXPECT_NE(warm.pair, nullptr);
        EXPECT_EQ(warm.pair, pair) << c.blendMode;
        EXPECT_EQ(warm.blend, blend) << c.blendMode;
        EXPECT_EQ(warm.depth, depth) << c.blendMode;
        EXPECT_EQ(warm.raster, raster) << c.blendMode;
        EXPECT_EQ(warm.geometryFormat, int32_t(vertices->vertexFormat));
        // Bolts come as plain vertices without an instance stream, which -1 stands for.
        EXPECT_EQ(warm.instanceFormat, -1);
        EXPECT_EQ(warm.sampling.format, uint32_t(qzTexture::Format(QZ_DXT1)->deviceFormat));
        EXPECT_EQ(warm.sampling.shape, qzDrawSampling::kShape_WidthPow2 | qzDrawSampling::kShape_HeightPow2);
        EXPECT_EQ(warm.vertexSampling.format, 0u) << "bolts read no curves";
        // The same as the manager asks for the group's bolts as it builds its effects.
        EXPECT_EQ(warm, LightningDrawCombination(d, &a, group->textureB, &layer, c.drawFlag == 1));
        // The group dies at the end of this iteration while m_emitter belongs to the fixture, so
        // the emitter has to detach first.
        m_emitter.reset();
    }
    qzRenderList::FreeLayerPools();
}

} // namespace
