// Model futures and named locators that carry a model: a future fires once its model's resource is
// loaded (during attachment when it already is) and takes and returns its own reference; a locator's
// Start sets its model's scrolling and fog bit from the record, AttachToRoot makes the model one of
// its components once, and the locator deletes it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/qzMessageQueue.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzModelFuture.h"
#include "engine/object/qzNamedLocator.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzSceneRoot.h"
#include "tests/engine/object/ModelTestFixture.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace model_test;

class qzModelFutureTest : public ModelFixture {};

TEST_F(qzModelFutureTest, LoadedModelFiresDuringAttachAndReturnsItsReference) {
    AddModel("m:tri.qz3d", Triangle());
    qzModel model("m:tri.qz3d", nullptr, nullptr);
    ASSERT_EQ(model.State(), qzModel::LoadState::kLoaded);
    // Taken after loading, so that the checks compare with whatever is held by then and not with a
    // fixed number.
    const int32_t references = model.Resource()->RefCount();

    FireCount count;
    qzGameObject owner;
    auto* future = new qzModelFuture(model, &CountFire, &count);
    EXPECT_EQ(model.Resource()->RefCount(), references + 1);
    // The owner takes the future over. As the model is already loaded, the future fires, leaves
    // its slot and is gone before this call returns, so the pointer must not be used afterwards
    // although AddComponent returns true.
    ASSERT_TRUE(owner.AddComponent(future));
    EXPECT_EQ(count.fired, 1);
    EXPECT_EQ(owner.GetComponentCount(), 0u);
    EXPECT_EQ(owner.FindComponent(qzModelFuture::kClassId), nullptr);
    EXPECT_EQ(model.Resource()->RefCount(), references) << "the future's reference went with it";
    owner.Update(0.1f);
    EXPECT_EQ(count.fired, 1);
}

// The test plays the reader itself: it takes the request from the queue, completes the load and
// gives back the reader's reference. The model, the future and the reader each hold a reference to
// the handle, and each gives it up on its own.
TEST_F(qzModelFutureTest, ModelWhoseFileArrivesLaterFiresAtTheNextUpdate) {
    // A manager with a reader queue that nothing serves: the file stays unread until the test says.
    qzMessageQueue reads;
    qzResourceManager late(&reads);
    // Models find their manager through this slot, so it is set before the model is built and goes
    // back to the fixture's manager before late is destroyed.
    qzServices::Set(qzServices::kSlot_ResourceManager, &late);
    {
        LogCapture log;
        qzModel model("late.qz3d", nullptr, nullptr);
        ASSERT_EQ(model.State(), qzModel::LoadState::kFailed);
        ASSERT_NE(model.Resource(), nullptr) << "the model keeps its handle";
        qzResourceHandle* handle = model.Resource();

        FireCount count;
        qzGameObject owner;
        ASSERT_TRUE(owner.AddComponent(new qzModelFuture(model, &CountFire, &count)));
        owner.Update(0.1f);
        EXPECT_EQ(count.fired, 0);
        EXPECT_EQ(owner.GetComponentCount(), 1u);

        std::unique_ptr<qzMessage> request(reads.TryPop());
        ASSERT_NE(request, nullptr);
        // The request carries a char array in arg1 that belongs to whoever takes the message; the
        // unique_ptr frees only the message.
        delete[] reinterpret_cast<char*>(request->arg1);
        late.CompleteLoad(handle);
        late.Release(handle); // the reader's reference
        EXPECT_EQ(count.fired, 0) << "a future fires from its update, not from the load";
        owner.Update(0.1f);
        EXPECT_EQ(count.fired, 1);
        EXPECT_EQ(owner.GetComponentCount(), 0u);
        EXPECT_EQ(handle->RefCount(), 1) << "only the model's reference is left";
    }
    // The model held the last reference, so the handle goes at the end of the block.
    EXPECT_EQ(late.HandleCount(), 0u);
    qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
}

