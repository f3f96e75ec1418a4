// An enemy spawn zone of a layer: a rectangle that, while the camera's view overlaps it, makes one
// enemy just outside the view every delay + 1 frames, up to a maximum alive at once, each picked by
// weight from the object records the level handed it. The enemies it made point back at it, and it at
// them, so whichever goes first leaves the other with no dangling link. Engine thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/core/Fixed.h"
#include "game/world/LevelObjectSpawn.h"

class EnemyBase;
class EntityEnvironment;
class EntityLayer;

class SpawnZone {
public:
    static constexpr uint32_t kMaxRecords = 15;
    static constexpr Fixed kSideDistance = 30 * kFixedOne; // enemies appear this far outside the view
    static constexpr Fixed kBatRaise = 30 * kFixedOne;     // bats start higher, in the air
    static constexpr uint16_t kBatType = 21;

    // words: left | top << 32, right | bottom << 32, kind | target << 16 | value << 32 | flags << 48.
    SpawnZone(EntityEnvironment* environment, EntityLayer* layer, uint32_t key, const uint64_t words[3]);
    // Unlinks the enemies it made; they live on without a zone.
    virtual ~SpawnZone();
    SpawnZone(const SpawnZone&) = delete;
    SpawnZone& operator=(const SpawnZone&) = delete;

    // Appends the record; one past the fifteenth is ignored with a log line.
    void AddRecord(const LevelObjectRecord& record);
    uint32_t RecordCount() const { return recordCount; }
    // One frame: counts down while the view overlaps the zone and tries a spawn when the count is out.
    virtual void Update();
    // Picks a record, creates its enemy at (x, y - 1 px) on the layer's enemy list and links it; none
    // when the record's type builds no enemy.
    EnemyBase* SpawnOne(Fixed x, Fixed y);
    // The record index a random value picks: the first whose running weight exceeds value % total;
    // record 0 when every weight is 0.
    uint32_t PickRecord(uint32_t randomValue) const;
    uint16_t Delay() const { return flags; }

    // The enemy's link to this zone; it counts as alive until it goes.
    void Link(EnemyBase* enemy);
    // Called by the enemy as it goes.
    void Unlink(EnemyBase* enemy);

    EntityEnvironment* environment;
    EntityLayer* layer;
    uint32_t key;
    uint64_t words[3];
    Fixed left, top, right, bottom;
    uint16_t kind, targetRoom, value, flags;
    uint16_t countdown;
    uint8_t maxAlive;
    uint8_t alive = 0;
    uint8_t recordCount = 0;
    std::array<LevelObjectRecord, kMaxRecords> records{};
    SpawnZone* previous = nullptr;
    SpawnZone* next = nullptr;

private:
    std::vector<EnemyBase*> m_linked;
};

// A layer's zones in the order the level added them; updated in that order.
class SpawnZoneList {
public:
    SpawnZoneList() = default;
    ~SpawnZoneList() { Clear(); }
    SpawnZoneList(const SpawnZoneList&) = delete;
    SpawnZoneList& operator=(const SpawnZoneList&) = delete;

    // Takes ownership; appended at the tail.
    void Add(SpawnZone* zone);
    // Unlinks the zone (still the caller's to delete).
    void Remove(SpawnZone* zone);
    // Unlinks and deletes every zone.
    void Clear();
    void Update();
    SpawnZone* Find(uint32_t key) const;

    SpawnZone* head = nullptr;
    SpawnZone* tail = nullptr;
    uint32_t count = 0;
};

// The enemy of a level record's type, built through the entity factory's registered classes and not
// yet in any list; none for a type that builds no enemy here or whose class is not registered. Deferred:
// the record is handed to the environment's pending spawns to appear when the camera reaches it, and
// the result is none.
EnemyBase* SpawnEnemyFromRecord(const LevelObjectRecord& record, EntityEnvironment* environment,
                                EntityLayer* layer, bool deferred);
