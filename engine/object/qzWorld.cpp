/*
 * Owns the scene roots, particle manager and physics worlds of one game state and steps them in
 * that frame in a fixed order: effects, scene roots, physics. The particle system is reached only
 * through a shared set of hooks, which must be installed before a full world is constructed for it
 * to get a manager.
 */
#include "engine/object/qzWorld.h"

#include <cstring>

#include "engine/core/qzEngineServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzSceneRoot.h"

namespace {

// Constant-initialised, so hooks installed during static initialisation are not overwritten later.
constinit qzWorld::EffectHooks g_effects;

} // namespace

void qzWorld::SetEffectHooks(const EffectHooks& hooks) {
    g_effects = hooks;
}

const qzWorld::EffectHooks& qzWorld::InstalledEffectHooks() {
    return g_effects;
}

qzWorld::qzWorld() = default;

qzWorld::qzWorld(const uint8_t* stateData) {
    if (stateData) memcpy(m_stateData, stateData, kStateDataSize);
    if (g_effects.create) m_particles = g_effects.create();
}

qzWorld::~qzWorld() {
    while (m_sceneRoots.count) {
        qzSceneRoot* root = m_sceneRoots.head->item;
        // The link is embedded in the root, so it has to leave the list before the root is
        // deleted; the next pass reads the head afresh.
        m_sceneRoots.Unlink(&root->m_worldLink);
        root->OnRemove();
        delete root;
    }
    if (qzParticleManager* particles = m_particles) {
        // Cleared before the destroy hook runs, so an effects update during it would find no
        // manager.
        m_particles = nullptr;
        if (g_effects.destroy) g_effects.destroy(particles);
    }
    m_physics.Release();
    // The link's owner is the list that holds it, and null when the world is in none.
    if (auto* list = static_cast<qzIntrusiveList<qzWorld>*>(const_cast<void*>(m_liveLink.owner)))
        list->Unlink(&m_liveLink);
}

void qzWorld::ApplyDescriptor(const void* record) {
    qzGameObject::ApplyDescriptor(record);
    memcpy(m_stateData, static_cast<const uint8_t*>(record) + offsetof(qzWorldRecord, stateData),
           kStateDataSize);
}

void qzWorld::FillDescriptor(void* record) {
    memcpy(static_cast<uint8_t*>(record) + offsetof(qzWorldRecord, stateData), m_stateData, kStateDataSize);
}

void qzWorld::OnEnter() {}

void qzWorld::ContinueLoading() {}

void qzWorld::UpdateState() {
    // Pending texture-page loads of the animation banks are drained here once the banks exist.
    const float step = FrameStep();
    UpdateEffects(step);
    // The next link is read after Update returns, so a root must stay alive and linked during its
    // own update.
    for (qzListLink<qzSceneRoot>* link = m_sceneRoots.head; link; link = link->next) link->item->Update(step);
    m_physics.Step(step);
}

void qzWorld::UpdateEffects(float step) {
    if (m_particles && g_effects.update) g_effects.update(m_particles, step);
}

bool qzWorld::IsReady() {
    return true;
}

bool qzWorld::AddSceneRoot(qzSceneRoot* sceneRoot) {
    if (!sceneRoot || sceneRoot->m_worldLink.owner) return false;
    m_sceneRoots.PushBack(&sceneRoot->m_worldLink, sceneRoot);
    return true;
}

float qzWorld::FrameStep() {
    return qzEngineServices::FrameStep();
}
