// The demo's effects through a particle manager over the written demo bank: the fountain and the bolt
// start from the bank, a burst comes on request, and a missing bank or manager does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleManager.h"
#include "engine/resource/qzResourceManager.h"
#include "game/demo/DemoEffects.h"
#include "tests/engine/particles/ParticleGpuSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzEffectBankWriter.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class DemoEffectsTest : public particle_test::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        m_bank = WriteEffectBank(MakeDemoEffectBank());
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        m_manager = std::make_unique<qzParticleManager>(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        m_effects.Clear();
        m_manager.reset();
        if (m_handle) m_resources.Release(m_handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        GpuTest::TearDown();
    }
    void Load() {
        m_handle = m_resources.Acquire(DemoEffects::kBank, m_bank.data(), uint32_t(m_bank.size()));
    }
    void Frame(bool burst = false) {
        m_effects.Update(m_manager.get(), kStep, burst);
        m_manager->Update(kStep);
    }
    uint32_t Live(qzParticleEmitterBase* e) { return e && e->instance ? e->instance->LiveCount() : 0; }

    std::vector<uint8_t> m_bank;
    qzResourceManager m_resources;
    qzResourceHandle* m_handle = nullptr;
    std::unique_ptr<qzParticleManager> m_manager;
    DemoEffects m_effects;
};

// The main state lists the demo's bank beside its own before the one build: the demo's effects are
// built with the others and start on the first frame.
TEST_F(DemoEffectsTest, ABankListedAheadOfTheBuildStartsWithTheOthers) {
    Load();
    std::vector<uint8_t> other = WriteEffectBank(MakeDemoEffectBank());
    qzResourceHandle* otherHandle = m_resources.Acquire("other.pfb", other.data(), uint32_t(other.size()));
    m_effects.ListBank(m_manager.get());
    m_manager->AddBank("other.pfb");
    ASSERT_TRUE(m_manager->LoadBanks());
    m_manager->BuildEffects();
    EXPECT_EQ(m_manager->BankCount(), 2u);
    Frame();
    EXPECT_TRUE(m_effects.IsRunning());
    m_effects.Clear();
    m_manager.reset();
    m_resources.Release(otherHandle);
}

TEST_F(DemoEffectsTest, FountainAndBoltRunFromTheBankAndBurstsComeOnRequest) {
    Load();
    for (int i = 0; i < 30; ++i) Frame();
    ASSERT_TRUE(m_effects.IsRunning());
    EXPECT_GT(Live(m_effects.Fountain()), 0u);
    auto* bolt = static_cast<qzLightningEmitter*>(m_effects.Bolt());
    ASSERT_NE(bolt, nullptr);
    ASSERT_EQ(bolt->kind, 4);
    ASSERT_NE(bolt->renderGroup, nullptr) << "the bolt draws with the bank's group";
    EXPECT_EQ(bolt->LiveCount(), 2u * 17u);
    EXPECT_GT(bolt->bolts[0].length, 5.9f) << "from (-3, 2) to (3, 2)";
    EXPECT_EQ(m_effects.Burst(), nullptr);

    Frame(true);
    ASSERT_NE(m_effects.Burst(), nullptr);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GT(Live(m_effects.Burst()), 0u);
    // The fountain's particles fall back: some move down a second after they rose.
    const qzParticleEffect* fountain = m_effects.Fountain()->instance;
    uint32_t falling = 0;
    for (uint32_t i = 0; i < fountain->LiveCount(); ++i) falling += fountain->Set().velocities[i].y < 0.0f;
    EXPECT_GT(falling, 0u);
}

TEST_F(DemoEffectsTest, WithoutABankOrAManagerNothingStarts) {
    for (int i = 0; i < 5; ++i) Frame(true);
    EXPECT_FALSE(m_effects.IsRunning());
    EXPECT_EQ(m_effects.Burst(), nullptr);
    m_effects.Update(nullptr, kStep, true);
    EXPECT_FALSE(m_effects.IsRunning());
}

} // namespace
