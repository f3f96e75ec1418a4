/*
 * Runs and draws a fixed pool of sprite particles. Build loads one texture set per animation frame
 * and resets the pool; each Step then emits into free slots and moves, animates and ends the live
 * ones, and Draw shows what is left. A lifetime of 0 marks a free slot, and freeCount must match
 * the number of such slots, so births, Kill and the simulation all keep it up to date. Particles
 * never change slots. The simulation loop is a template, compiled once per combination of modes,
 * so the common case carries no tests for rare features.
 */
#include "game/world/Particles2D.h"

#include <algorithm>
#include <cstddef>

#include <emmintrin.h>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/GameRandom.h"
#include "game/core/Rect.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/world/GameEntity.h"

Particles2D::~Particles2D() {
    for (TextureSet* set : frameSets)
        if (set) ReleaseTextureSet(set);
    if (paletteNode) paletteNode->Drop();
    ReleasePaletteNode(ownPaletteNode);
}

// Without a sheet the pool is still set up, with no frames: particles live and move but draw
// nothing, and the result is false. Palettes and the settings InitSimulation resets are lost here,
// so they have to be set after Build.
bool Particles2D::Build(const char* animationName, uint16_t count) {
    SpriteSheetNode* sheet = nullptr;
    qzResourceManager* manager = qzServices::ResourceManager();
    if (manager && animationName) {
        if (qzResourceHandle* handle = manager->Acquire(animationName)) {
            sheet = SpriteSheetNode::Lookup(handle);
            manager->Release(handle); // the sheet node keeps its own reference
        }
    }
    if (!sheet) qzPrintf("Particles2D::Build: no animation \"%s\"\n", animationName ? animationName : "");
    // Frame numbers are bytes: a sheet of more frame sets shows only its first 255.
    const uint32_t frames = sheet ? std::min<uint32_t>(sheet->FrameSetCount(), 255) : 0;
    for (TextureSet* set : frameSets)
        if (set) ReleaseTextureSet(set);
    frameSets.assign(frames, nullptr);
    for (uint32_t i = 0; i < frames; ++i) frameSets[i] = TextureSet::Lookup(sheet, i);
    if (sheet) ReleaseSpriteSheetNode(sheet); // the texture sets hold the sheet
    colour = 0xFFFFFF;
    InitSimulation(count, uint8_t(frames));
    SetPalette(nullptr);
    ReleasePaletteNode(ownPaletteNode);
    ownPaletteNode = nullptr;
    return sheet != nullptr;
}

// Frees every slot and restores the defaults for animation, fade, emission, killing, depth and
// lifetime. The spawn, velocity and scale boxes, acceleration, spin, motion and render flags keep
// their values.
void Particles2D::InitSimulation(uint16_t count, uint8_t frames) {
    particles.assign(count, Particle2D{});
    capacity = count;
    freeCount = count;
    frameCount = frames;
    animationMode = kAnim_ByAge;
    frameTicks = 4;
    fixedFrame = 0;
    firstFrame = 0;
    lastFrame = uint8_t(frames ? frames - 1 : 0);
    startFade = 0x7C00;
    fadeStepMin = fadeStepMax = 0;
    resetFade = 0;
    emissionMode = kEmit_Continuous;
    emissionCount = 0;
    killMode = kKill_Lifetime;
    rate = kFixedOne;
    rateAccumulator = 0;
    depthKeyMin = depthKeyMax = 0;
    lifetimeMin = 40;
    lifetimeMax = 60;
}

void Particles2D::SetPalette(ScenePaletteNode* node) {
    // The new reference comes first: if node is already the current palette, dropping first could
    // release it.
    if (node) node->AddRef();
    if (paletteNode) paletteNode->Drop();
    paletteNode = node;
}

void Particles2D::Step() {
    // Newborns are simulated in the same step and leave it with age 1. A lifetime of 40 therefore
    // means 39 moves, then the end in the 40th step.
    Emit();
    Simulate();
    // In this mode the count is of steps, and a step counts even when the pool was full and
    // nothing was emitted.
    if (emissionMode == kEmit_Frames && emissionCount > 0) --emissionCount;
}