// An empty model has no handle, so there is nothing whose loading could fire the future; it just
// stays attached. The factory, given a record with only the class id filled in, makes a future
// with no handle, the default group mask and zeroed words.
TEST_F(qzModelFutureTest, EmptyModelNeverFiresAndFactoryMakesOne) {
    qzModel empty;
    FireCount count;
    qzGameObject owner;
    auto* future = new qzModelFuture(empty, &CountFire, &count);
    EXPECT_EQ(future->GetHandle(), nullptr);
    ASSERT_TRUE(owner.AddComponent(future));
    owner.Update(0.1f);
    EXPECT_EQ(count.fired, 0);
    EXPECT_EQ(owner.GetComponentCount(), 1u);

    qzDescriptorRecord record{};
    record.classId = qzClassId::qzModelFuture;
    std::unique_ptr<qzObject> made(qzCreateObject(qzClassId::qzModelFuture, nullptr, &record));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsA(qzClassId::qzFuture));
    auto* fromFactory = static_cast<qzModelFuture*>(made.get());
    EXPECT_EQ(fromFactory->GetHandle(), nullptr);
    EXPECT_EQ(fromFactory->GetGroupMask(), qzComponent::kDefaultGroupMask);
    for (uintptr_t word : fromFactory->words) EXPECT_EQ(word, 0u);
}

// ---- locators with a model ----

class qzNamedLocatorModelTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        qzModelSpec spec = Triangle();
        spec.hasSkeleton = true;
        spec.skeleton.length = 2.0f;
        AddModel("m:loc.qz3d", spec);
        ASSERT_NE(m_scene.RootEntity(), nullptr);
    }

    // A locator as the factory makes it from its record, holding a fresh model.
    qzNamedLocator* Make(float blendU, float blendV, bool keepNodeBit) {
        qzNamedLocatorRecord record{};
        record.object.entity.header.classId = qzClassId::qzNamedLocator;
        record.object.entity.rotation[0] = 1.0f;
        record.object.layerIndex = -1;
        record.blend[0] = blendU;
        record.blend[1] = blendV;
        record.keepNodeBit = keepNodeBit;
        qzSetRecordText(record.locatorName, "Spot");
        auto* locator = new qzNamedLocator;
        locator->ApplyDescriptor(&record);
        locator->SetSceneRoot(&m_scene);
        // The locator owns the model once SetModel has taken it, and m_model only looks at it: the
        // pointer is dead after the locator is deleted, until the next Make replaces it. The model
        // is given before Start, which sets it up from the record.
        m_model = new qzModel("m:loc.qz3d", nullptr, nullptr);
        EXPECT_TRUE(locator->SetModel(m_model));
        return locator;
    }

    qzSceneRoot m_scene;
    qzModel* m_model = nullptr;
};

