// Arbitrary bytes as a ".pfb" effect bank, those marked as fixed up too. The fix-up either refuses the
// bank and leaves it byte for byte as it was, or every record it gives lies inside the bank, a second
// fix-up changes nothing, the fixed-up bytes moved to another buffer are refused (their pointers lie
// in the first), and every effect spawns an emitter on an instance of its template that emits and
// updates a few frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

bool Inside(const void* p, size_t bytes, const uint8_t* begin, const uint8_t* end) {
    const auto* at = static_cast<const uint8_t*>(p);
    return at >= begin && at <= end && size_t(end - at) >= bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint64_t> words((size + 7) / 8 + 1);
    auto* blob = reinterpret_cast<uint8_t*>(words.data());
    if (size) std::memcpy(blob, data, size);
    const std::vector<uint64_t> original = words;
    if (!FixUpEffectBank(blob, size)) {
        Require(words == original);
        return 0;
    }
    const std::vector<uint64_t> fixed = words;
    Require(FixUpEffectBank(blob, size));
    Require(words == fixed);
    const auto* header = reinterpret_cast<const qzEffectBankHeader*>(blob);
    if (header->templateCount > 0 || header->groupCount > 0 || header->effectCount > 0) {
        std::vector<uint64_t> moved = fixed;
        Require(!FixUpEffectBank(reinterpret_cast<uint8_t*>(moved.data()), size));
        Require(moved == fixed);
    }

    const uint8_t* end = blob + size;
    const auto* bank = reinterpret_cast<const qzEffectBankHeader*>(blob);
    for (int i = 0; i < bank->templateCount; ++i) {
        Require(Inside(BankTemplate(bank, i), sizeof(qzEmitterTemplate), blob, end));
        Require(Inside(BankTracks(bank, i), sizeof(qzTemplateTracks), blob, end));
    }
    for (int i = 0; i < bank->groupCount; ++i)
        Require(Inside(BankGroup(bank, i), sizeof(qzEffectGroupRecord), blob, end));
    for (int i = 0; i < bank->effectCount && i < 64; ++i) {
        const qzEffectRecord* effect = BankEffect(bank, i);
        Require(Inside(effect, 40, blob, end));
        const size_t room = size_t(end - effect->Description());
        Require(EmitterDescriptionFits(effect->Description(), room) != 0);
        const qzEmitterTemplate* t = BankTemplate(bank, effect->templateIndex);
        if (!t || effect->kind < 0 || effect->kind > 3 || t->settings.capacity > 4096) continue;
        qzParticleEffect instance;
        if (!instance.Init(t->settings)) continue;
        instance.tracks = *BankTracks(bank, effect->templateIndex);
        std::unique_ptr<qzParticleEmitterBase> emitter(qzCreateEmitter(effect->kind, &instance));
        Require(emitter != nullptr);
        emitter->description = effect->Description();
        emitter->SetDescription(effect->Description(), false);
        for (int frame = 0; frame < 4; ++frame) {
            emitter->Update(1.0f / 60.0f);
            instance.Update(1.0f / 60.0f);
            Require(instance.LiveCount() <= uint32_t(instance.Capacity()));
        }
        emitter.reset();
        instance.Update(1.0f / 60.0f);
    }
    return 0;
}
