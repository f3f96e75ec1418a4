#include "engine/object/qzAnimSoundComponent.h"

#include <cstdio>
#include <cstring>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzSoundEmitter.h"
#include "engine/object/qzWorldObject.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/sound/SoundCueTable.h"

void qzAnimSoundComponent::Update(float) {
    qzGameObject* owner = m_boundOwner ? m_boundOwner : GetOwner();
    if (!owner) return;
    auto* anim = static_cast<qzAnimInstance*>(owner->FindComponent(qzClassId::qzAnimInstance));
    auto* emitter = static_cast<qzSoundEmitter*>(owner->FindComponent(qzClassId::qzSoundEmitter));
    // The 3D model's channel path joins here with the models.
    if (anim && emitter) RunFrameEvents(anim, emitter);
}

void qzAnimSoundComponent::RunFrameEvents(qzAnimInstance* anim, qzSoundEmitter* emitter) {
    const int64_t frame = anim->Playback().frameIndex;
    const uint32_t animation = anim->AnimationHash();
    if (frame == m_lastFrame && animation == m_lastAnimation) return;
    m_lastFrame = frame;
    m_lastAnimation = animation;
    qzGameObject* owner = m_boundOwner ? m_boundOwner : GetOwner();

    for (const char* base : {"playSfx", "stopSfx"}) {
        const bool stop = base[0] == 's';
        int32_t found = 0;
        // Acts on one entry; true when there was one.
        auto handle = [&](int32_t variant) {
            char name[32];
            if (variant == 0)
                snprintf(name, sizeof name, "%s", base);
            else
                snprintf(name, sizeof name, "%s%d", base, variant);
            const uint8_t* entry = anim->FindNamedEntryByName(name);
            if (!entry) return false;
            ++found;
            const char* cue = qzAnimNamedSet::Text(entry);
            const int32_t id = cue ? SoundCueTable::FindByName(cue) : -1;
            if (id < 0) return true;
            if (stop) {
                emitter->Stop(id);
                return true;
            }
            // The owner decides whether its footsteps are heard.
            const bool footstep = strstr(cue, "_FS") || strstr(cue, "FOOTSTEP");
            if (footstep && owner && owner->IsA(qzClassId::qzWorldObject) &&
                static_cast<qzWorldObject*>(owner)->ReservedQuery())
                return true;
            emitter->Play(id, 0, 0, -1.0f);
            return true;
        };
        const bool plain = handle(0);
        bool previous = handle(1);
        if (!plain && !previous) continue;
        for (int32_t variant = 2; found < kMaxEntries; ++variant) {
            if (!handle(variant)) break;
        }
    }
}