TEST_F(qzNamedLocatorModelTest, StartSetsScrollingAndFogFromTheRecord) {
    // In the table a speed other than 0 on either axis, negative ones too, turns scrolling on. A
    // false keepNodeBit sets the no-fog bit on the mesh and a true one leaves it clear.
    struct Case {
        float u, v;
        bool keepNodeBit;
        bool scrolls, noFog;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, false, true},
        {0.5f, 0.0f, false, true, true},
        {0.0f, -0.25f, true, true, false},
        {0.0f, 0.0f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << "," << c.v << " keep " << c.keepNodeBit);
        std::unique_ptr<qzNamedLocator> locator(Make(c.u, c.v, c.keepNodeBit));
        qzMeshRenderable* mesh = m_model->FirstGroup().meshes;
        ASSERT_NE(mesh, nullptr);
        // Leftovers the start must clear or keep.
        m_model->SetScroll(1.0f, 1.0f);
        // SetScroll has just turned scrolling on, so the cases with both speeds 0 show that Start
        // switches it off again. The 0.75 offset has to return to 0 where the model scrolls.
        mesh->texTransform[2] = 0.75f;
        EXPECT_FALSE(locator->IsModelAttached());
        locator->Start();
        EXPECT_EQ(FindNamedLocator("Spot"), locator.get());
        EXPECT_TRUE(locator->IsModelAttached());
        EXPECT_EQ((m_model->flags & qzModel::kFlag_Scroll) != 0, c.scrolls);
        EXPECT_EQ((mesh->meshFlags & qzMeshRenderable::kMesh_TexTransform) != 0, c.scrolls);
        EXPECT_EQ((mesh->meshFlags & qzMeshRenderable::kMesh_NoFog) != 0, c.noFog);
        if (c.scrolls) {
            EXPECT_EQ(m_model->scrollSpeed[0], c.u);
            EXPECT_EQ(m_model->scrollSpeed[1], c.v);
            EXPECT_EQ(mesh->texTransform[2], 0.0f) << "the offsets start again";
        }
        EXPECT_EQ(m_model->GetOwner(), nullptr) << "a component only from AttachToRoot";
        // This model lives on the stack, so the refusal matters: a locator that took it would
        // later delete it.
        qzModel other;
        LogCapture log;
        EXPECT_FALSE(locator->SetModel(&other)) << "one model, given before the start";
        EXPECT_TRUE(log.Contains("SetModel"));
    }
}

TEST_F(qzNamedLocatorModelTest, AttachToRootAddsTheModelOnceAndTheLocatorDeletesIt) {
    // The holder is the locator's first parent, so that AttachToRoot has a real move to make. It
    // lives on the stack and must be out of the root before the test ends.
    qzEntity holder(m_scene.RootEntity(), &m_scene);
    m_scene.RootEntity()->AddChild(&holder);
    qzNamedLocator* locator = Make(0.0f, 0.0f, false);
    holder.AddChild(locator);
    // AttachToRoot moves the locator whether or not it has started, but adds the model only after
    // Start.
    locator->AttachToRoot();
    EXPECT_EQ(locator->GetParent(), m_scene.RootEntity());
    EXPECT_EQ(locator->GetComponentCount(), 0u) << "a model that has not started stays out";

    locator->Start();
    locator->AttachToRoot();
    // The second call must not add the model again; two entries would also advance its time twice,
    // to 1.0 in the update below.
    locator->AttachToRoot();
    EXPECT_EQ(m_model->GetOwner(), locator);
    EXPECT_EQ(locator->GetComponentCount(), 1u);
    EXPECT_TRUE(locator->IsModelAdded());
    locator->Update(0.5f);
    EXPECT_FLOAT_EQ(m_model->time, 0.5f) << "the locator's updates reach the model";

    m_scene.RootEntity()->RemoveChild(locator);
    delete locator; // the model and its meshes go with it: the fixture counts the GPU handles
    m_scene.RootEntity()->RemoveChild(&holder);
}

// Without a model the model fixture is not needed, so this is a plain TEST with its own scene. The
// name is set directly instead of through a record, and the locator can still be found by it once
// started.
TEST(qzNamedLocatorTest, WithoutAModelStartsAndAttachesWithNoComponent) {
    qzSceneRoot scene;
    ASSERT_NE(scene.RootEntity(), nullptr);
    auto* locator = new qzNamedLocator;
    locator->SetSceneRoot(&scene);
    locator->SetLocatorName("Bare");
    locator->Start();
    locator->AttachToRoot();
    EXPECT_EQ(locator->GetParent(), scene.RootEntity());
    EXPECT_FALSE(locator->IsModelAttached());
    EXPECT_EQ(locator->GetComponentCount(), 0u);
    EXPECT_EQ(FindNamedLocator("Bare"), locator);
    // Taken out of the root first, so that the scene does not still list the locator when it is
    // deleted.
    scene.RootEntity()->RemoveChild(locator);
    delete locator;
}

} // namespace
