/*
 * Drives world objects by hand through GoogleTest and checks how they are built from records,
 * updated, stood on, steered by animation events, sphere tested and projected through layers. A
 * typical test sets up an object, feeds it a contact or an event directly, runs Step and then
 * reads the object's state or the strings in the shared Events() log. The point tester, the layer
 * table, the link pool and the transform stack are global, so the fixture clears them around each
 * test. Changes requested of a state machine show only after the next update, which is why many
 * tests step once before they check.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/EntityLinkList.h"
#include "engine/object/qzCollisionQuerySet.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzLayerLink.h"
#include "engine/object/qzLayerTable.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzPhysicsComponent.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/object/qzWorldObject.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/object/BodyTestSupport.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/engine/object/ObjectTestSupport.h"

namespace {

namespace id = qzClassId;

// Logs its state calls, its updates and the step it was given.
class LoggingObject : public qzWorldObject {
public:
    explicit LoggingObject(std::string label = "w") : label(std::move(label)) {}

    // The enter call comes after the switch, so the state being entered is already the current
    // one; a new machine logs -1.
    void OnStateEnter() override {
        Events().push_back(label + ".enter " + std::to_string(GetStateMachine().GetCurrentState()));
    }
    void OnStateUpdate() override { Events().push_back(label + ".stateUpdate"); }
    // The state being left is read as the previous one, because the machine has already moved on:
    // going from -1 to 5 logs "exit -1".
    void OnStateExit() override {
        Events().push_back(label + ".exit " + std::to_string(GetStateMachine().GetPreviousState()));
    }
    void AfterUpdate() override { Events().push_back(label + ".after"); }

    std::string label;
};

// Logs the step it is given and the position on top of stack 2.
class StepComponent : public qzComponent {
public:
    // The top of the stack is copied while the update runs, since the entry pushed for this object
    // is gone again by the time a test can look.
    void Update(float step) override {
        steps.push_back(step);
        qzTransformStack::Top(kStack, &top, nullptr, &topScale);
        Events().push_back("component");
    }
    // One entry per update, so its size also shows how often the component ran.
    std::vector<float> steps;
    Vec3 top, topScale;
};

// Rejects every point farther than its limit from the origin along x, and remembers what it saw.
class Tester : public qzPointTester {
public:
    // Returning false rejects the point, and SphereTest() then returns true. The limit itself is
    // rejected: with 10, an x of 9.9 passes while 10 and 12 do not. Negative x passes whatever its
    // size.
    bool Test(float x, float y, float, float value, float rx, float) override {
        seen = {x, y, 0.0f};
        seenValue = value;
        seenRadius = rx;
        return x < limit;
    }
    float limit = 10.0f;
    Vec3 seen;
    float seenValue = 0.0f, seenRadius = 0.0f;
};

// Builds a record of exactly the size the factory expects, with position (1, 2, 3) and scale 2.
// Applying it moves and scales the object, so tests that need another place set the position again
// afterwards.
std::vector<uint8_t> WorldObjectRecord(float testRadius, int32_t layerIndex) {
    std::vector<uint8_t> bytes(sizeof(qzWorldObjectRecord));
    qzWorldObjectRecord record{};
    record.entity.header.classId = id::qzWorldObject;
    record.entity.name = 0;
    const float position[3] = {1.0f, 2.0f, 3.0f}, scale[3] = {2.0f, 2.0f, 2.0f}, rotation[4] = {1, 0, 0, 0};
    memcpy(record.entity.position, position, sizeof position);
    memcpy(record.entity.scale, scale, sizeof scale);
    memcpy(record.entity.rotation, rotation, sizeof rotation);
    record.testRadius = testRadius;
    record.layerIndex = layerIndex;
    memcpy(bytes.data(), &record, sizeof record);
    // Works on the final buffer, after the copy, because the copy would overwrite whatever was
    // written there before.
    qzSetRecordName(bytes.data(), nullptr);
    return bytes;
}

// Holds the setup the tests share and keeps the global state of one test from reaching the next.
class qzWorldObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        qzTransformStack::Reset();
    }
    // The testers, layers and link records that tests install are locals of the test bodies. They
    // are gone by now, so the globals must let go of them before another test runs.
    void TearDown() override {
        qzSetPointTester(nullptr);
        qzLayerTable::Get().Set(nullptr, 0);
        EntityLinkList::SetSharedPool(nullptr, 0);
        qzTransformStack::Reset();
    }
    // An object updated on its own, under an identity transform.
    static void Step(qzWorldObject& object, float step) {
        // The identity entry gives the object a parent transform to combine with, so its own
        // position comes out unchanged on top. The pop must follow, or the stack would grow with
        // each step.
        qzTransformStack::Push({}, kIdentityQuat, {1.0f, 1.0f, 1.0f}, 0, kStack);
        object.Update(step);
        qzTransformStack::Pop(kStack);
    }
    // A platform others can stand on: a world object at position with a standable body.
    static std::unique_ptr<qzWorldObject> Platform(const Vec3& position, BoxBody** bodyOut = nullptr) {
        // The platform owns the body; bodyOut is only borrowed and dies with the platform. Tests
        // that leave the body's group alone rely on it being standable from the start.
        auto platform = std::make_unique<qzWorldObject>();
        platform->SetPosition(position);
        auto* body = new BoxBody;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and so need a void function.
        EXPECT_TRUE(platform->AddComponent(body));
        if (bodyOut) *bodyOut = body;
        return platform;
    }
    // Hands the contact straight to the object, without a physics step. The normal is the same in
    // every test that uses this, so the outcome depends on the object's height, the body's group
    // and the body's owner.
    static void Touch(qzWorldObject& object, BoxBody* body) {
        qzContactRecord record;
        record.normal = {0.0f, 1.0f, 0.0f};
        record.other = body;
        object.GetContactDirection().OnContact(record);
    }
};

TEST_F(qzWorldObjectTest, IsAnEntityWithItsDefaultsAndTheFactoryMakesIt) {
    // With no parent and no record the factory returns an object with its defaults, which the
    // caller must own.
    qzObject* made = qzCreateObject(id::qzWorldObject, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    std::unique_ptr<qzObject> owner(made);
    for (uint32_t classId : {id::qzWorldObject, id::qzEntity, id::qzGameObject, id::qzObject})
        EXPECT_TRUE(made->IsA(classId)) << std::hex << classId;
    EXPECT_FALSE(made->IsA(id::qzScriptTrigger));
    EXPECT_FALSE(made->IsA(id::qzComponent));
    auto* object = static_cast<qzWorldObject*>(made);
    EXPECT_EQ(object->GetTimeScale(), 1.0f);
    EXPECT_EQ(object->GetTestRadius(), 1.0f);
    EXPECT_EQ(object->GetLayerIndex(), -1);
    EXPECT_TRUE(object->IsSphereTestOn());
    EXPECT_EQ(object->GetLayerLink(), nullptr);
    EXPECT_EQ(object->GetStoodOn(), nullptr);
    EXPECT_EQ(object->GetComponentCount(), 0u) << "the embedded contact direction takes no slot";
    // The cast selects the listener base inside the object, whose address can differ from that of
    // the object itself.
    EXPECT_EQ(object->GetStateMachine().GetListener(), static_cast<qzStateListener*>(object));
    // Starts at ones so that handing it back untouched would fail the comparison with zero.
    Vec3 v = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(*object->ReservedVector27(&v), Vec3{});
    EXPECT_FALSE(object->ReservedQuery());
}

// The sign of the radius switches the sphere test and the layer index decides on the link,
// independently of each other. Zero counts as on for both: radius 0 keeps the test on and layer 0
// makes a link, while -1 makes none. A negative radius is still stored as given.
TEST_F(qzWorldObjectTest, RecordsGiveTheSphereTestAndTheLayerLink) {
    struct Case {
        float radius;
        int32_t layer;
        bool sphereTest;
        bool layerLink;
    } cases[] = {
        {-1.0f, -1, false, false}, {0.0f, -1, true, false}, {2.5f, 3, true, true}, {-0.5f, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " " + std::to_string(c.layer));
        std::vector<uint8_t> record = WorldObjectRecord(c.radius, c.layer);
        std::unique_ptr<qzObject> made(qzCreateObject(id::qzWorldObject, nullptr, record.data(), record));
        ASSERT_NE(made, nullptr);
        auto* object = static_cast<qzWorldObject*>(made.get());
        EXPECT_EQ(object->IsSphereTestOn(), c.sphereTest);
        EXPECT_EQ(object->GetTestRadius(), c.radius);
        EXPECT_EQ(object->GetLayerIndex(), c.layer);
        ASSERT_EQ(object->GetLayerLink() != nullptr, c.layerLink);
        if (c.layerLink) {
            EXPECT_EQ(object->GetLayerLink()->GetLayerIndex(), c.layer);
        }
        EXPECT_EQ(object->LocalPosition(), (Vec3{1.0f, 2.0f, 3.0f}));

        // The record constructor reads the same fields.
        qzWorldObject direct(record.data(), nullptr, nullptr);
        EXPECT_EQ(direct.IsSphereTestOn(), c.sphereTest);
        EXPECT_EQ(direct.GetLayerLink() != nullptr, c.layerLink);
    }
    // One byte short of a full record must give no object at all, rather than one read past the
    // end of its data.
    const std::vector<uint8_t> shortRecord = WorldObjectRecord(1, -1);
    EXPECT_EQ(qzCreateObject(id::qzWorldObject, nullptr, shortRecord.data(),
                             {shortRecord.data(), sizeof(qzWorldObjectRecord) - 1}),
              nullptr);
}

TEST_F(qzWorldObjectTest, FillWritesTheRecordBack) {
    std::vector<uint8_t> record = WorldObjectRecord(4.0f, 2);
    qzWorldObject object;
    object.ApplyDescriptor(record.data());
    // Starts with radius 0 and layer 0, so the 4 and 2 found later can only come from
    // FillDescriptor.
    std::vector<uint8_t> out = WorldObjectRecord(0.0f, 0);
    object.FillDescriptor(out.data());
    const auto filled = qzReadRecord<qzWorldObjectRecord>(out.data());
    EXPECT_EQ(filled.testRadius, 4.0f);
    EXPECT_EQ(filled.layerIndex, 2);
    EXPECT_EQ(filled.entity.position[1], 2.0f);
    // Applying a record again keeps one layer link.
    object.ApplyDescriptor(WorldObjectRecord(4.0f, 5).data());
    // Unlike the embedded contact direction, a layer link takes a component slot, so a second link
    // would make this 2.
    EXPECT_EQ(object.GetComponentCount(), 1u);
    EXPECT_EQ(object.GetLayerLink()->GetLayerIndex(), 5);
}

TEST_F(qzWorldObjectTest, LayerLinksAreMadeByTheFactoryFromTheirRecord) {
    qzLayerLinkRecord record{{id::qzLayerLink, 0}, 6};
    qzGameObject parent;
    // Passing the parent attaches the link to it, as the lookup below confirms, so the test does
    // not delete the link itself.
    qzObject* link = qzCreateObject(id::qzLayerLink, &parent, &record,
                                    {reinterpret_cast<const uint8_t*>(&record), sizeof record});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(parent.FindComponent(id::qzLayerLink), link);
    EXPECT_EQ(static_cast<qzLayerLink*>(link)->GetLayerIndex(), 6);
    qzLayerLinkRecord out{};
    link->FillDescriptor(&out);
    EXPECT_EQ(out.layerIndex, 6);
    // The factory knows the contact direction as a class of its own, although world objects carry
    // theirs embedded.
    EXPECT_NE(qzFindObjectClass(id::qzContactDirection), nullptr);
}

// Nothing below the clock runs: no state call, no component, and no child either, though the
// child's own time scale is 1. The unscaled time still advances, and the state machine stays in
// its initial condition.
TEST_F(qzWorldObjectTest, ATimeScaleOfZeroFreezesTheObjectCompletely) {
    LoggingObject object;
    auto* component = new StepComponent;
    ASSERT_TRUE(object.AddComponent(component));
    auto* child = new LoggingObject("child");
    object.AddChild(child);
    object.SetTimeScale(0.0f);
    const int depth = qzTransformStack::Depth(kStack);
    // Called directly instead of through Step, so that the depth compared below is changed by
    // nothing but the object's own update.
    object.Update(0.1f);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(qzTransformStack::Depth(kStack), depth);
    EXPECT_EQ(object.GetStateMachine().GetFramesInState(), 0u);
    EXPECT_TRUE(object.GetStateMachine().IsFirst());
    EXPECT_FLOAT_EQ(object.GetUnscaledTime(), 0.1f);
    EXPECT_EQ(object.GetScaledTime(), 0.0f);
}

// The object's state goes first, then its components, then each child's whole update, and the
// object's own after-call comes last. A step of 0.2 at scale 0.5 becomes 0.1, and the child
// receives that 0.1 and multiplies it by its own scale of 1.
TEST_F(qzWorldObjectTest, TheScaledStepDrivesStateComponentsAndChildrenInThatOrder) {
    LoggingObject object;
    auto* component = new StepComponent;
    ASSERT_TRUE(object.AddComponent(component));
    auto* child = new LoggingObject("child");
    object.AddChild(child);
    object.SetTimeScale(0.5f);
    Step(object, 0.2f);
    EXPECT_EQ(Events(), (Strings{"w.enter -1", "w.stateUpdate", "component", "child.enter -1",
                                 "child.stateUpdate", "child.after", "w.after"}));
    ASSERT_EQ(component->steps.size(), 1u);
    EXPECT_FLOAT_EQ(component->steps[0], 0.1f) << "components see the step scaled once";
    EXPECT_FLOAT_EQ(object.GetStateMachine().GetTime(), 0.1f);
    EXPECT_FLOAT_EQ(child->GetStateMachine().GetTime(), 0.1f) << "the child has a time scale of its own";
    EXPECT_FLOAT_EQ(object.GetScaledStep(), 0.1f);
    EXPECT_FLOAT_EQ(object.GetScaledTime(), 0.1f);
    EXPECT_FLOAT_EQ(object.GetUnscaledTime(), 0.2f);
}

TEST_F(qzWorldObjectTest, RemovingTheObjectLeavesItsState) {
    LoggingObject object;
    Step(object, 0.1f);
    object.GetStateMachine().RequestState(3);
    // The request is carried out by this second update; without it the object would still be in
    // state -1 when removed.
    Step(object, 0.1f);
    Events().clear();
    object.OnRemove();
    EXPECT_EQ(Events(), (Strings{"w.exit 3"}));
}

// ---- standing --------------------------------------------------------------------------------------

TEST_F(qzWorldObjectTest, AContactFromAboveAStandableBodyMakesTheObjectStandOnItsOwner) {
    BoxBody* body = nullptr;
    auto platform = Platform({0.0f, 1.0f, 0.0f}, &body);
    struct Case {
        const char* name;
        float y;
        uint64_t group;
        bool stands;
    } cases[] = {
        {"above", 1.6f, qzWorldObject::kStandableGroup, true},
        {"level with the top", 1.5f, qzWorldObject::kStandableGroup, false},
        {"below", 0.0f, qzWorldObject::kStandableGroup, false},
        {"not standable", 2.0f, uint64_t(1) << 2, false},
        {"standable among others", 2.0f, qzWorldObject::kStandableGroup | 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body->group = c.group;
        qzWorldObject object;
        object.SetPosition({0.0f, c.y, 0.0f});
        Touch(object, body);
        EXPECT_EQ(object.GetStoodOn(), c.stands ? platform.get() : nullptr);
        // Both ends of the link must agree. The object dies at the end of each round and takes its
        // link along, which leaves the platform's list empty for the next case.
        EXPECT_EQ(platform->FirstStander(), c.stands ? &object.GetStandLink() : nullptr);
    }
}

// The object is well above the bodies, so height cannot be what prevents the link. What is lacking
// is an owner that is a world object: a plain entity, no owner at all, and a contact record left
// at its defaults.
TEST_F(qzWorldObjectTest, AContactWithABodyOfAPlainEntityOrWithoutOwnerMakesNoLink) {
    qzEntity entity;
    auto* body = new BoxBody;
    ASSERT_TRUE(entity.AddComponent(body));
    qzWorldObject object;
    object.SetPosition({0.0f, 5.0f, 0.0f});
    Touch(object, body);
    BoxBody loose;
    Touch(object, &loose);
    qzContactRecord none;
    object.GetContactDirection().OnContact(none);
    EXPECT_EQ(object.GetStoodOn(), nullptr);
}

// The checks bracket the limit: a link survives 0.1 s without contact and is gone at 0.2 s. A new
// contact restarts the count.
TEST_F(qzWorldObjectTest, TheStandLinkLapsesAfterAFifteenthOfASecondsWorthOfScaledTimeWithoutContact) {
    BoxBody* body = nullptr;
    auto platform = Platform({}, &body);
    qzWorldObject object;
    object.SetPosition({0.0f, 2.0f, 0.0f});
    Touch(object, body);
    ASSERT_EQ(object.GetStoodOn(), platform.get());
    Step(object, 0.1f);
    EXPECT_EQ(object.GetStoodOn(), platform.get()) << "0.1 s since the contact";
    Touch(object, body); // renewed at 0.1
    Step(object, 0.1f);
    EXPECT_EQ(object.GetStoodOn(), platform.get()) << "0.1 s since the renewal";
    Step(object, 0.1f);
    EXPECT_EQ(object.GetStoodOn(), nullptr) << "0.2 s since the renewal";
    EXPECT_EQ(platform->FirstStander(), nullptr);

    // Scaled time counts: at half speed two frames of 0.1 s are only 0.1 s.
    qzWorldObject slow;
    // Two steps of 0.1 at half speed add up to 0.1 s, so the link holds. The step of 0.2 adds
    // another 0.1 and brings the total to 0.2, past the limit.
    slow.SetTimeScale(0.5f);
    slow.SetPosition({0.0f, 2.0f, 0.0f});
    Touch(slow, body);
    Step(slow, 0.1f);
    Step(slow, 0.1f);
    EXPECT_EQ(slow.GetStoodOn(), platform.get());
    Step(slow, 0.2f);
    EXPECT_EQ(slow.GetStoodOn(), nullptr);
}

TEST_F(qzWorldObjectTest, StandLinksMoveBetweenOwnersAndLeaveTheirListWhenDestroyed) {
    qzWorldObject a, b;
    qzStandLink first, second, third;
    // New links go in at the head, so attaching first, second and third gives the order third,
    // second, first.
    first.Attach(&a);
    second.Attach(&a);
    third.Attach(&a);
    EXPECT_EQ(a.FirstStander(), &third);
    EXPECT_EQ(third.GetNext(), &second);
    // Attaching to another owner first takes the link out of the old list, here from its middle,
    // so third must now point to first.
    second.Attach(&b);
    EXPECT_EQ(third.GetNext(), &first);
    EXPECT_EQ(b.FirstStander(), &second);
    EXPECT_EQ(second.GetOwner(), &b);
    {
        // Its destructor has to unlink it; otherwise the head of the list would point at a dead
        // local once the scope ends.
        qzStandLink passing;
        passing.Attach(&a);
    }
    EXPECT_EQ(a.FirstStander(), &third);
    third.Attach(nullptr);
    EXPECT_EQ(third.GetOwner(), nullptr);
    EXPECT_EQ(a.FirstStander(), &first);
    EXPECT_EQ(first.GetNext(), nullptr);
}

// The riders outlive the platform here. Its destructor must walk the whole list and clear every
// link, or the riders would keep a dangling owner and later unlink themselves through freed
// memory.
TEST_F(qzWorldObjectTest, DestroyingAnObjectOthersStandOnDetachesAllTheirLinks) {
    BoxBody* body = nullptr;
    auto platform = Platform({}, &body);
    qzWorldObject riders[3];
    for (qzWorldObject& rider : riders) {
        rider.SetPosition({0.0f, 3.0f, 0.0f});
        Touch(rider, body);
        ASSERT_EQ(rider.GetStoodOn(), platform.get());
    }
    // A bare link that belongs to no world object sits in the same list and must be cleared like
    // the others.
    qzStandLink follower;
    follower.Attach(platform.get());
    platform.reset();
    for (qzWorldObject& rider : riders) {
        EXPECT_EQ(rider.GetStoodOn(), nullptr);
        EXPECT_EQ(rider.GetStandLink().GetNext(), nullptr);
    }
    EXPECT_EQ(follower.GetOwner(), nullptr);
}

// The opposite order of destruction: the rider's link must take itself off the platform's list, so
// that the platform is not left with a pointer into a freed object.
TEST_F(qzWorldObjectTest, AnObjectThatStandsOnAnotherCanGoFirst) {
    BoxBody* body = nullptr;
    auto platform = Platform({}, &body);
    auto rider = std::make_unique<qzWorldObject>();
    rider->SetPosition({0.0f, 3.0f, 0.0f});
    Touch(*rider, body);
    ASSERT_EQ(platform->FirstStander(), &rider->GetStandLink());
    rider.reset();
    EXPECT_EQ(platform->FirstStander(), nullptr);
}

// ---- animation events -----------------------------------------------------------------------------

TEST_F(qzWorldObjectTest, AStateEventRequestsTheStateInItsTopByteAndTheLaterOfTwoWins) {
    LoggingObject object;
    // Enters the initial state first, so that there is a state to leave and "exit -1" can be
    // logged later.
    Step(object, 0.1f);
    // The state number is the value shifted down by 24 bits: 0x02000000 asks for state 2 and
    // 0x05000000 for state 5. Neither takes effect until the next update, so the second simply
    // replaces the first.
    object.OnAnimEvent(nullptr, 0, 0x02000000u);
    object.OnAnimEvent(nullptr, 0x100, 0x05000000u); // the kind is the low byte only
    EXPECT_EQ(object.GetStateMachine().GetEventState(), 5);
    Events().clear();
    Step(object, 0.1f);
    EXPECT_EQ(object.GetStateMachine().GetCurrentState(), 5);
    EXPECT_EQ(Events().front(), "w.exit -1");
    // The end of the state event resets the event state to 0.
    object.OnAnimEventEnd(nullptr, 0);
    EXPECT_EQ(object.GetStateMachine().GetEventState(), 0);
}

// Asking for the state the object is already in is not ignored when that state is not 0: the next
// update leaves it and enters it again before the usual state update.
TEST_F(qzWorldObjectTest, AStateEventForTheCurrentNonZeroStateReEntersIt) {
    LoggingObject object;
    object.GetStateMachine().RequestState(3);
    Step(object, 0.1f);
    Step(object, 0.1f);
    Events().clear();
    object.OnAnimEvent(nullptr, 0, 0x03000000u);
    Step(object, 0.1f);
    EXPECT_EQ(Events(), (Strings{"w.exit 3", "w.enter 3", "w.stateUpdate", "w.after"}));
}

// State 0 is the exception to re-entering. The event acts at once, with no exit or enter pending:
// the old time, 0.1 + 0.25 = 0.35, becomes the previous time and the clock restarts.
TEST_F(qzWorldObjectTest, AStateEventForStateZeroWhileInItRestartsTheStateTime) {
    LoggingObject object;
    object.GetStateMachine().RequestState(0);
    Step(object, 0.1f);
    Step(object, 0.25f);
    // With the top byte at 0 the value is at most a tiny float, here about 5.9e-39, so the clock
    // in effect starts from zero. The comparison is still exact.
    const uint32_t value = 0x00400000u; // top byte 0; the rest is the new time's bit pattern
    object.OnAnimEvent(nullptr, 0, value);
    EXPECT_FALSE(object.GetStateMachine().IsChangePending());
    EXPECT_EQ(object.GetStateMachine().GetTime(), std::bit_cast<float>(value));
    EXPECT_FLOAT_EQ(object.GetStateMachine().GetPreviousTime(), 0.35f) << "the time it had reached";
    EXPECT_EQ(object.GetStateMachine().GetEventState(), 0);
}

// Just the top byte counts: 0 makes the x scale positive and anything else makes it negative, so
// 0x00ffffff still means positive. The sign is set, not toggled, which is why -2 stays -2 for
// 0xff000000. The size of the scale and its y part are kept.
TEST_F(qzWorldObjectTest, AFacingEventTurnsTheXScaleTowardsTheSideItNames) {
    struct Case {
        float scaleX;
        uint32_t value;
        float expected;
    } cases[] = {{2.0f, 0x01000000u, -2.0f},
                 {-2.0f, 0xff000000u, -2.0f},
                 {-2.0f, 0x00ffffffu, 2.0f},
                 {2.0f, 0u, 2.0f}};
    for (const Case& c : cases) {
        qzWorldObject object;
        object.SetLocalScale({c.scaleX, 3.0f, 1.0f});
        object.OnAnimEvent(nullptr, 1, c.value);
        EXPECT_EQ(object.LocalScale().x, c.expected) << std::hex << c.value;
        EXPECT_EQ(object.LocalScale().y, 3.0f);
    }
}

// Here q is the squared distance to the target, which is the origin until one is set. The move
// grows with the distance: from (3, 4, 0) the distance is 5, so the object covers 5 / 10 of the
// way and lands on (1.5, 2, 0). At distance 10 that share reaches 1. The flag ends up set when the
// value's low byte is 1 and the object was not already at the target.
TEST_F(qzWorldObjectTest, APullEventMovesTheObjectTowardsItsPullTarget) {
    struct Case {
        const char* name;
        Vec3 from;
        uint32_t value;
        Vec3 to;
        bool flag;
    } cases[] = {
        // q = 25: moves by d * 5 / 10.
        {"near", {3.0f, 4.0f, 0.0f}, 1, {1.5f, 2.0f, 0.0f}, true},
        {"near, other low byte", {3.0f, 4.0f, 0.0f}, 0x0102, {1.5f, 2.0f, 0.0f}, false},
        // q >= 100: placed at the target.
        {"far", {10.0f, 0.0f, 0.0f}, 1, {0.0f, 0.0f, 0.0f}, true},
        // q <= 0.001: stays.
        {"there", {0.01f, 0.0f, 0.0f}, 1, {0.01f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzWorldObject object;
        object.SetPosition({3.0f, 4.0f, 0.0f});
        object.OnAnimEvent(nullptr, 2, 1);
        ASSERT_TRUE(object.GetHalfFloatFlag()) << "set before, so that clearing it shows";
        // The first event also pulled the object, to (1.5, 2, 0), so the starting position is set
        // after it.
        object.SetPosition(c.from);
        object.OnAnimEvent(nullptr, 2, c.value);
        Vec3 position;
        object.GetPosition(&position);
        EXPECT_NEAR(position.x, c.to.x, 1e-4f);
        EXPECT_NEAR(position.y, c.to.y, 1e-4f);
        EXPECT_EQ(object.GetHalfFloatFlag(), c.flag);
    }

    qzWorldObject object;
    // With its own target the offset is taken from there: y goes from 3 to 3 - 3 * 0.3 = 2.1 and x
    // is already right.
    object.SetPullTarget({5.0f, 0.0f, 0.0f});
    object.SetPosition({5.0f, 3.0f, 0.0f}); // q = 9: by d * 3 / 10
    object.OnAnimEvent(nullptr, 2, 0);
    Vec3 position;
    object.GetPosition(&position);
    EXPECT_NEAR(position.y, 2.1f, 1e-4f);
    EXPECT_NEAR(position.x, 5.0f, 1e-4f);
}

TEST_F(qzWorldObjectTest, TheEndOfALinkEventLinksTheObjectOnceAndOnlyWhileThePoolHasRecords) {
    EntityLinkList list;
    qzWorldObject object;
    object.SetLinkHandle(42);
    // Each call up to the pool's setup lacks something: first there is no target list, then there
    // is a list but no free record. Both must pass without effect.
    object.OnAnimEventEnd(nullptr, 3);
    object.SetLinkTarget(&list);
    object.OnAnimEventEnd(nullptr, 3);
    EXPECT_EQ(list.GetCount(), 0u) << "the engine's pool is empty";

    EntityLink records[2];
    EntityLinkList::SetSharedPool(records, 2);
    object.OnAnimEventEnd(nullptr, 3);
    // The repeat must not take the second record, since the object is already linked; one of the
    // two stays free.
    object.OnAnimEventEnd(nullptr, 3);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.First()->target, 42u);
    EXPECT_EQ(list.First()->state, 4);
    EXPECT_EQ(list.First()->kind, 3);
    EXPECT_EQ(EntityLinkList::GetFreeCount(), 1u);
    // Ends of other event kinds leave the list alone.
    object.OnAnimEventEnd(nullptr, 2);
    object.OnAnimEventEnd(nullptr, 7);
    EXPECT_EQ(list.GetCount(), 1u);
    // Returns the record to the pool. It also empties the list before the records array goes out
    // of scope, which happens ahead of the list's own destruction.
    list.Clear();
    EXPECT_EQ(EntityLinkList::GetFreeCount(), 2u);
}

// ---- sphere test, reports and destruction ---------------------------------------------------------

TEST_F(qzWorldObjectTest, TheSphereTestNeedsATesterASceneRootARadiusAndTheTestOn) {
    Tester tester;
    tester.radius = 0.75f;
    qzSceneRoot root;
    qzWorldObject object;
    object.SetPosition({12.0f, 0.0f, 0.0f});
    EXPECT_FALSE(object.SphereTest()) << "no tester";
    qzSetPointTester(&tester);
    EXPECT_FALSE(object.SphereTest()) << "no scene root";
    object.SetSceneRoot(&root);
    EXPECT_TRUE(object.SphereTest());
    EXPECT_EQ(tester.seenValue, 1.0f);
    EXPECT_EQ(tester.seenRadius, 0.75f);
    tester.disabled = true;
    EXPECT_FALSE(object.SphereTest());
    tester.disabled = false;
    object.ApplyDescriptor(WorldObjectRecord(-1.0f, -1).data());
    // Applying the record moved the object to x = 1, where the tester would accept it, so it is
    // put back out of range before each check.
    object.SetPosition({12.0f, 0.0f, 0.0f});
    EXPECT_FALSE(object.SphereTest()) << "negative radius";
    object.ApplyDescriptor(WorldObjectRecord(2.0f, -1).data());
    object.SetPosition({12.0f, 0.0f, 0.0f});
    EXPECT_TRUE(object.SphereTest());
    uint8_t source[80] = {};
    // This byte overrules the rest: the radius is 2 and the object is out of range, yet no test is
    // made.
    source[qzWorldObject::kRecordNoSphereTest] = 1;
    object.SetSourceRecord(source);
    EXPECT_FALSE(object.SphereTest()) << "switched off by the source record";
}

// The object itself is at x = 1, well within the limit, so the rejection proves that the tester
// gets the projected point. For y the layer gives (4 + 1) * 0.5 = 2.5.
TEST_F(qzWorldObjectTest, TheSphereTestSeesThePositionThroughTheObjectsLayer) {
    const qzLayerRecord layers[] = {{0, 0, 0, 0, 0, 0, 1, 1},
                                    {1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 1.0f, 2.0f, 0.5f}};
    qzLayerTable::Get().Set(layers, 2);
    Tester tester;
    qzSetPointTester(&tester);
    qzSceneRoot root;
    qzWorldObject object;
    object.ApplyDescriptor(WorldObjectRecord(1.0f, 1).data());
    object.SetSceneRoot(&root);
    object.SetPosition({1.0f, 4.0f, 0.0f});
    EXPECT_TRUE(object.SphereTest()) << "(1 + 3) * 2 + 2 + 1 = 11 is past the limit";
    EXPECT_EQ(tester.seen.x, 11.0f);
    EXPECT_EQ(tester.seen.y, 2.5f);
}

TEST_F(qzWorldObjectTest, AnObjectThatFailsItsSphereTestDestroysItselfAndReports) {
    Tester tester;
    qzSetPointTester(&tester);
    qzSceneRoot root;
    // The root entity takes ownership when the object is added as a child, so the test holds just
    // a plain pointer to it.
    auto* object = new LoggingObject;
    object->SetSceneRoot(&root);
    root.RootEntity()->AddChild(object);
    uint8_t source[80] = {};
    // Starts at 7 so that the 0 expected later must have been written by the object.
    source[qzWorldObject::kRecordReportFlipped] = 7;
    object->SetSourceRecord(source);
    object->SetPosition({20.0f, 0.0f, 0.0f});
    auto* sets = new qzCollisionQuerySet;
    ASSERT_TRUE(object->AddComponent(sets));
    // The failed test and the purge both happen in this call. Afterwards the object and its query
    // set are freed, so the checks look at the root and the source bytes instead.
    root.Update(0.1f);
    EXPECT_EQ(root.RootEntity()->GetChildCount(), 0u) << "purged at the end of the update";
    EXPECT_EQ(source[qzWorldObject::kRecordReport], 1);
    EXPECT_EQ(source[qzWorldObject::kRecordReportFlipped], 0);
}

TEST_F(qzWorldObjectTest, DestroyAndReportWritesTheReportByteAndSwitchesOffQuerySets) {
    qzWorldObject object;
    auto* first = new qzCollisionQuerySet;
    auto* second = new qzCollisionQuerySet;
    ASSERT_TRUE(object.AddComponent(first));
    ASSERT_TRUE(object.AddComponent(second));
    // Without a source record there is nowhere to write the report, but the destroy request and
    // the switching off of the query sets still happen.
    object.DestroyAndReport();
    EXPECT_TRUE(object.IsDestroyRequested());
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());

    uint8_t source[80] = {};
    // The flipped byte is the logical opposite of the report: 0 gives 1, while both 1 and 9 give
    // 0. All cases write to the same source bytes, so each has to overwrite what the one before
    // left.
    struct Case {
        uint8_t report;
        uint8_t flipped;
    } cases[] = {{0, 1}, {1, 0}, {9, 0}};
    for (const Case& c : cases) {
        qzWorldObject reporting;
        reporting.SetSourceRecord(source);
        reporting.SetReportBytes(c.report, 1);
        reporting.DestroyAndReport();
        EXPECT_EQ(source[qzWorldObject::kRecordReport], c.report);
        EXPECT_EQ(source[qzWorldObject::kRecordReportFlipped], c.flipped);
    }
}

// Makes Destroy do nothing, as classes that may only destroy themselves do.
class DestroyIgnored : public qzWorldObject {
public:
    void Destroy(uint32_t) override {}
};

// The override makes Destroy useless, as the first call shows, so a destroy request afterwards
// proves that both routes set it on their own. They differ in the report: DestroyFromTest writes 1
// and 0 whatever was set, while DestroyAndReport uses the 0 set here and writes 0 and 1.
TEST_F(qzWorldObjectTest, ReportedDestructionDoesNotGoThroughDestroy) {
    for (bool fromTest : {false, true}) {
        SCOPED_TRACE(fromTest ? "from the sphere test" : "destroy and report");
        DestroyIgnored object;
        auto* set = new qzCollisionQuerySet;
        ASSERT_TRUE(object.AddComponent(set));
        uint8_t source[80] = {};
        object.SetSourceRecord(source);
        object.SetReportBytes(0, 1);
        object.Destroy(0);
        ASSERT_FALSE(object.IsDestroyRequested());
        if (fromTest)
            object.DestroyFromTest();
        else
            object.DestroyAndReport();
        EXPECT_TRUE(object.IsDestroyRequested());
        EXPECT_FALSE(set->IsEnabled());
        EXPECT_EQ(source[qzWorldObject::kRecordReport], fromTest ? 1 : 0);
        EXPECT_EQ(source[qzWorldObject::kRecordReportFlipped], fromTest ? 0 : 1);
    }
}

// ---- layers ---------------------------------------------------------------------------------------

TEST_F(qzWorldObjectTest, ComponentsOfAnObjectOnAMovingLayerRunUnderTheProjectedTransform) {
    const qzLayerRecord layers[] = {{0, 0, 0, 0, 0, 0, 2.0f, 2.0f},
                                    {0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 0.5f}};
    qzLayerTable::Get().Set(layers, 2);
    struct Case {
        const char* name;
        int32_t layer;
        Vec3 top;
        Vec3 scale;
    } cases[] = {
        {"no layer", -1, {4.0f, 6.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"a layer that only scales", 0, {4.0f, 6.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"a moving layer", 1, {(4.0f + 2.0f) * 3.0f + 1.0f, 6.0f * 0.5f, 1.0f}, {3.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzWorldObject object;
        object.ApplyDescriptor(WorldObjectRecord(-1.0f, c.layer).data());
        // The record set scale 2 and position (1, 2, 3); both are replaced so that the expected
        // numbers follow from the layer alone.
        object.SetLocalScale({1.0f, 1.0f, 1.0f});
        object.SetPosition({4.0f, 6.0f, 1.0f});
        auto* component = new StepComponent;
        ASSERT_TRUE(object.AddComponent(component));
        auto* child = new qzEntity;
        // The child sits at its own origin and inherits just the translation, so its component
        // reports the object's position directly. Getting (4, 6, 1) on the moving layer too shows
        // that the projection is off the stack before children run.
        child->SetInheritFlags(qzTransformStack::kInheritTranslate);
        auto* childComponent = new StepComponent;
        ASSERT_TRUE(child->AddComponent(childComponent));
        object.AddChild(child);
        Step(object, 0.1f);
        EXPECT_EQ(component->top, c.top);
        EXPECT_EQ(component->topScale, c.scale);
        EXPECT_EQ(childComponent->top, (Vec3{4.0f, 6.0f, 1.0f})) << "children are where the object is";
        // An empty stack has depth -1, so every push made during the update was matched by a pop.
        EXPECT_EQ(qzTransformStack::Depth(kStack), -1);
    }
}

} // namespace
