// Everything a world needs to play particle effects: the effect banks it asked for, the table of
// named effects built from them, the live effect instances (one per template, shared by every spawn
// while it lives), the render groups and the baked curve textures. Use: AddBank, LoadBanks until it
// reports every bank loaded, BuildEffects once, then SpawnEffect; Update once a frame. Engine thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/qzIntrusiveList.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzParticleRenderGroup.h"

class qzParticleEffect;
class qzParticleEmitterBase;
class qzRenderLayer;
class qzTexture;
struct qzResourceHandle;

// A bank the manager was asked for: a record of the manager's fixed pool.
struct qzEffectBank {
    qzEffectBank* nextFree = nullptr;
    char name[64] = {};
    uint32_t nameHash = 0;
    qzResourceHandle* handle = nullptr;
    // Set when the loaded bytes were refused: the bank then builds nothing.
    bool refused = false;
    qzListLink<qzEffectBank> link;

    const qzEffectBankHeader* Header() const;
};

// One named effect of all banks.
struct qzEffectEntry {
    uint32_t nameHash = 0;
    char name[32] = {};
    int32_t effectIndex = -1;
    int32_t templateIndex = -1;
    int32_t templateBase = 0;
    int32_t groupIndex = -1;
    int32_t groupBase = 0;
    const qzEffectBank* bank = nullptr;
};

// Per global group slot: the group's textures, budget, template slots and render group.
struct qzEmitterGroupRecord {
    qzParticleRenderGroup* renderGroup = nullptr;
    qzTexture* textureA = nullptr;
    qzTexture* textureB = nullptr;
    char textureAName[64] = {};
    char textureBName[64] = {};
    qzTexture* curveTexture = nullptr;
    int32_t budget = 0;
    int32_t templateSlots[kMaxTemplateSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const qzTemplateTracks* templateTracks[kMaxTemplateSlots] = {};
    // The record took its textures and slots from the first template naming the group.
    bool initialised = false;
    // The group's description in its bank, once initialised.
    const ParticleGroupDesc* description = nullptr;
    // How the group is drawn: as particles (a template names it), as bolts of lightning effects over
    // the layer's depth test and as bolts without it (their draw flags).
    bool drawsParticles = false;
    bool drawsBolts = false;
    bool drawsBoltsDepthOff = false;
};

// Baked curve data to GPU textures, shared by content.
class qzCurveTextureCache {
public:
    static constexpr uint32_t kMaxNodes = 512;
    ~qzCurveTextureCache() { Clear(); }
    // The texture of rows x 256 floats with that content, made on first use; none when full.
    qzTexture* GetOrCreate(const float* data, uint32_t byteCount, uint32_t rows);
    // Queues every texture for release after the frame.
    void Clear();

    uint32_t count = 0;
    uint64_t byteTotal = 0;

private:
    struct Node {
        uint32_t hash;
        qzTexture* texture;
    };
    std::vector<Node> m_nodes;
};

class qzParticleManager {
public:
    static constexpr uint32_t kBankPool = 128;
    static constexpr uint8_t kInstance_Free = 0;
    static constexpr uint8_t kInstance_Live = 1;
    static constexpr uint8_t kInstance_Finished = 2;

    // The three layers a group's layer index 0, 1, 2 chooses: lit scene, scene, particles.
    qzParticleManager(qzRenderLayer* litScene, qzRenderLayer* scene, qzRenderLayer* particles);
    ~qzParticleManager();
    qzParticleManager(const qzParticleManager&) = delete;
    qzParticleManager& operator=(const qzParticleManager&) = delete;

    // Lists a bank by resource name; a name already listed is ignored, as is a bank past the pool
    // (with a log line). False when nothing was added.
    bool AddBank(const char* name);
    // Requests unrequested banks and fixes up loaded ones; true once every listed bank is loaded.
    bool LoadBanks();
    void BuildEffects();
    // The new root emitter of the first effect with the name hash; none when no effect matches or
    // before BuildEffects. The caller owns it.
    qzParticleEmitterBase* SpawnEffect(uint32_t nameHash);
    qzParticleEmitterBase* SpawnEffectByName(const char* name);
    void Update(float dt);
    // Marks the live instance with the serial finished and detaches it from its group.
    bool StopEffect(int32_t serial);
    void Clear();

    uint32_t BankCount() const { return m_banks.count; }
    uint32_t EffectCount() const { return uint32_t(m_effects.size()); }
    const qzEffectEntry* Effect(uint32_t i) const { return i < m_effects.size() ? &m_effects[i] : nullptr; }
    uint32_t RenderGroupCount() const { return m_groups.count; }
    uint32_t UsedInstanceSlots() const { return m_usedSlots; }
    uint8_t Busy(uint32_t slot) const { return slot < m_busy.size() ? m_busy[slot] : kInstance_Free; }
    qzParticleEffect* Instance(uint32_t slot) const {
        return slot < m_instances.size() ? m_instances[slot] : nullptr;
    }
    const qzEmitterGroupRecord* GroupRecord(uint32_t slot) const {
        return slot < m_groupRecords.size() ? &m_groupRecords[slot] : nullptr;
    }
    bool IsBuilt() const { return !m_notBuilt; }
    qzRenderLayer* Layer(uint32_t index) const { return index < 3 ? m_layers[index] : nullptr; }

private:
    qzParticleEffect* GetEffectInstance(const qzEffectBank& bank, int32_t templateIndex, int32_t templateBase,
                                        int32_t groupIndex, int32_t groupBase);
    qzParticleEffect* CreateEffectInstance(const qzEffectSettings& settings, const qzTemplateTracks& tracks,
                                           const char* name);
    qzParticleRenderGroup* RenderGroupFor(const qzEffectBank& bank, int32_t groupIndex, int32_t groupBase);
    void BuildSubEmitters(qzParticleEmitterBase* emitter, const qzEffectBank& bank, int32_t templateBase,
                          int32_t groupBase, int depth);
    qzParticleEmitterBase* CreateSubEmitter(const qzEffectBank& bank, int32_t effectIndex,
                                            int32_t templateBase, int32_t groupBase);
    void DestroyRenderGroup(int32_t serial);
    void PurgeFinished();
    void DeleteInstance(uint32_t slot);

    qzEffectBank m_pool[kBankPool];
    qzEffectBank* m_freeHead = nullptr;
    uint32_t m_taken = 0;
    std::vector<qzEffectEntry> m_effects;
    qzIntrusiveList<qzEffectBank> m_banks;
    bool m_buildStarted = false;
    qzRenderLayer* m_layers[3];
    int32_t m_instanceSerial = 0;
    int32_t m_groupSerial = 0;
    uint32_t m_totalTemplates = 0;
    uint32_t m_totalGroups = 0;
    bool m_notBuilt = true;
    uint32_t m_usedSlots = 0;
    std::vector<qzParticleEffect*> m_instances;
    std::vector<qzParticleEffect*> m_templateSlots;
    std::vector<qzEmitterGroupRecord> m_groupRecords;
    std::vector<uint8_t> m_busy;
    qzCurveTextureCache m_curveTextures;
    qzIntrusiveList<qzParticleRenderer> m_groups;
};

// Makes every world with effects create, update and delete a particle manager over the render list's
// lit-scene, scene and particle layers. The engine calls it at start-up.
void qzInstallParticleSystem();
