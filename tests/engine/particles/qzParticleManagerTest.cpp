// The particle manager over a written pair of banks: global numbering, the effect table, shared
// instances, the stop-then-purge lifecycle, render groups living while used, and rebuilding.
#include "engine/particles/qzParticleManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/core/qzServices.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/object/qzWorld.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/particles/ParticleGpuSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzEffectBankWriter.h"

namespace {

qzEffectBankTemplate Template(const char* name, int32_t group, int32_t capacity) {
    qzEffectBankTemplate t;
    t.name = name;
    t.groupIndex = group;
    t.settings.capacity = capacity;
    return t;
}

qzEffectBankEffect Stream(const char* name, int32_t templateIndex) {
    qzPointStreamDescription d;
    d.rate = 600.0f;
    d.rateSpread = 0.0f;
    d.lifetime = 0.05f;
    d.lifetimeSpread = 0.0f;
    return {name, templateIndex, DescriptionBytes(d)};
}

// Bank A: two templates of one group, a template of no group; Bank B: one template and a group
// emitter of two of its effects.
qzEffectBankSource BankA() {
    qzEffectBankSource s;
    s.templates = {Template("a0", 0, 10), Template("a1", 0, 20), Template("a2", -1, 5)};
    s.groups = {qzEffectBankGroup{}};
    s.effects = {Stream("Fountain", 0), Stream("Spark", 1), Stream("Nothing", -1), Stream("Dup", 0),
                 Stream("Loose", 2)};
    return s;
}

qzEffectBankSource BankB() {
    qzEffectBankSource s;
    s.templates = {Template("b0", 0, 7)};
    s.groups = {qzEffectBankGroup{}, qzEffectBankGroup{}};
    GroupEmitterDesc g = {};
    g.kind = 5;
    g.childrenByIndex = 1;
    for (GroupEmitterChildEntry& e : g.children) e = {0xFFFFFFFFu, 0, 0.0f, 0.0f};
    g.children[0] = {0, 0, 0.0f, 0.0f};
    g.children[1] = {0, 0, 0.5f, 0.0f};
    s.effects = {Stream("Dup", 0), {"Pair", -1, DescriptionBytes(g)}};
    return s;
}

class qzParticleManagerTest : public particle_test::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        m_bankA = WriteEffectBank(BankA());
        m_bankB = WriteEffectBank(BankB());
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        Preload();
    }
    void TearDown() override {
        m_manager.reset();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        GpuTest::TearDown();
    }

    // The banks' bytes are handed over as loaded data (one reference kept here).
    void Preload() {
        m_handles.push_back(m_resources.Acquire("a.pfb", m_bankA.data(), uint32_t(m_bankA.size())));
        m_handles.push_back(m_resources.Acquire("b.pfb", m_bankB.data(), uint32_t(m_bankB.size())));
    }

    void Build() {
        m_manager = std::make_unique<qzParticleManager>(nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_manager->AddBank("a.pfb"));
        ASSERT_TRUE(m_manager->AddBank("b.pfb"));
        EXPECT_FALSE(m_manager->AddBank("a.pfb"));
        EXPECT_EQ(m_manager->SpawnEffectByName("Fountain"), nullptr) << "nothing before BuildEffects";
        ASSERT_TRUE(m_manager->LoadBanks());
        m_manager->BuildEffects();
    }

    std::vector<uint8_t> m_bankA, m_bankB, m_bankC;
    qzResourceManager m_resources;
    std::vector<qzResourceHandle*> m_handles;
    std::unique_ptr<qzParticleManager> m_manager;
};

