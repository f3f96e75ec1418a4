/*
 * Keeps a layer stocked with enemies around the moving view. SpawnZoneList::Update walks its zones
 * in order; a zone whose rectangle meets the view counts down, then picks a weighted record, has
 * SpawnEnemyFromRecord build it through the entity factory, and puts the result on the layer's
 * enemy list. Zone and enemy then refer to each other through m_linked and spawner, so the two
 * ends have to be set and cleared together. The list threads through the zones' own previous and
 * next pointers, so a zone can be in one list at a time.
 */
#include "game/world/SpawnZone.h"

#include <algorithm>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

// Fields are unpacked from the low bits up: a third word of 0x0078000300020001 gives kind 1,
// target 2, value 3 and flags 0x78, so the first attempt comes after 120 overlapping frames and
// three enemies may be alive. The initialisers of countdown and maxAlive read flags and value,
// which works because those members are declared earlier in the class.
SpawnZone::SpawnZone(EntityEnvironment* environment, EntityLayer* layer, uint32_t key,
                     const uint64_t zoneWords[3])
    : environment(environment), layer(layer), key(key), words{zoneWords[0], zoneWords[1], zoneWords[2]},
      left(Fixed(uint32_t(zoneWords[0]))), top(Fixed(uint32_t(zoneWords[0] >> 32))),
      right(Fixed(uint32_t(zoneWords[1]))), bottom(Fixed(uint32_t(zoneWords[1] >> 32))),
      kind(uint16_t(zoneWords[2])), targetRoom(uint16_t(zoneWords[2] >> 16)),
      value(uint16_t(zoneWords[2] >> 32)), flags(uint16_t(zoneWords[2] >> 48)), countdown(flags),
      maxAlive(uint8_t(value)) {}

SpawnZone::~SpawnZone() {
    // An enemy that outlives the zone would otherwise keep a pointer to freed memory.
    for (EnemyBase* enemy : m_linked) enemy->spawner = nullptr;
}

void SpawnZone::AddRecord(const LevelObjectRecord& record) {
    if (recordCount >= kMaxRecords) {
        qzPrintf("SpawnZone(ERROR) : zone %u holds %u records, type %u at (%d, %d) is ignored\n", key,
                 kMaxRecords, record.type, record.x, record.y);
        return;
    }
    records[recordCount++] = record;
}

// The enemy must not be linked already, as a second call would store and count it twice.
void SpawnZone::Link(EnemyBase* enemy) {
    enemy->spawner = this;
    m_linked.push_back(enemy);
    ++alive;
}

void SpawnZone::Unlink(EnemyBase* enemy) {
    const auto it = std::find(m_linked.begin(), m_linked.end(), enemy);
    // An enemy this zone does not hold leaves the count alone, so a repeated call changes nothing.
    if (it == m_linked.end()) return;
    m_linked.erase(it);
    enemy->spawner = nullptr;
    if (alive > 0) --alive;
}

void SpawnZone::Update() {
    const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
    if (!camera) return;
    Rect view;
    camera->GetViewRect(view);
    // Touching edges count as overlap. Out of view the countdown is frozen, not reset.
    if (left > view.right || top > view.bottom || right < view.left || bottom < view.top) return;
    if (countdown > 0) {
        --countdown;
        return;
    }
    if (alive < maxAlive) {
        // A side can be used only where the zone reaches beyond the view, so a zone lying wholly
        // within the view's width makes nothing.
        const bool roomLeft = left<view.left, roomRight = right> view.right;
        const Fixed toRight = FixedWrapAdd(view.right, kSideDistance);
        const Fixed toLeft = FixedWrapSub(view.left, kSideDistance);
        if (roomLeft && roomRight)
            SpawnOne((GameRand() & 1) == 0 ? toRight : toLeft, bottom);
        else if (roomLeft)
            SpawnOne(toLeft, bottom);
        else if (roomRight)
            SpawnOne(toRight, bottom);
    }
    // Restarted even when the zone was full or had no open side: a place freed by a dead enemy is
    // filled at the next attempt, not at once.
    countdown = Delay();
}

