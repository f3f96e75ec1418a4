/*
 * Turns named effect banks into running particle effects. Banks are listed, polled until loaded
 * and fixed up, then flattened into tables that span the banks; an index local to one bank becomes
 * a table slot by adding that bank's template or group base. Spawning looks an effect up by name
 * hash and builds its emitter tree, creating instances and render groups on first use and sharing
 * them by slot afterwards. The frame update retires instances and groups that have fallen idle.
 * The order is AddBank, LoadBanks until it returns true, BuildEffects, then spawning.
 */
#include "engine/particles/qzParticleManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/particles/qzCurveBaking.h"
#include "engine/particles/qzEmitterKinds.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/object/qzWorld.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

namespace {

constexpr uint32_t kCurveTextureFormat = 9;
// Deeper nesting of sub-emitters than this is a cycle in the bank.
constexpr int kMaxEmitterDepth = 16;

// Cuts the name to fit, ends it with a zero and zeroes the rest of the field: with room 8,
// "explosion" is stored as "explosi". The room must be at least 1.
void CopyName(char* out, size_t room, const char* in) {
    const size_t n = strnlen(in, room - 1);
    std::memcpy(out, in, n);
    std::memset(out + n, 0, room - n);
}

// The description starts 32 bytes into the record and is read in place, so the pointer is good
// only while the bank's data stays loaded.
const ParticleGroupDesc* GroupDescription(const qzEffectGroupRecord* record) {
    return record ? reinterpret_cast<const ParticleGroupDesc*>(reinterpret_cast<const uint8_t*>(record) + 32)
                  : nullptr;
}

// An empty name means no texture. A texture obtained here is given back by name in Clear, which is
// why the group records keep the names.
qzTexture* AcquireTexture(const char* name) {
    return name[0] ? qzTextureCache::Instance().Acquire(name) : nullptr;
}

} // namespace

// Null for a bank that has no data, is still loading or was refused. The building passes skip such
// a bank by this one test, so it takes up no slots and shifts no base.
const qzEffectBankHeader* qzEffectBank::Header() const {
    if (!handle || refused || !handle->IsLoaded() || !handle->data) return nullptr;
    return reinterpret_cast<const qzEffectBankHeader*>(handle->data);
}

// ---- qzCurveTextureCache ----

qzTexture* qzCurveTextureCache::GetOrCreate(const float* data, uint32_t byteCount, uint32_t rows) {
    // The hash of the curve bytes is the key, so groups with identical curves get one texture. The
    // cache keeps ownership; callers hold a plain pointer that is good until Clear.
    const uint32_t hash = HashString(data, byteCount);
    for (const Node& node : m_nodes)
        if (node.hash == hash && node.texture) return node.texture;
    if (m_nodes.size() >= kMaxNodes) {
        qzPrintf("qzCurveTextureCache : full, curves not shared\n");
        return nullptr;
    }
    auto* texture = new (std::nothrow) qzTexture;
    if (!texture) return nullptr;
    texture->Create(data, kCurveSamples, rows, kCurveTextureFormat, 1);
    m_nodes.push_back({hash, texture});
    ++count;
    byteTotal += byteCount;
    return texture;
}

void qzCurveTextureCache::Clear() {
    // A queued texture passes to the release list; one that the list does not take is deleted
    // here.
    for (const Node& node : m_nodes)
        if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, node.texture))
            delete node.texture;
    m_nodes.clear();
    count = 0;
    byteTotal = 0;
}

// ---- qzParticleManager ----

qzParticleManager::qzParticleManager(qzRenderLayer* litScene, qzRenderLayer* scene, qzRenderLayer* particles)
    : m_layers{litScene, scene, particles} {
    // The fixed pool is strung into a free list that ends at the last entry. AddBank takes from
    // the head and Clear puts banks back there.
    for (uint32_t i = 0; i < kBankPool; ++i)
        m_pool[i].nextFree = i + 1 < kBankPool ? &m_pool[i + 1] : nullptr;
    m_freeHead = &m_pool[0];
}

