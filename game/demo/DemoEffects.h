// The demo's particle effects in the main state's world, from the demo bank through the world's
// particle manager: a fountain and a lightning bolt between two points that run all along, and a
// burst each time the burst key is pressed. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>

class qzParticleEmitterBase;
class qzParticleManager;

class DemoEffects {
public:
    static constexpr const char* kBank = "global:fx_demo.pfb";
    static constexpr const char* kFountain = "DemoFountain";
    static constexpr const char* kBurst = "DemoBurst";
    static constexpr const char* kBolt = "DemoBolt";
    // Windows virtual key of the burst: B.
    static constexpr uint32_t kBurstKey = 'B';

    DemoEffects();
    ~DemoEffects();
    DemoEffects(const DemoEffects&) = delete;
    DemoEffects& operator=(const DemoEffects&) = delete;

    // Before the manager's update: lists the bank, builds the effects once it is loaded and spawns the
    // fountain and the bolt, starts a burst when asked, then steps the emitters. Without a manager
    // nothing happens.
    void Update(qzParticleManager* manager, float step, bool burst);
    // Lists the bank with manager ahead of its build, so the bank's effects are built with the rest.
    void ListBank(qzParticleManager* manager);
    // The emitters go; their particles die out in the manager.
    void Clear();

    bool IsRunning() const { return m_fountain != nullptr; }
    qzParticleEmitterBase* Fountain() const { return m_fountain.get(); }
    qzParticleEmitterBase* Burst() const { return m_burst.get(); }
    qzParticleEmitterBase* Bolt() const { return m_bolt.get(); }

private:
    qzParticleManager* m_manager = nullptr;
    bool m_listed = false;
    std::unique_ptr<qzParticleEmitterBase> m_fountain;
    std::unique_ptr<qzParticleEmitterBase> m_burst;
    std::unique_ptr<qzParticleEmitterBase> m_bolt;
};
