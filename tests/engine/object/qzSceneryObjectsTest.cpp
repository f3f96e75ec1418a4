// The small world objects: the Verlet rope, the scroller, the camera layer object and the light volume.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>

#include "engine/object/qzCameraLayerObject.h"
#include "engine/object/qzCombatObject.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzLightVolumeObject.h"
#include "engine/object/qzPathCombatObject.h"
#include "engine/object/qzRope.h"
#include "engine/object/qzScrollerObject.h"
#include "engine/physics/qzPhysicsWorldSet.h"
#include "engine/render/qzCamera.h"

namespace {

// Points store no velocity. It is the difference between position and previous, and each step adds
// that difference and acceleration * dt * dt.
TEST(qzRopeTest, PointsKeepTheirVelocityAndFeelTheirAcceleration) {
    qzRope rope;
    rope.points.resize(2);
    // The position is still at the origin, so the difference is +1 and the step ends at x = 1 with
    // the old position as previous.
    rope.points[0].previous = {-1, 0, 0}; // moving +1 per step
    rope.points[1].position = {5, 0, 0};
    rope.points[1].previous = {5, 0, 0};
    rope.points[1].acceleration = {0, -10, 0}; // falling from rest
    rope.Simulate(0.1f);
    EXPECT_FLOAT_EQ(rope.points[0].position.x, 1.0f);
    EXPECT_FLOAT_EQ(rope.points[0].previous.x, 0.0f);
    EXPECT_FLOAT_EQ(rope.points[1].position.y, -0.1f);
    rope.Simulate(0.1f);
    // The second step carries on the last move of -0.1 and adds another -10 * 0.01, giving -0.1 -
    // 0.1 - 0.1 = -0.3. The acceleration stays set between steps.
    EXPECT_FLOAT_EQ(rope.points[1].position.y, -0.3f);
}

TEST(qzRopeTest, LinksPullBackToTheirRestLengthAndPinnedPointsStay) {
    struct Case {
        const char* name;
        float start;        // the free point's x
        float inverseMass0; // of the point at the origin
        float end0, end1;   // both x afterwards
    };
    // With one end pinned the free point makes the whole correction. With both free they share it:
    // 3 is 2 too long, so each moves by 1 and they end at 1 and 2.
    const Case cases[] = {
        {"stretched, pinned", 3, 0, 0, 1},
        {"squeezed, pinned", 0.25f, 0, 0, 1},
        {"stretched, both free", 3, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzRope rope;
        rope.iterations = 30;
        rope.points.resize(2);
        // An inverse mass of 0 pins the point, as it then takes no share of a correction.
        rope.points[0].inverseMass = c.inverseMass0;
        // Both positions must be equal, or the difference would count as velocity and move the
        // point besides the link.
        rope.points[1].position = rope.points[1].previous = {c.start, 0, 0};
        rope.links.push_back({0, 1, 1.0f});
        // A time step of 0 leaves out acceleration, so any change comes from the links alone.
        rope.Simulate(0.0f);
        EXPECT_NEAR(rope.points[0].position.x, c.end0, 1e-3f);
        EXPECT_NEAR(rope.points[1].position.x, c.end1, 1e-3f);
    }
    // Coincident points and two pinned points are left alone, never divided by zero.
    qzRope rope;
    rope.points.resize(3);
    rope.points[2].inverseMass = rope.points[1].inverseMass = 0;
    rope.points[2].position = rope.points[2].previous = {4, 0, 0};
    // Points 0 and 1 coincide, which leaves no direction to push in. Points 1 and 2 are both
    // pinned, so their inverse masses add up to 0. The last link names point 7 of three and has to
    // be passed over without reading beyond the points.
    rope.links = {{0, 1, 1.0f}, {1, 2, 1.0f}, {0, 7, 1.0f}};
    rope.Simulate(0.0f);
    EXPECT_EQ(rope.points[0].position, kZeroVector);
    EXPECT_EQ(rope.points[2].position, (Vec3{4, 0, 0}));
}

TEST(qzScrollerObjectTest, MovesTheNamedEntityAndWrapsItBetweenTheLimits) {
    qzEntity root;
    auto* backdrop = new qzEntity;
    backdrop->SetName("cloud");
    // Puts the target below a sibling of the scroller, so it is found only if the search by name
    // goes down through the tree.
    auto* holder = new qzEntity;
    holder->AddChild(backdrop);
    root.AddChild(holder);
    auto* scroller = new qzScrollerObject;
    root.AddChild(scroller);
    std::strcpy(scroller->movedName, "cloud");
    scroller->minimumX = -10;
    scroller->maximumX = 10;
    scroller->speed = 4;
    backdrop->SetPosition({6, 1, 0});
    const float steps[] = {0.5f, 0.5f, 0.5f};
    // From 6 each step adds 4 * 0.5 = 2. Standing exactly on the limit at 10 does not wrap yet.
    // The next step would reach 12 and goes to the lower limit itself, with the 2 beyond it
    // dropped, not carried over to -8.
    const float xs[] = {8, 10, -10}; // 12 is past the upper limit
    for (int i = 0; i < 3; ++i) {
        scroller->Update(steps[i]);
        Vec3 p;
        backdrop->GetPosition(&p);
        EXPECT_FLOAT_EQ(p.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(p.y, 1.0f);
    }
    EXPECT_EQ(scroller->Target(), backdrop);
    // Half a second at this speed would lead from -10 to -30, so the entity wraps to the upper
    // limit.
    scroller->speed = -40;
    scroller->Update(0.5f);
    Vec3 p;
    backdrop->GetPosition(&p);
    EXPECT_FLOAT_EQ(p.x, 10.0f); // below the lower limit
}

TEST(qzCameraLayerObjectTest, SubObjectsFollowTheEyeSpinAndScaleWithDepth) {
    qzCamera camera;
    camera.eye = {1, 2, 3};
    camera.nearDistance = 1;
    camera.farDistance = 3;
    qzCameraLayerObject layer;
    layer.camera = &camera;
    qzEntity sky, still;
    // The rotation is a rate in radians per second: pi * 0.5 s is a quarter turn, whose half angle
    // gives z and w the square root of 0.5.
    layer.subObjects[0] = {&sky, {0, 0, 3.14159265f}, 2.0f};
    layer.subObjects[1] = {&still, kZeroVector, 1.0f};
    layer.Update(0.5f); // a quarter turn about z
    Vec3 p;
    sky.GetPosition(&p);
    EXPECT_EQ(p, camera.eye);
    // Near and far distances of 1 and 3 give a depth factor of 2, so the scale of 2 becomes 4
    // here, and the scale of 1 becomes 2 for the other object.
    EXPECT_FLOAT_EQ(sky.LocalScale().x, 4.0f);
    EXPECT_NEAR(sky.LocalRotation().z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(sky.LocalRotation().w, std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(still.LocalRotation().w, 1.0f);
    EXPECT_FLOAT_EQ(still.LocalScale().z, 2.0f);
}

TEST(qzLightVolumeObjectTest, JoinsTheVolumeListWhileItLives) {
    // The list is shared by the whole program, so the test compares with the count it finds and
    // does not expect an empty list.
    const uint32_t before = qzLightManager::Volumes().count;
    {
        qzLightVolumeObject first, second;
        EXPECT_EQ(qzLightManager::Volumes().count, before + 2);
        // New volumes join at the end, and the list holds the address of the member, not a copy.
        // The object must therefore leave the list before it goes away, which the count after the
        // block confirms.
        EXPECT_EQ(qzLightManager::Volumes().tail->item, &second.volume);
    }
    EXPECT_EQ(qzLightManager::Volumes().count, before);
}

TEST(qzSceneryObjectsFactoryTest, FactoryMakesCombatAndSceneryObjectsFromTheirRecords) {
    // Without a physics world the factory must still return these objects.
    qzPhysicsCurrent = {};
    const uint32_t ids[] = {qzClassId::qzCombatObject,     qzClassId::qzPathCombatObject,
                            qzClassId::qzPickup,           qzClassId::qzRope,
                            qzClassId::qzScrollerObject,   qzClassId::qzLightVolumeObject,
                            qzClassId::qzCameraLayerObject};
    for (uint32_t id : ids) {
        // Neither a parent nor a record is given, so each class has to cope with its defaults, and
        // the test itself deletes the object.
        std::unique_ptr<qzObject> made(qzCreateObject(id, nullptr, nullptr));
        ASSERT_NE(made, nullptr) << std::hex << id;
        EXPECT_EQ(made->GetTypeId(), id);
        EXPECT_TRUE(made->IsA(qzClassId::qzWorldObject));
    }
    qzScrollerObjectRecord record{};
    record.object.entity.header.classId = qzClassId::qzScrollerObject;
    record.object.entity.rotation[0] = 1.0f;
    record.object.layerIndex = -1;
    record.minimumX = -3;
    record.maximumX = 5;
    record.speed = 2;
    std::memset(record.movedName, 'c', sizeof record.movedName); // all 32 bytes used, no end
    std::unique_ptr<qzObject> made(qzCreateObject(qzClassId::qzScrollerObject, nullptr, &record));
    ASSERT_NE(made, nullptr);
    const auto* scroller = static_cast<const qzScrollerObject*>(made.get());
    EXPECT_EQ(scroller->minimumX, -3.0f);
    EXPECT_EQ(scroller->maximumX, 5.0f);
    EXPECT_EQ(scroller->speed, 2.0f);
    // The record's 32 bytes hold no terminator, so the object needs room for 33 and has to add the
    // end itself. Otherwise strlen would run on past the name.
    EXPECT_EQ(std::strlen(scroller->movedName), sizeof record.movedName);
}

TEST(qzSceneryObjectsFactoryTest, PathCombatObjectKeepsItsRecordsValuesAndWritesThemBack) {
    qzPhysicsCurrent = {};
    // The record and the path record it refers to, in one buffer as in a loaded file.
    struct Stored {
        qzPathCombatObjectRecord record;
        uint32_t path[4];
    } stored{};
    qzPathCombatObjectRecord& record = stored.record;
    record.object.entity.header.classId = qzClassId::qzPathCombatObject;
    record.object.entity.rotation[0] = 1.0f;
    record.object.layerIndex = -1;
    // Four different values, one with all bits set, show that the words keep both their order and
    // their bits.
    const uint32_t values[4] = {1, 2, 0xffffffffu, 4};
    std::memcpy(record.values, values, sizeof values);
    record.parameter = 12.0f;
    record.value = 77;
    std::memset(record.storedName, 'n', sizeof record.storedName); // all 64 bytes, no end
    ASSERT_TRUE(qzSetRecordReference(&record, kRecordPathOffset, stored.path));

    std::unique_ptr<qzObject> made(qzCreateObject(qzClassId::qzPathCombatObject, nullptr, &record));
    ASSERT_NE(made, nullptr);
    auto* object = static_cast<qzPathCombatObject*>(made.get());
    EXPECT_FLOAT_EQ(object->contactDamage, 12.0f);
    // The object keeps a pointer into the caller's buffer and not a copy, so the buffer has to
    // outlive it. Here stored is declared first and therefore destroyed last.
    EXPECT_EQ(object->PathRecord(), stored.path);
    EXPECT_EQ(object->storedValue, 77u);

    Stored written{};
    written.record = record;
    // These fields are cleared after the copy, so whatever is found in them later was put there by
    // FillDescriptor.
    std::memset(&written.record.values, 0, sizeof written.record.values);
    std::memset(&written.record.storedName, 0, sizeof written.record.storedName);
    written.record.parameter = 0;
    written.record.value = 0;
    // Changed after loading, so writing back 8 and not 12 shows that the parameter comes from the
    // object's current damage.
    object->contactDamage = 8.0f;
    object->FillDescriptor(&written.record);
    EXPECT_EQ(std::memcmp(written.record.values, values, sizeof values), 0);
    EXPECT_FLOAT_EQ(written.record.parameter, 8.0f);
    EXPECT_EQ(written.record.value, 77u);
    // All 64 bytes come back, with no terminator put over the last one.
    EXPECT_EQ(std::memcmp(written.record.storedName, record.storedName, sizeof record.storedName), 0);

    // No reference: no path record.
    qzPathCombatObjectRecord plain = record;
    // The copy brought the first record's reference with it, so it has to be cleared before the
    // object is made.
    ASSERT_TRUE(qzSetRecordReference(&plain, kRecordPathOffset, nullptr));
    std::unique_ptr<qzObject> other(qzCreateObject(qzClassId::qzPathCombatObject, nullptr, &plain));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(static_cast<qzPathCombatObject*>(other.get())->PathRecord(), nullptr);
}

TEST(qzSceneryObjectsFactoryTest, CameraLayerObjectFindsItsNamedSubObjectsAndWritesItsRecordBack) {
    qzCameraLayerObjectRecord record{};
    record.object.entity.header.classId = qzClassId::qzCameraLayerObject;
    record.object.entity.rotation[0] = 1.0f;
    record.object.layerIndex = -1;
    // Every group gets its own numbers, so groups written back in the wrong order would be
    // noticed.
    for (uint32_t i = 0; i < 4; ++i) record.groups[i] = {{float(i), -float(i)}, 0x10u + i};
    std::strcpy(record.names[0], "sky");
    std::strcpy(record.names[2], "missing");
    std::memset(record.names[3], 'm', sizeof record.names[3]); // all 64 bytes, no end

    qzEntity root;
    auto* holder = new qzEntity;
    auto* sky = new qzEntity;
    sky->SetName("sky");
    holder->AddChild(sky);
    root.AddChild(holder);
    auto* layer =
        static_cast<qzCameraLayerObject*>(qzCreateObject(qzClassId::qzCameraLayerObject, &root, &record));
    ASSERT_NE(layer, nullptr);
    // The pointer stays null after creation, although the named entity is already in the tree.
    EXPECT_EQ(layer->subObjects[0].object, nullptr); // searched at the first update, not before
    qzCamera camera;
    camera.eye = {5, 6, 7};
    layer->camera = &camera;
    layer->Update(0.1f);
    EXPECT_EQ(layer->subObjects[0].object, sky);
    EXPECT_EQ(layer->subObjects[1].object, nullptr); // no name
    EXPECT_EQ(layer->subObjects[2].object, nullptr); // no such entity
    Vec3 p;
    sky->GetPosition(&p);
    // The lookup and the first placement happen in the same update, so a found object is at the
    // eye without waiting a frame.
    EXPECT_EQ(p, camera.eye);
    // The object holds all 64 characters and its own end, one byte more than the record's field.
    // This is why writing the name back loses a character.
    EXPECT_EQ(std::strlen(layer->subObjectNames[3]), sizeof record.names[3]);

    qzCameraLayerObjectRecord written{};
    layer->FillDescriptor(&written);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(written.groups[i].values[0], float(i));
        EXPECT_EQ(written.groups[i].values[1], -float(i));
        EXPECT_EQ(written.groups[i].word, 0x10u + i);
    }
    EXPECT_STREQ(written.names[0], "sky");
    EXPECT_STREQ(written.names[2], "missing");
    EXPECT_EQ(written.names[3][62], 'm');
    EXPECT_EQ(written.names[3][63], '\0'); // written back cut to the field with its end
}

} // namespace
