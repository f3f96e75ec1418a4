// The link from a spawned object back to the spawner that made it, with the radii the spawner tests
// the object with and whether it may come back after it has gone.
#pragma once

#include "engine/object/qzComponent.h"

class qzEntitySpawner;

class qzObjectSpawnComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzObjectSpawnComponent, qzComponent, qzClassId::qzObjectSpawnComponent)

public:
    qzObjectSpawnComponent() = default;
    // Tells the spawner that the owner is gone.
    ~qzObjectSpawnComponent() override;

    // Slot 2: radii and respawn byte from a qzObjectSpawnComponentRecord.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes them back.
    void FillDescriptor(void* record) override;
    // Slot 13: remembers the owner, which the owner's destruction clears before deleting the link.
    void OnAttach() override;
    // Slot 14: tells the spawner that the owner is gone and forgets it.
    void OnDetach() override;

    float GetSpawnRadius() const { return m_spawnRadius; }
    float GetDespawnRadius() const { return m_despawnRadius; }
    bool IsRespawnAllowed() const { return m_respawnAllowed; }
    void SetRadii(float spawn, float despawn) {
        m_spawnRadius = spawn;
        m_despawnRadius = despawn;
    }
    void SetRespawnAllowed(bool allowed) { m_respawnAllowed = allowed; }
    qzEntitySpawner* GetSpawner() const { return m_spawner; }
    void SetSpawner(qzEntitySpawner* spawner) { m_spawner = spawner; }

private:
    void TellSpawner();

    float m_spawnRadius = -1.0f;
    float m_despawnRadius = -1.0f;
    bool m_respawnAllowed = true;
    qzEntitySpawner* m_spawner = nullptr;
    qzGameObject* m_spawned = nullptr;
};