void Particles2D::Emit() {
    const bool limited = emissionMode == kEmit_Count || emissionMode == kEmit_Frames;
    if (freeCount == 0 || (limited && emissionCount == 0)) return;
    // The fraction carries over: a rate of 6144 (1.5) emits 1 and keeps 2048, then reaches 8192
    // and emits 2. Whole particles that find no free slot are dropped, not owed.
    const Fixed acc = FixedWrapAdd(rate, rateAccumulator);
    int32_t n = acc >> kFixedShift;
    rateAccumulator = acc - n * kFixedOne;
    for (uint32_t i = 0; i < capacity && n > 0; ++i) {
        if (limited && emissionCount == 0) break;
        Particle2D& p = particles[i];
        if (p.lifetime != 0) continue;
        InitParticle(p);
        --freeCount;
        if (emissionMode == kEmit_Count) --emissionCount;
        --n;
    }
}

uint8_t Particles2D::RandomFrame() {
    return frameCount ? uint8_t(GameRand() % frameCount) : 0;
}

void Particles2D::InitParticle(Particle2D& p) {
    // The emitter's position is added only at birth; a later move of the emitter does not carry
    // the particle along.
    p.position.x = FixedWrapAdd(GameEntity::RandomIntInRange(spawnBox[0], spawnBox[2]), emitterPosition.x);
    p.position.y = FixedWrapAdd(GameEntity::RandomIntInRange(spawnBox[1], spawnBox[3]), emitterPosition.y);
    p.velocity.x = GameEntity::RandomIntInRange(velocityBox[0], velocityBox[2]);
    p.velocity.y = GameEntity::RandomIntInRange(velocityBox[1], velocityBox[3]);
    p.scale.x = GameEntity::RandomIntInRange(scaleBox[0], scaleBox[2]);
    p.scale.y = uniformScale ? p.scale.x : GameEntity::RandomIntInRange(scaleBox[1], scaleBox[3]);
    p.scaleVelocity.x = GameEntity::RandomIntInRange(scaleVelocityBox[0], scaleVelocityBox[2]);
    p.scaleVelocity.y = uniformScale ? p.scaleVelocity.x
                                     : GameEntity::RandomIntInRange(scaleVelocityBox[1], scaleVelocityBox[3]);
    p.age = 0;
    // Equal keys are handled apart because a remainder by 0 is undefined. Otherwise the upper key
    // is excluded: with 10 and 13, 13 never comes up.
    p.depthKey = depthKeyMax == depthKeyMin
                     ? depthKeyMin
                     : uint8_t(GameRand() % (int32_t(depthKeyMax) - depthKeyMin) + depthKeyMin);
    // The range must stay above 0: Emit counts the slot as taken, but a lifetime of 0 would still
    // read as free.
    p.lifetime = uint16_t(GameEntity::RandomIntInRange(lifetimeMin, lifetimeMax));
    p.frame = 0;
    p.frameTick = 0;
    p.angle = uint16_t(GameEntity::RandomIntInRange(int32_t(angleMin), int32_t(angleMax)));
    p.spin = int16_t(GameEntity::RandomIntInRange(spinMin, spinMax));
    p.fade = startFade;
    p.fadeStep = int16_t(GameEntity::RandomIntInRange(fadeStepMin, fadeStepMax));
    switch (animationMode) {
    case kAnim_Fixed:
        p.frame = fixedFrame;
        break;
    case kAnim_Random:
        p.frame = RandomFrame();
        break;
    case kAnim_Once:
    case kAnim_LoopRange:
        p.frame = firstFrame;
        break;
    default:
        break;
    }
}

void Particles2D::Kill(Particle2D& p) {
    // A second Kill of the same particle must not count its slot as free twice.
    if (p.lifetime == 0) return;
    p.lifetime = 0;
    ++freeCount;
}

