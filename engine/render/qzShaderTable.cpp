#include "engine/render/qzShaderTable.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/render/qzShaderCache.h"
#include "engine/resource/qzLoadSignal.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/os/os.h"

namespace {

qzShaderPair g_shaderSlots[qzShaderTable::kSlotCount];
std::atomic<bool> g_loaded{false};

// ---- permutation runs ----------------------------------------------------------------------------

// Light flags ">= 1" to ">= 4" as four bits, ">= 1" highest: only 0, 8, 12, 14 and 15 are in order.
constexpr bool LightsInOrder(uint32_t bits) {
    return bits == 0 || bits == 8 || bits == 12 || bits == 14 || bits == 15;
}

constexpr uint32_t Bit(bool flag, uint32_t shift) {
    return flag ? 1u << shift : 0u;
}

// Sprite index bits: 10 scene layer, 9 lit, 8-5 lights, 4 never set, 3 page bounds, 2-0 formats 4, 5, 6.
// The run holds every index obeying the rules with bit 4 free; the slot is the rank in it.
constexpr bool InSpriteRun(uint32_t index) {
    const bool lit = (index >> 9) & 1;
    const uint32_t lights = (index >> 5) & 0xF;
    const uint32_t formats = index & 7;
    return LightsInOrder(lights) && (lit || lights == 0) && (formats & (formats - 1)) == 0;
}

constexpr std::array<int16_t, 2048> MakeSpriteSlots() {
    std::array<int16_t, 2048> slots{};
    int16_t next = 0;
    for (uint32_t i = 0; i < 2048; ++i) slots[i] = InSpriteRun(i) ? next++ : int16_t(-1);
    return slots;
}
constexpr std::array<int16_t, 2048> kSpriteSlots = MakeSpriteSlots();
static_assert(kSpriteSlots[0] == 0 && kSpriteSlots[(63u << 5) | 12] == 183);

// Lightning index bits: 4 texture B blend, 3 texture B alone, 2 lit, 1 particle layer, 0 never set. The
// run holds the indices without both of bits 4 and 3, bit 0 set only when both are clear.
constexpr bool InParticleARun(uint32_t index) {
    const bool blend = (index >> 4) & 1, alone = (index >> 3) & 1;
    return !(blend && alone) && (!(index & 1) || (!blend && !alone));
}

constexpr std::array<int16_t, 32> MakeParticleASlots() {
    std::array<int16_t, 32> slots{};
    int16_t next = 0;
    for (uint32_t i = 0; i < 32; ++i)
        slots[i] = InParticleARun(i) ? int16_t(qzShaderTable::kParticleAFirst + next++) : int16_t(-1);
    return slots;
}
constexpr std::array<int16_t, 32> kParticleASlots = MakeParticleASlots();
static_assert(kParticleASlots[22] == 400);

// Particle sprite index bits: 5 pass 1, 4 blend, 3 alone, 2 lit, 1 particle layer; the valid
// combinations take every second slot in index order (the odd slots belong to bit 0).
constexpr std::array<int16_t, 32> MakeParticleBSlots() {
    std::array<int16_t, 32> slots{};
    int16_t next = 0;
    for (uint32_t combination = 0; combination < 32; ++combination) {
        const bool blend = (combination >> 3) & 1, alone = (combination >> 2) & 1;
        slots[combination] =
            blend && alone ? int16_t(-1) : int16_t(qzShaderTable::kParticleBFirst + 2 * next++);
    }
    return slots;
}
constexpr std::array<int16_t, 32> kParticleBSlots = MakeParticleBSlots();
static_assert(kParticleBSlots[31 - 4] == 730);

} // namespace

// ---- loading -------------------------------------------------------------------------------------

namespace {

struct ListName {
    const char* text;
};

// Reads the 1616 names of the list; false at the first record that runs past the end or whose last
// byte is not the terminating zero.
bool ParseList(const uint8_t* data, uint32_t size, ListName* names, uint32_t* badSlot) {
    uint32_t at = 0;
    for (uint32_t i = 0; i < 2 * qzShaderTable::kSlotCount; ++i) {
        *badSlot = i / 2;
        if (at >= size) return false;
        const uint32_t length = data[at];
        if (length == 0 || length > size - at - 1) return false;
        const char* text = reinterpret_cast<const char*>(data + at + 1);
        if (text[length - 1] != 0) return false;
        names[i].text = text;
        at += 1 + length;
    }
    return true;
}

void ReleaseSlot(sys::gpu::Device* device, qzShaderPair& pair) {
    qzShaderCache::ReleaseVertexShader(device, pair.vertexShader);
    qzShaderCache::ReleasePixelShader(device, pair.pixelShader);
    pair = {};
}

} // namespace

