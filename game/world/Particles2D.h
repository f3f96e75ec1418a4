// A small 2D particle set drawn with the frames of one sprite sheet: a fixed block of particle records,
// emitted at a fractional rate, moved, scaled, spun and faded each frame, each drawn as one sprite of the
// sprite batch. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Fixed.h"

struct PaletteNode;
struct ScenePaletteNode;
struct TextureSet;

// The step adds the second half of each 16-byte group to its first: position and velocity, scale and its
// velocity, then the 16-bit fields with angle and spin leading. 48 bytes, no padding inside a group.
struct Particle2D {
    FixedVec2 position;
    FixedVec2 velocity; // per frame
    FixedVec2 scale;
    FixedVec2 scaleVelocity;
    uint16_t angle = 0;
    int16_t spin = 0;
    uint16_t fade = 0; // bits 10-14: alpha 0..31
    int16_t fadeStep = 0;
    uint16_t age = 0;
    uint16_t lifetime = 0; // 0: the slot is free
    uint8_t depthKey = 0;
    uint8_t frame = 0;
    uint8_t frameTick = 0;
};
static_assert(sizeof(Particle2D) == 48);

class Particles2D {
public:
    enum AnimationMode : uint32_t {
        kAnim_Fixed = 0,
        kAnim_ByAge = 1,
        kAnim_Loop = 2,
        kAnim_Random = 3,
        kAnim_Once = 4,
        kAnim_LoopRange = 5,
    };
    enum EmissionMode : uint32_t { kEmit_Continuous = 0, kEmit_Count = 1, kEmit_Frames = 2 };
    enum KillMode : uint32_t { kKill_Lifetime = 0, kKill_Faded = 1, kKill_Near = 2 };
    enum MotionFlag : uint16_t { kMotion_WobbleX = 1, kMotion_WobbleY = 2, kMotion_Attract = 4 };
    enum RenderFlag : uint8_t { kRender_Scale = 1, kRender_Rotate = 2, kRender_Fade = 4 };

    Particles2D() = default;
    // Drops the frames' texture sets and the palette references.
    virtual ~Particles2D();
    Particles2D(const Particles2D&) = delete;
    Particles2D& operator=(const Particles2D&) = delete;

    // Takes the frames of the named sheet (one texture set each) and a block of count particles. A
    // sheet that cannot be had leaves a set of no frames that still simulates; the failure is logged.
    bool Build(const char* animationName, uint16_t count);
    // The simulation defaults for capacity particles of an animation of frameCount frames.
    void InitSimulation(uint16_t count, uint8_t frameCount);

    // Drawing: plain (identity, key 0, full alpha), the full draw, the second pass (nothing), and the
    // passes the set draws in (both).
    virtual void DrawPlain(const FixedVec2& camera);
    virtual void Draw(const FixedVec2& camera);
    virtual void DrawPass1(const FixedVec2& camera) { (void)camera; }
    virtual int32_t GetDrawPasses() { return 2; }

    // Simulation: Emit then Simulate; frame-limited emission counts down afterwards.
    virtual void Step();
    virtual void InitParticle(Particle2D& p);
    virtual uint8_t RandomFrame();

    void Emit();
    void Simulate();
    void ApplyMotion(Particle2D& p);
    // Frees a live particle's slot.
    void Kill(Particle2D& p);
    // The scene palette the particles are drawn with (one reference taken; none allowed).
    void SetPalette(ScenePaletteNode* node);
    uint16_t LiveCount() const { return uint16_t(capacity - freeCount); }

    uint32_t animationMode = kAnim_ByAge;
    uint8_t frameTicks = 4;
    uint8_t frameCount = 0;
    uint8_t fixedFrame = 0;
    uint8_t firstFrame = 0;
    uint8_t lastFrame = 0;
    uint16_t startFade = 0x7C00;
    int16_t fadeStepMin = 0;
    int16_t fadeStepMax = 0;
    uint8_t resetFade = 0;
    uint32_t emissionMode = kEmit_Continuous;
    uint16_t emissionCount = 0;
    uint32_t killMode = kKill_Lifetime;
    Fixed killDistance = 0;
    std::vector<Particle2D> particles;
    uint16_t capacity = 0;
    uint16_t freeCount = 0;
    Fixed rate = kFixedOne;
    Fixed rateAccumulator = 0;
    uint8_t depthKeyMin = 0;
    uint8_t depthKeyMax = 0;
    uint16_t lifetimeMin = 40;
    uint16_t lifetimeMax = 60;
    FixedVec2 emitterPosition;
    Fixed spawnBox[4] = {0, 0, 0, 0};
    Fixed velocityBox[4] = {-kFixedOne, -kFixedOne, kFixedOne, kFixedOne};
    FixedVec2 acceleration;
    uint16_t motionFlags = 0;
    Fixed wobbleAmplitudeX = 0;
    Fixed wobbleRateX = 0;
    Fixed wobbleAmplitudeY = 0;
    Fixed wobbleRateY = 0;
    uint32_t angleMin = 0;
    uint32_t angleMax = 0;
    int16_t spinMin = 0;
    int16_t spinMax = 0;
    Fixed scaleBox[4] = {kFixedOne, kFixedOne, kFixedOne, kFixedOne};
    Fixed scaleVelocityBox[4] = {0, 0, 0, 0};
    uint8_t uniformScale = 0;
    uint32_t tint = 0xFFFFFF;
    std::vector<TextureSet*> frameSets; // one per animation frame (none entries allowed)
    ScenePaletteNode* paletteNode = nullptr;
    PaletteNode* ownPaletteNode = nullptr;
    uint8_t paletteRow = 0;
    uint32_t colour = 0xFFFFFF;
    uint8_t renderFlags = 0;

private:
    // The simulation loop made for one end rule, with or without frame stepping, and with or without
    // the rare parts (motion, a fade reset); returns the slots it freed.
    template <uint32_t kKill, uint32_t kFrames, bool kRare> uint32_t SimulateAs(uint32_t& mode);
    template <uint32_t kKill> uint32_t SimulateKill(uint32_t& mode);
    // The frame rule of mode; play-once switches mode to fixed when it ends.
    void StepFrame(Particle2D& p, uint32_t& mode) const;
    void DrawParticle(const Particle2D& p, const FixedVec2& camera, const FixedMat22& matrix,
                      int32_t layerKey, uint32_t drawColour, uint32_t alpha);
    const uint16_t* PaletteRowColours() const;

    uint64_t m_frameReciprocal = 0; // ceil(2^32 / frameCount), 0 without frames
};