uint32_t SpawnZone::PickRecord(uint32_t randomValue) const {
    // Summed wide: a total past 255 still picks by the real weights.
    uint32_t total = 0;
    for (uint32_t i = 0; i < recordCount; ++i) total += records[i].params[1];
    if (total == 0) return 0;
    // With weights 2, 0 and 3 the total is 5: remainders 0 and 1 pick record 0, 2 to 4 pick record
    // 2, and record 1 is passed over because the running sum does not grow there.
    const uint32_t r = randomValue % total;
    uint32_t before = 0;
    for (uint32_t i = 0; i < recordCount; ++i) {
        before += records[i].params[1];
        if (r < before) return i;
    }
    return 0;
}

EnemyBase* SpawnZone::SpawnOne(Fixed x, Fixed y) {
    if (recordCount == 0) return nullptr;
    const LevelObjectRecord& record = records[PickRecord(uint32_t(GameRand()))];
    // Looked up before the enemy is made, since without a list there would be nowhere to put it.
    EntityList2D* list = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!list) return nullptr;
    EnemyBase* enemy = SpawnEnemyFromRecord(record, environment, layer, false);
    if (!enemy) return nullptr;
    Fixed at = FixedWrapSub(y, kFixedOne);
    if (record.type == kBatType) at = FixedWrapSub(at, kBatRaise);
    // Both positions are set so that the first frame sees no movement from wherever the
    // constructor left the enemy.
    enemy->position = enemy->previousPosition = FixedVec2{x, at};
    list->Append(enemy);
    Link(enemy);
    return enemy;
}

void SpawnZoneList::Add(SpawnZone* zone) {
    zone->previous = tail;
    zone->next = nullptr;
    if (tail)
        tail->next = zone;
    else
        head = zone;
    tail = zone;
    ++count;
}

void SpawnZoneList::Remove(SpawnZone* zone) {
    // A zone without a previous one is either the head or in no list at all; comparing with head
    // tells the two apart.
    if (zone->previous)
        zone->previous->next = zone->next;
    else if (head == zone)
        head = zone->next;
    else
        return; // not in this list
    if (zone->next)
        zone->next->previous = zone->previous;
    else
        tail = zone->previous;
    zone->previous = zone->next = nullptr;
    --count;
}

void SpawnZoneList::Clear() {
    while (SpawnZone* zone = head) {
        // Remove moves head on to the next zone and reads this zone's links, so it has to come
        // before the delete.
        Remove(zone);
        delete zone;
    }
}

void SpawnZoneList::Update() {
    // The next pointer is read after the update, so a zone must not be deleted from within its own
    // Update.
    for (SpawnZone* zone = head; zone; zone = zone->next) zone->Update();
}

SpawnZone* SpawnZoneList::Find(uint32_t key) const {
    for (SpawnZone* zone = head; zone; zone = zone->next)
        if (zone->key == key) return zone;
    return nullptr;
}

namespace {

// The record types that make an enemy here; the class is the factory's for the type. The factory also
// builds 22, 38, 41 and 42, which do not come from zones or script layers.
bool MakesEnemy(uint16_t type) {
    switch (type) {
    case 12:
    case 19:
    case 20:
    case 21:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 39:
    case 40:
    case 43:
        return true;
    default:
        return false;
    }
}

} // namespace

EnemyBase* SpawnEnemyFromRecord(const LevelObjectRecord& record, EntityEnvironment* environment,
                                EntityLayer* layer, bool deferred) {
    if (deferred) {
        // Without a pending list nobody would own the spawn: nothing is made.
        if (environment) environment->AddPendingSpawn(layer, record);
        return nullptr;
    }
    if (!MakesEnemy(record.type)) return nullptr;
    const EntityFactoryRow& row = EntityFactory::Row(record.type);
    const EntityConstructor construct = EntityFactory::Find(row.className);
    if (!construct) return nullptr;
    EntityConstructArgs args;
    args.environment = environment;
    args.layer = layer;
    args.record = record;
    args.extra[0] = row.extra[0];
    args.extra[1] = row.extra[1];
    GameEntity* entity = construct(args);
    if (!entity) return nullptr;
    // The static_cast below checks nothing at run time, so the class flag has to prove the type
    // first.
    if (!(entity->classFlags & EnemyBase::kClassEnemy)) {
        qzPrintf("SpawnEnemyFromRecord(ERROR) : class %s of type %u is no enemy\n", row.className,
                 record.type);
        delete entity;
        return nullptr;
    }
    return static_cast<EnemyBase*>(entity);
}