bool qzShaderTable::Load(qzResourceManager* resources, sys::gpu::Device* device,
                         const std::atomic<bool>* cancel) {
    if (!resources) {
        qzPrintf("qzShaderTable::Load(ERROR) : no resource manager to read %s from\n", kPakName);
        return false;
    }
    qzResourceHandle* pak = resources->Acquire(kPakName);
    if (!pak) {
        qzPrintf("qzShaderTable::Load(ERROR) : %s cannot be acquired\n", kPakName);
        return false;
    }
    if (!qzLoadSignal::Wait(pak, cancel)) {
        resources->Release(pak);
        qzPrintf("qzShaderTable::Load : stopped while waiting for %s\n", kPakName);
        return false;
    }
    if (!pak->data || pak->size == 0) {
        qzPrintf("qzShaderTable::Load(ERROR) : the shader pak %s is missing or empty\n", kPakName);
        resources->Release(pak);
        return false;
    }

    // A file of the loaded pak is there at once; anything else means the pak does not hold the list.
    qzResourceHandle* list = resources->Acquire(kListName);
    if (!list || !list->IsLoaded() || !list->data) {
        qzPrintf("qzShaderTable::Load(ERROR) : %s holds no %s\n", kPakName, kListName);
        if (list) resources->Release(list);
        resources->Release(pak);
        return false;
    }
    std::vector<ListName> names(2 * kSlotCount);
    uint32_t badSlot = 0;
    if (!ParseList(list->data, list->size, names.data(), &badSlot)) {
        qzPrintf("qzShaderTable::Load(ERROR) : %s (%u bytes) is short or broken at slot %u of %u\n",
                 kListName, list->size, badSlot, kSlotCount);
        resources->Release(list);
        resources->Release(pak);
        return false;
    }

    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        qzShaderPair& pair = g_shaderSlots[slot];
        qzVertexShader* vertex = qzShaderCache::GetVertexShader(device, resources, names[2 * slot].text);
        qzShaderCache::ReleaseVertexShader(device, pair.vertexShader);
        pair.vertexShader = vertex;
        qzPixelShader* pixel = qzShaderCache::GetPixelShader(device, resources, names[2 * slot + 1].text);
        qzShaderCache::ReleasePixelShader(device, pair.pixelShader);
        pair.pixelShader = pixel;
    }

    resources->Release(list);
    g_loaded.store(true);
    resources->Release(pak);
    return true;
}

void qzShaderTable::ReleaseAll(sys::gpu::Device* device) {
    g_loaded.store(false);
    for (qzShaderPair& pair : g_shaderSlots) ReleaseSlot(device, pair);
}

bool qzShaderTable::IsLoaded() {
    return g_loaded.load();
}

const qzShaderPair* qzShaderTable::Pair(int32_t slot) {
    if (slot < 0 || slot >= int32_t(kSlotCount)) return nullptr;
    return &g_shaderSlots[slot];
}

// ---- lookups -------------------------------------------------------------------------------------

int32_t qzShaderTable::SelectSprite(bool sceneLayer, bool lit, bool lights1, bool lights2, bool lights3,
                                    bool lights4, bool pageBounds, bool format4, bool format5, bool format6) {
    const uint32_t index = Bit(sceneLayer, 10) | Bit(lit, 9) | Bit(lights1, 8) | Bit(lights2, 7) |
                           Bit(lights3, 6) | Bit(lights4, 5) | Bit(pageBounds, 3) | Bit(format4, 2) |
                           Bit(format5, 1) | Bit(format6, 0);
    const int16_t rank = kSpriteSlots[index];
    return rank < 0 ? kNone : kSpriteFirst + rank;
}

int32_t qzShaderTable::SelectParticleA(bool textureBBlend, bool textureBAlone, bool lit, bool particleLayer) {
    const uint32_t index =
        Bit(textureBBlend, 4) | Bit(textureBAlone, 3) | Bit(lit, 2) | Bit(particleLayer, 1);
    return kParticleASlots[index];
}

int32_t qzShaderTable::SelectMesh(bool skinned, bool extraVectors, bool lights1, bool lights2, bool lights3,
                                  bool lights4, bool depthFog, bool flag1) {
    const uint32_t lightBits = Bit(lights1, 3) | Bit(lights2, 2) | Bit(lights3, 1) | Bit(lights4, 0);
    if (!LightsInOrder(lightBits) || (extraVectors && depthFog)) return kNone;
    const int32_t lights = int32_t(lights1) + lights2 + lights3 + lights4;
    // The shader list keeps 132 slots per skinning state: 24 per light count without extra vectors
    // (fog and flag 1 three slots apart, the rest of each block unused), then the extra-vector
    // combinations four slots per light count from 108.
    int32_t offset = skinned ? 132 : 0;
    if (extraVectors)
        offset += 108 + 4 * lights + 2 * int32_t(flag1);
    else
        offset += 24 * lights + 6 * int32_t(depthFog) + 3 * int32_t(flag1);
    return kMeshFirst + offset;
}

int32_t qzShaderTable::SelectParticleB(bool pass1, bool textureBBlend, bool textureBAlone, bool lit,
                                       bool particleLayer) {
    const uint32_t combination =
        Bit(pass1, 4) | Bit(textureBBlend, 3) | Bit(textureBAlone, 2) | Bit(lit, 1) | Bit(particleLayer, 0);
    return kParticleBSlots[combination];
}

int32_t qzShaderTable::SelectPost(bool depthOfField, bool bloom, bool antiAliasing, bool effectBit3,
                                  bool lensWarp, bool effectBit4) {
    return kPostFirst + int32_t(Bit(depthOfField, 5) | Bit(bloom, 4) | Bit(antiAliasing, 3) |
                                Bit(effectBit3, 2) | Bit(lensWarp, 1) | Bit(effectBit4, 0));
}
