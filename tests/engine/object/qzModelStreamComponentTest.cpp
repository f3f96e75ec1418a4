// The model-stream component and its streamer: model paths built from the pak name (bounded), groups
// loaded inside the load cone and dropped outside the keep cone with their subtrees, the state of a
// group between the cones kept, no loads while more than ten are pending, every group inside under
// zeroed cones, and loaded meshes that outlive their model in the scene layer; files not yet in memory
// fetched, checked and relocated by the background loader (driven step by step, and on its thread).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzModel.h"
#include "engine/object/qzModelStreamComponent.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzRenderLayer.h"
#include "tests/engine/object/ModelTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace model_test;

TEST(qzModelStreamComponentTest, BuildModelPathCases) {
    qzModelStreamComponent component;
    component.SetPakName("props");
    struct Case {
        const char* name;
        const char* expected; // null: refused
    };
    const std::string longName(200, 'a');
    const Case cases[] = {
        {"crate", "props:crate.qz3d"},         {"props_env:crate.x", "props:crate.qz3d"},
        {"level:door.mdl", "level:door.qz3d"}, {"level:door", "level:door.qz3d"},
        {"level_env:door", "level:door.qz3d"}, {"env:rock.y", "env:rock.qz3d"},
        {"_env:rock.y", ":rock.qz3d"},         {"a:b.c.d", "a:b.qz3d"},
        {longName.c_str(), nullptr},           {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        char out[qzModelStreamComponent::kPathMax] = "x";
        EXPECT_EQ(component.BuildModelPath(c.name, out, sizeof out), c.expected != nullptr);
        EXPECT_STREQ(out, c.expected ? c.expected : "");
    }
    char small[12];
    EXPECT_FALSE(component.BuildModelPath("crate", small, sizeof small)) << "props:crate.qz3d needs 17 bytes";
    EXPECT_FALSE(component.BuildModelPath("crate", small, 0));
}

// A cone along +z from the origin with the given half angle.
ViewCone Cone(float degrees, Vec3 axis = {0, 0, 1}) {
    const float a = degrees * 3.14159265f / 180.0f;
    ViewCone cone;
    cone.apex = kZeroVector;
    cone.axis = axis;
    cone.axisOverSine = axis * (1.0f / std::sin(a));
    cone.cosine = std::cos(a);
    return cone;
}

// A point at the given angle from +z towards +x, 10 units away.
Vec3 PointAt(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return {10.0f * std::sin(a), 0.0f, 10.0f * std::cos(a)};
}

class qzModelStreamerTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        AddModel("m:tri.qz3d", Triangle());
        m_component = std::make_unique<qzModelStreamComponent>(false);
        m_component->SetPakName("m");
        m_descriptor.assign(qzStreamedGroupDescriptor::kMinSize + 8, 0);
        memcpy(m_descriptor.data() + qzStreamedGroupDescriptor::kName, "tri", 4);
        const float one[3] = {1, 1, 1}, rotation[4] = {0, 0, 0, 1};
        memcpy(m_descriptor.data() + qzStreamedGroupDescriptor::kScale, one, 12);
        memcpy(m_descriptor.data() + qzStreamedGroupDescriptor::kRotation, rotation, 16);
        m_descriptor[qzStreamedGroupDescriptor::kFogAllowed] = 1;
        const uint32_t clamp = 1;
        memcpy(m_descriptor.data() + qzStreamedGroupDescriptor::kClamp, &clamp, 4);
    }
    void TearDown() override {
        m_component.reset();
        ModelFixture::TearDown();
    }
    qzStreamedGroup Group(float degrees, uint32_t subtree, const char* name = nullptr) {
        qzStreamedGroup g;
        if (name) {
            m_named.push_back(m_descriptor);
            memcpy(m_named.back().data() + qzStreamedGroupDescriptor::kName, name, strlen(name) + 1);
            g.descriptor = m_named.back().data();
        }
        g.centre = PointAt(degrees);
        g.radius = 0.0f;
        g.subtreeSize = subtree;
        if (!name) g.descriptor = m_descriptor.data();
        g.descriptorSize = m_descriptor.size();
        return g;
    }
    std::vector<int> Loaded() {
        std::vector<int> loaded;
        for (const qzStreamedGroup& g : m_component->Streamer().Groups()) loaded.push_back(g.loaded);
        return loaded;
    }

    std::vector<uint8_t> m_descriptor;
    std::deque<std::vector<uint8_t>> m_named;
    std::unique_ptr<qzModelStreamComponent> m_component;
};