qzParticleManager::~qzParticleManager() {
    Clear();
}

bool qzParticleManager::AddBank(const char* name) {
    if (!name) return false;
    const uint32_t hash = HashString(name, std::strlen(name));
    for (auto* link = m_banks.head; link; link = link->next)
        if (link->item->nameHash == hash) return false;
    if (!m_freeHead) {
        qzPrintf("qzParticleManager::AddBank : no room for \"%s\", %u banks listed\n", name, kBankPool);
        return false;
    }
    qzEffectBank* bank = m_freeHead;
    m_freeHead = bank->nextFree;
    ++m_taken;
    bank->nextFree = nullptr;
    CopyName(bank->name, sizeof bank->name, name);
    bank->nameHash = hash;
    bank->handle = nullptr;
    bank->refused = false;
    // Banks are appended and BuildEffects walks them in this order, so the order of AddBank calls
    // settles the bases and which of two equally named effects is found first.
    m_banks.PushBack(&bank->link, bank);
    return true;
}

// Meant to be called again until it returns true. The handle is kept between calls, so a bank on
// its way is not acquired twice, and one still loading does not hold up the others. A refused bank
// counts as finished: the result can be true while its effects are absent.
bool qzParticleManager::LoadBanks() {
    qzResourceManager* resources = qzServices::ResourceManager();
    bool all = true;
    for (auto* link = m_banks.head; link; link = link->next) {
        qzEffectBank* bank = link->item;
        if (!bank->handle && resources) bank->handle = resources->Acquire(bank->name);
        if (!bank->handle || !bank->handle->IsLoaded()) {
            all = false;
            continue;
        }
        if (!bank->refused && !FixUpEffectBank(bank->handle->data, bank->handle->size, bank->name)) bank->refused = true;
    }
    return all;
}