TEST_F(qzParticleManagerTest, BanksAreNumberedInOrderAndNamesFindTheFirst) {
    Build();
    EXPECT_EQ(m_manager->BankCount(), 2u);
    ASSERT_EQ(m_manager->EffectCount(), 7u);
    const qzEffectEntry* dupB = m_manager->Effect(5);
    EXPECT_STREQ(dupB->name, "Dup");
    EXPECT_EQ(dupB->templateBase, 3);
    EXPECT_EQ(dupB->groupBase, 1);
    EXPECT_EQ(m_manager->Effect(4)->groupIndex, -1);
    EXPECT_EQ(m_manager->Effect(2)->templateIndex, -1);
    EXPECT_EQ(m_manager->Effect(0)->nameHash, HashString("Fountain", 8));

    // Both templates of bank A's group add to its budget; bank B's group comes after it.
    EXPECT_EQ(m_manager->GroupRecord(0)->budget, 30);
    EXPECT_EQ(m_manager->GroupRecord(0)->templateSlots[1], 1);
    EXPECT_EQ(m_manager->GroupRecord(1)->budget, 7);
    EXPECT_EQ(m_manager->GroupRecord(1)->templateSlots[0], 3);
    EXPECT_NE(m_manager->GroupRecord(0)->curveTexture, nullptr);

    std::unique_ptr<qzParticleEmitterBase> dup(m_manager->SpawnEffectByName("Dup"));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->instance->templateSlot, 0) << "the first bank's Dup";
    EXPECT_EQ(m_manager->SpawnEffectByName("Missing"), nullptr);
}

// A bank whose group count is below zero has no groups but keeps its templates and effects, and the
// banks after it number their templates and groups as if it had none.
TEST_F(qzParticleManagerTest, ABankWithANegativeCountKeepsItsEffectsAndTheNextBanksNumbers) {
    const int32_t none = -1;
    std::memcpy(m_bankA.data() + offsetof(qzEffectBankHeader, groupCount), &none, sizeof none);
    LogCapture log;
    Build();
    EXPECT_TRUE(log.Contains("bank a.pfb: group count -1 below zero, read as empty"));
    ASSERT_EQ(m_manager->EffectCount(), 7u) << "bank A's five effects and bank B's two";
    EXPECT_STREQ(m_manager->Effect(0)->name, "Fountain");
    const qzEffectEntry* dupB = m_manager->Effect(5);
    EXPECT_STREQ(dupB->name, "Dup");
    EXPECT_EQ(dupB->templateBase, 3);
    EXPECT_EQ(dupB->groupBase, 0);
    // Bank B's group is the first: only its template adds to the budget.
    EXPECT_EQ(m_manager->GroupRecord(0)->budget, 7);
    EXPECT_EQ(m_manager->GroupRecord(0)->templateSlots[0], 3);
    // Bank A's effects still play, without a render group.
    std::unique_ptr<qzParticleEmitterBase> fountain(m_manager->SpawnEffectByName("Fountain"));
    ASSERT_NE(fountain, nullptr);
    ASSERT_NE(fountain->instance, nullptr);
    EXPECT_EQ(fountain->instance->templateSlot, 0);
    EXPECT_EQ(fountain->instance->RenderGroup(), nullptr);
}

TEST_F(qzParticleManagerTest, SpawnsShareAnInstanceAndAreStoppedThenPurged) {
    Build();
    std::unique_ptr<qzParticleEmitterBase> one(m_manager->SpawnEffectByName("Fountain"));
    std::unique_ptr<qzParticleEmitterBase> two(m_manager->SpawnEffectByName("Fountain"));
    ASSERT_NE(one->instance, nullptr);
    EXPECT_EQ(one->instance, two->instance);
    EXPECT_EQ(m_manager->RenderGroupCount(), 1u);
    qzParticleRenderGroup* group = one->instance->RenderGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->reservedCapacity, 10);
    EXPECT_EQ(group->userCount, 1);
    EXPECT_EQ(group->capacity, 30u);
    EXPECT_EQ(one->instance->StreamFlags() & 0x1FF, group->GetAttributeMask());

    // Emit, then let the particles die with both emitters gone.
    one->Update(1.0f / 60.0f);
    m_manager->Update(1.0f / 60.0f);
    EXPECT_GT(group->used, 0u);
    one.reset();
    two.reset();
    int frames = 0;
    while (m_manager->Busy(0) == qzParticleManager::kInstance_Live && frames < 30) {
        m_manager->Update(1.0f / 60.0f);
        ++frames;
    }
    // Stopped in update N with its group destroyed; purged in update N + 1.
    EXPECT_EQ(m_manager->Busy(0), qzParticleManager::kInstance_Finished);
    EXPECT_EQ(m_manager->RenderGroupCount(), 0u);
    EXPECT_EQ(m_manager->GroupRecord(0)->renderGroup, nullptr);
    m_manager->Update(1.0f / 60.0f);
    EXPECT_EQ(m_manager->Busy(0), qzParticleManager::kInstance_Free);
    EXPECT_EQ(m_manager->UsedInstanceSlots(), 0u);

    // A new spawn makes a new instance and group.
    std::unique_ptr<qzParticleEmitterBase> three(m_manager->SpawnEffectByName("Fountain"));
    EXPECT_NE(three->instance, nullptr);
    EXPECT_EQ(m_manager->RenderGroupCount(), 1u);
}

