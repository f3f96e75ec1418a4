// What the state manager needs of the screen transition that hides a state switch behind full-screen
// fades: fade-out to black, a hold while the new state gets ready, fade-in. The screen-transition world
// implements it and is handed to qzStateManager::SetTransition; without one, switches run at once.
//
// The transition owns the fades it is given. It commits the switch when its fade-out has finished
// (qzStateManager::ApplyRequestedState), then holds until the manager ends the hold (NextTransition)
// once every new state is ready and the hold fade itself has finished.
#pragma once

#include <cstdint>

class qzComponent;
class qzRenderLayer;

class qzStateTransition {
public:
    // Slots of the transition: the current one, or kIdle while no transition runs.
    static constexpr int32_t kIdle = -1;
    static constexpr int32_t kSlotFadeOut = 0;
    static constexpr int32_t kSlotHold = 1;
    static constexpr int32_t kSlotFadeIn = 2;

    // Fade modes: alpha 255 down to 0, 0 up to 255, 255 throughout.
    static constexpr int32_t kModeFadeIn = 0;
    static constexpr int32_t kModeFadeOut = 1;
    static constexpr int32_t kModeHold = 2;

    virtual ~qzStateTransition() = default;

    // A full-screen fade of the colour (packed, alpha in the top byte) drawn in layer; a negative
    // duration is done at once (a hold until it is ended from outside). Null when it cannot be made.
    virtual qzComponent* MakeFade(qzRenderLayer* layer, uint32_t colour, int32_t mode, float duration) = 0;
    // Installs the fades (any may be null, all are taken over) and starts with the first present one.
    // Without a fade-out the switch is committed at once.
    virtual void SetTransitions(qzComponent* fadeOut, qzComponent* hold, qzComponent* fadeIn) = 0;
    // The current slot, kIdle when no transition runs.
    virtual int32_t CurrentSlot() const = 0;
    // True when the current fade has run its duration.
    virtual bool IsCurrentFadeDone() const = 0;
    // Moves on to the next present fade; after the last one the transition is idle.
    virtual void NextTransition() = 0;
    // The transition's own per-frame update, run by the state manager after the states.
    virtual void UpdateTransition() = 0;
};