// Runs in passes over the same bank order: count and size the tables, fill the group records, bake
// curves and request draws, then list the effects.
void qzParticleManager::BuildEffects() {
    m_buildStarted = true;
    m_totalTemplates = m_totalGroups = 0;
    for (auto* link = m_banks.head; link; link = link->next) {
        if (const qzEffectBankHeader* h = link->item->Header()) {
            m_totalTemplates += uint32_t(std::max(h->templateCount, 0));
            m_totalGroups += uint32_t(std::max(h->groupCount, 0));
        }
    }
    // One slot per template to begin with; CreateEffectInstance may lengthen m_instances and
    // m_busy, while m_templateSlots keeps this size.
    m_instances.assign(m_totalTemplates, nullptr);
    m_templateSlots.assign(m_totalTemplates, nullptr);
    m_busy.assign(m_totalTemplates, kInstance_Free);
    m_groupRecords.assign(m_totalGroups, qzEmitterGroupRecord{});

    const auto initialise = [](qzEmitterGroupRecord& record, const ParticleGroupDesc* d) {
        // A null track marks a free template slot; the slot search and the baking below rely on
        // it.
        std::fill(std::begin(record.templateSlots), std::end(record.templateSlots), -1);
        std::fill(std::begin(record.templateTracks), std::end(record.templateTracks), nullptr);
        CopyName(record.textureAName, sizeof record.textureAName, d->textureAName);
        CopyName(record.textureBName, sizeof record.textureBName, d->textureBName);
        record.textureA = AcquireTexture(record.textureAName);
        record.textureB = AcquireTexture(record.textureBName);
        record.description = d;
        record.initialised = true;
    };

    // With banks of 3 and 5 templates, the second bank's base is 3 and its template 2 takes slot
    // 5.
    int32_t templateBase = 0, groupBase = 0;
    for (auto* link = m_banks.head; link; link = link->next) {
        const qzEffectBankHeader* h = link->item->Header();
        if (!h) continue;
        for (int32_t t = 0; t < h->templateCount; ++t) {
            const qzEmitterTemplate* tmpl = BankTemplate(h, t);
            const qzEffectGroupRecord* group = BankGroup(h, tmpl->groupIndex);
            if (tmpl->groupIndex < 0 || !group) continue;
            qzEmitterGroupRecord& record = m_groupRecords[size_t(groupBase + tmpl->groupIndex)];
            // Capacities add up over the templates of a group: 100 and 250 make a budget of 350,
            // which RenderGroupFor hands to the renderer.
            record.budget += std::max(tmpl->settings.capacity, 0);
            if (!record.initialised) {
                if (group->type != 1) continue;
                initialise(record, GroupDescription(group));
            }
            record.drawsParticles = true;
            // The template takes the first free slot, so used slots run from 0 without gaps. When
            // all are taken it gets none, though its capacity has been counted.
            for (uint32_t i = 0; i < kMaxTemplateSlots; ++i) {
                if (record.templateTracks[i]) continue;
                record.templateSlots[i] = templateBase + t;
                record.templateTracks[i] = BankTracks(h, t);
                break;
            }
        }
        for (int32_t e = 0; e < h->effectCount; ++e) {
            const qzEffectRecord* effect = BankEffect(h, e);
            // A lightning effect names its render group in its own description, not through a
            // template, so a group used just by bolts is set up here. It has no template tracks
            // and gets no curve texture.
            if (effect->kind != 4) continue;
            LightningEmitterDesc bolts;
            std::memcpy(&bolts, effect->Description(), sizeof bolts);
            const qzEffectGroupRecord* group = BankGroup(h, bolts.renderGroup);
            if (bolts.renderGroup < 0 || !group) continue;
            qzEmitterGroupRecord& record = m_groupRecords[size_t(groupBase + bolts.renderGroup)];
            if (!record.initialised && group->type == 1) initialise(record, GroupDescription(group));
            (bolts.drawFlag == 1 ? record.drawsBoltsDepthOff : record.drawsBolts) = true;
        }
        templateBase += h->templateCount;
        groupBase += h->groupCount;
    }

    std::vector<float> scratch(kMaxTemplateSlots * kCurveBlockFloats);
    for (qzEmitterGroupRecord& record : m_groupRecords) {
        if (!record.initialised) continue;
        uint32_t baked = 0;
        for (; baked < kMaxTemplateSlots && record.templateTracks[baked]; ++baked)
            BuildCurveBlock(*record.templateTracks[baked], scratch.data() + baked * kCurveBlockFloats);
        // Only the baked part is hashed and uploaded, so leftovers of an earlier group in the
        // scratch stay out. Two templates make 2 * kCurveRows rows, the second starting at row
        // kCurveRows.
        if (baked)
            record.curveTexture = m_curveTextures.GetOrCreate(
                scratch.data(), uint32_t(baked * kCurveBlockFloats * sizeof(float)), kCurveRows * baked);
        // Each group's draws are made ready as the effects are built, before any of them shows: in its
        // own layer, and in the user-interface layer, where a screen may move its effects.
        if (const ParticleGroupDesc* d = record.description; d && record.textureA) {
            const qzRenderLayer* own = d->renderList < 3 ? m_layers[d->renderList] : nullptr;
            for (const qzRenderLayer* layer : {own, static_cast<const qzRenderLayer*>(nullptr)}) {
                if (record.drawsParticles)
                    qzDrawWarmup::Request(ParticleDrawCombination(*d, record.textureA, record.textureB,
                                                                  record.curveTexture, layer));
                if (record.drawsBolts)
                    qzDrawWarmup::Request(
                        LightningDrawCombination(*d, record.textureA, record.textureB, layer, false));
                if (record.drawsBoltsDepthOff)
                    qzDrawWarmup::Request(
                        LightningDrawCombination(*d, record.textureA, record.textureB, layer, true));
            }
        }
    }
    // Update skips the retiring of idle instances and groups until this is cleared.
    m_notBuilt = false;

    m_effects.clear();
    templateBase = groupBase = 0;
    for (auto* link = m_banks.head; link; link = link->next) {
        const qzEffectBankHeader* h = link->item->Header();
        if (!h) continue;
        for (int32_t e = 0; e < h->effectCount; ++e) {
            const qzEffectRecord* effect = BankEffect(h, e);
            qzEffectEntry entry;
            CopyName(entry.name, sizeof entry.name, effect->name);
            // Hashed from the stored copy, so a name too long for the field is found by its
            // shortened form.
            entry.nameHash = HashString(entry.name, std::strlen(entry.name));
            entry.effectIndex = e;
            entry.templateIndex = effect->templateIndex < 0 ? -1 : effect->templateIndex;
            entry.templateBase = templateBase;
            const qzEmitterTemplate* tmpl = BankTemplate(h, entry.templateIndex);
            entry.groupIndex = tmpl && tmpl->groupIndex >= 0 ? tmpl->groupIndex : -1;
            entry.groupBase = groupBase;
            entry.bank = link->item;
            m_effects.push_back(entry);
        }
        // Must advance exactly as in the filling pass above, or entries would point at slots of
        // another bank.
        templateBase += h->templateCount;
        groupBase += h->groupCount;
    }
}