namespace {

// frame = min(age / (lifetime / frameCount), last); fewer lifetime frames than animation frames, or no
// frames, hold frame 0. lifetime / frameCount by the reciprocal is exact for 16-bit lifetimes. The age
// within the current frame (unsigned: a frame ahead of the age shows as a large value) settles the common
// case in one comparison; the last frame, then the next, are tried before dividing. The set-wide values
// come in as arguments: read through the set, every byte store into a record would make them be read
// again.
inline void StepFrameByAge(Particle2D& p, uint32_t lifetime, uint32_t age, uint64_t reciprocal,
                           uint32_t last) {
    // Lifetime 43 over 4 frames gives 10 steps per frame. At age 10 frame 0 is 10 steps old, so
    // frame 1 follows; from age 30 frame 3 holds, also for the 3 steps left over.
    const uint32_t perFrame = uint32_t((lifetime * reciprocal) >> 32);
    if (perFrame == 0) {
        p.frame = 0;
        return;
    }
    const uint32_t f = p.frame;
    const uint32_t into = age - f * perFrame; // the age within frame f; above age when f starts later
    if (into < perFrame) [[likely]] {
        // A frame number past the last one falls through to the division, which clamps it.
        if (f <= last) return;
    } else if (f <= last && into <= age) {
        if (f == last) return;
        if (f + 1 == last || into < 2 * perFrame) {
            p.frame = uint8_t(f + 1);
            return;
        }
    }
    p.frame = uint8_t(std::min<uint32_t>(age / perFrame, last));
}

// FixedSqrt64(4 * (dx^2 + dy^2)) < limit. An axis 2^30 or more apart is twice that or more away, beyond
// any Fixed limit; below it the sum cannot overflow.
inline bool NearEmitter(const FixedVec2& emitter, const FixedVec2& at, int64_t limit) {
    const int64_t dx = int64_t(emitter.x) - at.x, dy = int64_t(emitter.y) - at.y;
    const uint64_t ax = uint64_t(dx < 0 ? -dx : dx), ay = uint64_t(dy < 0 ? -dy : dy);
    constexpr uint64_t kFar = uint64_t{1} << 30;
    if (ax >= kFar || ay >= kFar) return false;
    // Each square is below 2^60 here, so four times their sum stays below 2^63.
    return int64_t(FixedSqrt64(4 * (ax * ax + ay * ay))) < limit;
}

} // namespace

inline void Particles2D::StepFrame(Particle2D& p, uint32_t& mode) const {
    switch (mode) {
    case kAnim_Loop:
    case kAnim_Once:
    case kAnim_LoopRange:
        // With frameTicks 4 the frame changes on every fourth step.
        if (++p.frameTick < frameTicks) return;
        p.frameTick = 0;
        ++p.frame;
        if (mode == kAnim_Loop) {
            if (p.frame >= frameCount) p.frame = 0;
        } else if (p.frame > lastFrame) {
            if (mode == kAnim_Once) {
                p.frame = lastFrame;
                // Setting mode also stops the particles later in this loop, each at the frame it
                // has reached.
                mode = kAnim_Fixed; // the whole set holds from now on
            } else {
                p.frame = firstFrame;
            }
        }
        return;
    default:
        return;
    }
}

void Particles2D::ApplyMotion(Particle2D& p) {
    // The sway moves the position directly; the attraction bends the velocity.
    if (motionFlags & kMotion_WobbleX) {
        // The sine is added again in every step, so the amplitude is the greatest shift per step,
        // not the width of the sway. The 64-bit product keeps a large age from overflowing.
        const Angle16 a = AngleFromInt(int64_t(p.age) * wobbleRateX);
        p.position.x = FixedWrapAdd(p.position.x, FixedMulRound(wobbleAmplitudeX, FixedSin(a)));
    }
    if (motionFlags & kMotion_WobbleY) {
        const Angle16 a = AngleFromInt(int64_t(p.age) * wobbleRateY);
        p.position.y = FixedWrapAdd(p.position.y, FixedMulRound(wobbleAmplitudeY, FixedSin(a)));
    }
    if (motionFlags & kMotion_Attract) {
        FixedVec2 d{FixedWrapSub(emitterPosition.x, p.position.x),
                    FixedWrapSub(emitterPosition.y, p.position.y)};
        NormalizeFixed(d, d);
        // The pull's strength is wobbleAmplitudeX on both axes, shared with the x sway; a negative
        // value pushes away.
        p.velocity.x = FixedWrapAdd(p.velocity.x, FixedMulRound(d.x, wobbleAmplitudeX));
        p.velocity.y = FixedWrapAdd(p.velocity.y, FixedMulRound(d.y, wobbleAmplitudeX));
    }
}

