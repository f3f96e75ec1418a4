/*
 * Walks a fixed pool of placement records on each update and creates or removes the object a
 * record describes, by testing a sphere against a spawn or despawn volume. A record is free (no
 * object, not occupied), live (object held and occupied) or taken (occupied without an object);
 * creation is tried just for free ones. Despawn saves the live object into the descriptor that
 * Spawn later creates from. Record and spawn link point at each other, so whichever goes first has
 * to clear the other's pointer: the destructor and Despawn do it for the link, OnSpawnGone for the
 * record.
 */
#include "engine/object/qzEntitySpawner.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzObjectSpawnComponent.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceManager.h"

namespace {

// The squared distance from p to the nearest point of the box.
float BoxDistanceSquared(const Vec3& centre, const Vec3& half, const Vec3& p) {
    // Distance along one axis beyond the box's interval, squared, and 0 within it. With centre 10
    // and half extent 2 the interval is 8 to 12, so a value of 15 gives d = 3 and adds 9.
    auto axis = [](float c, float h, float v) {
        const float d = (v < c - h) ? (c - h) - v : (v > c + h ? v - (c + h) : 0.0f);
        return d * d;
    };
    return axis(centre.x, half.x, p.x) + axis(centre.y, half.y, p.y) + axis(centre.z, half.z, p.z);
}

float DistanceSquared(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.Dot(d);
}

// The two factories take parent and descriptor in opposite order. The installed one is looked up
// on each call, so it may be set after the spawner was made.
qzObject* CreateSpawn(uint32_t classId, const void* descriptor, qzGameObject* parent) {
    if (auto create = qzEngineServices::Get().createObjectByTypeHash)
        return create(classId, descriptor, parent);
    return qzCreateObject(classId, parent, descriptor);
}

} // namespace

qzEntitySpawner::qzEntitySpawner() = default;

// The spawned objects outlive the spawner, so their links are cleared first, while the records
// that lead to them still exist.
qzEntitySpawner::~qzEntitySpawner() {
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SpawnRecord& record = m_records[i];
        if (!record.object) continue;
        auto* link = static_cast<qzObjectSpawnComponent*>(
            record.object->FindComponent(qzObjectSpawnComponent::kClassId));
        // A link that names another spawner by now is left alone.
        if (link && link->GetSpawner() == this) link->SetSpawner(nullptr);
        record.object = nullptr;
    }
    delete[] m_records;
    m_records = nullptr;
    m_recordCount = 0;
    qzResourceManager* resources = qzServices::ResourceManager();
    for (uint32_t i = 0; i < m_handleCount; ++i) {
        if (resources && m_handles[i]) resources->Release(m_handles[i]);
    }
    m_handleCount = 0;
    if (resources && m_placementFile) resources->Release(m_placementFile);
    m_placementFile = nullptr;
}

void qzEntitySpawner::ApplyDescriptor(const void* record) {
    const auto r = qzReadRecord<qzEntitySpawnerRecord>(record);
    SetPlacementFileName(qzRecordText(r.placementFile));
}

void qzEntitySpawner::SetPlacementFileName(std::string_view name) {
    // At most 255 bytes are copied into the zeroed buffer, so the name stays terminated; a longer
    // one is cut.
    memset(m_placementFileName, 0, sizeof m_placementFileName);
    memcpy(m_placementFileName, name.data(), std::min(name.size(), sizeof m_placementFileName - 1));
}

void qzEntitySpawner::Start() {
    if (!m_placementFileName[0]) return;
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("qzEntitySpawner::Start(ERROR) : no resource manager for \"%s\"\n", m_placementFileName);
        return;
    }
    qzResourceHandle* handle = resources->Acquire(m_placementFileName);
    // The old handle is released after the new one was acquired, so a repeated Start does not give
    // up the file it holds before asking again.
    if (m_placementFile) resources->Release(m_placementFile);
    m_placementFile = handle;
    // A handle that is not loaded is still kept in m_placementFile, so the destructor or a later
    // Start releases it.
    if (!handle || !handle->IsLoaded() || !handle->data) {
        qzPrintf("qzEntitySpawner::Start(ERROR) : placement file \"%s\" is not loaded\n",
                 m_placementFileName);
        return;
    }
    if (!qzRelocateResourceOnce(handle,
                                [](uint8_t* data, size_t size) { return RelocateLoadedBlob(data, size); }))
        qzPrintf("qzEntitySpawner::Start(ERROR) : placement file \"%s\" is refused\n", m_placementFileName);
}

bool qzEntitySpawner::AddSpawnRecord(uint8_t* descriptor, const uint8_t* linkDescriptor,
                                     const uint8_t* transformDescriptor) {
    if (!descriptor) return false;
    if (m_recordCount >= kPoolSize) {
        qzPrintf("qzEntitySpawner::AddSpawnRecord(ERROR) : the pool of %u records is full\n", kPoolSize);
        return false;
    }
    // The whole pool is allocated at once and does not grow, so pointers from GetRecord hold until
    // the spawner is destroyed. The count rises only after this succeeded, which lets the loops
    // over the records go without a null check.
    if (!m_records) {
        m_records = new (std::nothrow) SpawnRecord[kPoolSize];
        if (!m_records) {
            qzPrintf("qzEntitySpawner::AddSpawnRecord(ERROR) : no memory for the record pool\n");
            return false;
        }
    }
    SpawnRecord& record = m_records[m_recordCount++];
    record = SpawnRecord{};
    record.descriptor = descriptor;
    record.linkDescriptor = linkDescriptor;
    record.transformDescriptor = transformDescriptor;
    return true;
}