qzParticleRenderGroup* qzParticleManager::RenderGroupFor(const qzEffectBank& bank, int32_t groupIndex,
                                                         int32_t groupBase) {
    const qzEffectGroupRecord* group = BankGroup(bank.Header(), groupIndex);
    // For a negative index this value may have wrapped, but the test below rejects the index
    // before the table is read.
    const size_t gslot = size_t(groupBase + groupIndex);
    if (!group || groupIndex < 0 || gslot >= m_groupRecords.size()) return nullptr;
    qzEmitterGroupRecord& record = m_groupRecords[gslot];
    if (record.renderGroup) return record.renderGroup;
    qzParticleRenderer* renderer = qzCreateParticleRenderer(this, *GroupDescription(group),
                                                            uint32_t(std::max(record.budget, 0)), m_layers);
    if (!renderer) return nullptr;
    auto* renderGroup = static_cast<qzParticleRenderGroup*>(renderer);
    renderGroup->flags &= ~qzRenderable::kFlag_BoundsValid;
    renderGroup->recordIndex = int32_t(gslot);
    m_groups.PushBack(&renderGroup->managerLink, renderGroup);
    renderGroup->serial = m_groupSerial++;
    renderGroup->AttachGroupRecord(record.textureA, record.textureB, record.curveTexture,
                                   record.templateSlots, record.templateTracks);
    record.renderGroup = renderGroup;
    return renderGroup;
}

// Emitters of one template share the instance in that template's slot. An empty slot means the
// template has not been used yet or Update has retired its instance, and a new one is made.
qzParticleEffect* qzParticleManager::GetEffectInstance(const qzEffectBank& bank, int32_t templateIndex,
                                                       int32_t templateBase, int32_t groupIndex,
                                                       int32_t groupBase) {
    const qzEffectBankHeader* h = bank.Header();
    const qzEmitterTemplate* tmpl = BankTemplate(h, templateIndex);
    if (templateIndex < 0 || !tmpl) return nullptr;
    const size_t slot = size_t(templateBase + templateIndex);
    if (slot >= m_templateSlots.size()) return nullptr;
    if (m_templateSlots[slot]) return m_templateSlots[slot];
    // A copy, because the stream flags are replaced by the mask of the render group, which must
    // therefore exist before the instance is initialised. Without a group the template's own flags
    // stay.
    qzEffectSettings settings = tmpl->settings;
    qzParticleRenderGroup* group = nullptr;
    if (groupIndex >= 0) {
        group = RenderGroupFor(bank, groupIndex, groupBase);
        if (group) settings.streamFlags = int32_t(group->GetAttributeMask());
    }
    qzParticleEffect* instance = CreateEffectInstance(settings, *BankTracks(h, templateIndex), tmpl->name);
    if (!instance) return nullptr;
    m_templateSlots[slot] = instance;
    instance->templateSlot = int32_t(slot);
    if (group) instance->SetRenderGroup(group);
    return instance;
}

