// A game state: a game object that owns scene roots, a particle manager and a physics-world set, and
// keeps the 64 bytes of state data of its state-table entry. The state manager (qzStateManager.h)
// creates worlds, keeps the live ones in its list and runs them once per frame: ContinueLoading while
// a world is not ready, then UpdateState. A world's content lives in its scene roots; its own
// components and children are not updated by UpdateState. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/object/qzGameObject.h"
#include "engine/physics/qzPhysicsWorldSet.h"

class qzParticleManager;
class qzSceneRoot;

class qzWorld : public qzGameObject {
    QZ_OBJECT_CLASS(qzWorld, qzGameObject, qzClassId::qzWorld)

public:
    static constexpr uint32_t kStateDataSize = 64;

    // What a world does with its particle manager; the particle system installs it. Without it a world
    // has no particle manager and skips effect updates.
    struct EffectHooks {
        qzParticleManager* (*create)() = nullptr;
        void (*destroy)(qzParticleManager* manager) = nullptr;
        void (*update)(qzParticleManager* manager, float step) = nullptr;
    };
    static void SetEffectHooks(const EffectHooks& hooks);
    static const EffectHooks& InstalledEffectHooks();

    // The plain world the factory makes: no state data, no particle manager.
    qzWorld();
    // The full world of a state: the 64 bytes of state data copied when given (null leaves them zero)
    // and a new particle manager.
    explicit qzWorld(const uint8_t* stateData);
    // Every scene root is unlinked, gets OnRemove and is deleted, first to last; the particle manager
    // and the physics worlds go; the world leaves the live list; then the game object's destruction.
    ~qzWorld() override;

    // Slot 2: the record's name and the 64 bytes of state data of a qzWorldRecord.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: the state data back into the record.
    void FillDescriptor(void* record) override;

    // Slot 18: once, when the state manager has created and linked the state.
    virtual void OnEnter();
    // Slot 19: each frame while the state is not ready.
    virtual void ContinueLoading();
    // Slot 20: the per-frame update: effects, then every scene root in list order.
    virtual void UpdateState();
    // Slot 21: the particle manager's update.
    virtual void UpdateEffects(float step);
    // Slot 22: true.
    virtual bool IsReady();

    // Links a scene root at the tail of the world's list; the world deletes it. False for null or a
    // scene root that sits in a list already.
    bool AddSceneRoot(qzSceneRoot* sceneRoot);
    uint32_t SceneRootCount() const { return m_sceneRoots.count; }
    qzSceneRoot* FirstSceneRoot() const { return m_sceneRoots.head ? m_sceneRoots.head->item : nullptr; }

    const uint8_t* StateData() const { return m_stateData; }
    uint8_t* StateData() { return m_stateData; }
    qzParticleManager* ParticleManager() const { return m_particles; }
    qzPhysicsWorldSet& PhysicsWorlds() { return m_physics; }

    // True while the world sits in the state manager's live list.
    bool IsLive() const { return m_liveLink.owner != nullptr; }

protected:
    // The step of the current frame (0 without an engine).
    static float FrameStep();

private:
    friend class qzStateManager;

    qzIntrusiveList<qzSceneRoot> m_sceneRoots;
    qzListLink<qzWorld> m_liveLink;
    qzParticleManager* m_particles = nullptr;
    uint8_t m_stateData[kStateDataSize] = {};
    qzPhysicsWorldSet m_physics;
};
