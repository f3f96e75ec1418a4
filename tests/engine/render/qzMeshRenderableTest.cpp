// Mesh draws as recorded into the command stream: the shader pair of the mesh lookup by light count,
// skinning, texture transform and fog; bone matrices from register 25, never past the last register;
// clamp addressing for the draw and wrap after it; the indexed draw of the whole buffer; nothing
// without buffers; the three handles given back at destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzMeshRenderable.h"
#include "engine/render/qzPostEffects.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzVertexBuffer.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

using layer_test::Record;
using layer_test::Records;

// Builds a mesh on a real handle table over the fake device and reads its draw back as command
// records. TearDown is part of the test: it checks that the mesh has given its handles back.
class qzMeshRenderableTest : public layer_test::RenderListTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_gpu.created);
        // Published before a test makes its vertex and index buffers.
        m_gpu.device.Publish();
        RenderListTest::SetUp();
        // The fog settings are static, so they are reset on both sides of a test.
        qzPostEffects::ResetDepthFog();
    }
    void TearDown() override {
        // Destroyed first, so that its handles are back before the table is checked.
        m_mesh.reset();
        EXPECT_EQ(m_table.UsedCount(), 0u) << "the mesh kept a handle";
        for (uint32_t i = 0; i < 2; ++i) {
            // Both lists are run while the device still exists, so that no queued release is left
            // for a later test; Rewind then drops the records just handled.
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzPostEffects::ResetDepthFog();
        m_context.Rewind();
        m_context.Reset();
        RenderListTest::TearDown();
        m_gpu.device.Unpublish();
    }

    // A mesh of layout kind (0 plain, 1 skinned, 8 format 10) with three vertices and one triangle.
    void MakeMesh(uint32_t layoutKind) {
        int32_t format = 0;
        uint32_t stride = 0;
        ASSERT_TRUE(qzVertexBuffer::MeshLayout(layoutKind, &format, &stride));
        std::vector<uint8_t> vertices(3 * stride);
        const uint16_t indices[3] = {0, 1, 2};
        // The slots start with a reference for whoever allocated them. The mesh takes its own in
        // the setters, and the Drop calls below give up the first, leaving the mesh as sole
        // holder.
        qzGpuHandleSlot* vb =
            m_table.Allocate(1, 1, qzVertexBuffer::CreateMesh(layoutKind, 3, vertices.data()),
                             qzGpuHandleTable::ReleaseVertexBuffer, nullptr);
        qzGpuHandleSlot* ib = m_table.Allocate(2, 1, qzIndexBuffer::Make(false, 3, 0, indices),
                                               qzGpuHandleTable::ReleaseIndexBuffer, nullptr);
        ASSERT_TRUE(vb && ib && vb->data && ib->data);
        // When a test calls MakeMesh in a loop, this assignment destroys the previous mesh, which
        // gives back its handles.
        m_mesh = std::make_unique<qzMeshRenderable>(&m_table);
        m_mesh->SetVertexBuffer(vb);
        m_mesh->SetIndexBuffer(ib);
        m_table.Drop(vb);
        m_table.Drop(ib);
    }

    std::vector<Record> Draw() {
        // The context is shared and kept between draws; emptying it first means that the records
        // returned belong to this draw alone.
        m_context.Rewind();
        m_context.Reset();
        m_mesh->Draw(Layer(qzRenderLayer::kBit_Scene), m_context);
        return Records(m_context);
    }
    // The vertex-constant upload that starts at first, if any: its register count.
    static int32_t UploadAt(const std::vector<Record>& records, uint32_t first,
                            std::vector<float>* values = nullptr) {
        for (const Record& r : records) {
            if (r.code != kCmd_VertexConstants) continue;
            const qzCmdConstants head = r.As<qzCmdConstants>();
            if (head.first != first) continue;
            if (values) {
                values->resize(size_t(head.count) * 4);
                // The values follow directly after the record's header, four floats to a register.
                std::memcpy(values->data(), r.at + sizeof(qzCmdConstants), values->size() * 4);
            }
            return int32_t(head.count);
        }
        // Tells a missing upload apart from one with a register count.
        return -1;
    }
    static const qzShaderPair* PairOf(const std::vector<Record>& records) {
        for (const Record& r : records)
            if (r.code == kCmd_SetShaderPair) return r.As<qzCmdShaderPair>().pair;
        return nullptr;
    }

    render_test::FakeRenderDevice m_gpu;
    qzGpuHandleTable m_table;
    qzRenderContext& m_context = qzRenderContext::Get(0);
    std::unique_ptr<qzMeshRenderable> m_mesh;
};

