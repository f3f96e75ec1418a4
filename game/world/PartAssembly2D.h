// Large sprites built from several animated parts that move together: a sequence of key poses gives every
// part a position, angle, frame and depth; between keys the parts move at constant speed and turn the
// shorter way; the whole assembly can be moved, turned and mirrored. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Fixed.h"

class AnimatedEntity2D;
class PartAssembly2D;

// One part's place in a key: pixels relative to the assembly, a 16-bit angle, a depth offset and a frame
// (-1 leaves the frame alone).
struct PartPose {
    int16_t x;
    int16_t y;
    uint16_t angle;
    int8_t depthOffset;
    int8_t frame;
};
static_assert(sizeof(PartPose) == 8);

// A key of a sequence: a duration in frames, or one of the codes below. A sequence ends with an end or
// a restart key.
struct AssemblyKey {
    static constexpr int16_t kMarker = -9;
    static constexpr int16_t kRestart = -2;
    static constexpr int16_t kEnd = -1;

    int16_t code;
    int16_t unused;
    const PartPose* poses; // one per part
};

class SpritePart2D {
public:
    explicit SpritePart2D(PartAssembly2D* owner) : owner(owner) {}
    // Destroys the sprite.
    virtual ~SpritePart2D();
    SpritePart2D(const SpritePart2D&) = delete;
    SpritePart2D& operator=(const SpritePart2D&) = delete;

    virtual void SetPose(const PartPose& pose);
    virtual void SetFrame(int32_t n);
    // The shown place becomes the actual one.
    virtual void Snap();
    // The shown place moves towards the actual one by factor (4096 = all the way).
    virtual void Smooth(Fixed factor);
    virtual void ReleaseSprite();
    virtual void UpdateSprite();
    virtual void DrawSprite(const FixedVec2& camera);

    PartAssembly2D* owner;
    Fixed angle = 0; // a 16-bit angle shifted left by 12
    Fixed spin = 0;
    FixedVec2 position; // relative to the assembly
    FixedVec2 velocity;
    uint32_t depth = 0;
    AnimatedEntity2D* sprite = nullptr; // owned
    uint8_t flipX = 0;
    uint8_t flipY = 0;
    FixedVec2 shownPosition;
    Fixed shownAngle = 0;
    uint8_t lockAngle = 0;
    uint8_t lockPosition = 0;
    uint8_t lockFrame = 0;
    uint8_t lockDepth = 0;

private:
    // Hands the shown place, turned and mirrored with the assembly, to the sprite.
    void PlaceSprite();
};

class PartAssembly2D {
public:
    using PartFactory = SpritePart2D* (*)(PartAssembly2D* assembly, uint32_t index);
    using PartFactoryWith = SpritePart2D* (*)(void* context, PartAssembly2D* assembly, uint32_t index);

    PartAssembly2D() = default;
    // Deletes the parts.
    virtual ~PartAssembly2D();
    PartAssembly2D(const PartAssembly2D&) = delete;
    PartAssembly2D& operator=(const PartAssembly2D&) = delete;

    // StepSequence, AdvanceParts, then every part's sprite update.
    virtual void Update();
    virtual void Draw(const FixedVec2& camera);
    virtual void BuildPartsWith(void* context, uint32_t count, PartFactoryWith factory);
    virtual void BuildParts(uint32_t count, PartFactory factory);
    // The pose frame through the remap table; -1 (leave the frame) for a negative frame or one outside
    // the table.
    virtual int32_t RemapFrame(int32_t n);
    virtual void AdvanceParts();
    // False when keys is already current and not forced.
    virtual bool SetSequence(const AssemblyKey* keys, bool force);
    // Moves every part from where it is to the sequence's first key over frames.
    virtual void StartSequenceBlended(const AssemblyKey* keys, uint32_t frames);
    virtual void StepSequence();
    virtual void StartTransition(uint32_t frames);
    virtual void StartKeyInterpolation();
    virtual bool SetSequenceHeld(const AssemblyKey* keys, uint32_t hold, bool force);

    // Frames a key of code lasts at the time scale: 0xFFFF for the end key.
    uint16_t KeyFrames(int16_t code) const;
    // The key after index, past markers and restarts; index itself for the end key.
    int32_t NextKeyIndex(int32_t index) const;
    // The current key is the end key.
    bool SequenceEnded() const;

    uint32_t reserved = 0;
    FixedVec2 position;
    uint16_t angle = 0;
    uint32_t depthBase = 0;
    uint32_t partCount = 0;
    std::vector<SpritePart2D*> parts; // owned
    const int32_t* frameRemap = nullptr;
    uint32_t frameRemapCount = 0;
    const AssemblyKey* keys = nullptr;
    uint16_t keyCountdown = 0;
    int16_t keyIndex = -1;
    Fixed timeScale = kFixedOne;
    uint32_t holdFrames = 0;
    uint32_t holdCounter = 0;
    uint8_t flipFlags = 0; // bit 0 mirror x, bit 1 mirror y
    uint8_t marker = 0;
};

// The turn from a to b the shorter way, in 16-bit angle units; exactly half a turn is negative when b is
// the greater angle.
int32_t ShortArc(uint16_t from, uint16_t to);