// Each 16-byte group is added to itself shifted by 8 bytes (SSE2, part of every x86-64).
static_assert(offsetof(Particle2D, velocity) == offsetof(Particle2D, position) + 8);
static_assert(offsetof(Particle2D, scale) == 16 && offsetof(Particle2D, scaleVelocity) == 24);

template <uint32_t kKill, uint32_t kFrames, bool kRare> uint32_t Particles2D::SimulateAs(uint32_t& mode) {
    // The set-wide values are read once: stores into the records could otherwise alias them.
    const __m128i acceleration4 = _mm_set_epi32(acceleration.y, acceleration.x, 0, 0);
    const bool reset = kRare && resetFade != 0;
    const bool motion = kRare && motionFlags != 0;
    const uint16_t start = startFade;
    const FixedVec2 emitter = emitterPosition;
    const int64_t nearLimit = killDistance;
    const uint64_t reciprocal = m_frameReciprocal;
    // With no frames this wraps to the largest value, but the reciprocal is then 0 and
    // StepFrameByAge returns before using it.
    const uint32_t last = frameCount - 1u;
    uint32_t freed = 0;
    for (Particle2D *p = particles.data(), *end = p + capacity; p != end; ++p) {
        const uint32_t lifetime = p->lifetime;
        if (lifetime == 0) continue;
        const uint32_t age = uint16_t(p->age + 1);
        p->age = uint16_t(age);
        // Near mode also ends particles by age. In faded mode lifetime only marks the slot as live
        // and paces frames by age.
        if (kKill != kKill_Faded && age >= lifetime) {
            p->lifetime = 0;
            ++freed;
            continue;
        }
        if (kFrames == kAnim_ByAge)
            StepFrameByAge(*p, lifetime, age, reciprocal, last);
        else if (kFrames != kAnim_Fixed)
            StepFrame(*p, mode);
        if (motion) ApplyMotion(*p);
        // velocity += acceleration, then position += velocity; scale += scaleVelocity.
        __m128i moving = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p->position));
        // Acceleration sits in the upper two lanes, over velocity, and zeros lie over position.
        // The shifted add then moves position by the new velocity, including any pull added just
        // before.
        moving = _mm_add_epi32(moving, acceleration4);
        moving = _mm_add_epi32(moving, _mm_srli_si128(moving, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&p->position), moving);
        __m128i scaling = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p->scale));
        scaling = _mm_add_epi32(scaling, _mm_srli_si128(scaling, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&p->scale), scaling);
        p->angle = uint16_t(p->angle + p->spin);
        // A step of 0 leaves the fade as it is, so the floor needs no test of the step.
        p->fade = reset ? start : uint16_t(std::max(int32_t(p->fade) + p->fadeStep, 0));
        if (kKill == kKill_Faded) {
            if (p->fade == 0) {
                p->lifetime = 0;
                ++freed;
            }
        } else if (kKill == kKill_Near) {
            // Tested after the move, so a particle spawned within range ends in its first step.
            if (NearEmitter(emitter, p->position, nearLimit)) {
                p->lifetime = 0;
                ++freed;
            }
        }
    }
    return freed;
}

template <uint32_t kKill> uint32_t Particles2D::SimulateKill(uint32_t& mode) {
    // Fixed and random frames never step; the others step by age or by ticks.
    const uint32_t frames = mode == kAnim_Fixed || mode == kAnim_Random ? kAnim_Fixed
                            : mode == kAnim_ByAge                       ? kAnim_ByAge
                                                                        : kAnim_Loop;
    // Motion and a fade reset are rare: the common loop tests neither.
    const bool rare = motionFlags != 0 || resetFade != 0;
    switch (frames) {
    case kAnim_ByAge:
        return rare ? SimulateAs<kKill, kAnim_ByAge, true>(mode)
                    : SimulateAs<kKill, kAnim_ByAge, false>(mode);
    case kAnim_Loop:
        // This loop serves the looping, once and range modes alike; StepFrame tells them apart by
        // mode at run time.
        return rare ? SimulateAs<kKill, kAnim_Loop, true>(mode) : SimulateAs<kKill, kAnim_Loop, false>(mode);
    default:
        return rare ? SimulateAs<kKill, kAnim_Fixed, true>(mode)
                    : SimulateAs<kKill, kAnim_Fixed, false>(mode);
    }
}

