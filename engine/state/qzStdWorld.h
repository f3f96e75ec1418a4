// The standard world: a plain state that clears the scene to black, counts its time and notes whether
// the first player pressed the pad's button 5.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"

class qzStdWorld : public qzWorld {
    QZ_OBJECT_CLASS(qzStdWorld, qzWorld, qzClassId::qzStdWorld)

public:
    static constexpr uint32_t kClearColor = 0xff000000u;
    // The first player's pad button whose press the world notes.
    static constexpr uint32_t kPressButton = 5;

    qzStdWorld() = default;
    explicit qzStdWorld(const uint8_t* stateData) : qzWorld(stateData) {}
    // The scene layer keeps clearing, to transparent black.
    ~qzStdWorld() override;

    // Elapsed time 0; the scene layer clears to opaque black.
    void OnEnter() override;
    // The world's update; a press of the button sets pressed; the time moves on by the frame step.
    void UpdateState() override;

    float Elapsed() const { return m_elapsed; }
    bool Pressed() const { return m_pressed != 0; }

private:
    float m_elapsed = 0.0f;
    uint8_t m_pressed = 0;
};