TEST_F(qzParticleManagerTest, RespawnBeforeThePurgeGrowsTheTable) {
    Build();
    std::unique_ptr<qzParticleEmitterBase> first(m_manager->SpawnEffectByName("Loose"));
    const int32_t serial = first->instance->serial;
    first.reset();
    m_manager->Update(0.0f); // stopped: the template slot is free again, the instance not yet purged
    ASSERT_EQ(m_manager->Busy(0), qzParticleManager::kInstance_Finished);
    EXPECT_FALSE(m_manager->StopEffect(serial)) << "already stopped";
    std::unique_ptr<qzParticleEmitterBase> again(m_manager->SpawnEffectByName("Loose"));
    std::unique_ptr<qzParticleEmitterBase> others[3] = {
        std::unique_ptr<qzParticleEmitterBase>(m_manager->SpawnEffectByName("Fountain")),
        std::unique_ptr<qzParticleEmitterBase>(m_manager->SpawnEffectByName("Spark")),
        std::unique_ptr<qzParticleEmitterBase>(m_manager->SpawnEffectByName("Dup"))};
    EXPECT_NE(again->instance, nullptr);
    std::unique_ptr<qzParticleEmitterBase> b(m_manager->SpawnEffect(HashString("Pair", 4)));
    EXPECT_EQ(m_manager->UsedInstanceSlots(), 5u)
        << "four templates of bank A and B's one, plus the finished";
    m_manager->Update(0.0f);
    EXPECT_EQ(m_manager->Busy(0), qzParticleManager::kInstance_Free);
    EXPECT_TRUE(m_manager->StopEffect(again->instance->serial));
}

TEST_F(qzParticleManagerTest, TemplateOfNoneNeverEmitsAndGroupsBuildTheirChildren) {
    Build();
    std::unique_ptr<qzParticleEmitterBase> nothing(m_manager->SpawnEffectByName("Nothing"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->instance, nullptr);
    for (int i = 0; i < 5; ++i) {
        nothing->Update(0.1f);
        m_manager->Update(0.1f);
    }
    EXPECT_EQ(nothing->LiveCount(), 0u);
    EXPECT_EQ(m_manager->UsedInstanceSlots(), 0u);

    std::unique_ptr<qzParticleEmitterBase> pair(m_manager->SpawnEffectByName("Pair"));
    ASSERT_NE(pair, nullptr);
    auto* group = static_cast<qzGroupEmitter*>(pair.get());
    ASSERT_EQ(group->childCount, 2);
    EXPECT_EQ(group->pendingCount, 2);
    EXPECT_EQ(group->children[0]->instance, group->children[1]->instance) << "one template, one instance";
    EXPECT_EQ(group->children[0]->instance->templateSlot, 3);
    group->Update(1.0f / 60.0f);
    EXPECT_EQ(group->activeCount, 1);
}

TEST_F(qzParticleManagerTest, ClearThenRebuildGivesTheSameEffects) {
    Build();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < m_manager->EffectCount(); ++i) names.push_back(m_manager->Effect(i)->name);
    { std::unique_ptr<qzParticleEmitterBase> e(m_manager->SpawnEffectByName("Spark")); }
    m_manager->Clear();
    EXPECT_EQ(m_manager->BankCount(), 0u);
    EXPECT_EQ(m_manager->EffectCount(), 0u);
    EXPECT_EQ(m_manager->RenderGroupCount(), 0u);
    EXPECT_EQ(m_manager->SpawnEffectByName("Spark"), nullptr);

    ASSERT_TRUE(m_manager->AddBank("a.pfb"));
    ASSERT_TRUE(m_manager->AddBank("b.pfb"));
    ASSERT_TRUE(m_manager->LoadBanks());
    m_manager->BuildEffects();
    std::vector<std::string> again;
    for (uint32_t i = 0; i < m_manager->EffectCount(); ++i) again.push_back(m_manager->Effect(i)->name);
    EXPECT_EQ(again, names);
    std::unique_ptr<qzParticleEmitterBase> spark(m_manager->SpawnEffectByName("Spark"));
    EXPECT_NE(spark->instance, nullptr);
}

