// Creates placed objects when they come near its activation volume and removes them again when they
// leave its despawn volume, writing their current values back into their placement records first so
// that they come back as they were left.
//
// Its owner sets the spawn records (one per placed object) and the two volumes; Start only loads and
// relocates the placement file the records point into. Objects are made through the typed factory of
// the services record (qzEngineServices::createObjectByTypeHash), or the engine's factory when none is
// installed, as children of the spawner's owner. Engine thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzFrustum.h"

struct qzResourceHandle;

// Where objects are spawned or despawned.
struct qzSpawnVolume {
    enum Kind : uint32_t { kFrustum = 0, kBox = 1, kSphere = 2, kNone = 3 };

    uint32_t kind = kNone;
    Vec3 boxCentre;
    Vec3 boxHalfExtents;
    Vec3 sphereCentre;
    float sphereRadius = 0.0f;
    qzFrustum frustum;
};

class qzEntitySpawner : public qzComponent {
    QZ_OBJECT_CLASS(qzEntitySpawner, qzComponent, qzClassId::qzEntitySpawner)

public:
    static constexpr uint32_t kPoolSize = 3072;
    static constexpr uint32_t kMaxHandles = 16;

    struct SpawnRecord {
        // The object's descriptor (written back on despawn), its spawn link's and its transform's.
        uint8_t* descriptor = nullptr;
        const uint8_t* linkDescriptor = nullptr;
        const uint8_t* transformDescriptor = nullptr;
        // The spawned object while it lives; only objects with a spawn link are held (they report
        // their end through it).
        qzGameObject* object = nullptr;
        // Set while the object lives, and for good once it left without respawn.
        bool occupied = false;
    };

    qzEntitySpawner();
    // Unlinks every record (their objects' spawn links forget the spawner) and releases the handles.
    ~qzEntitySpawner() override;

    // Slot 2: the placement file's name from a qzEntitySpawnerRecord.
    void ApplyDescriptor(const void* record) override;
    // Slot 7: acquires the placement file and relocates it once.
    void Start() override;
    // Slot 10: the despawn and spawn tests of every record, in record order.
    void Update(float step) override;

    // The owner's one way to describe what is placed: a record of the object descriptor (at least its
    // class's record bytes, writable), its spawn link's descriptor (a qzObjectSpawnComponentRecord, or
    // null) and its transform's (a qzTransformComponentRecord, or null). False, with a log line, once
    // the pool is full.
    bool AddSpawnRecord(uint8_t* descriptor, const uint8_t* linkDescriptor,
                        const uint8_t* transformDescriptor);
    void SetVolumes(const qzSpawnVolume& spawn, const qzSpawnVolume& despawn);
    // A further handle the spawner keeps and releases with itself; false when its list is full.
    bool AddHandle(qzResourceHandle* handle);

    // The record holding object forgets it: it becomes free, or stays occupied for good when the
    // object may not come back.
    void OnSpawnGone(qzGameObject* object, bool respawnAllowed);

    uint32_t GetRecordCount() const { return m_recordCount; }
    const SpawnRecord* GetRecord(uint32_t index) const {
        return index < m_recordCount ? &m_records[index] : nullptr;
    }
    qzResourceHandle* GetPlacementFile() const { return m_placementFile; }
    const char* GetPlacementFileName() const { return m_placementFileName; }
    void SetPlacementFileName(std::string_view name);

    // The volume tests of a sphere at position with radius r.
    static bool InsideSpawnVolume(const qzSpawnVolume& volume, const Vec3& position, float r);
    static bool OutsideDespawnVolume(const qzSpawnVolume& volume, const Vec3& position, float r);

private:
    void Despawn(SpawnRecord& record);
    void Spawn(SpawnRecord& record);

    qzSpawnVolume m_spawn;
    qzSpawnVolume m_despawn;
    SpawnRecord* m_records = nullptr; // the pool, made with the first record
    uint32_t m_recordCount = 0;
    qzResourceHandle* m_placementFile = nullptr;
    qzResourceHandle* m_handles[kMaxHandles] = {};
    uint32_t m_handleCount = 0;
    char m_placementFileName[256] = {};
};
