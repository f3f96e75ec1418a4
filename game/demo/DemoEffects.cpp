/*
 * Keeps the demo's emitters running against whichever particle manager Update is given. The bank
 * has to be listed and loaded and the effects built before anything can be spawned, so Update goes
 * through those steps until the fountain exists.
 */
#include "game/demo/DemoEffects.h"

#include "engine/core/qzLog.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzParticleManager.h"

DemoEffects::DemoEffects() = default;

DemoEffects::~DemoEffects() {
    Clear();
}

void DemoEffects::Clear() {
    m_fountain.reset();
    m_burst.reset();
    m_bolt.reset();
    m_manager = nullptr;
    m_listed = false;
}

void DemoEffects::ListBank(qzParticleManager* manager) {
    // Emitters belong to the manager that spawned them, so a change of manager, also to none,
    // drops them first.
    if (manager != m_manager) {
        Clear();
        m_manager = manager;
    }
    if (!manager || m_listed) return;
    manager->AddBank(kBank);
    m_listed = true;
}

void DemoEffects::Update(qzParticleManager* manager, float step, bool burst) {
    ListBank(manager);
    if (!manager) return;
    if (!m_fountain) {
        // Until the banks are loaded Update ends here, and a burst asked for meanwhile is dropped,
        // not queued.
        if (!manager->LoadBanks()) return;
        if (!manager->IsBuilt()) manager->BuildEffects();
        m_fountain.reset(manager->SpawnEffectByName(kFountain));
        m_bolt.reset(manager->SpawnEffectByName(kBolt));
        // The bolt may be missing; the loop below skips null emitters.
        if (!m_fountain) {
            qzPrintf("DemoEffects : no \"%s\" in \"%s\"\n", kFountain, kBank);
            m_manager = nullptr; // not tried again until another manager comes
            return;
        }
        qzPrintf("DemoEffects : the fountain and the bolt run\n");
    }
    if (burst) {
        // A new burst each time; the last one's particles live on in the manager.
        m_burst.reset(manager->SpawnEffectByName(kBurst));
        if (m_burst) qzPrintf("DemoEffects : a burst\n");
    }
    for (qzParticleEmitterBase* e : {m_fountain.get(), m_bolt.get(), m_burst.get()})
        if (e) e->Update(step);
}