qzParticleEffect* qzParticleManager::CreateEffectInstance(const qzEffectSettings& settings,
                                                          const qzTemplateTracks& tracks, const char* name) {
    // Takes the lowest free slot. With slots live, free, live, the new instance goes to slot 1 and
    // m_usedSlots stays 3.
    uint32_t slot = 0;
    while (slot < m_usedSlots && m_busy[slot] != kInstance_Free) ++slot;
    // A finished instance not yet purged may hold the template's old slot: the table grows.
    if (slot >= m_instances.size()) {
        m_instances.push_back(nullptr);
        m_busy.push_back(kInstance_Free);
    }
    auto* instance = new (std::nothrow) qzParticleEffect;
    if (!instance) return nullptr;
    // The slot is claimed after Init succeeds, so on failure it is still free for the next
    // instance.
    if (!instance->Init(settings)) {
        delete instance;
        return nullptr;
    }
    instance->tracks = tracks;
    instance->serial = m_instanceSerial++;
    CopyName(instance->name, sizeof instance->name, name);
    m_instances[slot] = instance;
    m_busy[slot] = kInstance_Live;
    m_usedSlots = std::max(m_usedSlots, slot + 1);
    return instance;
}

qzParticleEmitterBase* qzParticleManager::CreateSubEmitter(const qzEffectBank& bank, int32_t effectIndex,
                                                           int32_t templateBase, int32_t groupBase) {
    const qzEffectBankHeader* h = bank.Header();
    const qzEffectRecord* effect = BankEffect(h, effectIndex);
    if (!effect) return nullptr;
    const qzEmitterTemplate* tmpl = BankTemplate(h, effect->templateIndex);
    const int32_t groupIndex = tmpl && tmpl->groupIndex >= 0 ? tmpl->groupIndex : -1;
    // An effect without a template gives a null instance, and the emitter is made all the same.
    qzParticleEffect* instance =
        GetEffectInstance(bank, effect->templateIndex, templateBase, groupIndex, groupBase);
    qzParticleEmitterBase* emitter = qzCreateEmitter(effect->kind, instance);
    if (!emitter) return nullptr;
    emitter->description = effect->Description();
    emitter->SetDescription(effect->Description(), false);
    // Setting a description leaves an emitter active with elapsed at 0, so this must come after
    // it; a sub-emitter waits to be started.
    emitter->active = 0;
    emitter->elapsed = 0.0f;
    return emitter;
}