void qzEntitySpawner::SetVolumes(const qzSpawnVolume& spawn, const qzSpawnVolume& despawn) {
    m_spawn = spawn;
    m_despawn = despawn;
}

bool qzEntitySpawner::AddHandle(qzResourceHandle* handle) {
    // On false the handle was not stored, and releasing it remains the caller's business.
    if (!handle || m_handleCount >= kMaxHandles) return false;
    m_handles[m_handleCount++] = handle;
    return true;
}

// Touching counts as inside for box and sphere. The radius is squared, which would hide a negative
// sign, so callers filter negative radii out first, as Spawn does. A volume of kind kNone contains
// nothing.
bool qzEntitySpawner::InsideSpawnVolume(const qzSpawnVolume& volume, const Vec3& position, float r) {
    switch (volume.kind) {
    case qzSpawnVolume::kFrustum:
        return volume.frustum.ContainsSphere(position, r);
    case qzSpawnVolume::kBox:
        return BoxDistanceSquared(volume.boxCentre, volume.boxHalfExtents, position) <= r * r;
    case qzSpawnVolume::kSphere: {
        const float reach = volume.sphereRadius + r;
        return DistanceSquared(volume.sphereCentre, position) <= reach * reach;
    }
    default:
        return false;
    }
}

// For box and sphere this is the exact opposite of the spawn test: with sphere radius 50 and r = 5
// an object at distance 55 stays and one at 56 goes. A negative radius exempts the object from
// despawning, and so does a volume of kind kNone.
bool qzEntitySpawner::OutsideDespawnVolume(const qzSpawnVolume& volume, const Vec3& position, float r) {
    if (r < 0.0f) return false;
    switch (volume.kind) {
    case qzSpawnVolume::kFrustum:
        return !volume.frustum.ContainsSphere(position, r);
    case qzSpawnVolume::kBox:
        return BoxDistanceSquared(volume.boxCentre, volume.boxHalfExtents, position) > r * r;
    case qzSpawnVolume::kSphere: {
        const float reach = volume.sphereRadius + r;
        return DistanceSquared(volume.sphereCentre, position) > reach * reach;
    }
    default:
        return false;
    }
}

void qzEntitySpawner::Update(float) {
    // A record takes one step per update: one despawned in this pass can be spawned again in the
    // next pass at the earliest. Records that are occupied without an object are passed over.
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SpawnRecord& record = m_records[i];
        if (record.object) {
            Despawn(record);
        } else if (!record.occupied) {
            Spawn(record);
        }
    }
}

void qzEntitySpawner::Despawn(SpawnRecord& record) {
    qzGameObject* object = record.object;
    auto* transform =
        static_cast<qzTransformComponent*>(object->FindComponent(qzTransformComponent::kClassId));
    auto* link =
        static_cast<qzObjectSpawnComponent*>(object->FindComponent(qzObjectSpawnComponent::kClassId));
    // Without a position or a despawn radius there is nothing to test, so the object stays.
    if (!transform || !link) return;
    Vec3 position;
    transform->GetPosition(&position);
    if (!OutsideDespawnVolume(m_despawn, position, link->GetDespawnRadius())) return;

    object->Reserved8();
    // Saved before destruction is requested, so that the next Spawn of this record starts from the
    // values the object had when it left.
    object->FillDescriptor(record.descriptor);
    // The link must not report back: the record decides here whether the object may return.
    const bool respawn = link->IsRespawnAllowed();
    link->SetSpawner(nullptr);
    object->RequestDestroy();
    record.object = nullptr;
    // If respawn is allowed the record becomes free again; otherwise it stays occupied and Update
    // skips it from now on.
    record.occupied = !respawn;
}

void qzEntitySpawner::Spawn(SpawnRecord& record) {
    // The volume test needs both a transform descriptor and a spawn radius of 0 or more. If either
    // is lacking, the object is created on the first update that reaches the free record, wherever
    // the volume is.
    if (record.transformDescriptor) {
        const float r = record.linkDescriptor
                            ? qzReadRecord<qzObjectSpawnComponentRecord>(record.linkDescriptor).spawnRadius
                            : -1.0f;
        if (r >= 0.0f) {
            const auto transform = qzReadRecord<qzTransformComponentRecord>(record.transformDescriptor);
            if (!InsideSpawnVolume(m_spawn, qzRecordVec3(transform.position), r)) return;
        }
    }
    qzObject* made = CreateSpawn(qzRecordClassId(record.descriptor), record.descriptor, m_owner);
    // A failed creation leaves the record free, so the next update tries again.
    if (!made) return;
    if (!made->IsA(qzGameObject::kClassId)) {
        qzPrintf("qzEntitySpawner::Update(ERROR) : class 0x%08x is not a game object\n",
                 qzRecordClassId(record.descriptor));
        delete made;
        return;
    }
    auto* object = static_cast<qzGameObject*>(made);
    auto* link =
        static_cast<qzObjectSpawnComponent*>(object->FindComponent(qzObjectSpawnComponent::kClassId));
    record.occupied = true;
    // Without a spawn link the object is never despawned and could not report its end: the record
    // stays taken without holding on to it.
    if (!link) return;
    link->SetSpawner(this);
    record.object = object;
}

// Expects a non-null object, since records that hold none would match null. An object no record
// holds changes nothing.
void qzEntitySpawner::OnSpawnGone(qzGameObject* object, bool respawnAllowed) {
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SpawnRecord& record = m_records[i];
        if (record.object != object) continue;
        record.object = nullptr;
        record.occupied = !respawnAllowed;
        return;
    }
}