void Particles2D::Simulate() {
    // Rounded up so that exact multiples do not fall one short: for 3 frames it is 1431655766, and
    // a lifetime of 42 gives 14, not 13.
    m_frameReciprocal = frameCount ? 0xFFFFFFFFull / frameCount + 1 : 0;
    uint32_t mode = animationMode;
    uint32_t freed;
    switch (killMode) {
    case kKill_Faded:
        freed = SimulateKill<kKill_Faded>(mode);
        break;
    case kKill_Near:
        freed = SimulateKill<kKill_Near>(mode);
        break;
    default:
        freed = SimulateKill<kKill_Lifetime>(mode);
        break;
    }
    // Stores the switch to fixed frames that a finished once animation made in the loop.
    animationMode = mode;
    freeCount = uint16_t(freeCount + freed);
    // The reset lasts one step and touches only particles live in it.
    resetFade = 0;
}

const uint16_t* Particles2D::PaletteRowColours() const {
    if (paletteNode) return paletteNode->SpriteRow(paletteRow);
    if (ownPaletteNode) return ownPaletteNode->Row(paletteRow);
    return nullptr;
}

void Particles2D::DrawParticle(const Particle2D& p, const FixedVec2& camera, const FixedMat22& matrix,
                               int32_t layerKey, uint32_t drawColour, uint32_t alpha) {
    // A frame number may be set beyond the sheet; such a particle is skipped but lives on.
    if (p.frame >= frameSets.size() || !frameSets[p.frame]) return;
    const uint16_t* palette = PaletteRowColours();
    if (!palette) return;
    TextureSet* set = frameSets[p.frame];
    const FixedVec2 at{FixedWrapSub(p.position.x, camera.x), FixedWrapSub(p.position.y, camera.y)};
    if (set->Draw(matrix, at, palette, 0, layerKey, drawColour, alpha, false))
        GfxReleaseList::Get().Push(set);
}

void Particles2D::Draw(const FixedVec2& camera) {
    for (uint32_t i = 0; i < capacity; ++i) {
        const Particle2D& p = particles[i];
        if (p.lifetime == 0) continue;
        FixedMat22 matrix = FixedMat22::kIdentity;
        // Without these flags scale and angle are still simulated but do not show.
        if (renderFlags & kRender_Scale) FixedMat22ScaleRows(matrix, matrix, p.scale.x, p.scale.y);
        if (renderFlags & kRender_Rotate) {
            const SinCosEntry& sc = SinCosOf(p.angle);
            const FixedMat22 rotation{sc.cos, sc.sin, -sc.sin, sc.cos};
            FixedMat22Concat(matrix, rotation, matrix);
        }
        uint32_t alpha = 31;
        if (renderFlags & kRender_Fade) {
            // The top five bits below bit 15 are the alpha: 0x7C00 gives 31, and anything under
            // 1024 gives 0, unseen though still live.
            alpha = (p.fade >> 10) & 31;
            if (alpha == 0) continue;
        }
        DrawParticle(p, camera, matrix, DepthKeyToLayerDepth(p.depthKey), colour, alpha);
    }
}

// Ignores the render flags and depth keys: each live particle is drawn unscaled, unturned and at
// full alpha.
void Particles2D::DrawPlain(const FixedVec2& camera) {
    for (uint32_t i = 0; i < capacity; ++i)
        if (particles[i].lifetime != 0)
            DrawParticle(particles[i], camera, FixedMat22::kIdentity, 0, 0xFFFFFFFF, 31);
}
