/*
 * Checks how an entity shares its position with an attached body, walks its components and
 * children during an update, and converts between its parent's space and the world. The small
 * classes below write to the shared Events() list, and the tests compare that list as a whole, so
 * the order of calls is part of what is checked. The list, the death counter and the transform
 * stack outlive a single test, so the fixture clears them first. Updates mostly start at a
 * qzSceneRoot, which empties the stack, walks the tree and then purges destroyed entities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzEntityVariant.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/engine/state/StateTestSupport.h"

namespace {

// A physics body as far as the object model can tell: a transform component with the body's class id.
class FakeBody : public qzTransformComponent {
    // Reporting the physics class id is what makes an entity take this as its body, without any
    // physics world.
    QZ_OBJECT_CLASS(FakeBody, qzTransformComponent, qzClassId::qzPhysicsComponent)

public:
    // Counted so that a test can tell whether the entity or the test itself deleted the body.
    ~FakeBody() override { ++deaths; }
    // Does not call the base, so an update never moves the body by itself.
    void Update(float) override { Events().push_back("body.Update"); }
    static inline int deaths = 0;
};

// Moves its owner while the components are updated.
class MovingComponent : public qzComponent {
public:
    // The cast is unchecked: add this component to a qzEntity only.
    void Update(float) override { static_cast<qzEntity*>(GetOwner())->SetPosition({5.0f, 0.0f, 0.0f}); }
};

// Logs the position on top of stack 2 when its update begins.
class TopLogger : public qzGameObject {
public:
    void Update(float step) override {
        Vec3 top;
        // Read before the base update, so it shows what the objects above have pushed. Rotation
        // and scale are not wanted and passed as null.
        qzTransformStack::Top(kStack, &top, nullptr, nullptr);
        // Cut to a whole number, so tests should use whole positions.
        Events().push_back("top " + std::to_string(int(top.x)));
        qzGameObject::Update(step);
    }
};

void ExpectEntityNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Resets the shared state on both sides of a test, so that a level left on the stack reaches
// neither the next test here nor those of other files.
class qzEntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        FakeBody::deaths = 0;
        qzTransformStack::Reset();
    }
    void TearDown() override { qzTransformStack::Reset(); }
};

TEST_F(qzEntityTest, AttachingABodyHandsItTheEntityPositionAndDetachingGivesItBack) {
    qzEntity entity;
    entity.SetPosition({3.0f, 4.0f, 5.0f});
    FakeBody* body = new FakeBody;
    ASSERT_TRUE(entity.AddComponent(body));
    // AddComponent recognises the body by its class and puts it in the body's own place: it is
    // counted as a component but has no slot.
    EXPECT_EQ(entity.GetBody(), body);
    EXPECT_TRUE(entity.OwnsBody());
    EXPECT_EQ(entity.GetComponentCount(), 1u);
    EXPECT_EQ(entity.GetComponentInSlot(0), nullptr) << "the body takes no slot";
    EXPECT_EQ(entity.GetTransformComponent(), body);
    Vec3 position;
    EXPECT_EQ(*body->GetPosition(&position), (Vec3{3.0f, 4.0f, 5.0f}));
    // The position has moved into the body and the entity's own is zeroed, yet GetPosition() still
    // answers with the old place because it now asks the body.
    EXPECT_EQ(entity.LocalPosition(), (Vec3{}));
    EXPECT_EQ(*entity.GetPosition(&position), (Vec3{3.0f, 4.0f, 5.0f}));

    // Moves the body only. Detaching then hands back the body's present position, 3 + 1 = 4 in x,
    // and not the one given at attaching.
    body->Translate({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(entity.RemoveComponent(body));
    EXPECT_EQ(entity.LocalPosition(), (Vec3{4.0f, 4.0f, 5.0f}));
    EXPECT_EQ(entity.GetBody(), nullptr);
    EXPECT_EQ(entity.GetComponentCount(), 0u);
    EXPECT_EQ(entity.GetTransformComponent(), nullptr);
    EXPECT_EQ(body->GetOwner(), nullptr);
    EXPECT_EQ(FakeBody::deaths, 0) << "a detached body is the caller's";
    delete body;
}

TEST_F(qzEntityTest, ASecondBodyIsAnOrdinaryComponentAndTheSameBodyIsRefused) {
    // Declared outside the block because the entity takes it over; the end of the block deletes
    // both bodies.
    FakeBody* second = new FakeBody;
    {
        qzEntity entity;
        FakeBody* first = new FakeBody;
        EXPECT_TRUE(entity.AddComponent(first));
        // Refusing matters for the count as well, which is 2 and not 3 further down.
        EXPECT_FALSE(entity.AttachBody(first));
        EXPECT_TRUE(entity.AddComponent(second));
        EXPECT_EQ(entity.GetBody(), first);
        // With the body's place taken, another body goes into the first free slot like any
        // component.
        EXPECT_EQ(entity.GetComponentInSlot(0), second);
        EXPECT_EQ(entity.GetComponentCount(), 2u);

        EXPECT_EQ(entity.FindComponent(qzClassId::qzPhysicsComponent), first);
        qzComponent* found[3] = {};
        // Searching by the base class finds derived ones too, the body first and then the slots.
        // The result is capped by the room given: 2 match, but room for 1 gives 1 and room for 0
        // gives 0.
        EXPECT_EQ(entity.FindComponents(found, 3, qzClassId::qzTransformComponent), 2u);
        EXPECT_EQ(found[0], first);
        EXPECT_EQ(found[1], second);
        EXPECT_EQ(entity.FindComponents(found, 1, qzClassId::qzTransformComponent), 1u);
        EXPECT_EQ(entity.FindComponents(found, 0, qzClassId::qzTransformComponent), 0u);

        // The body is updated before the slots, with the updating byte set.
        entity.UpdateComponents(0.1f);
        EXPECT_EQ(Events(), (Strings{"body.Update", "body.Update"}));
    }
    EXPECT_EQ(FakeBody::deaths, 2) << "both were owned";
}

TEST_F(qzEntityTest, ADeletedBodyLeavesItsEntity) {
    qzEntity entity;
    FakeBody* body = new FakeBody;
    ASSERT_TRUE(entity.AttachBody(body));
    // The dying body has to detach itself, or the entity would delete it a second time at the end
    // of the test.
    delete body;
    EXPECT_EQ(entity.GetBody(), nullptr);
    EXPECT_EQ(entity.GetComponentCount(), 0u);
    EXPECT_EQ(entity.GetTransformComponent(), nullptr);
}

TEST_F(qzEntityTest, DestroyDuringTheWalkStillUpdatesTheEntityAndPurgesItAfterTheSceneRootUpdate) {
    qzSceneRoot root;
    ASSERT_NE(root.RootEntity(), nullptr);
    auto* first = new RecordingEntity("a");
    auto* second = new RecordingEntity("b");
    auto* grandchild = new RecordingEntity("c");
    root.RootEntity()->AddChildEntity(first);
    root.RootEntity()->AddChildEntity(second);
    second->AddChildEntity(grandchild);
    // The victim comes later in the same walk, so this shows that destroying only marks it: b and
    // its child c are still updated, and both are removed and deleted after the walk.
    first->destroyOnUpdate = second;

    root.Update(1.0f / 60.0f);
    EXPECT_EQ(Events(),
              (Strings{"a.Update", "b.Update", "c.Update", "b.OnRemove", "~b", "c.OnRemove", "~c"}));
    EXPECT_EQ(root.RootEntity()->GetChildCount(), 1u);
    EXPECT_EQ(qzTransformStack::Depth(kStack), -1) << "the update leaves stack 2 as it found it";

    Events().clear();
    // The entity it points to has been deleted by now.
    first->destroyOnUpdate = nullptr;
    root.Update(1.0f / 60.0f);
    EXPECT_EQ(Events(), (Strings{"a.Update"}));
}

TEST_F(qzEntityTest, TheSceneRootStartsFromAnEmptyStack) {
    qzSceneRoot root;
    auto* logger = new TopLogger;
    root.RootEntity()->AddChild(logger);
    // Left over by some earlier walk.
    qzTransformStack::Push({7.0f, 0.0f, 0.0f}, kIdentityQuat, {1.0f, 1.0f, 1.0f}, 0, kStack);
    qzTransformStack::Push({8.0f, 0.0f, 0.0f}, kIdentityQuat, {1.0f, 1.0f, 1.0f}, 0, kStack);
    root.Update(0.0f);
    // Neither 7 nor 8 comes through, so the root dropped the leftovers before it walked the tree.
    EXPECT_EQ(Events(), (Strings{"top 0"}));
    EXPECT_EQ(qzTransformStack::Depth(kStack), -1);
}

TEST_F(qzEntityTest, SetPositionDuringTheComponentUpdateMovesTheChildrenOfThatFrame) {
    qzSceneRoot root;
    auto* entity = new qzEntity;
    entity->SetInheritFlags(qzTransformStack::kInheritTranslate);
    root.RootEntity()->AddChildEntity(entity);
    entity->AddComponent(new MovingComponent);
    entity->AddChild(new TopLogger);

    root.Update(0.0f);
    // The entity's transform is pushed after its components have run; pushed earlier, the child
    // would have seen 0.
    EXPECT_EQ(Events(), (Strings{"top 5"}));
    EXPECT_EQ(entity->LastSetPosition(), (Vec3{5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(entity->Moved()) << "cleared at the end of the update";
    EXPECT_FALSE(entity->UpdatingComponents());
}

TEST_F(qzEntityTest, ConversionsHandBackTheirInputUnlessTheBodyLivesInParentSpace) {
    struct Case {
        const char* name;
        bool entityParent;
        uint32_t flags;
    };
    // Parent space needs both the flag bit and a parent that is an entity. Each case lacks at
    // least one of them.
    const Case cases[] = {
        {"no parent", false, qzEntity::kInheritBodyInParentSpace | 7},
        {"entity parent without the bit", true, 7},
        {"game-object parent with the bit", false, qzEntity::kInheritBodyInParentSpace | 7},
    };
    const Vec3 point = {1.0f, 2.0f, 3.0f};
    // Of unit length, as 0.36 + 0.64 = 1.
    const Quat rotation = Quat{0.0f, 0.0f, 0.6f, 0.8f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzEntity entityParent;
        qzGameObject objectParent;
        // Away from the origin, so a conversion done by mistake would change the point.
        entityParent.SetPosition({10.0f, 0.0f, 0.0f});
        auto* child = new qzEntity;
        child->SetInheritFlags(c.flags);
        // The game-object parent is chosen by how the case's name begins, so renaming that case
        // would leave its child without a parent.
        if (c.entityParent)
            entityParent.AddChildEntity(child);
        else if (std::string(c.name).find("game-object") == 0)
            objectParent.AddChild(child);
        EXPECT_FALSE(child->KeepsBodyInParentSpace());
        EXPECT_EQ(child->ParentToWorld(point), point);
        EXPECT_EQ(child->WorldToLocalPoint(point), point);
        EXPECT_FALSE(Quat::NotEqual(child->LocalToWorldRotation(rotation), rotation));
        EXPECT_FALSE(Quat::NotEqual(child->WorldToLocalRotation(rotation), rotation));
        // A child with a parent is deleted by that parent at the end of the pass.
        if (!child->GetParent()) delete child;
    }
}

TEST_F(qzEntityTest, ParentSpaceConversionsGoThroughTheParentsWorldTransform) {
    qzEntity parent;
    parent.SetPosition({10.0f, 0.0f, 0.0f});
    parent.SetLocalScale({2.0f, 2.0f, 2.0f});
    // Sine and cosine of 45 degrees, half the angle of a quarter turn, as a quaternion needs.
    const float half = std::sqrt(0.5f);
    parent.SetLocalRotation(Quat{0.0f, 0.0f, half, half}); // a quarter turn about z
    auto* child = new qzEntity;
    child->SetInheritFlags(qzEntity::kInheritBodyInParentSpace | qzTransformStack::kInheritTranslate |
                           qzTransformStack::kInheritRotate | qzTransformStack::kInheritScale);
    parent.AddChildEntity(child);
    ASSERT_TRUE(child->KeepsBodyInParentSpace());

    // Scaled by 2, turned a quarter about z, moved by 10 along x.
    const Vec3 world = child->ParentToWorld({1.0f, 0.0f, 0.0f});
    // Step by step: (1, 0, 0) scaled is (2, 0, 0), turned is (0, 2, 0), moved is (10, 2, 0).
    // Another order of steps would end elsewhere.
    ExpectEntityNear(world, {10.0f, 2.0f, 0.0f});
    ExpectEntityNear(child->WorldToLocalPoint(world), {1.0f, 0.0f, 0.0f});
    // The identity goes in, so what comes out is the parent's turn alone.
    const Quat turned = child->LocalToWorldRotation(kIdentityQuat);
    EXPECT_NEAR(turned.z, half, 1e-6f);
    const Quat back = child->WorldToLocalRotation(turned);
    EXPECT_NEAR(back.w, 1.0f, 1e-6f);
    EXPECT_NEAR(back.z, 0.0f, 1e-6f);

    Vec3 position, scale;
    Quat rotation;
    // Set in parent space, so the world transform must give the same point as ParentToWorld above.
    child->SetPosition({1.0f, 0.0f, 0.0f});
    child->GetWorldTransform(&position, &rotation, &scale);
    ExpectEntityNear(position, {10.0f, 2.0f, 0.0f});
    ExpectEntityNear(scale, {2.0f, 2.0f, 2.0f});
    EXPECT_EQ(qzTransformStack::Depth(kStack), -1);
}

TEST_F(qzEntityTest, AParentSpaceBodyIsPutBackWhenItsParentMoved) {
    qzSceneRoot root;
    auto* parent = new qzEntity;
    auto* child = new qzEntity;
    root.RootEntity()->AddChildEntity(parent);
    parent->AddChildEntity(child);
    child->SetInheritFlags(qzEntity::kInheritBodyInParentSpace | qzTransformStack::kInheritTranslate);
    FakeBody* body = new FakeBody;
    ASSERT_TRUE(child->AddComponent(body));
    child->SetPosition({1.0f, 0.0f, 0.0f});
    // Settles the first placement, so that the next update reacts to the parent's move alone.
    root.Update(1.0f / 60.0f);

    body->SetPosition({7.0f, 7.0f, 7.0f}); // drifted
    parent->SetPosition({2.0f, 0.0f, 0.0f});
    root.Update(1.0f / 60.0f);
    Vec3 position;
    // The body holds its place in the parent's space, so it returns to 1 and not to the world
    // position 2 + 1 = 3.
    EXPECT_EQ(*body->GetPosition(&position), (Vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(child->BodyMoved());
}

TEST_F(qzEntityTest, RecordsApplyAndFillPositionScaleAndRotation) {
    // Record and name share one block because the record refers to its name, and the factory call
    // below is given the block's bytes as the range around both.
    struct Block {
        qzEntityRecord record;
        char name[8];
    } block = {};
    block.record.header.classId = qzClassId::qzEntity;
    qzSetRecordVec3(block.record.position, {1.0f, 2.0f, 3.0f});
    qzSetRecordVec3(block.record.scale, {4.0f, 5.0f, 6.0f});
    qzSetRecordQuat(block.record.rotation, Quat{0.0f, 1.0f, 0.0f, 0.0f});
    // Five letters and the closing zero.
    memcpy(block.name, "crate", 6);
    ASSERT_TRUE(qzSetRecordName(&block.record, block.name));

    qzEntity fromRecord(&block.record, nullptr, nullptr);
    EXPECT_STREQ(fromRecord.GetName(), "crate");
    EXPECT_EQ(fromRecord.GetNameHash(), HashString("crate", 5)) << "hashed at construction";
    EXPECT_EQ(fromRecord.LocalPosition(), (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(fromRecord.LocalScale(), (Vec3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(fromRecord.LocalRotation().y, 1.0f);

    // The class asked for differs from the one in the record's header. No parent is given, so the
    // test has to delete the object.
    qzObject* made = qzCreateObject(qzClassId::qzEntityVariant, nullptr, &block.record,
                                    {reinterpret_cast<const uint8_t*>(&block), sizeof block});
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsA(qzClassId::qzEntity));
    auto* variant = static_cast<qzEntity*>(made);
    EXPECT_EQ(variant->GetNameHash(), HashString("crate", 5)) << "started when made";
    variant->SetPosition({9.0f, 9.0f, 9.0f});
    // Written over the record the object was made from, which shows that the position is replaced
    // while the name reference stays.
    variant->FillDescriptor(&block.record);
    EXPECT_EQ(qzRecordVec3(block.record.position), (Vec3{9.0f, 9.0f, 9.0f}));
    EXPECT_STREQ(qzRecordName(&block.record), "crate") << "the name is not written";
    delete made;
}

} // namespace
