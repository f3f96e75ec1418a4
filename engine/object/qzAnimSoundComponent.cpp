/*
 * Turns what the owner's animation says about sounds into Play and Stop calls on its sound
 * emitter. Update picks the source: an animation instance comes first and is read by entry name
 * when the frame changes, while a model is read through channels gathered from its property
 * groups. Both paths remember what they last acted on, so an event that stays current over several
 * updates sounds once.
 */
#include "engine/object/qzAnimSoundComponent.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzSoundEmitter.h"
#include "engine/object/qzWorldObject.h"
#include "engine/render/ModelFile.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/sound/SoundCueTable.h"

void qzAnimSoundComponent::Update(float) {
    qzGameObject* owner = m_boundOwner ? m_boundOwner : GetOwner();
    if (!owner) return;
    auto* anim = static_cast<qzAnimInstance*>(owner->FindComponent(qzClassId::qzAnimInstance));
    auto* emitter = static_cast<qzSoundEmitter*>(owner->FindComponent(qzClassId::qzSoundEmitter));
    if (!emitter) return;
    if (anim) {
        RunFrameEvents(anim, emitter);
    } else if (auto* model = static_cast<qzModel*>(owner->FindComponent(qzClassId::qzModel))) {
        RunChannels(model, emitter);
    }
}

void qzAnimSoundComponent::GatherChannels(qzModel* model) {
    const char* name = model->CurrentDataName();
    snprintf(m_modelName, sizeof m_modelName, "%s", name ? name : "");
    m_channelCount = 0;
    m_gathered = true;
    static const uint32_t kSfx = HashString("sfx", 3);
    static const uint32_t kPlay = HashString("play", 4);
    static const uint32_t kStop = HashString("stop", 4);
    static const uint32_t kOnce = HashString("once", 4);
    const uint32_t groups = qzAnimInstance::FindEntries(model->FirstFrameData(), kSfx, m_groups, "sfx");
    for (uint32_t g = 0; g < groups; ++g) {
        qzAnimPropertyTriple properties[qzAnimFrameData::kMaxProperties];
        const uint32_t count = qzAnimFrameData::GetProperties(m_groups[g], properties);
        bool once = false;
        // The whole group is searched for "once" first, because the property may come after the
        // channels it applies to.
        for (uint32_t i = 0; i < count; ++i) {
            if (properties[i].key != kOnce) continue;
            qzAnimLookupCache cache{properties[i].group, properties[i].property, properties[i].key};
            const uint8_t type = m_groups[g].GetValueType(cache);
            const uint8_t* value = m_groups[g].GetValueAtTime(cache, 4);
            if (!value) continue;
            uint32_t bits;
            memcpy(&bits, value, 4);
            float real;
            memcpy(&real, value, 4);
            // The type decides how the four bytes are read: a float 1.0 has the bits 0x3F800000,
            // which would fail the integer test.
            once = type == ModelFile::kValue_Float ? real == 1.0f : bits == 1;
        }
        for (uint32_t i = 0; i < count && m_channelCount < kMaxChannels; ++i) {
            if (properties[i].key != kPlay && properties[i].key != kStop) continue;
            Channel& channel = m_channels[m_channelCount++];
            channel = Channel{};
            channel.group = g;
            channel.cache = {properties[i].group, properties[i].property, properties[i].key};
            channel.stop = properties[i].key == kStop;
            channel.once = once;
        }
    }
}

void qzAnimSoundComponent::RunChannels(qzModel* model, qzSoundEmitter* emitter) {
    // A model without animation data has no name: gathered once, so its cues are not replayed every
    // update.
    const char* current = model->CurrentDataName();
    if (!m_gathered || strcmp(current ? current : "", m_modelName) != 0) GatherChannels(model);
    // A new loop reaches the same keys at the same addresses, so the remembered cues are dropped
    // to let them act again.
    if (model->loopCount != m_loops) {
        m_loops = model->loopCount;
        for (uint32_t i = 0; i < m_channelCount; ++i) m_channels[i].lastCue = nullptr;
    }
    for (uint32_t i = 0; i < m_channelCount; ++i) {
        Channel& channel = m_channels[i];
        // Cues are compared by address, not by text, so a later key with the same text acts again.
        const uint8_t* text = m_groups[channel.group].GetValueAtTime(channel.cache, kSfxTextSize);
        // A text must end inside its element.
        if (!text || !memchr(text, 0, kSfxTextSize) || text == channel.lastCue) continue;
        if (channel.once && m_loops != 0) continue;
        // Noted before the lookup, so a name that is not in the table is looked up once per key
        // instead of at every update.
        channel.lastCue = text;
        const int32_t id = SoundCueTable::FindByName(reinterpret_cast<const char*>(text));
        if (id < 0) continue;
        if (channel.stop)
            emitter->Stop(id);
        else
            emitter->Play(id, 0, 0, -1.0f);
    }
}

// m_lastFrame starts at -1 in 64 bits, which no 32-bit frame index equals, so the first call acts
// even on frame 0.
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
            // The search falls through from the frame to its animation, page and bank, so an entry
            // set there acts at each frame change, unless a narrower scope has one of the same
            // name.
            const uint8_t* entry = anim->FindNamedEntryByName(name);
            if (!entry) return false;
            ++found;
            const char* cue = qzAnimNamedSet::Text(entry);
            const int32_t id = cue ? SoundCueTable::FindByName(cue) : -1;
            // An unknown cue still counts as an entry, so the numbered ones after it are tried.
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
        // The plain name and number 1 are both tried, and either one opens the way to number 2 and
        // on, up to the first gap. With both present, 2 to 5 fill the limit of six; with just one,
        // 2 to 6 do.
        const bool plain = handle(0);
        bool previous = handle(1);
        if (!plain && !previous) continue;
        for (int32_t variant = 2; found < kMaxEntries; ++variant) {
            if (!handle(variant)) break;
        }
    }
}