TEST_F(qzMeshRenderableTest, ThePairFollowsLightsSkinningTransformAndFog) {
    struct Case {
        uint32_t layoutKind, lights, meshFlags;
        bool fogOn;
        int32_t slot;
    };
    using T = qzShaderTable;
    using M = qzMeshRenderable;
    // The arguments of SelectMesh are skinned, extra vectors, at least one, two, three and four
    // lights, fog, and texture transform. Seven lights select the same pair as four. The last case
    // asks for extra vectors on a plain layout, which has none, and gets the pair without them.
    const Case cases[] = {
        {0, 0, 0, false, T::SelectMesh(false, false, false, false, false, false, false, false)},
        {0, 2, M::kMesh_TexTransform, false,
         T::SelectMesh(false, false, true, true, false, false, false, true)},
        {1, 4, 0, true, T::SelectMesh(true, false, true, true, true, true, true, false)},
        {1, 7, M::kMesh_NoFog, true, T::SelectMesh(true, false, true, true, true, true, false, false)},
        {8, 1, M::kMesh_ExtraVectors, false,
         T::SelectMesh(false, true, true, false, false, false, false, false)},
        {0, 1, M::kMesh_ExtraVectors, false,
         T::SelectMesh(false, false, true, false, false, false, false, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        MakeMesh(c.layoutKind);
        // Assigned in every round, because the setting would otherwise carry over from the case
        // before.
        qzPostEffects::Settings().on = c.fogOn;
        m_mesh->receiver.lightCount = c.lights;
        m_mesh->meshFlags = c.meshFlags;
        const std::vector<Record> records = Draw();
        ASSERT_NE(c.slot, T::kNone);
        EXPECT_EQ(PairOf(records), T::Pair(c.slot));
        // Two registers per light, with the count held at four: 2 lights need 4 registers, and 7
        // lights need 8, as 4 do.
        EXPECT_EQ(UploadAt(records, M::kVReg_Lights), c.lights ? int32_t(2 * std::min(c.lights, 4u)) : -1);
        EXPECT_EQ(UploadAt(records, M::kVReg_TexTransform), c.meshFlags & M::kMesh_TexTransform ? 1 : -1);
        EXPECT_EQ(UploadAt(records, M::kVReg_Fog), c.fogOn && !(c.meshFlags & M::kMesh_NoFog) ? 1 : -1);
        // The extra vectors go out only for layout kind 8; the mesh flag alone does not send them.
        EXPECT_EQ(UploadAt(records, M::kVReg_Extra), c.layoutKind == 8 ? 2 : -1);
    }
}

TEST_F(qzMeshRenderableTest, BonesGoFromRegister25AndNeverPastTheLast) {
    std::vector<Matrix4> bones(120);
    // Marks each matrix with its own index, so the upload shows which bones were sent.
    for (size_t i = 0; i < bones.size(); ++i) bones[i].m[0][0] = float(i);
    for (uint32_t count : {1u, 91u, 120u}) {
        SCOPED_TRACE(count);
        MakeMesh(1);
        // The mesh is given a plain pointer to the matrices, so the vector has to stay alive and
        // unmoved while it draws.
        m_mesh->bones = bones.data();
        m_mesh->boneCount = count;
        std::vector<float> values;
        const int32_t registers = UploadAt(Draw(), qzMeshRenderable::kVReg_Bones, &values);
        // Four registers per bone: 91 bones take 364, so from register 25 the last one used is
        // 388. Of 120 bones the last 29 are left out.
        EXPECT_EQ(registers, int32_t(4 * std::min(count, 91u)));
        EXPECT_LE(qzMeshRenderable::kVReg_Bones + uint32_t(registers), qzMeshRenderable::kVRegCount);
        // A matrix is 16 floats, so this is the first element of the last one: 0 for one bone, and
        // 90 for both 91 and 120.
        EXPECT_EQ(values[values.size() - 16], float(std::min(count, 91u) - 1)) << "the last bone sent";
    }
    MakeMesh(0);
    m_mesh->bones = bones.data();
    m_mesh->boneCount = 4;
    EXPECT_EQ(UploadAt(Draw(), qzMeshRenderable::kVReg_Bones), -1) << "an unskinned format sends none";
}

TEST_F(qzMeshRenderableTest, ClampAddressingHoldsOnlyForTheDraw) {
    MakeMesh(0);
    m_mesh->meshFlags = qzMeshRenderable::kMesh_Clamp;
    std::vector<std::pair<uint32_t, uint32_t>> modes;
    bool drawnBetween = false;
    for (const Record& r : Draw()) {
        if (r.code == kCmd_SamplerAddress) {
            const qzCmdSamplerPair p = r.As<qzCmdSamplerPair>();
            modes.push_back({p.first, p.second});
        }
        if (r.code == kCmd_DrawIndexed) {
            // True only if exactly one sampler record came before the draw, so clamp is already
            // set and wrap has not yet been restored.
            drawnBetween = modes.size() == 1;
            const qzCmdDrawIndexed draw = r.As<qzCmdDrawIndexed>();
            EXPECT_EQ(draw.vertexCount, 3u);
            EXPECT_EQ(draw.startIndex, 0u);
            EXPECT_EQ(draw.primitiveCount, 1u);
        }
    }
    EXPECT_TRUE(drawnBetween);
    // Clamp (3) in both directions before the draw, then wrap (1) in both, so that later draws do
    // not inherit the clamp.
    EXPECT_EQ(modes, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 3}, {1, 1}}));
}

TEST_F(qzMeshRenderableTest, NothingIsRecordedWithoutBothBuffers) {
    MakeMesh(0);
    // Gives back the index buffer handle and leaves the vertex buffer in place, so a single
    // missing buffer is enough to stop the draw.
    m_mesh->SetIndexBuffer(nullptr);
    // Not even state or constants may be recorded, as they would have no draw to serve.
    EXPECT_TRUE(Draw().empty());
}

} // namespace
