/*
 * Carries spawn settings between record and object, and reports to the spawner once when the
 * spawned object goes, whether detachment or destruction comes first.
 */
#include "engine/object/qzObjectSpawnComponent.h"

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntitySpawner.h"

qzObjectSpawnComponent::~qzObjectSpawnComponent() {
    TellSpawner();
}

void qzObjectSpawnComponent::ApplyDescriptor(const void* record) {
    const auto r = qzReadRecord<qzObjectSpawnComponentRecord>(record);
    m_respawnAllowed = r.respawnAllowed != 0;
    m_spawnRadius = r.spawnRadius;
    m_despawnRadius = r.despawnRadius;
}

void qzObjectSpawnComponent::FillDescriptor(void* record) {
    const uint8_t respawn = m_respawnAllowed ? 1 : 0;
    qzWriteRecordField(record, offsetof(qzObjectSpawnComponentRecord, respawnAllowed), respawn);
    qzWriteRecordField(record, offsetof(qzObjectSpawnComponentRecord, spawnRadius), m_spawnRadius);
    qzWriteRecordField(record, offsetof(qzObjectSpawnComponentRecord, despawnRadius), m_despawnRadius);
}

void qzObjectSpawnComponent::OnAttach() {
    m_spawned = m_owner;
}

void qzObjectSpawnComponent::OnDetach() {
    TellSpawner();
}

void qzObjectSpawnComponent::TellSpawner() {
    // Both links are cleared before the call, so the destructor finds no spawner after OnDetach
    // has reported. The remembered object is preferred because m_owner may already be null.
    qzEntitySpawner* spawner = m_spawner;
    m_spawner = nullptr;
    qzGameObject* spawned = m_spawned ? m_spawned : m_owner;
    m_spawned = nullptr;
    if (spawner && spawned) spawner->OnSpawnGone(spawned, m_respawnAllowed);
}
