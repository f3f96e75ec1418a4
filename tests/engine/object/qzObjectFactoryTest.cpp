/*
 * Checks that the object factory turns a class id, a parent and an optional record into an
 * attached and started object, and that it makes nothing from ids or records it cannot accept. The
 * recording classes add a line to the shared Events() list as their hooks run, so the order of
 * creation, attachment and start is compared as a list of strings. The fixture empties that list
 * and registers four test classes before each test, then withdraws them afterwards. The record
 * tests also pass the bytes of the file a record is said to lie in, and vary those bounds or the
 * name.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/object/qzDataComponent.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzTransformComponent.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/engine/object/ObjectTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Registration refuses the id of an engine class, so the ids of the test classes must differ from
// those.
constexpr uint32_t kOuterId = 0x7e570010u;
constexpr uint32_t kInnerId = 0x7e570011u;

// Numbers the inner objects; it goes back to 0 in SetUp because the expected events name inner1
// and inner2.
int g_inners = 0;

// Makes two children and a component for itself while it is created.
class Outer : public RecordingObject {
    QZ_OBJECT_CLASS(Outer, RecordingObject, kOuterId)

public:
    Outer() : RecordingObject("outer") {}
    // The outer event is recorded before the three objects are made. They attach to this object at
    // once, but their Start waits until the outer object has started.
    void OnCreate(const void* record) override {
        RecordingObject::OnCreate(record);
        qzCreateObject(kInnerId, this, nullptr);
        qzCreateObject(kInnerId, this, nullptr);
        qzCreateObject(kRecordingComponentId, this, nullptr);
    }
};

class qzObjectFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        g_inners = 0;
        // The last field is the size a record of the class must have at least. The maker lambdas
        // capture nothing; the one for the inner objects counts through a global instead.
        ASSERT_TRUE(qzRegisterObjectClass({kRecordingObjectId, "RecordingObject",
                                           [] { return static_cast<qzObject*>(new RecordingObject("o")); },
                                           sizeof(qzGameObjectRecord)}));
        ASSERT_TRUE(qzRegisterObjectClass({kRecordingComponentId, "RecordingComponent",
                                           [] { return static_cast<qzObject*>(new RecordingComponent("c")); },
                                           sizeof(qzDescriptorRecord)}));
        ASSERT_TRUE(
            qzRegisterObjectClass({kOuterId, "Outer", &qzMakeObject<Outer>, sizeof(qzGameObjectRecord)}));
        ASSERT_TRUE(qzRegisterObjectClass(
            {kInnerId, "Inner",
             [] { return static_cast<qzObject*>(new RecordingObject("inner" + std::to_string(++g_inners))); },
             sizeof(qzGameObjectRecord)}));
    }
    // Withdraws the classes so that the next SetUp can register the same ids again. One test has
    // already withdrawn kInnerId when this runs.
    void TearDown() override {
        for (uint32_t classId : {kRecordingObjectId, kRecordingComponentId, kOuterId, kInnerId})
            qzUnregisterObjectClass(classId);
    }
};

TEST_F(qzObjectFactoryTest, GameObjectAtTopLevelIsAttachedThenStarted) {
    RecordingObject parent("p");
    qzObject* object = qzCreateObject(qzClassId::qzGameObject, &parent, nullptr);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsA(qzClassId::qzGameObject));
    auto* child = static_cast<qzGameObject*>(object);
    EXPECT_EQ(child->GetParent(), &parent);
    EXPECT_EQ(parent.FirstChild(), child);
    // The name hash is worked out at the start, so the hash of the empty string shows that Start
    // ran and not just the constructor.
    EXPECT_EQ(child->GetNameHash(), HashStringConst("")) << "started";
}

// Without a record there is no ApplyDescriptor event. With one it comes first, so that OnCreate
// and Start already find the record's values in the object.
TEST_F(qzObjectFactoryTest, InitAppliesTheRecordRunsOnCreateAttachesAndStartsInThatOrder) {
    RecordingObject parent("p");
    qzObject* object = qzCreateObject(kRecordingObjectId, &parent, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Events(), (Strings{"o.OnCreate", "o.Start under p"}));

    Events().clear();
    struct {
        qzGameObjectRecord record{{kRecordingObjectId, 0}, 0};
        char name[8] = "Crate";
    } stored;
    ASSERT_TRUE(qzSetRecordName(&stored.record, stored.name));
    RecordingObject* direct = new RecordingObject("d");
    qzInitObject(direct, &parent, &stored.record);
    EXPECT_EQ(Events(), (Strings{"d.ApplyDescriptor", "d.OnCreate", "d.Start under p"}));
    EXPECT_STREQ(direct->GetName(), "Crate");
    EXPECT_EQ(direct->GetNameHash(), HashStringConst("Crate"));
    EXPECT_EQ(parent.GetChildCount(), 2u);
}

TEST_F(qzObjectFactoryTest, ComponentWithAParentIsAttachedAndStarted) {
    qzGameObject parent;
    qzObject* object = qzCreateObject(kRecordingComponentId, &parent, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(parent.GetComponentInSlot(0), object);
    EXPECT_EQ(Events(), (Strings{"c.OnAttach", "c.Start"}));

    // With no record the data component has group mask 7, the default of components.
    qzObject* data = qzCreateObject(qzClassId::qzDataComponent, &parent, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(parent.FindComponent(qzClassId::qzDataComponent), data);
    EXPECT_EQ(static_cast<qzDataComponent*>(data)->GetGroupMask(), 7u);
}

// Starting goes from the outside in: the outer object, then its component, then the children in
// the order they were made. The component starts before inner1 although it was created last.
TEST_F(qzObjectFactoryTest, ObjectsMadeInOnCreateStartOnceAfterTheOuterObjectInOrder) {
    RecordingObject parent("p");
    ASSERT_NE(qzCreateObject(kOuterId, &parent, nullptr), nullptr);
    EXPECT_EQ(Events(), (Strings{"outer.OnCreate", "inner1.OnCreate", "inner2.OnCreate", "c.OnAttach",
                                 "outer.Start under p", "c.Start", "inner1.Start under outer",
                                 "inner2.Start under outer"}));
    // Starting is put off during nested creation; it has to be on again afterwards, or the next
    // object made would not start.
    EXPECT_TRUE(qzStartOnCreate());
}

TEST_F(qzObjectFactoryTest, ObjectWithoutAParentIsStartedAlone) {
    qzObject* object = qzCreateObject(kRecordingObjectId, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    // No parent means no attachment, so the Start event has no "under" part and the test has to
    // delete the object itself.
    EXPECT_EQ(Events(), (Strings{"o.OnCreate", "o.Start"}));
    delete object;
}

TEST_F(qzObjectFactoryTest, ClassIdsNoClassAnswersCreateNothing) {
    // Not made by the factory: unknown, the component base, the body base, classes whose owners build
    // them, and the transition.
    const uint32_t ids[] = {0x12345678u,
                            0u,
                            qzClassId::qzComponent,
                            qzClassId::qzPhysicsComponent,
                            qzClassId::qzContactResponder,
                            qzClassId::qzCamera,
                            qzClassId::qzCollisionQuerySet};
    RecordingObject parent("p");
    for (uint32_t classId : ids) {
        EXPECT_EQ(qzFindObjectClass(classId), nullptr) << std::hex << classId;
        EXPECT_EQ(qzCreateObject(classId, &parent, nullptr), nullptr) << std::hex << classId;
    }
    EXPECT_EQ(parent.GetChildCount(), 0u);
    EXPECT_EQ(parent.GetComponentCount(), 0u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(qzObjectFactoryTest, EngineClassesCannotBeReplacedAndWithdrawnClassesAreGone) {
    LogCapture log;
    // The id of an engine class and a null maker are both refused, and at the end the engine's own
    // entry must still hold its maker.
    EXPECT_FALSE(qzRegisterObjectClass({qzClassId::qzGameObject, "x", &qzMakeObject<qzGameObject>, 0}));
    EXPECT_FALSE(qzRegisterObjectClass({0x7e5700ffu, "x", nullptr, 0}));
    EXPECT_TRUE(log.Contains("qzRegisterObjectClass(ERROR)"));
    qzUnregisterObjectClass(kInnerId);
    EXPECT_EQ(qzCreateObject(kInnerId, nullptr, nullptr), nullptr);
    ASSERT_NE(qzFindObjectClass(qzClassId::qzGameObject), nullptr);
    EXPECT_EQ(qzFindObjectClass(qzClassId::qzGameObject)->make, &qzMakeObject<qzGameObject>);
}

TEST_F(qzObjectFactoryTest, RecordShorterThanItsClassIsRefused) {
    LogCapture log;
    qzTransformComponentRecord record{};
    record.header.classId = qzClassId::qzTransformComponent;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    qzGameObject parent;
    // The span gives the bytes of the file the record came from. One byte less than the record is
    // refused and the exact size is accepted; a span of full length that begins one byte into the
    // record is refused too, since the record's first byte lies outside it.
    EXPECT_EQ(qzCreateObject(qzClassId::qzTransformComponent, &parent, &record, {bytes, sizeof record - 1}),
              nullptr);
    EXPECT_TRUE(log.Contains("too short for qzTransformComponent"));
    EXPECT_EQ(parent.GetComponentCount(), 0u);
    EXPECT_NE(qzCreateObject(qzClassId::qzTransformComponent, &parent, &record, {bytes, sizeof record}),
              nullptr);
    EXPECT_EQ(parent.GetComponentCount(), 1u);
    // A record that does not lie in the file it is said to come from has no bytes there at all.
    EXPECT_EQ(qzCreateObject(qzClassId::qzTransformComponent, &parent, &record, {bytes + 1, sizeof record}),
              nullptr);
    EXPECT_EQ(parent.GetComponentCount(), 1u);
}

TEST_F(qzObjectFactoryTest, AFileRecordWhoseNameDoesNotLieInTheFileMakesNothing) {
    // The layout is before, record, name, so that a name can lie on either side of the record and
    // a span can cut off either one.
    struct File {
        char before[8] = "Before";
        qzGameObjectRecord record{{qzClassId::qzGameObject, 0}, 0};
        char name[8] = "Door";
    } file;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&file);
    // A span up to here ends right before the name. With 2 more bytes it holds the "Do" of "Door"
    // but not the rest or the closing zero.
    const size_t recordEnd = offsetof(File, record) + sizeof file.record;
    struct Case {
        const char* what;
        const void* name; // null: the raw string index 1000 of a record that missed its fix-up
        std::span<const uint8_t> span;
        bool made;
    } cases[] = {
        {"a string index read as a reference", nullptr, {bytes, sizeof file}, false},
        {"a name before the file", file.before, {bytes + offsetof(File, record), sizeof file - 8}, false},
        {"a name whose end is past the file", file.name, {bytes, recordEnd + 2}, false},
        {"a name after the file", file.name, {bytes, recordEnd}, false},
        {"a name inside the file", file.name, {bytes, sizeof file}, true},
        {"a name before the record", file.before, {bytes, sizeof file}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // qzSetRecordName stores a proper reference to the text, while the null case writes a bare
        // 1000 into the same field.
        if (c.name)
            ASSERT_TRUE(qzSetRecordName(&file.record, static_cast<const char*>(c.name)));
        else
            file.record.name = 1000;
        LogCapture log;
        qzGameObject parent;
        qzObject* made = qzCreateObject(qzClassId::qzGameObject, &parent, &file.record, c.span);
        EXPECT_EQ(made != nullptr, c.made);
        EXPECT_EQ(parent.GetChildCount(), c.made ? 1u : 0u);
        EXPECT_EQ(
            log.Contains("qzCreateObject(ERROR) : the name of a qzGameObject record does not lie within"),
            !c.made);
        if (made && c.name) {
            // Compares addresses, not text: the object points at the name in the file and holds no
            // copy, so the file must outlive it.
            EXPECT_EQ(static_cast<qzGameObject*>(made)->GetName(), c.name);
            EXPECT_EQ(static_cast<qzGameObject*>(made)->GetNameHash(),
                      HashString(static_cast<const char*>(c.name), strlen(static_cast<const char*>(c.name))));
        }
    }
}

} // namespace