TEST_F(qzModelStreamerTest, GroupsLoadInsideTheLoadConeAndGoOutsideTheKeepCone) {
    qzModelStreamer& streamer = m_component->Streamer();
    // A (inside) with child B (inside); C between the cones; D outside with child E inside.
    streamer.SetGroups({Group(0, 1), Group(5, 0), Group(35, 0), Group(60, 1), Group(0, 0)});
    const ViewCone load = Cone(30), keep = Cone(40);
    streamer.Walk(load, keep);
    EXPECT_EQ(Loaded(), (std::vector<int>{1, 1, 0, 0, 0}));
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    EXPECT_EQ(scene->RenderableCount(), 2u) << "the meshes stay after their models are gone";
    qzMeshRenderable* mesh = streamer.Groups()[0].meshes;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->meshFlags & qzMeshRenderable::kMesh_Clamp, qzMeshRenderable::kMesh_Clamp);
    EXPECT_EQ(mesh->meshFlags & qzMeshRenderable::kMesh_NoFog, 0u) << "the descriptor allows fog";

    // Between the cones a group keeps its state, loaded or not.
    streamer.LoadGroup(2);
    streamer.Walk(load, keep);
    EXPECT_EQ(Loaded(), (std::vector<int>{1, 1, 1, 0, 0}));

    // Turned away: A leaves the keep cone and takes B with it; C too.
    streamer.Walk(Cone(30, {-1, 0, 0}), Cone(40, {-1, 0, 0}));
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(scene->RenderableCount(), 0u);
}

TEST_F(qzModelStreamerTest, MoreThanTenPendingLoadsPostponeEveryLoad) {
    qzModelStreamer& streamer = m_component->Streamer();
    streamer.SetGroups({Group(0, 0), Group(10, 0)});
    qzModelStreamLoader& loader = m_component->Loader();
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(loader.Request(("m:far" + std::to_string(i) + ".qz3d").c_str()));
    EXPECT_TRUE(loader.Request("m:far0.qz3d")) << "asked again, counted once";
    ASSERT_EQ(m_component->PendingLoads(), 11u);
    streamer.Walk(Cone(30), Cone(40));
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 0}));

    // One of them is refused (no such file): taken out once no walk has taken it.
    LogCapture log;
    ASSERT_TRUE(loader.RunOne());
    m_component->Update(0.0f);
    EXPECT_EQ(m_component->PendingLoads(), 11u) << "ready, until the next poll";
    m_component->Update(0.0f);
    EXPECT_EQ(m_component->PendingLoads(), 10u);
    streamer.Walk(Cone(30), Cone(40));
    EXPECT_EQ(Loaded(), (std::vector<int>{1, 1}));
}

TEST_F(qzModelStreamerTest, AFileNotHereYetIsFetchedByTheLoaderAndLoadsInALaterWalk) {
    qzModelStreamer& streamer = m_component->Streamer();
    streamer.SetGroups({Group(0, 0, "late"), Group(10, 0)});
    streamer.Walk(Cone(30), Cone(40));
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1})) << "the resident one loads at once";
    EXPECT_EQ(m_component->PendingLoads(), 1u);
    EXPECT_FALSE(m_resources.HasHandle("m:late.qz3d")) << "the engine thread starts no read";

    // The file arrives; the loader checks and relocates it, the component's poll makes it ready.
    AddModel("m:late.qz3d", Triangle());
    qzResourceHandle* file = m_handles.back();
    EXPECT_FALSE(file->flags & kResourceRelocated);
    streamer.Walk(Cone(30), Cone(40));
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1})) << "here now, but the loader's until it is done";
    EXPECT_TRUE(m_component->Loader().RunOne());
    EXPECT_FALSE(m_component->Loader().RunOne()) << "nothing more to do";
    EXPECT_TRUE(file->flags & kResourceRelocated) << "on the loader's side";
    m_component->Update(0.0f);
    const int32_t references = file->RefCount();
    streamer.Walk(Cone(30), Cone(40));
    EXPECT_EQ(Loaded(), (std::vector<int>{1, 1}));
    ASSERT_NE(streamer.Groups()[0].meshes, nullptr);
    EXPECT_EQ(m_component->PendingLoads(), 0u);
    EXPECT_EQ(file->RefCount(), references - 1) << "the loader's reference went with the load";
}

TEST_F(qzModelStreamerTest, TheLoadersThreadPreparesARequestedFile) {
    AddModel("m:threaded.qz3d", Triangle());
    qzResourceHandle* file = m_handles.back();
    {
        qzModelStreamComponent component(true);
        qzModelStreamLoader& loader = component.Loader();
        EXPECT_FALSE(loader.IsActive()) << "no thread before the first request";
        ASSERT_TRUE(loader.Request("m:threaded.qz3d"));
        EXPECT_TRUE(loader.IsActive());
        // The thread's work is waited for by polling, as the component's update does each frame.
        while (loader.Poll() == 0) sys::YieldThread();
        EXPECT_TRUE(file->flags & kResourceRelocated);
        qzResourceHandle* taken = loader.TakeReady("m:threaded.qz3d");
        EXPECT_EQ(taken, file);
        m_resources.Release(taken);
        ASSERT_TRUE(loader.Request("m:threaded2.qz3d")); // refused later, released with the loader
    }
    EXPECT_EQ(file->RefCount(), 1) << "only the fixture's reference is left";
}

TEST_F(qzModelStreamerTest, ZeroedConesHoldEveryGroup) {
    qzModelStreamer& streamer = m_component->Streamer();
    streamer.SetGroups({Group(0, 0), Group(90, 0), Group(180, 0)});
    const ViewCone zeroed{};
    streamer.Walk(zeroed, zeroed);
    EXPECT_EQ(Loaded(), (std::vector<int>{1, 1, 1}));
    // The scene layer's default camera is orthographic: its update leaves the cones zeroed too.
    streamer.Update();
    EXPECT_EQ(Loaded(), (std::vector<int>{1, 1, 1}));
}

} // namespace