TEST_F(qzParticleManagerTest, FullPoolIsLoggedAndMissingBanksBuildNothing) {
    LogCapture log;
    qzParticleManager manager(nullptr, nullptr, nullptr);
    for (uint32_t i = 0; i < qzParticleManager::kBankPool; ++i)
        ASSERT_TRUE(manager.AddBank(("bank" + std::to_string(i) + ".pfb").c_str()));
    EXPECT_FALSE(manager.AddBank("one_more.pfb"));
    EXPECT_TRUE(log.Contains("no room"));
    EXPECT_EQ(manager.BankCount(), qzParticleManager::kBankPool);
    manager.Update(0.1f); // before BuildEffects: nothing to do
    // Without a reader, names no file was given for complete at once as missing: refused banks.
    EXPECT_TRUE(manager.LoadBanks());
    manager.BuildEffects();
    EXPECT_EQ(manager.EffectCount(), 0u);
    EXPECT_EQ(manager.SpawnEffectByName("Fountain"), nullptr);
}

TEST_F(qzParticleManagerTest, InstalledSystemGivesWorldsAManagerOverTheThreeLayers) {
    qzInstallParticleSystem();
    {
        qzWorld world(nullptr);
        qzParticleManager* manager = world.ParticleManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->Layer(0), qzRenderList::Layer(qzRenderLayer::kBit_LitScene));
        EXPECT_EQ(manager->Layer(2), qzRenderList::Layer(qzRenderLayer::kBit_Particles));
        ASSERT_TRUE(manager->AddBank("a.pfb"));
        ASSERT_TRUE(manager->LoadBanks());
        manager->BuildEffects();
        std::unique_ptr<qzParticleEmitterBase> e(manager->SpawnEffectByName("Spark"));
        e->Update(1.0f / 60.0f);
        world.UpdateEffects(1.0f / 60.0f);
        EXPECT_GT(e->instance->LiveCount(), 0u);
        EXPECT_EQ(e->instance->RenderGroup()->renderLayer, qzRenderList::Layer(qzRenderLayer::kBit_LitScene));
        e->instance->RenderGroup()->SetRenderLayer(nullptr);
    }
    qzWorld::SetEffectHooks({});
}

} // namespace

