// Plays and stops the sounds an owner's animation names, through the owner's sound emitter.
// A 2D animation: frame entries "playSfx", "stopSfx" (and "playSfx1", "playSfx2", ...) whose texts are
// cue names, acted on when the frame or the animation changes; footsteps play only when the owner
// does not silence them (its slot-26 query).
// A 3D model: its "sfx" property groups, whose "play" and "stop" properties are keyed cue texts
// (elements of kSfxTextSize bytes, NUL-padded) read at the model's time, each acted on once when its
// key is reached; a group's "once" property of 1 keeps its channels to the first loop.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"
#include "engine/render/qzAnimEntryRef.h"

class qzAnimInstance;
class qzModel;
class qzSoundEmitter;

class qzAnimSoundComponent : public qzComponent {
    QZ_OBJECT_CLASS_SHARED_ID(qzAnimSoundComponent)

public:
    static constexpr int32_t kMaxEntries = 6;
    static constexpr uint32_t kMaxChannels = 10;
    static constexpr uint32_t kSfxTextSize = 32;
    static constexpr size_t kModelNameMax = 128;

    explicit qzAnimSoundComponent(qzGameObject* owner = nullptr) : m_boundOwner(owner) {}
    // Slot 10.
    void Update(float step) override;

private:
    struct Channel {
        uint32_t group = 0; // index into m_groups
        qzAnimLookupCache cache;
        const uint8_t* lastCue = nullptr;
        bool stop = false;
        bool once = false;
    };

    void RunFrameEvents(qzAnimInstance* anim, qzSoundEmitter* emitter);
    void RunChannels(qzModel* model, qzSoundEmitter* emitter);
    void GatherChannels(qzModel* model);

    qzGameObject* m_boundOwner;
    int64_t m_lastFrame = -1;
    uint32_t m_lastAnimation = 0;
    qzAnimEntryRef m_groups[kMaxChannels];
    Channel m_channels[kMaxChannels];
    uint32_t m_channelCount = 0;
    uint32_t m_loops = 0;
    bool m_gathered = false;
    char m_modelName[kModelNameMax] = {};
};
