/*
 * Checks three parts of the object layer against small hand-built inputs: futures that wait on a
 * resource handle, the spawner that turns placement records into child objects, and locators found
 * by name. For the spawner, a placement's records are built in memory and registered under the
 * address of the object record. The creation hook looks that address up and builds an object with
 * a transform and a spawn link. An object that despawns writes its transform into the same
 * records, so a later spawn starts from where it left. The fixture's Step must run the purge after
 * the update, because a despawned object stays in the child list until then.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzEntitySpawner.h"
#include "engine/object/qzFuture.h"
#include "engine/object/qzNamedLocator.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzObjectSpawnComponent.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDescriptorSetWriter.h"

namespace {

// ---- futures ----

TEST(qzFutureTest, LoadedHandleFiresDuringAttachAndIsGone) {
    // The handle and the counter are declared before the owner, so they are destroyed after it and
    // a future still attached would not outlive what it points to.
    qzResourceHandle handle;
    handle.flags = kResourceLoaded;
    FireCount count;
    qzGameObject owner;
    // AddComponent reports success even though the future has already fired and detached itself by
    // the time the call returns.
    ASSERT_TRUE(owner.AddComponent(new qzFuture(&handle, &CountFire, &count)));
    EXPECT_EQ(count.fired, 1);
    EXPECT_EQ(owner.GetComponentCount(), 0u);
    EXPECT_EQ(owner.FindComponent(qzFuture::kClassId), nullptr);
    // A second firing would show here: the future is gone, so this update must leave the count at
    // 1.
    owner.Update(0.1f);
    EXPECT_EQ(count.fired, 1);
}

TEST(qzFutureTest, UnloadedHandleFiresAtTheFirstUpdateAfterTheLoad) {
    qzResourceHandle handle;
    FireCount count;
    qzGameObject owner;
    ASSERT_TRUE(owner.AddComponent(new qzFuture(&handle, &CountFire, &count)));
    // Two updates without the loaded flag show that the future polls the handle and stays
    // attached, rather than firing after some number of frames.
    owner.Update(0.1f);
    owner.Update(0.1f);
    EXPECT_EQ(count.fired, 0);
    EXPECT_EQ(owner.GetComponentCount(), 1u);
    // Stands for the loader finishing. The flag is the sole thing that changes, and the next
    // Update is where the future sees it, fires and removes itself.
    AtomicOrFlags(&handle.flags, kResourceLoaded);
    owner.Update(0.1f);
    EXPECT_EQ(count.fired, 1);
    EXPECT_EQ(owner.GetComponentCount(), 0u);
    owner.Update(0.1f);
    EXPECT_EQ(count.fired, 1);
}

// ---- spawner ----

constexpr uint32_t kPlacedId = 0x7e57a001u;

// One placed object's three records, as a placement file holds them.
struct Placement {
    // The braces zero the records, so a field that the constructor leaves out reads as 0.
    qzEntityRecord object{};
    qzObjectSpawnComponentRecord link{};
    qzTransformComponentRecord transform{};

    // A negative spawnRadius makes the object spawn whatever the volume is, and a negative
    // despawnRadius keeps it from being despawned by distance. With respawn false, the record is
    // used up by its first spawn.
    Placement(Vec3 position, float spawnRadius, float despawnRadius, bool respawn) {
        object.header.classId = kPlacedId;
        link.header.classId = qzClassId::qzObjectSpawnComponent;
        link.respawnAllowed = respawn;
        link.spawnRadius = spawnRadius;
        link.despawnRadius = despawnRadius;
        transform.header.classId = qzClassId::qzTransformComponent;
        qzSetRecordVec3(transform.position, position);
        // Scale and rotation need explicit values, because the zeroed record would otherwise
        // describe an object of no size with a rotation of length 0.
        qzSetRecordVec3(transform.scale, {1, 1, 1});
        transform.rotation[0] = 1.0f;
    }
    // This address is the placement's identity: it goes to the spawner as the record and serves as
    // the key in Placements(). A Placement must therefore stay where it is while it is registered.
    uint8_t* Object() { return reinterpret_cast<uint8_t*>(&object); }
};

// Maps an object record's address to its whole Placement. The creation hook receives just the
// descriptor pointer, and this lets it reach the transform and link records that belong to it. The
// map owns nothing.
std::map<const void*, Placement*>& Placements() {
    static std::map<const void*, Placement*> placements;
    return placements;
}

// A placed object as the game makes one: a transform and a spawn link from its placement, and its
// transform written back into the placement when asked for its values.
class PlacedObject : public qzGameObject {
    QZ_OBJECT_CLASS(PlacedObject, qzGameObject, kPlacedId)

public:
    explicit PlacedObject(Placement* placement) : placement(placement) {}
    // Ignores the buffer it is handed and writes into the placement's own transform record.
    // MakePlaced applies that same record at the next spawn, which is how a moved object comes
    // back at its last position.
    void FillDescriptor(void*) override { GetTransformComponent()->FillDescriptor(&placement->transform); }

    // Not owned. The placement has to outlive the object, since FillDescriptor writes through this
    // pointer.
    Placement* placement;
};

// Counts objects made by MakePlaced, so a test can tell a respawn (2) from an object that was kept
// (1). Objects made by the engine's own factory do not count.
int g_created = 0;

// The creation hook given to the engine services. It returns null for a foreign type hash or an
// unregistered descriptor, and counts an object only after both checks have passed. The records
// are applied to the components before these join the object, and the object joins its parent
// last, when it is complete.
qzObject* MakePlaced(uint32_t typeHash, const void* descriptor, qzGameObject* parent) {
    auto found = Placements().find(descriptor);
    if (typeHash != kPlacedId || found == Placements().end()) return nullptr;
    ++g_created;
    auto* object = new PlacedObject(found->second);
    auto* transform = new qzTransformComponent;
    transform->ApplyDescriptor(&found->second->transform);
    auto* link = new qzObjectSpawnComponent;
    link->ApplyDescriptor(&found->second->link);
    object->AddComponent(transform);
    object->AddComponent(link);
    if (parent) parent->AddChild(object);
    return object;
}

class SpawnerTest : public ::testing::Test {
protected:
    // The hook and the counter are set before the spawner exists, so that its first update already
    // reaches MakePlaced. The test that covers several volumes also calls this by hand to get a
    // fresh spawner for each case.
    void SetUp() override {
        qzEngineServices::Get().createObjectByTypeHash = &MakePlaced;
        g_created = 0;
        spawner = new qzEntitySpawner;
        owner.AddComponent(spawner);
    }
    // The hook and the map are shared by the whole process. Left as they are, they would carry
    // this test's function and dead placement addresses into the next test.
    void TearDown() override {
        qzEngineServices::Get().createObjectByTypeHash = nullptr;
        Placements().clear();
    }

    // Registers the placement in the map and hands its three records to the spawner. Nothing is
    // created until the next Step. The returned reference survives later calls, because the vector
    // holds pointers and its growth does not move the placements themselves.
    Placement& Place(Vec3 position, float spawnRadius, float despawnRadius = -1.0f, bool respawn = true) {
        placements.push_back(std::make_unique<Placement>(position, spawnRadius, despawnRadius, respawn));
        Placement& p = *placements.back();
        Placements()[p.Object()] = &p;
        EXPECT_TRUE(spawner->AddSpawnRecord(p.Object(), reinterpret_cast<uint8_t*>(&p.link),
                                            reinterpret_cast<uint8_t*>(&p.transform)));
        return p;
    }
    // One frame. The update spawns and despawns; the purge then takes destroyed objects out of the
    // owner, so child counts are right only after both.
    void Step() {
        owner.Update(1.0f / 60.0f);
        qzGameObject::PurgeDestroyed(&owner);
    }
    // Null while the record has no live object that the spawner follows. That is separate from
    // occupied, which can stay true after the object is gone.
    qzGameObject* Spawned(uint32_t index) { return spawner->GetRecord(index)->object; }

    // Declared before owner, so destroyed after it: the placed objects under owner hold pointers
    // into these records.
    std::vector<std::unique_ptr<Placement>> placements;
    qzGameObject owner;
    qzEntitySpawner* spawner = nullptr;
};

// The extents are halves: centre 0 with half extents 3 reaches from -3 to 3 on each axis.
qzSpawnVolume Box(Vec3 centre, Vec3 half) {
    qzSpawnVolume v;
    v.kind = qzSpawnVolume::kBox;
    v.boxCentre = centre;
    v.boxHalfExtents = half;
    return v;
}

qzSpawnVolume Sphere(Vec3 centre, float radius) {
    qzSpawnVolume v;
    v.kind = qzSpawnVolume::kSphere;
    v.sphereCentre = centre;
    v.sphereRadius = radius;
    return v;
}

// The cube |x|, |y|, |z| <= 4 as six inward planes.
qzSpawnVolume CubeFrustum() {
    qzSpawnVolume v;
    v.kind = qzSpawnVolume::kFrustum;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // A plane holds its normal and a distance, and a point is inside where normal · point + 4 is
    // not negative. For the normal (-1, 0, 0) that is 4 - x >= 0, so x <= 4.
    for (int i = 0; i < 6; ++i) v.frustum.planes[i] = {n[i][0], n[i][1], n[i][2], 4.0f};
    return v;
}

struct SpawnCase {
    const char* what;
    qzSpawnVolume volume;
    Vec3 position;
    float radius;
    bool spawns;
};

// Runs the cases through one test body, giving each its own spawner, so that the record under test
// is index 0 every time.
TEST_F(SpawnerTest, SpawnVolumesDecideAtTheFirstUpdate) {
    // The pairs sit on both sides of the limit. The box ends at x = 3 and the object is at 5, so
    // the gap is 2: radius 1 falls short, radius 2 touches and counts. The spheres need 5 and get
    // 3 + 1 = 4 or 3 + 2 = 5. For the frustum, z = 6 lies 2 beyond the plane at 4, so radius 1
    // stays outside and 2.5 reaches in.
    const SpawnCase cases[] = {
        {"negative radius ignores the volume", qzSpawnVolume{}, {100, 0, 0}, -1.0f, true},
        {"no volume never spawns", qzSpawnVolume{}, {0, 0, 0}, 5.0f, false},
        {"box: 2 from its face, radius 1", Box({0, 0, 0}, {3, 3, 3}), {5, 0, 0}, 1.0f, false},
        {"box: 2 from its face, radius 2", Box({0, 0, 0}, {3, 3, 3}), {5, 0, 0}, 2.0f, true},
        {"sphere: centres 5 apart, 3 + 1", Sphere({0, 0, 0}, 3.0f), {0, 5, 0}, 1.0f, false},
        {"sphere: centres 5 apart, 3 + 2", Sphere({0, 0, 0}, 3.0f), {0, 5, 0}, 2.0f, true},
        {"frustum: wholly outside", CubeFrustum(), {0, 0, 6}, 1.0f, false},
        {"frustum: touching inside", CubeFrustum(), {0, 0, 6}, 2.5f, true},
    };
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Adds a second spawner beside the one the fixture made. That first one has no records, so
        // it creates nothing and does not disturb the case.
        SetUp();
        spawner->SetVolumes(c.volume, qzSpawnVolume{});
        Place(c.position, c.radius);
        Step();
        EXPECT_EQ(Spawned(0) != nullptr, c.spawns);
        EXPECT_EQ(spawner->GetRecord(0)->occupied, c.spawns);
        if (c.spawns) {
            EXPECT_EQ(Spawned(0)->GetParent(), &owner);
        }
        // Takes the case apart by hand: the spawner first, then the children it made.
        // RemoveComponent gives the spawner back to the caller, who has to delete it.
        owner.RemoveComponent(spawner);
        delete spawner;
        // A child is unlinked before it is deleted, so FirstChild moves on to the next one and
        // ends at null.
        while (qzGameObject* child = owner.FirstChild()) {
            owner.RemoveChild(child);
            delete child;
        }
        TearDown();
        // Freed last: the children that point to the placements are gone, and TearDown has emptied
        // the map keyed by their addresses.
        placements.clear();
    }
}

TEST_F(SpawnerTest, DespawnWritesThePositionBackAndRespawnsThere) {
    // The spawn box is much larger than the despawn sphere, so one position can be outside the
    // sphere and still qualify for a spawn.
    spawner->SetVolumes(Box({0, 0, 0}, {50, 50, 50}), Sphere({0, 0, 0}, 5.0f));
    Placement& p = Place({1, 0, 0}, 0.5f, 1.0f);
    Step();
    qzGameObject* first = Spawned(0);
    ASSERT_NE(first, nullptr);
    // The new position is about 10.2 from the centre, beyond 5 + 1 = 6, so the next Step despawns
    // the object. That Step also purges it, so first must not be used afterwards.
    first->GetTransformComponent()->SetPosition({10, 2, 0});
    Step();
    EXPECT_EQ(owner.GetChildCount(), 0u) << "the despawned object is purged";
    EXPECT_FLOAT_EQ(p.transform.position[0], 10.0f);
    EXPECT_FLOAT_EQ(p.transform.position[1], 2.0f);
    // The despawning step frees the record but does not refill it. The new object comes one step
    // later, from the position just written back, which is still inside the box.
    EXPECT_FALSE(spawner->GetRecord(0)->occupied);
    Step();
    ASSERT_NE(Spawned(0), nullptr);
    Vec3 at;
    Spawned(0)->GetTransformComponent()->GetPosition(&at);
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(g_created, 2);
}

TEST_F(SpawnerTest, NegativeDespawnRadiusKeepsTheObject) {
    spawner->SetVolumes(qzSpawnVolume{}, Sphere({0, 0, 0}, 1.0f));
    Place({0, 0, 0}, -1.0f, -1.0f);
    Step();
    ASSERT_NE(Spawned(0), nullptr);
    // Far outside the despawn sphere of radius 1, so the negative despawn radius is the reason the
    // object stays.
    Spawned(0)->GetTransformComponent()->SetPosition({1000, 0, 0});
    Step();
    EXPECT_NE(Spawned(0), nullptr);
    EXPECT_EQ(g_created, 1);
}

TEST_F(SpawnerTest, WithoutRespawnTheRecordStaysTakenForGood) {
    spawner->SetVolumes(Box({0, 0, 0}, {50, 50, 50}), Sphere({0, 0, 0}, 5.0f));
    // Two ways to lose an object without respawn: record 0 leaves by distance, while record 1 has
    // a negative despawn radius and can only be ended by the test itself.
    Place({0, 0, 0}, 0.0f, 0.0f, false);
    Place({0, 0, 0}, 0.0f, -1.0f, false);
    Step();
    ASSERT_NE(Spawned(0), nullptr);
    ASSERT_NE(Spawned(1), nullptr);
    // 20 is beyond the despawn radius of 5 + 0 but inside the spawn box of 50, so a respawn would
    // happen if the record were freed.
    Spawned(0)->GetTransformComponent()->SetPosition({20, 0, 0});
    // The second object dies by other means: its link reports to the spawner.
    qzGameObject* killed = Spawned(1);
    owner.RemoveChild(killed);
    delete killed;
    // Checked without a Step in between: the report arrives while the object is being deleted, not
    // at the next update.
    EXPECT_EQ(Spawned(1), nullptr);
    // The first step despawns record 0 and the second would be the one to bring it back. Two
    // objects in total means neither record was used again.
    Step();
    Step();
    EXPECT_EQ(Spawned(0), nullptr);
    EXPECT_TRUE(spawner->GetRecord(0)->occupied);
    EXPECT_TRUE(spawner->GetRecord(1)->occupied);
    EXPECT_EQ(g_created, 2);
}

TEST_F(SpawnerTest, ObjectKilledWithRespawnComesBack) {
    Place({0, 0, 0}, -1.0f);
    Step();
    qzGameObject* killed = Spawned(0);
    ASSERT_NE(killed, nullptr);
    owner.RemoveChild(killed);
    delete killed;
    // With respawn allowed, the death report frees the record at once, and the next Step fills it
    // again.
    EXPECT_FALSE(spawner->GetRecord(0)->occupied);
    Step();
    EXPECT_NE(Spawned(0), nullptr);
    EXPECT_EQ(g_created, 2);
}

TEST_F(SpawnerTest, SpawnedObjectsOutliveTheSpawner) {
    Place({0, 0, 0}, -1.0f);
    Step();
    qzGameObject* object = Spawned(0);
    ASSERT_NE(object, nullptr);
    // Deleting the spawner must clear the back pointer in the links of the objects it made.
    // Otherwise an object that dies later would report to freed memory.
    owner.RemoveComponent(spawner);
    delete spawner;
    spawner = nullptr;
    auto* link =
        static_cast<qzObjectSpawnComponent*>(object->FindComponent(qzObjectSpawnComponent::kClassId));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetSpawner(), nullptr);
}

TEST_F(SpawnerTest, ObjectWithoutSpawnLinkIsNeverHeld) {
    Placement& p = Place({0, 0, 0}, -1.0f);
    // Changed after the record was added and still effective, because the spawner reads the class
    // id when it spawns.
    p.object.header.classId = qzClassId::qzEntity; // the engine's entity: no spawn link
    // Without the hook, creation falls to the engine's own factory, which knows nothing of
    // Placements() and adds no link.
    qzEngineServices::Get().createObjectByTypeHash = nullptr;
    Step();
    ASSERT_EQ(owner.GetChildCount(), 1u) << "made by the engine's factory";
    // With no link to report the object's end, the spawner keeps no pointer that could go stale.
    // It marks the record as taken instead.
    EXPECT_EQ(Spawned(0), nullptr);
    EXPECT_TRUE(spawner->GetRecord(0)->occupied);
    // Its end is not reported; the spawner neither follows it nor makes it again.
    qzGameObject* child = owner.FirstChild();
    owner.RemoveChild(child);
    delete child;
    Step();
    EXPECT_EQ(owner.GetChildCount(), 0u);
}

TEST_F(SpawnerTest, FullPoolRefusesWithALogLine) {
    // Sized once up front, since the spawner keeps the addresses of these elements. Null link and
    // transform records are accepted here.
    std::vector<qzEntityRecord> records(qzEntitySpawner::kPoolSize + 1);
    for (uint32_t i = 0; i < qzEntitySpawner::kPoolSize; ++i)
        ASSERT_TRUE(spawner->AddSpawnRecord(reinterpret_cast<uint8_t*>(&records[i]), nullptr, nullptr));
    // Capturing starts after the pool is filled, so the line found must come from the refused
    // call.
    LogCapture log;
    EXPECT_FALSE(spawner->AddSpawnRecord(reinterpret_cast<uint8_t*>(&records.back()), nullptr, nullptr));
    EXPECT_TRUE(log.Contains("full"));
    EXPECT_EQ(spawner->GetRecordCount(), qzEntitySpawner::kPoolSize);
}

TEST(qzEntitySpawnerStartTest, RelocatesThePlacementFileOnceAndRefusesABrokenOne) {
    qzDescriptorSetSource source;
    source.tableA.push_back(MakeDescriptorRecord(qzClassId::qzTransformComponent, 48));
    source.strings = {"unused"};
    std::vector<uint8_t> file = WriteDescriptorSet(source);
    // Cuts the set off after 40 bytes, shorter than the 48 bytes of its one record.
    std::vector<uint8_t> broken(file.begin(), file.begin() + 40);
    qzResourceManager resources;
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    // The manager works on the buffer in place: the relocation checked below shows up in file
    // itself. The buffers are declared before the manager and so outlive it. These two Acquire
    // calls also hold one reference to each file until the end of the test.
    ASSERT_NE(resources.Acquire("level.ds", file.data(), uint32_t(file.size())), nullptr);
    ASSERT_NE(resources.Acquire("broken.ds", broken.data(), uint32_t(broken.size())), nullptr);
    {
        // The inner scope ends the spawners before the handle count is checked, so their
        // references are back by then.
        qzEntitySpawner first, second;
        first.SetPlacementFileName("level.ds");
        second.SetPlacementFileName("level.ds");
        first.Start();
        ASSERT_NE(first.GetPlacementFile(), nullptr);
        EXPECT_TRUE(first.GetPlacementFile()->flags & kResourceRelocated);
        const uint8_t* record = DescriptorSetEntry(file.data(), qzDescriptorTable::A, 0);
        ASSERT_TRUE(record >= file.data() && record + 48 <= file.data() + file.size())
            << "table A's entry is a pointer into the file";
        EXPECT_EQ(qzRecordClassId(record), qzClassId::qzTransformComponent);
        // A snapshot taken after the first relocation. Relocating again would treat finished
        // pointers as offsets and change the bytes.
        const std::vector<uint8_t> relocated = file;
        second.Start();
        second.Start();
        EXPECT_EQ(file, relocated) << "a relocated file is left alone";
        // One reference from the test's own Acquire and one from each of the two spawners. The
        // repeated Start of second does not add a fourth.
        EXPECT_EQ(first.GetPlacementFile()->RefCount(), 3);

        LogCapture log;
        qzEntitySpawner refused;
        refused.SetPlacementFileName("broken.ds");
        refused.Start();
        EXPECT_TRUE(log.Contains("refused"));
        // A refused file still has its handle, but is not marked as relocated.
        EXPECT_FALSE(refused.GetPlacementFile()->flags & kResourceRelocated);
    }
    EXPECT_EQ(resources.HandleCount(), 2u) << "each spawner released its reference";
    // Empties the global slot while the manager still exists, so no pointer to this local variable
    // is left behind.
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
}

// ---- named locators ----

TEST(qzNamedLocatorTest, FoundByExactNameOnlyWhileStarted) {
    qzNamedLocatorRecord record{};
    record.object.entity.header.classId = qzClassId::qzNamedLocator;
    record.object.entity.rotation[0] = 1.0f;
    record.object.layerIndex = -1;
    qzSetRecordText(record.locatorName, "DoorA");
    // Creating the locator from a record also starts it, so it can be found without a call to
    // Start here.
    std::unique_ptr<qzObject> made(qzCreateObject(qzClassId::qzNamedLocator, nullptr, &record));
    ASSERT_NE(made, nullptr);
    auto* locator = static_cast<qzNamedLocator*>(made.get());
    EXPECT_EQ(FindNamedLocator("DoorA"), locator) << "a locator without a model starts";
    EXPECT_EQ(locator->GetId(), qzNamedLocator::kLocatorId);
    // The lookup compares the whole name with its case: neither other capitals nor a prefix will
    // match.
    EXPECT_EQ(FindNamedLocator("doora"), nullptr);
    EXPECT_EQ(FindNamedLocator("Door"), nullptr);
    // Destroying the locator takes its name out of the lookup, so a later search cannot return a
    // dead object.
    made.reset();
    EXPECT_EQ(FindNamedLocator("DoorA"), nullptr);
}

TEST(qzNamedLocatorTest, AttachToRootMovesItUnderTheRootEntityOnce) {
    qzSceneRoot scene;
    ASSERT_NE(scene.RootEntity(), nullptr);
    qzEntity holder(scene.RootEntity(), &scene);
    scene.RootEntity()->AddChild(&holder);
    auto* locator = new qzNamedLocator;
    locator->SetSceneRoot(&scene);
    locator->SetLocatorName("Exit");
    holder.AddChild(locator);
    // Made with new rather than from a record, so the test has to start it before its name can be
    // found.
    locator->Start();
    FindNamedLocator("Exit")->AttachToRoot();
    EXPECT_EQ(locator->GetParent(), scene.RootEntity());
    EXPECT_EQ(holder.GetChildCount(), 0u);
    const uint32_t children = scene.RootEntity()->GetChildCount();
    // Already under the root, so the second call must change nothing; a repeated add would raise
    // the child count.
    locator->AttachToRoot();
    EXPECT_EQ(scene.RootEntity()->GetChildCount(), children);
    // The holder lives on the stack, so it has to leave the scene before it goes out of scope. The
    // locator stays with the root.
    scene.RootEntity()->RemoveChild(&holder);
}

} // namespace
