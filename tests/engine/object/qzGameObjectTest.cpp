/*
 * Checks how a game object holds its components and children while they are attached, found,
 * started, updated and destroyed. Recording objects and components append to a shared Events()
 * log, and the tests of order compare that whole log, clearing it first where building the objects
 * has already written to it. Transforms pass from parent to child through a shared stack, which
 * probe components read from inside an update. An object deletes the heap components still
 * attached to it, while a removed one goes back to the caller, and the tests free memory by that
 * rule.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/engine/object/ObjectTestSupport.h"

namespace {

// The event log and the transform stack outlive a single test, so both are emptied before each
// one; otherwise entries left by an earlier test would break the comparisons.
class qzGameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        qzTransformStack::Reset();
    }
    void TearDown() override { qzTransformStack::Reset(); }
};

TEST_F(qzGameObjectTest, EighthComponentOpensASecondChunkAndTheLowestFreeSlotIsReused) {
    qzGameObject object;
    std::vector<RecordingComponent*> components;
    for (int i = 0; i < 8; ++i) {
        components.push_back(new RecordingComponent("c" + std::to_string(i)));
        ASSERT_TRUE(object.AddComponent(components.back()));
    }
    // Slots come in chunks of seven: the eighth component does not fit the first chunk, so the
    // capacity goes from 7 to 14.
    EXPECT_EQ(object.GetSlotCapacity(), 14u);
    EXPECT_EQ(object.GetComponentCount(), 8u);
    EXPECT_EQ(object.GetNextFreeSlot(), 8u);
    EXPECT_EQ(object.GetComponentInSlot(7), components[7]);

    ASSERT_TRUE(object.RemoveComponent(components[2]));
    EXPECT_EQ(object.GetNextFreeSlot(), 2u);
    EXPECT_EQ(object.GetComponentInSlot(2), nullptr);
    RecordingComponent* reused = new RecordingComponent("r");
    ASSERT_TRUE(object.AddComponent(reused));
    EXPECT_EQ(object.GetComponentInSlot(2), reused);
    // With slot 2 filled again the lowest free slot is once more 8, the first one after the eight
    // in use.
    EXPECT_EQ(object.GetNextFreeSlot(), 8u);
    EXPECT_EQ(object.GetComponentCount(), 8u);
    // The removed one now belongs to the caller.
    EXPECT_EQ(components[2]->GetOwner(), nullptr);
    delete components[2];
}

TEST_F(qzGameObjectTest, RemovedComponentIsDetachedNotDeleted) {
    qzGameObject object;
    RecordingComponent* component = new RecordingComponent("c");
    ASSERT_TRUE(object.AddComponent(component));
    EXPECT_EQ(component->GetOwner(), &object);
    EXPECT_TRUE(object.IsComponentOwned(0));
    // A refused call must leave no trace: the log below holds one attach and one detach although
    // AddComponent() and RemoveComponent() were each called three times.
    EXPECT_FALSE(object.AddComponent(component)) << "attached already";
    EXPECT_TRUE(object.RemoveComponent(component));
    EXPECT_FALSE(object.RemoveComponent(component));
    EXPECT_FALSE(object.AddComponent(nullptr));
    EXPECT_FALSE(object.RemoveComponent(nullptr));
    EXPECT_EQ(Events(), (Strings{"c.OnAttach", "c.OnDetach"}));
    EXPECT_EQ(object.GetComponentCount(), 0u);
    delete component;
}

// Holds two components inside the object itself, one of which can be destroyed early through the
// optional. Neither may be deleted by the object, as they were not allocated on their own.
struct WithMember : qzGameObject {
    QZ_OBJECT_CLASS_SHARED_ID(WithMember)

public:
    RecordingComponent member{"member"};
    std::optional<RecordingComponent> optional;
};

TEST_F(qzGameObjectTest, MemberComponentIsNotOwnedAndItsDestructorClearsItsSlot) {
    {
        WithMember* object = new WithMember;
        object->optional.emplace("optional");
        ASSERT_TRUE(object->AddComponent(&object->member));
        ASSERT_TRUE(object->AddComponent(&*object->optional));
        ASSERT_TRUE(object->AddComponent(new RecordingComponent("heap")));
        EXPECT_FALSE(object->IsComponentOwned(0));
        EXPECT_FALSE(object->IsComponentOwned(1));
        EXPECT_TRUE(object->IsComponentOwned(2));
        // The owner slot is the address of the slot that points back at the component. Through it
        // the slot can be found again from the component's side.
        EXPECT_NE(object->member.GetOwnerSlot(), nullptr);
        EXPECT_EQ(*object->member.GetOwnerSlot(), &object->member);

        // Destroys the component while it is still attached. Slot 1 must be emptied and the count
        // fall from 3 to 2, or the object would keep a dangling pointer.
        object->optional.reset();
        EXPECT_EQ(object->GetComponentInSlot(1), nullptr);
        EXPECT_EQ(object->GetComponentCount(), 2u);
        EXPECT_EQ(object->GetNextFreeSlot(), 1u);

        Events().clear();
        // Members of the derived class are destroyed before the base destructor runs, so the
        // member leaves its slot first and the base then finds only the heap component to delete.
        // That gives the order in the log below.
        delete object;
    }
    // Each is destroyed exactly once: the member by its owner's destruction, the heap one by delete.
    EXPECT_EQ(Events(), (Strings{"~member", "~heap"}));
}

TEST_F(qzGameObjectTest, DeletingAnAttachedComponentTakesItOutOfItsSlot) {
    qzGameObject object;
    RecordingComponent* component = new RecordingComponent("c");
    ASSERT_TRUE(object.AddComponent(component));
    delete component;
    EXPECT_EQ(object.GetComponentInSlot(0), nullptr);
    EXPECT_EQ(object.GetComponentCount(), 0u);
}

TEST_F(qzGameObjectTest, FindComponentsInSlotOrderUpToTheirCount) {
    qzGameObject object;
    auto* transform = new qzTransformComponent;
    auto* first = new RecordingComponent("first");
    auto* second = new RecordingComponent("second");
    for (qzComponent* c : {static_cast<qzComponent*>(first), static_cast<qzComponent*>(transform),
                           static_cast<qzComponent*>(second)})
        ASSERT_TRUE(object.AddComponent(c));

    EXPECT_EQ(object.FindComponent(kRecordingComponentId), first);
    EXPECT_EQ(object.FindComponent(qzClassId::qzTransformComponent), transform);
    // Asking for the base class id matches whatever component comes first in slot order, here the
    // one in slot 0.
    EXPECT_EQ(object.FindComponent(qzClassId::qzComponent), first);
    EXPECT_EQ(object.FindComponent(qzClassId::qzDataComponent), nullptr);

    qzComponent* out[3] = {};
    // A marker value that is only compared and never dereferenced. It shows that a call with room
    // for 0 results writes nothing to the array.
    qzComponent* const untouched = reinterpret_cast<qzComponent*>(&object);
    out[0] = untouched;
    EXPECT_EQ(object.FindComponents(out, 0, qzClassId::qzComponent), 0u);
    EXPECT_EQ(out[0], untouched);
    EXPECT_EQ(object.FindComponents(out, 3, kRecordingComponentId), 2u);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out[1], second);
    // Three components match, but the array is said to hold two, so the search stops after slots 0
    // and 1 and reports 2.
    EXPECT_EQ(object.FindComponents(out, 2, qzClassId::qzComponent), 2u);
    EXPECT_EQ(out[1], transform);
}

TEST_F(qzGameObjectTest, TransformComponentIsRememberedUntilRemoved) {
    qzGameObject object;
    qzTransformComponent transform;
    // The transform lives on the stack, and the object keeps a separate pointer to it besides the
    // slot. Removal has to clear that pointer too.
    ASSERT_TRUE(object.AddComponent(&transform));
    EXPECT_EQ(object.GetTransformComponent(), &transform);
    ASSERT_TRUE(object.RemoveComponent(&transform));
    EXPECT_EQ(object.GetTransformComponent(), nullptr);
}

TEST_F(qzGameObjectTest, RemoveChildOfAnotherListIsRefusedAndChangesNothing) {
    qzGameObject parent, other;
    qzGameObject* child = new qzGameObject;
    ASSERT_TRUE(other.AddChild(child));
    // The child hangs under other, so the refusal must not unlink it there or reset its parent.
    EXPECT_FALSE(parent.RemoveChild(child));
    EXPECT_EQ(child->GetParent(), &other);
    EXPECT_EQ(other.GetChildCount(), 1u);
    EXPECT_TRUE(other.RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(other.GetChildCount(), 0u);
    // A removed child belongs to the caller again, so the test deletes it.
    delete child;
}

TEST_F(qzGameObjectTest, DeletedChildLeavesItsParentsList) {
    qzGameObject parent;
    qzGameObject* a = new qzGameObject;
    qzGameObject* b = new qzGameObject;
    parent.AddChild(a);
    parent.AddChild(b);
    // The child is deleted without RemoveChild(), so its destructor has to unlink it; b must then
    // be first in the list.
    delete a;
    EXPECT_EQ(parent.GetChildCount(), 1u);
    EXPECT_EQ(parent.FirstChild(), b);
}

// root: components c1, c2; children a (component ca; child a1) and b.
struct Tree {
    RecordingObject* root = new RecordingObject("root");
    RecordingObject* a = new RecordingObject("a");
    RecordingObject* a1 = new RecordingObject("a1");
    RecordingObject* b = new RecordingObject("b");
    RecordingComponent* c1 = new RecordingComponent("c1");
    RecordingComponent* c2 = new RecordingComponent("c2");
    RecordingComponent* ca = new RecordingComponent("ca");

    Tree() {
        root->AddComponent(c1);
        root->AddComponent(c2);
        root->AddChild(a);
        root->AddChild(b);
        a->AddComponent(ca);
        a->AddChild(a1);
        // Drops the attach events of the building above, so that a test's log starts with its own
        // calls.
        Events().clear();
    }
    // Only the root is deleted here: the components and children attached below it are deleted
    // along with their objects.
    ~Tree() { delete root; }
};

TEST_F(qzGameObjectTest, UpdateRunsComponentsBeforeChildrenAndParentsBeforeChildren) {
    Tree tree;
    tree.root->Update(1.0f / 60.0f);
    EXPECT_EQ(Events(), (Strings{"root.Update depth 0", "c1.Update", "c2.Update", "a.Update depth 1",
                                 "ca.Update", "a1.Update depth 2", "b.Update depth 1"}));
    // Depth is -1 for an empty stack and 0 with one entry, which is why the root logs depth 0 and
    // a1, two levels down, logs 2.
    EXPECT_EQ(qzTransformStack::Depth(qzTransformStack::kSceneStack), -1) << "every push popped";
}

TEST_F(qzGameObjectTest, StartTreeStartsTheObjectThenItsComponentsThenItsChildren) {
    Tree tree;
    tree.root->StartTree();
    // Each child logs the parent it sees, so the link to the parent is already in place when
    // Start() runs.
    EXPECT_EQ(Events(), (Strings{"root.Start", "c1.Start", "c2.Start", "a.Start under root", "ca.Start",
                                 "a1.Start under a", "b.Start under root"}));
}

TEST_F(qzGameObjectTest, ComponentThatDeletesItselfInItsUpdateLeavesAHoleAndTheRestStillRun) {
    qzGameObject object;
    auto* leaving = new RecordingComponent("leaving");
    // Makes the component remove and delete itself from inside the object's loop over its slots.
    // The loop must not touch it afterwards, and the slots must not close up, or the component in
    // slot 2 could be skipped.
    leaving->removeAndDeleteOnUpdate = true;
    object.AddComponent(new RecordingComponent("before"));
    object.AddComponent(leaving);
    object.AddComponent(new RecordingComponent("after"));
    Events().clear();
    object.Update(0.5f);
    EXPECT_EQ(Events(),
              (Strings{"before.Update", "leaving.Update", "leaving.OnDetach", "~leaving", "after.Update"}));
    EXPECT_EQ(object.GetComponentInSlot(1), nullptr);
    EXPECT_EQ(object.GetComponentCount(), 2u);
}

TEST_F(qzGameObjectTest, PurgeDeletesDestroyedObjectsDeepestFirstWithWhatRemainsBelowThem) {
    RecordingObject root("root");
    auto* a = new RecordingObject("a");
    auto* a1 = new RecordingObject("a1");
    auto* a2 = new RecordingObject("a2");
    auto* b = new RecordingObject("b");
    root.AddChild(a);
    root.AddChild(b);
    a->AddChild(a1);
    a->AddChild(a2);
    a->AddComponent(new RecordingComponent("ca"));
    Events().clear();

    // Only a1 and a are marked. a2 is not, but it goes as well because it is still below a when a
    // is deleted.
    a1->RequestDestroy();
    a->RequestDestroy();
    EXPECT_TRUE(a->IsDestroyRequested());
    // Requesting changes nothing in the tree until the purge.
    root.Update(0.0f);
    EXPECT_EQ(root.GetChildCount(), 2u);
    Events().clear();

    qzGameObject::PurgeDestroyed(&root);
    // a1 is deeper than a and goes first. The line for ~a comes before those of a2 and ca because
    // a derived destructor logs before the base destructor deletes what is still attached,
    // children ahead of components.
    EXPECT_EQ(Events(), (Strings{"a1.OnRemove", "~a1", "a.OnRemove", "~a", "a2.OnRemove", "~a2", "~ca"}));
    EXPECT_EQ(root.GetChildCount(), 1u);
    EXPECT_EQ(root.FirstChild(), b);
}

TEST_F(qzGameObjectTest, RequestDestroyCallsOnDestroyRequestedThenSetsTheFlag) {
    RecordingObject object("o");
    object.RequestDestroy();
    EXPECT_EQ(Events(), (Strings{"o.OnDestroyRequested"}));
    // The mask leaves the object's other flags out of the comparison.
    EXPECT_EQ(object.GetFlags() & qzGameObject::kFlagDestroyRequested, qzGameObject::kFlagDestroyRequested);
}

TEST_F(qzGameObjectTest, StartHashesTheNameAndAnOwnedNameIsACopy) {
    qzGameObject unnamed;
    unnamed.Start();
    EXPECT_EQ(unnamed.GetNameHash(), HashStringConst(""));

    qzGameObject named;
    std::string text = "Player";
    ASSERT_TRUE(named.SetOwnedName(text));
    // Changing the source string after the call shows that the object does not point into it.
    text = "changed";
    named.Start();
    EXPECT_STREQ(named.GetName(), "Player");
    EXPECT_EQ(named.GetNameHash(), HashStringConst("Player"));
    EXPECT_TRUE(named.GetFlags() & qzGameObject::kFlagNameOwned);
    // A null name reads back as an empty string, not as null, and the flag for the owned copy is
    // dropped with the old name.
    named.SetName(nullptr);
    EXPECT_STREQ(named.GetName(), "");
    EXPECT_FALSE(named.GetFlags() & qzGameObject::kFlagNameOwned);
}

// Reads the top of stack 2 while its owner's components update.
struct TopProbe : qzComponent {
    // Runs during the owner's update, when the owner's transform is on top of the stack, so the
    // probe keeps what the owner passes on to its children.
    void Update(float) override {
        qzTransformStack::Top(qzTransformStack::kSceneStack, &position, &rotation, &scale);
    }
    Vec3 position, scale;
    Quat rotation;
};

// Carries the entity's class id and nothing else of an entity, which is enough for IsEntity() to
// say yes.
struct EntityLike : qzGameObject {
    QZ_OBJECT_CLASS(EntityLike, qzGameObject, qzClassId::qzEntity)
};

qzTransformComponent* Transform(Vec3 position, Vec3 scale) {
    auto* transform = new qzTransformComponent;
    transform->SetPosition(position);
    transform->SetScale(scale);
    return transform;
}

TEST_F(qzGameObjectTest, EntityAddsItsPositionToTheParentsWhereOtherObjectsInheritByTheirFlags) {
    qzGameObject parent;
    parent.AddComponent(Transform({1, 2, 3}, {2, 2, 2}));
    auto* parentProbe = new TopProbe;
    parent.AddComponent(parentProbe);

    auto* plain = new qzGameObject;
    plain->SetInheritFlags(qzTransformStack::kInheritTranslate | qzTransformStack::kInheritRotate |
                           qzTransformStack::kInheritScale);
    plain->AddComponent(Transform({1, 0, 0}, {1, 1, 1}));
    auto* plainProbe = new TopProbe;
    plain->AddComponent(plainProbe);

    auto* entity = new EntityLike;
    // Both children inherit by the same flags, so any difference in their results comes from the
    // entity's class id alone.
    entity->SetInheritFlags(plain->GetInheritFlags());
    entity->AddComponent(Transform({1, 0, 0}, {3, 1, 1}));
    auto* entityProbe = new TopProbe;
    entity->AddComponent(entityProbe);

    auto* bare = new EntityLike;
    auto* bareProbe = new TopProbe;
    bare->AddComponent(bareProbe);

    parent.AddChild(plain);
    parent.AddChild(entity);
    parent.AddChild(bare);
    parent.Update(0.0f);

    EXPECT_EQ(parentProbe->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(parentProbe->scale, (Vec3{2, 2, 2}));
    // The parent's scale of 2 doubles the local offset: (1,2,3) + 2 * (1,0,0) = (3,2,3).
    EXPECT_EQ(plainProbe->position, (Vec3{3, 2, 3})) << "scaled by the parent";
    EXPECT_EQ(entityProbe->position, (Vec3{2, 2, 3})) << "added, neither scaled nor rotated";
    // Scale is still inherited by an entity: 2 * (3,1,1) = (6,2,2). Only its position is simply
    // added, (1,2,3) + (1,0,0) = (2,2,3).
    EXPECT_EQ(entityProbe->scale, (Vec3{6, 2, 2}));
    EXPECT_EQ(bareProbe->position, (Vec3{1, 2, 3})) << "identity on top of the parent";
    EXPECT_TRUE(entity->IsEntity());
    EXPECT_EQ(entity->GetFlags() & (qzGameObject::kFlagEntityTested | qzGameObject::kFlagIsEntity),
              qzGameObject::kFlagEntityTested | qzGameObject::kFlagIsEntity);
    // A negative answer is remembered too: the tested bit is set without the entity bit. The test
    // itself never asks plain whether it is an entity, so the bit was set on the way through
    // building and updating.
    EXPECT_EQ(plain->GetFlags() & (qzGameObject::kFlagEntityTested | qzGameObject::kFlagIsEntity),
              qzGameObject::kFlagEntityTested);
}

// An entity as the entity class hands bodies over: one body outside the slots.
struct BodyOwner : qzGameObject {
    QZ_OBJECT_CLASS(BodyOwner, qzGameObject, qzClassId::qzEntity)

public:
    qzComponent* body = nullptr;

    // Refuses the body it already holds, leaves a further one to the ordinary slots, and otherwise
    // takes it. The cast holds only while the hooks are installed for BodyOwner objects.
    static BodyResult Attach(qzGameObject* object, qzComponent* component) {
        auto* self = static_cast<BodyOwner*>(object);
        if (self->body == component) return kBodyRefused;
        if (self->body) return kBodyOrdinary;
        self->body = component;
        // The body has no slot, so its owner slot is null, and the count has to be raised by hand
        // since it does not pass through the slot code.
        SetComponentOwner(component, self, nullptr);
        ++self->m_componentCount;
        return kBodyTaken;
    }
    static BodyResult Detach(qzGameObject* object, qzComponent* component) {
        auto* self = static_cast<BodyOwner*>(object);
        // Anything but the held body is reported as ordinary, so that a second body is removed
        // from its slot in the usual way.
        if (self->body != component) return kBodyOrdinary;
        SetComponentOwner(component, nullptr, nullptr);
        self->body = nullptr;
        --self->m_componentCount;
        return kBodyTaken;
    }
};

// Is a transform component by inheritance but reports the physics component's id, so it is offered
// to the hooks and also serves as the object's transform.
struct Body : qzTransformComponent {
    QZ_OBJECT_CLASS(Body, qzTransformComponent, qzClassId::qzPhysicsComponent)
};

TEST_F(qzGameObjectTest, PhysicsBodyGoesToTheEntityOnceThenFurtherBodiesAreOrdinary) {
    // The hooks are static and shared by all objects, so the installed ones are saved here and put
    // back at the end. The checks in between are EXPECTs, which go on after a failure; an ASSERT
    // would return and leave the test's hooks in place.
    const qzGameObject::BodyHooks installed = qzGameObject::GetBodyHooks();
    qzGameObject::SetBodyHooks({&BodyOwner::Attach, &BodyOwner::Detach, nullptr});
    {
        BodyOwner entity;
        Body body, second;
        EXPECT_TRUE(entity.AddComponent(&body));
        EXPECT_EQ(entity.body, &body);
        EXPECT_EQ(entity.GetTransformComponent(), &body);
        EXPECT_EQ(entity.GetComponentInSlot(0), nullptr);
        EXPECT_FALSE(entity.AddComponent(&body)) << "attached already";
        EXPECT_TRUE(entity.AddComponent(&second));
        EXPECT_EQ(entity.GetComponentInSlot(0), &second);
        EXPECT_TRUE(entity.RemoveComponent(&second));
        EXPECT_TRUE(entity.RemoveComponent(&body));
        EXPECT_EQ(entity.body, nullptr);
        EXPECT_EQ(entity.GetTransformComponent(), nullptr);
        // The count returns to 0 only if the hooks raise and lower it once each, as the slot code
        // does for second.
        EXPECT_EQ(entity.GetComponentCount(), 0u);
    }
    // The block has closed by now, so the entity was destroyed while the hooks written for it were
    // still installed.
    qzGameObject::SetBodyHooks(installed);
}

} // namespace
