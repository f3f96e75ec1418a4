// The logo screen: the animated logo fading in over black, its glow rising and falling once, and a
// random tagline below it. It never leaves by itself: the game asks for the next state.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"

class qzAnimInstance;
class qzTextComponent;

class qzBlankWorld : public qzWorld {
    QZ_OBJECT_CLASS(qzBlankWorld, qzWorld, qzClassId::qzBlankWorld)

public:
    static constexpr const char* kLogoBank = "_engine:qzlogo_dark.anb";
    static constexpr const char* kGlowBank = "_engine:qzlogo_dark-glow.anb";
    static constexpr const char* kTaglineFont = "_fonts:inconsolata.otf";
    static constexpr float kLogoDepth = 50.0f;
    static constexpr float kGlowDepth = 49.0f;
    static constexpr uint32_t kClearColor = 0xff000000u;
    // Tagline: pixel size and height below the logo per unit of the logo's x scale, and the share of
    // the UI layer's target width it wraps at.
    static constexpr float kTaglinePixelSize = 30.0f;
    static constexpr float kTaglineDrop = 2.34375f;
    static constexpr float kTaglineWrapShare = 0.8f;

    qzBlankWorld() = default;
    explicit qzBlankWorld(const uint8_t* stateData) : qzWorld(stateData) {}
    // Deletes the tagline and the animations; the scene layer keeps clearing, to transparent black;
    // waits for the texture-page loads in flight.
    ~qzBlankWorld() override;

    // The UI layer gets the default camera; the logo and its (hidden) glow start playing, transparent;
    // the scene layer clears to opaque black; a new tagline is shown below the logo.
    void OnEnter() override;
    // The world's update, then the logo and tagline fade in over the first pi seconds and the glow
    // rises from pi, peaks at 2 pi and is gone from 3 pi.
    void UpdateState() override;

    float Elapsed() const { return m_elapsed; }
    qzAnimInstance* Logo() const { return m_logo; }
    qzAnimInstance* Glow() const { return m_glow; }
    qzTextComponent* Tagline() const { return m_tagline; }

private:
    qzAnimInstance* m_logo = nullptr;
    qzAnimInstance* m_glow = nullptr;
    float m_elapsed = 0.0f;
    qzTextComponent* m_tagline = nullptr;
};
