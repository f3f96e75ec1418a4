// The profile activation state: brings the user profile up before the first real state, lets the
// game's profile hook finish its own start-up work, then asks for the state chosen at start-up.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"

class qzProfileActivationState : public qzWorld {
    QZ_OBJECT_CLASS(qzProfileActivationState, qzWorld, qzClassId::qzProfileActivationState)

public:
    // The game's profile hook: called with 1 once when the profile is ready, then with 0 each frame
    // until it answers true. Without one the state moves on at once.
    using ProfileHook = bool (*)(int32_t starting);
    static void SetProfileHook(ProfileHook hook);
    static ProfileHook GetProfileHook();

    enum Phase : uint32_t {
        kPhase_Activating = 0,
        kPhase_GameHook = 1,
        kPhase_WaitForTransition = 2,
        kPhase_Done = 3,
    };

    qzProfileActivationState() = default;
    explicit qzProfileActivationState(const uint8_t* stateData) : qzWorld(stateData) {}

    // The world's update, then one step of the phases.
    void UpdateState() override;

    uint32_t GetPhase() const { return m_phase; }

private:
    uint32_t m_phase = kPhase_Activating;
};

// The state the development start state hands over to ("Preview" with the command-line word
// "preview", else "QZSplash"), as its index in the state table; -1 when the table lacks it or the
// game's start-up has not chosen it yet.
int32_t StartStateAfterDevInit();
void SetStartStateAfterDevInit(int32_t index);
