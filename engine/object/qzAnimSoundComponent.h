// Plays and stops the sounds an owner's animation names: frame entries "playSfx", "stopSfx" (and
// "playSfx1", "playSfx2", ...) whose texts are cue names, acted on when the frame or the animation
// changes, through the owner's sound emitter. Footsteps play only when the owner does not silence
// them (its slot-26 query).
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"

class qzAnimInstance;
class qzSoundEmitter;

class qzAnimSoundComponent : public qzComponent {
    QZ_OBJECT_CLASS_SHARED_ID(qzAnimSoundComponent)

public:
    static constexpr int32_t kMaxEntries = 6;

    explicit qzAnimSoundComponent(qzGameObject* owner = nullptr) : m_boundOwner(owner) {}
    // Slot 10.
    void Update(float step) override;

private:
    void RunFrameEvents(qzAnimInstance* anim, qzSoundEmitter* emitter);

    qzGameObject* m_boundOwner;
    int64_t m_lastFrame = -1;
    uint32_t m_lastAnimation = 0;
};