namespace {

// A bolt drawing with the bank's group that carries a spark at its tip (started) and one at its start
// (enable 2: placed, never started).
qzEffectBankSource BoltBank() {
    qzEffectBankSource s;
    s.templates = {Template("c0", 0, 10)};
    s.groups = {qzEffectBankGroup{}};
    const LightningEmitterDesc bolt = {4, 0, 0, 0, 2, 1, 0.0f, 0.0f};
    auto vector = [](uint32_t type, float x) {
        return PropComposite(type, {0}, {PropVector(x, 0.0f, 0.0f)});
    };
    s.effects = {
        Stream("Spark", 0),
        {"Bolt", -1,
         WriteLightningDescription(bolt, {PropPhase(1, 0.0f, 0.0f), vector(33, 1.0f), vector(34, 3.0f),
                                          PropComposite(36, {0}, {PropScalar(1.0f)}),
                                          PropComposite(31, {1, 1, 0, 0, 0, 0, 0}, {}),
                                          PropComposite(31, {2, 0, 0, 0, 0, 0, 0}, {})})}};
    return s;
}

TEST_F(qzParticleManagerTest, LightningGetsItsGroupAndSubEffectsThatFollowTheBolt) {
    m_bankC = WriteEffectBank(BoltBank());
    m_handles.push_back(m_resources.Acquire("c.pfb", m_bankC.data(), uint32_t(m_bankC.size())));
    m_manager = std::make_unique<qzParticleManager>(nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_manager->AddBank("c.pfb"));
    ASSERT_TRUE(m_manager->LoadBanks());
    m_manager->BuildEffects();
    std::unique_ptr<qzParticleEmitterBase> root(m_manager->SpawnEffectByName("Bolt"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->kind, 4);
    auto& bolt = static_cast<qzLightningEmitter&>(*root);
    ASSERT_NE(bolt.renderGroup, nullptr);
    EXPECT_EQ(m_manager->RenderGroupCount(), 1u);
    ASSERT_EQ(bolt.PropertyCount(), 6u);
    qzParticleEmitterBase* tip = bolt.subEmitters[4];
    qzParticleEmitterBase* start = bolt.subEmitters[5];
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(start, nullptr);

    for (int frame = 0; frame < 3; ++frame) {
        bolt.Update(0.1f);
        m_manager->Update(0.1f);
    }
    EXPECT_EQ(tip->active, 1);
    EXPECT_EQ(start->active, 0) << "enable 2 places without starting";
    EXPECT_FLOAT_EQ(tip->worldPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(start->worldPosition.x, 1.0f);
    bolt.Update(0.02f); // sparks of 0.05 s, looked at before the manager ages them
    EXPECT_GT(tip->instance->LiveCount(), 0u);

    // The spark's instance and the bolt use the group; the bolt's deletion gives its use back.
    const qzParticleRenderGroup* group = bolt.renderGroup;
    EXPECT_EQ(group->userCount, 2);
    root.reset();
    EXPECT_EQ(group->userCount, 1);
}

// Three textured groups: the first drawn as particles only; the second, blended with a second texture,
// only by a bolt of a group emitter's, over the layer's depth test; the third by particles and by a bolt
// of draw flag 1.
qzEffectBankSource DrawsBank() {
    qzEffectBankSource s;
    s.templates = {Template("d0", 0, 10), Template("d1", 2, 10)};
    for (const char* texture : {"spark.dds", "bolt.dds", "flash.dds"}) {
        qzEffectBankGroup group;
        group.textureA = texture;
        s.groups.push_back(group);
    }
    s.groups[1].textureB = "glow.dds";
    const std::vector<qzPropertyBytes> shape = {PropPhase(1, 0.0f, 0.0f),
                                                PropComposite(36, {0}, {PropScalar(1.0f)})};
    GroupEmitterDesc storm = {};
    storm.kind = 5;
    storm.childrenByIndex = 1;
    for (GroupEmitterChildEntry& e : storm.children) e = {0xFFFFFFFFu, 0, 0.0f, 0.0f};
    storm.children[0] = {2, 0, 0.0f, 0.0f};
    s.effects = {Stream("Spark", 0),
                 {"Storm", -1, DescriptionBytes(storm)},
                 {"Bolt", -1, WriteLightningDescription({4, 1, 0, 0, 2, 1, 0.0f, 0.0f}, shape)},
                 Stream("Flare", 1),
                 {"Flash", -1, WriteLightningDescription({4, 2, 0, 1, 2, 1, 0.0f, 0.0f}, shape)}};
    return s;
}

// Building the effects asks the draw warm-up for what each group's users draw, in the group's own
// layer and in the user-interface layer: its particles where a template names it, its bolts where a
// lightning effect (a group emitter's child too) draws with it, with or without the depth test.
TEST_F(qzParticleManagerTest, BuildingAsksTheWarmUpForTheDrawsOfEachGroupsUsers) {
    m_bankC = WriteEffectBank(DrawsBank());
    m_handles.push_back(m_resources.Acquire("d.pfb", m_bankC.data(), uint32_t(m_bankC.size())));
    qzRenderList::FreeLayerPools();
    qzRenderList::Init();
    qzRenderLayer* layers[3] = {qzRenderList::Layer(qzRenderLayer::kBit_LitScene),
                                qzRenderList::Layer(qzRenderLayer::kBit_Scene),
                                qzRenderList::Layer(qzRenderLayer::kBit_Particles)};
    for (qzRenderLayer* layer : layers) layer->stateBlock = {&kBlendAlpha, &kDepthTest, &kRasterCullCW};
    qzDrawWarmup::Reset();
    m_manager = std::make_unique<qzParticleManager>(layers[0], layers[1], layers[2]);
    ASSERT_TRUE(m_manager->AddBank("d.pfb"));
    ASSERT_TRUE(m_manager->LoadBanks());
    m_manager->BuildEffects();

    enum Draw { kParticles, kBolts, kBoltsDepthOff };
    auto combination = [&](uint32_t group, Draw draw, const qzRenderLayer* layer) {
        const qzEmitterGroupRecord& r = *m_manager->GroupRecord(group);
        return draw == kParticles
                   ? ParticleDrawCombination(*r.description, r.textureA, r.textureB, r.curveTexture, layer)
                   : LightningDrawCombination(*r.description, r.textureA, r.textureB, layer,
                                              draw == kBoltsDepthOff);
    };
    // Asked for already: asking again queues nothing more.
    auto asked = [](const qzDrawCombination& c) {
        const uint32_t before = qzDrawWarmup::PendingCount();
        qzDrawWarmup::Request(c);
        return qzDrawWarmup::PendingCount() == before;
    };
    for (uint32_t g = 0; g < 3; ++g) {
        ASSERT_NE(m_manager->GroupRecord(g)->description, nullptr) << g;
        ASSERT_NE(m_manager->GroupRecord(g)->textureA, nullptr) << g;
    }
    const qzRenderLayer* own = layers[m_manager->GroupRecord(1)->description->renderList];
    struct Case {
        uint32_t group;
        Draw draw;
        bool wanted;
    };
    // A combination is a draw's states, which groups of one description share: the draws no group
    // asked for are the first group's bolts and the second's particles.
    const Case cases[] = {{0, kParticles, true},     {1, kBolts, true},  {2, kParticles, true},
                          {2, kBoltsDepthOff, true}, {0, kBolts, false}, {1, kParticles, false}};
    // The wanted ones first: a check of one that was not asked for queues it.
    for (const Case& c : cases)
        for (const qzRenderLayer* layer : {own, static_cast<const qzRenderLayer*>(nullptr)}) {
            const qzDrawCombination wanted = combination(c.group, c.draw, layer);
            EXPECT_FALSE(qzDrawWarmup::IsReady(wanted));
            if (c.wanted) {
                EXPECT_TRUE(asked(wanted)) << "group " << c.group << " draw " << c.draw;
            }
        }
    for (const Case& c : cases)
        if (!c.wanted) {
            EXPECT_FALSE(asked(combination(c.group, c.draw, own))) << c.group << " " << c.draw;
        }

    // What the storm's bolt draws once it is in the user-interface layer is among them.
    std::unique_ptr<qzParticleEmitterBase> storm(m_manager->SpawnEffectByName("Storm"));
    ASSERT_NE(storm, nullptr);
    auto& group = static_cast<qzGroupEmitter&>(*storm);
    ASSERT_GE(group.childCount, 1u);
    ASSERT_EQ(group.children[0]->kind, 4);
    storm->SetRenderList(nullptr);
    EXPECT_TRUE(asked(static_cast<qzLightningEmitter*>(group.children[0])->renderable.DrawCombination()));
    storm.reset();
    qzDrawWarmup::Reset();
    m_manager.reset();
    qzRenderList::FreeLayerPools();
}

} // namespace