void qzParticleManager::BuildSubEmitters(qzParticleEmitterBase* emitter, const qzEffectBank& bank,
                                         int32_t templateBase, int32_t groupBase, int depth) {
    if (!emitter) return;
    // The root is depth 0. Emitters down to depth 16 get children; one at depth 17 stays in the
    // tree without them, which ends a cycle in the bank.
    if (depth > kMaxEmitterDepth) {
        qzPrintf("qzParticleManager : effects of bank \"%s\" nest too deep\n", bank.name);
        return;
    }
    if (emitter->kind >= 0 && emitter->kind <= 3) {
        if (emitter->childPrototypeIndex == -1) return;
        qzParticleEmitterBase* child =
            CreateSubEmitter(bank, emitter->childPrototypeIndex, templateBase, groupBase);
        if (!child) return;
        // Attached before descending, so deleting the parent also deletes the child and the
        // prototypes below it.
        emitter->childPrototype = child;
        BuildSubEmitters(child, bank, templateBase, groupBase, depth + 1);
    } else if (emitter->kind == 5) {
        auto* group = static_cast<qzGroupEmitter*>(emitter);
        for (uint32_t i = 0; i < group->describedCount; ++i) {
            qzParticleEmitterBase* child =
                CreateSubEmitter(bank, group->describedEffect[i], templateBase, groupBase);
            if (!child) continue;
            // A refused child has no owner, so it is deleted here and its own sub-emitters are not
            // built.
            if (!group->AddChild(child, group->describedDelay[i], group->describedBias[i])) {
                delete child;
                continue;
            }
            BuildSubEmitters(child, bank, templateBase, groupBase, depth + 1);
        }
    } else if (emitter->kind == 4) {
        auto* lightning = static_cast<qzLightningEmitter*>(emitter);
        if (lightning->groupIndex >= 0)
            lightning->AttachRenderGroup(RenderGroupFor(bank, lightning->groupIndex, groupBase));
        for (uint32_t i = 0; i < lightning->propertyCount; ++i) {
            const int32_t effectIndex = lightning->SubEffectIndex(i);
            // A negative index means the property has no sub-effect.
            if (effectIndex < 0) continue;
            qzParticleEmitterBase* child = CreateSubEmitter(bank, effectIndex, templateBase, groupBase);
            if (!child) continue;
            lightning->SetSubEmitter(i, child);
            BuildSubEmitters(child, bank, templateBase, groupBase, depth + 1);
        }
    }
}

qzParticleEmitterBase* qzParticleManager::SpawnEffect(uint32_t nameHash) {
    const qzEffectEntry* entry = nullptr;
    // The first match wins, so of two effects with the same name the one from the earlier bank is
    // spawned.
    for (const qzEffectEntry& e : m_effects)
        if (e.nameHash == nameHash) {
            entry = &e;
            break;
        }
    if (!entry) return nullptr;
    const qzEffectBank& bank = *entry->bank;
    const qzEffectRecord* effect = BankEffect(bank.Header(), entry->effectIndex);
    if (!effect) return nullptr;
    qzParticleEffect* instance = GetEffectInstance(bank, entry->templateIndex, entry->templateBase,
                                                   entry->groupIndex, entry->groupBase);
    qzParticleEmitterBase* root = qzCreateEmitter(effect->kind, instance);
    if (!root) return nullptr;
    root->description = effect->Description();
    // Unlike a sub-emitter, the root is not switched off afterwards, so it starts as its
    // description leaves it.
    root->SetDescription(effect->Description(), false);
    BuildSubEmitters(root, bank, entry->templateBase, entry->groupBase, 0);
    return root;
}

qzParticleEmitterBase* qzParticleManager::SpawnEffectByName(const char* name) {
    return name ? SpawnEffect(HashString(name, std::strlen(name))) : nullptr;
}

bool qzParticleManager::StopEffect(int32_t serial) {
    for (uint32_t slot = 0; slot < m_usedSlots; ++slot) {
        qzParticleEffect* instance = m_instances[slot];
        if (m_busy[slot] != kInstance_Live || !instance || instance->serial != serial) continue;
        // Just marked here: PurgeFinished deletes the instance at the next Update. It leaves its
        // render group at once.
        m_busy[slot] = kInstance_Finished;
        instance->SetRenderGroup(nullptr);
        return true;
    }
    return false;
}

void qzParticleManager::DeleteInstance(uint32_t slot) {
    qzParticleEffect* instance = m_instances[slot];
    if (instance) {
        instance->Release();
        delete instance;
    }
    m_instances[slot] = nullptr;
    m_busy[slot] = kInstance_Free;
}

void qzParticleManager::PurgeFinished() {
    for (uint32_t slot = 0; slot < m_usedSlots; ++slot) {
        if (m_busy[slot] != kInstance_Finished) continue;
        DeleteInstance(slot);
        // Freeing the last used slot lets the bound drop past free slots beneath it. With live,
        // free, finished, finished, the last two are freed and the bound falls from 4 to 1.
        if (slot + 1 == m_usedSlots) {
            while (m_usedSlots > 0 && m_busy[m_usedSlots - 1] == kInstance_Free) --m_usedSlots;
            break;
        }
    }
}

void qzParticleManager::DestroyRenderGroup(int32_t serial) {
    for (auto* link = m_groups.head; link; link = link->next) {
        if (link->item->serial != serial) continue;
        delete link->item; // unlinks itself
        // The link is part of the deleted group, so the walk must end here.
        return;
    }
}

void qzParticleManager::Update(float dt) {
    if (m_instances.empty() && m_groupRecords.empty()) return;
    PurgeFinished();
    for (auto* link = m_groups.head; link; link = link->next) link->item->BeginFrame();
    for (uint32_t slot = 0; slot < m_usedSlots; ++slot)
        if (m_busy[slot] != kInstance_Free && m_instances[slot]) m_instances[slot]->Update(dt);
    if (m_notBuilt) return;
    // An instance with neither emitters nor live particles is idle. Its template slot is cleared
    // at once, so a spawn before the next purge makes a new instance beside the stopped one.
    for (qzParticleEffect*& instance : m_templateSlots) {
        if (!instance || instance->EmitterCount() != 0 || instance->LiveCount() != 0) continue;
        StopEffect(instance->serial);
        instance = nullptr;
    }
    // Comes after the instances, since stopping one takes it out of its group and may leave the
    // group without users.
    for (qzEmitterGroupRecord& record : m_groupRecords) {
        if (!record.renderGroup || record.renderGroup->userCount != 0) continue;
        DestroyRenderGroup(record.renderGroup->serial);
        record.renderGroup = nullptr;
    }
}

void qzParticleManager::Clear() {
    qzResourceManager* resources = qzServices::ResourceManager();
    while (m_banks.head) {
        qzEffectBank* bank = m_banks.head->item;
        m_banks.Unlink(&bank->link);
        if (bank->handle && resources) resources->Release(bank->handle);
        bank->handle = nullptr;
        bank->nextFree = m_freeHead;
        m_freeHead = bank;
        --m_taken;
    }
    m_effects.clear();
    for (qzEmitterGroupRecord& record : m_groupRecords) {
        if (record.textureA) qzTextureCache::Instance().Release(record.textureAName);
        if (record.textureB) qzTextureCache::Instance().Release(record.textureBName);
        record.textureA = record.textureB = nullptr;
        record.curveTexture = nullptr;
    }
    m_curveTextures.Clear();
    for (uint32_t slot = 0; slot < m_instances.size(); ++slot) DeleteInstance(slot);
    m_usedSlots = 0;
    m_totalTemplates = m_totalGroups = 0;
    while (m_groups.head) delete m_groups.head->item;
    m_instances.clear();
    m_templateSlots.clear();
    m_groupRecords.clear();
    m_busy.clear();
}

// Connects the manager to the world through hooks. The layers are passed in the order in which
// renderList indexes them: 0 lit scene, 1 scene, 2 particles.
void qzInstallParticleSystem() {
    qzWorld::EffectHooks hooks;
    hooks.create = [] {
        return new (std::nothrow) qzParticleManager(qzRenderList::Layer(qzRenderLayer::kBit_LitScene),
                                                    qzRenderList::Layer(qzRenderLayer::kBit_Scene),
                                                    qzRenderList::Layer(qzRenderLayer::kBit_Particles));
    };
    hooks.destroy = [](qzParticleManager* manager) {
        manager->Clear();
        delete manager;
    };
    hooks.update = [](qzParticleManager* manager, float step) { manager->Update(step); };
    qzWorld::SetEffectHooks(hooks);
}
