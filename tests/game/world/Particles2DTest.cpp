// 2D particle sets and their emitter entities: emission, frames, motion, fading, ending, drawing.
#include "game/world/Particles2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/gfx/Scene2D.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/Q2dEntityEmitter.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace particles_2d_test {

// A set of count particles with long lives and no motion, for counting.
void Plain(Particles2D& set, uint16_t count, uint8_t frames) {
    // Fixed values count 4096 as one, so a rate of 4096 is one particle per step and a velocity of
    // 4096 is one pixel per step.
    set.InitSimulation(count, frames);
    // Equal ends make a random range give that one value. The tests that count live particles run
    // far fewer than 1000 steps, so no particle ends of age while they count.
    set.lifetimeMin = set.lifetimeMax = 1000;
    set.velocityBox[0] = set.velocityBox[1] = set.velocityBox[2] = set.velocityBox[3] = 0;
}

// The length of liveAfterEachStep sets how many steps a case runs. The count is read by mode: a
// number of particles for kEmit_Count, a number of emitting steps for kEmit_Frames, and left at 0
// for kEmit_Continuous.
struct EmissionCase {
    const char* name;
    Fixed rate;
    uint32_t mode;
    uint16_t count;
    uint16_t capacity;
    std::vector<uint16_t> liveAfterEachStep;
};

TEST(Particles2D, EmissionFollowsRateModeAndFreeSlots) {
    // The rate is added up step by step and each whole 4096 becomes a particle, with the rest
    // carried over. At 3072 the sums are 3072 (none), 6144 (one, 2048 left), 5120 (one, 1024
    // left), 4096 (one, 0 left), then 3072 again, which gives 0, 1, 2, 3, 3, 4.
    const EmissionCase cases[] = {
        {"two at once, then stops", 8192, Particles2D::kEmit_Count, 2, 8, {2, 2, 2, 2}},
        {"one every second frame", 2048, Particles2D::kEmit_Continuous, 0, 8, {0, 1, 1, 2, 2, 3}},
        {"three over four frames", 3072, Particles2D::kEmit_Continuous, 0, 8, {0, 1, 2, 3, 3, 4}},
        {"frame-limited for two frames", 4096, Particles2D::kEmit_Frames, 2, 8, {1, 2, 2, 2}},
        {"a count of none emits nothing", 8192, Particles2D::kEmit_Count, 0, 8, {0, 0}},
        {"capacity caps a fast rate", 5 * 4096, Particles2D::kEmit_Continuous, 0, 3, {3, 3, 3}},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Particles2D set;
        Plain(set, c.capacity, 1);
        set.rate = c.rate;
        set.emissionMode = c.mode;
        set.emissionCount = c.count;
        std::vector<uint16_t> live;
        for (size_t i = 0; i < c.liveAfterEachStep.size(); ++i) {
            set.Step();
            live.push_back(set.LiveCount());
        }
        EXPECT_EQ(live, c.liveAfterEachStep);
    }
}

TEST(Particles2D, AFullSetEmitsNothingAndKeepsItsAccumulator) {
    Particles2D set;
    Plain(set, 2, 1);
    // Two particles per step fill both slots in the first step, so the next step starts with no
    // free slot.
    set.rate = 2 * 4096;
    set.Step();
    ASSERT_EQ(set.freeCount, 0);
    set.rate = 4096 + 1024;
    // Had the full set gone on counting, the accumulator would read 6120, or 2024 after paying out
    // one particle. Staying at 1000 means no backlog builds up to burst out when slots free again.
    set.rateAccumulator = 1000;
    set.Step();
    EXPECT_EQ(set.rateAccumulator, 1000);
    EXPECT_EQ(set.freeCount, 0);
}

// The time per frame is the lifetime divided by the frame count in whole numbers. With 40 and 4
// that is 10 steps, so age 9 shows frame 0, age 10 frame 1 and age 39 frame 3. With 3 and 4 the
// division gives 0, and the frame stays 0.
TEST(Particles2D, FramesByAgeStepEveryTenthOfALifeAndHoldTheLast) {
    struct Case {
        uint8_t frames;
        uint16_t lifetime;
        std::vector<uint8_t> framesAtAges; // ages 1, 9, 10, 19, 20, 30, 39
    };
    const Case cases[] = {
        {4, 40, {0, 0, 1, 1, 2, 3, 3}},
        {4, 3, {0, 0, 0, 0, 0, 0, 0}},  // a life shorter than the animation holds frame 0
        {0, 40, {0, 0, 0, 0, 0, 0, 0}}, // no frames at all
    };
    const uint16_t ages[] = {1, 9, 10, 19, 20, 30, 39};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.frames) * 1000 + c.lifetime);
        Particles2D set;
        Plain(set, 1, c.frames);
        set.emissionMode = Particles2D::kEmit_Count;
        set.emissionCount = 1;
        set.killMode = Particles2D::kKill_Faded; // the ages run past a short lifetime
        set.Step();
        // The particle is born with Plain's lifetime of 1000, so the case's value has to be
        // written in after the first step. That step both emits and simulates, so the age is
        // already 1 here, the first age in the list.
        set.particles[0].lifetime = c.lifetime;
        std::vector<uint8_t> seen;
        for (uint16_t age : ages) {
            while (set.particles[0].age < age) set.Simulate();
            seen.push_back(set.particles[0].frame);
        }
        EXPECT_EQ(seen, c.framesAtAges);
        // A frame set ahead of the age is put back by the age.
        set.particles[0].frame = 3;
        // Simulate raises the age to 11 before it picks the frame, and 11 / 10 is still frame 1,
        // the same answer as at age 10.
        set.particles[0].age = 10;
        set.Simulate();
        EXPECT_EQ(set.particles[0].frame, c.framesAtAges[2]);
    }
}

// A new particle is simulated in the step that emits it, so its first tick is already spent when
// the frame is first read. With two ticks per frame the starting frame is therefore seen once and
// each later one twice. kAnim_Loop wraps at the frame count, while the other two modes use
// firstFrame and lastFrame.
TEST(Particles2D, SteppedFrameModesLoopHoldOrReturnToTheirRange) {
    struct Case {
        uint32_t mode;
        uint8_t first, last;
        std::vector<uint8_t> frames; // after each of 10 steps, 2 steps per frame
        uint32_t modeAfter;
    };
    const Case cases[] = {
        {Particles2D::kAnim_Loop, 0, 3, {0, 1, 1, 2, 2, 3, 3, 0, 0, 1}, Particles2D::kAnim_Loop},
        {Particles2D::kAnim_Once, 1, 2, {1, 2, 2, 2, 2, 2, 2, 2, 2, 2}, Particles2D::kAnim_Fixed},
        {Particles2D::kAnim_LoopRange, 1, 2, {1, 2, 2, 1, 1, 2, 2, 1, 1, 2}, Particles2D::kAnim_LoopRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Particles2D set;
        Plain(set, 1, 4);
        set.animationMode = c.mode;
        set.frameTicks = 2;
        set.firstFrame = c.first;
        set.lastFrame = c.last;
        set.emissionMode = Particles2D::kEmit_Count;
        set.emissionCount = 1;
        std::vector<uint8_t> seen;
        for (int i = 0; i < 10; ++i) {
            set.Step();
            seen.push_back(set.particles[0].frame);
        }
        EXPECT_EQ(seen, c.frames);
        // The mode belongs to the set, not to a particle. The first particle to pass lastFrame in
        // kAnim_Once switches the whole set to kAnim_Fixed.
        EXPECT_EQ(set.animationMode, c.modeAfter);
    }
}

TEST(Particles2D, NewParticlesTakeTheirValuesFromTheRanges) {
    // A fixed seed makes the random draws, and so the sawFrame4 check, come out the same on each
    // run.
    GameSrand(7);
    Particles2D set;
    set.InitSimulation(64, 5);
    // 64 particles per step fill all 64 slots with a single Emit, which gives the range checks
    // below a full set of samples.
    set.rate = 64 * 4096;
    set.emitterPosition = {FixedFromInt(100), FixedFromInt(50)};
    // Box entries 0 and 1 are the lowest x and y, entries 2 and 3 the highest. The box is relative
    // to the emitter: 100 - 4 = 96 up to, but not including, 100 + 4 = 104.
    set.spawnBox[0] = FixedFromInt(-4), set.spawnBox[2] = FixedFromInt(4);
    set.spawnBox[1] = set.spawnBox[3] = FixedFromInt(2);
    set.scaleBox[0] = 2048, set.scaleBox[2] = 8192;
    // With a uniform scale y takes the value drawn for x, so only the x entries of scaleBox are
    // set.
    set.uniformScale = 1;
    set.depthKeyMin = 3, set.depthKeyMax = 6;
    set.animationMode = Particles2D::kAnim_Random;
    set.fadeStepMin = set.fadeStepMax = -64;
    // Emit is called without Simulate so that the values are seen as drawn. A full Step would
    // already have moved the positions by their velocity and lowered the fade by 64.
    set.Emit();
    ASSERT_EQ(set.freeCount, 0);
    bool sawFrame4 = false;
    for (const Particle2D& p : set.particles) {
        EXPECT_GE(p.position.x, FixedFromInt(96));
        EXPECT_LT(p.position.x, FixedFromInt(104));
        EXPECT_EQ(p.position.y, FixedFromInt(52)) << "min = max gives min";
        // The velocity and lifetime limits checked here are the set's starting ranges, since this
        // test does not set them. The upper ends are exclusive.
        EXPECT_GE(p.velocity.x, -4096);
        EXPECT_LT(p.velocity.x, 4096);
        EXPECT_EQ(p.scale.y, p.scale.x);
        EXPECT_GE(p.scale.x, 2048);
        EXPECT_LT(p.scale.x, 8192);
        EXPECT_GE(p.depthKey, 3);
        EXPECT_LT(p.depthKey, 6);
        EXPECT_GE(p.lifetime, 40);
        EXPECT_LT(p.lifetime, 60);
        EXPECT_EQ(p.angle, 0) << "the angle range starts empty";
        EXPECT_EQ(p.fade, 0x7C00);
        EXPECT_EQ(p.fadeStep, -64);
        EXPECT_LT(p.frame, 5);
        sawFrame4 |= p.frame == 4;
    }
    EXPECT_TRUE(sawFrame4) << "random frames reach the last frame";
}

TEST(Particles2D, MotionFadeAndTheEndRules) {
    // Attraction pulls a resting particle towards the emitter.
    Particles2D set;
    Plain(set, 1, 1);
    set.emissionMode = Particles2D::kEmit_Count;
    set.emissionCount = 1;
    set.motionFlags = Particles2D::kMotion_Attract;
    set.wobbleAmplitudeX = 1024;
    // The emitter and the particle are still at the same point, so this step emits without giving
    // any pull.
    set.Step();
    // Ten pixels to the left gives the pull a direction. The speed gained is the amplitude of
    // 1024, not a share of the distance.
    set.emitterPosition = {FixedFromInt(-10), 0};
    set.Simulate();
    EXPECT_EQ(set.particles[0].velocity.x, -1024) << "a quarter pixel towards the emitter";
    EXPECT_EQ(set.particles[0].velocity.y, 0);

    // Near-kill: a particle within half the kill distance of the emitter ends.
    set.killMode = Particles2D::kKill_Near;
    set.killDistance = FixedFromInt(40);
    set.emitterPosition = {FixedFromInt(30), 0};
    // Clearing the flags stops the pull but not the motion: the velocity of -1024 stays and moves
    // the particle a quarter pixel left on each step.
    set.motionFlags = 0;
    set.Simulate();
    EXPECT_EQ(set.LiveCount(), 1) << "30 px away: doubled distance 60 px";
    set.emitterPosition = set.particles[0].position;
    // The particle moves before the distance is tested, so the gap grows from 19 to 19.25 px.
    // Doubled, that is 38.5 px, under the limit of 40.
    set.emitterPosition.x += FixedFromInt(19);
    set.Simulate();
    EXPECT_EQ(set.LiveCount(), 0);

    // Fading out ends a particle in kill mode 1 whatever its lifetime; the fade never goes negative.
    Particles2D faded;
    Plain(faded, 1, 1);
    faded.emissionMode = Particles2D::kEmit_Count;
    faded.emissionCount = 1;
    faded.killMode = Particles2D::kKill_Faded;
    // A lifetime of 2 would end the particle on its second step in the other kill modes. Here it
    // lasts until its fade reaches 0, on the fifth.
    faded.lifetimeMin = faded.lifetimeMax = 2;
    faded.fadeStepMin = faded.fadeStepMax = -0x3000;
    faded.Step();
    EXPECT_EQ(faded.particles[0].fade, 0x4C00);
    // The reset replaces the fade step for that one simulation. If the step were applied as well,
    // the fade would read 0x4C00.
    faded.resetFade = 1;
    faded.Step();
    EXPECT_EQ(faded.particles[0].fade, 0x7C00) << "a reset puts the start fade back once";
    EXPECT_EQ(faded.resetFade, 0);
    faded.Step();
    faded.Step();
    EXPECT_EQ(faded.particles[0].fade, 0x1C00);
    // 0x1C00 - 0x3000 is below zero, so the fade is held at 0, and the kill test later in the same
    // step sees that 0 and ends the particle.
    faded.Step();
    EXPECT_EQ(faded.LiveCount(), 0);
    EXPECT_EQ(faded.particles[0].fade, 0);
}

// The step written plainly from its rules, one particle after another, to hold the set's own loop to.
void ReferenceSimulate(Particles2D& set, std::vector<Particle2D>& particles, uint32_t& mode,
                       uint16_t& freeCount) {
    // The particles, mode and free count are the caller's own copies, so they develop apart from
    // the set. Everything else, resetFade included, is read from the set itself.
    for (Particle2D& p : particles) {
        if (p.lifetime == 0) continue;
        ++p.age;
        // The age test comes first, so a particle that ends here keeps the frame, position and
        // fade of its previous step. The set must leave those fields alone too, as ended slots are
        // compared as well.
        if (set.killMode != Particles2D::kKill_Faded && p.age >= p.lifetime) {
            p.lifetime = 0;
            ++freeCount;
            continue;
        }
        if (mode == Particles2D::kAnim_ByAge) {
            // No frames, or a life shorter than the animation, gives 0 here, which the next line
            // must catch before it divides.
            const uint32_t perFrame = set.frameCount ? p.lifetime / set.frameCount : 0;
            // The minimum is needed when the lifetime does not divide evenly. With 43 steps and 4
            // frames each frame lasts 10, and age 42 would give frame 4 where 3 is the last.
            p.frame = perFrame ? uint8_t(std::min<uint32_t>(p.age / perFrame, set.frameCount - 1u)) : 0;
        } else if (mode == Particles2D::kAnim_Loop || mode == Particles2D::kAnim_Once ||
                   mode == Particles2D::kAnim_LoopRange) {
            // The tick is raised before the test, so frameTicks of 0 and 1 both change the frame
            // on each step.
            if (++p.frameTick >= set.frameTicks) {
                p.frameTick = 0;
                ++p.frame;
                if (mode == Particles2D::kAnim_Loop) {
                    if (p.frame >= set.frameCount) p.frame = 0;
                } else if (p.frame > set.lastFrame) {
                    p.frame = mode == Particles2D::kAnim_Once ? set.lastFrame : set.firstFrame;
                    // The change takes effect within the pass: particles later in the vector
                    // already see kAnim_Fixed and do not tick in this step. A loop that read the
                    // mode once before starting would give different frames.
                    if (mode == Particles2D::kAnim_Once) mode = Particles2D::kAnim_Fixed;
                }
            }
        }
        // This calls the set's own ApplyMotion, so the comparison checks when it is applied and
        // not its formula. It must come before the position sums, because the changed velocity
        // moves the particle in the same step.
        if (set.motionFlags) set.ApplyMotion(p);
        // The test feeds in values at both ends of int32_t, where a plain signed sum would be
        // undefined. Velocity is updated before position, so acceleration counts from the step it
        // is added.
        p.velocity.x = FixedWrapAdd(p.velocity.x, set.acceleration.x);
        p.velocity.y = FixedWrapAdd(p.velocity.y, set.acceleration.y);
        p.position.x = FixedWrapAdd(p.position.x, p.velocity.x);
        p.position.y = FixedWrapAdd(p.position.y, p.velocity.y);
        p.scale.x = FixedWrapAdd(p.scale.x, p.scaleVelocity.x);
        p.scale.y = FixedWrapAdd(p.scale.y, p.scaleVelocity.y);
        p.angle = uint16_t(p.angle + p.spin);
        // Only the low end of the fade is clamped. The sum is made in int32_t so that it can go
        // below zero before std::max brings it back to 0.
        if (set.resetFade)
            p.fade = set.startFade;
        else if (p.fadeStep != 0)
            p.fade = uint16_t(std::max(int32_t(p.fade) + p.fadeStep, 0));
        bool ends = false;
        if (set.killMode == Particles2D::kKill_Faded) {
            ends = p.fade == 0;
        } else if (set.killMode == Particles2D::kKill_Near) {
            // Twice the distance; a square of 2^64 or more has a root beyond any Fixed distance.
            const __int128 dx = int64_t(set.emitterPosition.x) - p.position.x;
            const __int128 dy = int64_t(set.emitterPosition.y) - p.position.y;
            // A difference of two coordinates can come close to 2^32, so four times the sum of two
            // squares can pass 2^64 and needs the 128-bit type.
            const __int128 square = 4 * (dx * dx + dy * dy);
            // The size check must come before the cast, which would otherwise cut off the high
            // bits and make a far particle look near. The comparison is strict, so a kill distance
            // of 0 ends nothing.
            ends = square < (__int128(1) << 64) && int64_t(FixedSqrt64(uint64_t(square))) < set.killDistance;
        }
        // A lifetime of 0 is what marks a slot as free, so the lifetime and freeCount have to
        // change together.
        if (ends) {
            p.lifetime = 0;
            ++freeCount;
        }
    }
}

// The tuple gives field-by-field equality for the bit-for-bit test. A field left out here is not
// compared, so a new particle field needs adding.
auto Fields(const Particle2D& p) {
    return std::make_tuple(p.position.x, p.position.y, p.velocity.x, p.velocity.y, p.angle, p.spin, p.scale.x,
                           p.scale.y, p.scaleVelocity.x, p.scaleVelocity.y, p.age, p.lifetime, p.depthKey,
                           p.frame, p.frameTick, p.fade, p.fadeStep);
}

TEST(Particles2D, TheStepMatchesItsPlainRulesBitForBit) {
    // Random sets and records, edge values included: free slots, frames past the last or ahead of the
    // age, lives shorter than the animation, ages about to wrap, sums that overflow.
    std::mt19937 rng(26);
    // One draw in four takes an edge value, which may lie outside lo to hi, such as 255 frames
    // against a range of 0 to 12. The others fall between lo and hi, both included.
    auto pick = [&](std::initializer_list<int32_t> edges, int32_t lo, int32_t hi) {
        if (rng() % 4 == 0) return *(edges.begin() + rng() % edges.size());
        // The span is worked out in 64 bits because hi - lo can overflow int32_t for wide ranges.
        return int32_t(lo + int64_t(rng() % (uint64_t(int64_t(hi) - lo) + 1)));
    };
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        Particles2D set;
        const uint8_t frames = uint8_t(pick({0, 1, 255}, 0, 12));
        set.InitSimulation(uint16_t(pick({1}, 1, 96)), frames);
        set.animationMode = uint32_t(rng() % 6);
        set.killMode = uint32_t(rng() % 3);
        set.frameTicks = uint8_t(pick({0, 1}, 0, 5));
        set.firstFrame = uint8_t(frames ? rng() % frames : 0);
        // firstFrame is below the frame count, so the modulus is at least 1. With 4 frames and a
        // first frame of 1 it adds 0 to 2, giving a last frame of 1 to 3. The check on frames
        // avoids a remainder by zero.
        set.lastFrame = uint8_t(set.firstFrame + (frames ? rng() % (frames - set.firstFrame) : 0));
        // About three rounds in four run without motion flags, so the path that skips ApplyMotion
        // is exercised as well as the one that calls it.
        set.motionFlags = uint16_t(rng() % 4 == 0 ? rng() % 8 : 0);
        set.wobbleAmplitudeX = pick({0}, -8192, 8192);
        set.wobbleRateX = pick({0}, -4096, 4096);
        set.wobbleAmplitudeY = pick({0}, -8192, 8192);
        set.wobbleRateY = pick({0}, -4096, 4096);
        set.acceleration = {pick({0, INT32_MIN, INT32_MAX}, -512, 512), pick({0, INT32_MIN}, -512, 512)};
        set.emitterPosition = {pick({0}, -40000, 40000), pick({0}, -40000, 40000)};
        set.killDistance = pick({0, INT32_MAX}, 0, 200000);
        set.startFade = uint16_t(pick({0, 0x7C00, 0xFFFF}, 0, 0xFFFF));
        // The lifetimes are overwritten at random below, so the free count is rebuilt from the
        // slots that draw a lifetime of 0.
        set.freeCount = 0;
        for (Particle2D& p : set.particles) {
            p.position = {pick({INT32_MAX, INT32_MIN}, -50000, 50000), pick({INT32_MAX}, -50000, 50000)};
            p.velocity = {pick({INT32_MAX, INT32_MIN}, -3000, 3000), pick({INT32_MIN}, -3000, 3000)};
            p.scale = {pick({INT32_MAX}, -8192, 8192), pick({INT32_MIN}, -8192, 8192)};
            p.scaleVelocity = {pick({INT32_MAX, INT32_MIN}, -64, 64), pick({INT32_MAX}, -64, 64)};
            p.angle = uint16_t(pick({0xFFFF}, 0, 0xFFFF));
            p.spin = int16_t(pick({INT16_MIN, INT16_MAX}, -300, 300));
            p.lifetime = uint16_t(pick({0, 1, 0xFFFF}, 1, 400));
            // Ages may start up to 20 steps past the lifetime. Such a particle ends on the first
            // step, or lives on in kKill_Faded, where the frame must hold at the last one.
            p.age = uint16_t(pick({0, 0xFFFE, 0xFFFF}, 0, p.lifetime + 20));
            p.depthKey = uint8_t(rng());
            p.frame = uint8_t(pick({0, 255}, 0, frames + 2));
            const uint32_t perFrame = frames ? p.lifetime / frames : 0;
            if (perFrame && rng() % 3 == 0) {
                // The next age lands on a frame's start with the frame up to two behind.
                const uint32_t next = 1 + rng() % (frames + 1);
                // With 40 steps, 4 frames and next = 2 the age becomes 19. The coming step makes
                // it 20, which must show frame 2 whether the stored frame was 0, 1 or 2.
                p.age = uint16_t(next * perFrame - 1);
                // The inner minimum keeps the subtraction from going below 0 when next is 1 and
                // two frames are to be taken off.
                p.frame = uint8_t(next - std::min<uint32_t>(next, rng() % 3));
            }
            p.frameTick = uint8_t(pick({0, 255}, 0, 6));
            p.fade = uint16_t(pick({0, 1, 0xFFFF}, 0, 0xFFFF));
            p.fadeStep = int16_t(pick({0, INT16_MIN, INT16_MAX}, -2000, 2000));
            if (p.lifetime == 0) ++set.freeCount;
        }
        std::vector<Particle2D> expected = set.particles;
        uint32_t expectedMode = set.animationMode;
        uint16_t expectedFree = set.freeCount;
        for (int step = 0; step < 300; ++step) {
            set.resetFade = uint8_t(rng() % 16 == 0);
            // The reference must run first: it reads resetFade from the set, and Simulate clears
            // it.
            ReferenceSimulate(set, expected, expectedMode, expectedFree);
            set.Simulate();
            // Comparing after each step stops the test at the first difference, so the message
            // names the step and particle where the two part.
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(Fields(set.particles[i]), Fields(expected[i]))
                    << "step " << step << ", particle " << i;
            ASSERT_EQ(set.animationMode, expectedMode) << "step " << step;
            ASSERT_EQ(set.freeCount, expectedFree) << "step " << step;
            ASSERT_EQ(set.resetFade, 0);
        }
    }
}

// This fixture registers no sprite sheets, as its tests look at simulation, lists, bounds and
// collisions. Tests that need real sheets use ParticleDrawTest.
class EmitterTest : public ::testing::Test {
protected:
    Scene2D scene;
    LogCapture log;
};

TEST_F(EmitterTest, AFiniteEmitterDeletesItselfOnTheFrameItsLastParticleEnds) {
    // The emitter is made with new and not deleted here, because it puts itself in the scene's
    // delete queue and ProcessDeleteQueue then destroys it.
    auto* emitter = new Q2dEntityEmitter(&scene, "none.anm", 4);
    emitter->particles->emissionMode = Particles2D::kEmit_Count;
    emitter->particles->emissionCount = 2;
    emitter->particles->rate = 8192;
    emitter->particles->lifetimeMin = emitter->particles->lifetimeMax = 5;
    emitter->SetPosition({FixedFromInt(40), FixedFromInt(8)});
    // The first update emits both particles and brings them to age 1, so after four updates they
    // are at age 4 of 5 and still live. The fifth ends them, and the emitter must queue itself in
    // that same update.
    for (int frame = 1; frame <= 4; ++frame) emitter->Update();
    EXPECT_EQ(emitter->particles->emitterPosition, (FixedVec2{FixedFromInt(40), FixedFromInt(8)}));
    EXPECT_EQ(emitter->particles->LiveCount(), 2);
    EXPECT_EQ(scene.deleteQueue.count, 0);
    emitter->Update();
    EXPECT_EQ(scene.deleteQueue.count, 1);
    scene.ProcessDeleteQueue();
    EXPECT_TRUE(log.Contains("Deleting Q2dEntityEmitter\n"));
}

TEST_F(EmitterTest, ADeletedEmitterLeavesItsListWhereverItStood) {
    // The three rounds remove the head, the middle and the tail, which each need different links
    // repaired.
    for (int victim = 0; victim < 3; ++victim) {
        SCOPED_TRACE(victim);
        EntityList2D list;
        ParticleEmitter* emitters[3];
        for (ParticleEmitter*& e : emitters) {
            e = new ParticleEmitter(&scene, "none.anm", 1, 0);
            list.Append(e);
        }
        // Nothing calls a remove function first: the destructor itself has to unlink the emitter
        // and lower the list's count.
        delete emitters[victim];
        EXPECT_EQ(list.count, 2);
        std::vector<Entity2D*> left;
        for (Entity2D* e = list.head; e; e = e->next) left.push_back(e);
        std::vector<Entity2D*> expected;
        for (int i = 0; i < 3; ++i)
            if (i != victim) expected.push_back(emitters[i]);
        EXPECT_EQ(left, expected);
        // The walk above follows only the next links, so the tail is checked apart. Removing the
        // last emitter must move it back to the middle one.
        EXPECT_EQ(list.tail, expected.back());
        list.DeleteAll();
    }
    ParticleEmitter loose(&scene, "none.anm", 1, 0); // in no list: nothing to leave
    EXPECT_EQ(loose.ownerList, nullptr);
}

TEST_F(EmitterTest, ContinuousAndHiddenEmittersStay) {
    Q2dEntityEmitter continuous(&scene, "none.anm", 1);
    continuous.particles->lifetimeMin = continuous.particles->lifetimeMax = 2;
    Q2dEntityEmitter hidden(&scene, "none.anm", 1);
    hidden.particles->emissionMode = Particles2D::kEmit_Count; // finished from the start
    hidden.visible = 0;
    hidden.SetPosition({FixedFromInt(3), 0});
    for (int frame = 0; frame < 10; ++frame) {
        // Particles with a life of 2 end again and again during these ten updates, which must not
        // be taken for the end of a continuous emitter.
        continuous.Update();
        hidden.Update();
    }
    EXPECT_EQ(scene.deleteQueue.count, 0);
    EXPECT_EQ(hidden.particles->emitterPosition, FixedVec2{}) << "a hidden set neither follows nor steps";
    Rect bounds;
    hidden.GetBounds(bounds);
    // The bounds are the emitter's own position plus and minus 12288 px. They come from the
    // entity, so they hold even though the hidden set was not moved.
    EXPECT_EQ(bounds, (Rect{FixedFromInt(3 - 12288), FixedFromInt(-12288), FixedFromInt(3 + 12288),
                            FixedFromInt(12288)}));
    EXPECT_EQ(continuous.GetDrawPasses(), 2);
}

class ParticleDrawTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        Register("flames.anm", sprite_test::Sheet(3));
        Register("smoke.anm", sprite_test::Sheet(2));
        RegisterScene("master_global_palette_1.scn");
    }
    // Returns the key of each node in the sprite batch's tree, in tree order. The batch is not
    // cleared between draws in a test, so keys from an earlier draw are still listed.
    std::vector<int32_t> Keys() const {
        std::vector<int32_t> keys;
        m_batch.Tree().ForEachInOrder([&](const BatchLayerTree::Node& node) { keys.push_back(node.key); });
        return keys;
    }
};

TEST_F(ParticleDrawTest, LiveVisibleParticlesDrawAtTheirDepthKeys) {
    Particles2D set;
    ASSERT_TRUE(set.Build("flames.anm", 3));
    EXPECT_EQ(set.frameCount, 3);
    EXPECT_EQ(set.lastFrame, 2);
    EXPECT_EQ(set.frameSets.size(), 3u);
    set.SetPalette(SceneNode("master_global_palette_1.scn"));
    set.renderFlags = Particles2D::kRender_Fade | Particles2D::kRender_Scale | Particles2D::kRender_Rotate;
    set.particles[0].lifetime = 10, set.particles[0].depthKey = 2, set.particles[0].fade = 0x7C00;
    // A fade of 0x0300 is above zero, so the particle is live, yet it draws as alpha 0 and adds no
    // key. If drawn, its depth key of 5 would show as -20480.
    set.particles[1].lifetime = 10, set.particles[1].depthKey = 5, set.particles[1].fade = 0x0300;
    set.particles[1].frame = 2;
    set.particles[2].lifetime = 0, set.particles[2].depthKey = 7, set.particles[2].fade = 0x7C00;
    // The lifetimes were written by hand, so the free count has to be set to match: one slot of
    // the three has a lifetime of 0.
    set.freeCount = 1;
    set.Draw(FixedVec2{});
    // The key is the depth key negated in Fixed units: 2 becomes -2 * 4096 = -8192.
    EXPECT_EQ(Keys(), (std::vector<int32_t>{-8192})) << "alpha 0 and free slots draw nothing";
    // The plain draw ignores the particles' depth keys and puts them at key 0. The -8192 is left
    // from the draw before.
    set.DrawPlain(FixedVec2{});
    EXPECT_EQ(Keys(), (std::vector<int32_t>{-8192, 0}));
}

TEST_F(ParticleDrawTest, ABurnEffectRisesFromTheHurtBoxAndEndsByItself) {
    GameSrand(3);
    Scene2D scene;
    TileBody hurt;
    hurt.left = -10, hurt.right = 10, hurt.top = -30, hurt.bottom = 0;
    auto* emitter = CreateBurnEffect(&scene, FixedFromInt(20), {FixedFromInt(100), FixedFromInt(200)},
                                     {8192, -4096}, hurt);
    EntityList2D effects;
    effects.Append(emitter);
    EXPECT_EQ(emitter->objectType, 5u);
    EXPECT_EQ(emitter->flags & Entity2D::kFlag_Persistent, 0u);
    EXPECT_EQ(emitter->particles->paletteRow, 12);
    EXPECT_NE(emitter->particles->paletteNode, nullptr);
    // The depth passed in is subtracted from -99, so 20 px gives -119. Each particle carries the
    // low byte of this as its depth key.
    EXPECT_EQ(emitter->depth, uint32_t(-119));
    emitter->Update();
    const Particles2D& set = *emitter->particles;
    ASSERT_EQ(set.LiveCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Particle2D& p = set.particles[i];
        EXPECT_EQ(p.depthKey, uint8_t(-119));
        EXPECT_GE(p.lifetime, 35);
        EXPECT_LT(p.lifetime, 49);
        // The range is centred on a quarter of the velocity passed in: 8192 / 4 = 2048 for x, and
        // -4096 / 4 = -1024 for y below.
        EXPECT_GE(p.velocity.x, 2048 - 2048);
        EXPECT_LT(p.velocity.x, 2048 + 2048);
        EXPECT_LT(p.velocity.y, -1024 + 2048 - 128 + 1) << "rising";
        // Particles start inside the hurt box drawn in by 5 px on each side: x from 100 - 10 + 5 =
        // 95 to 105, y from 200 - 30 + 5 = 175 to 195. The margins allow for the one step they
        // have already moved.
        const int32_t x = FixedToInt(p.position.x), y = FixedToInt(p.position.y);
        EXPECT_GE(x, 95 - 1);
        EXPECT_LE(x, 105 + 4);
        EXPECT_GE(y, 175 - 2);
        EXPECT_LE(y, 195 + 2);
    }
    // Queuing moves the emitter from effects to the delete queue, so ownerList tells when to stop
    // updating it. The 60 updates are more than the longest life of 48 steps.
    for (int frame = 0; frame < 60 && emitter->ownerList == &effects; ++frame) emitter->Update();
    EXPECT_EQ(emitter->ownerList, &scene.deleteQueue) << "the finished emitter queued itself";
    EXPECT_EQ(effects.count, 0);
}

TEST_F(ParticleDrawTest, ABurningEntitysEffectGoesToItsLayersEffects) {
    GameSrand(11);
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    auto* entity = new entity_test::BoxEntity(&env, &layer);
    layer.objects.Append(entity);
    entity->box = TileBody{0, 0, 0, 0, -10, 10, -30, 0};
    entity->Place(64, 150);
    entity->SpawnBurnEffect();
    ASSERT_EQ(layer.objects.count, 2);
    // The effect is appended after the entity, so it is the tail of the same list.
    Entity2D* effect = layer.objects.tail;
    EXPECT_EQ(effect->objectType, ParticleEmitter::kObjectType);
    EXPECT_EQ(effect->depth, uint32_t(-99 + 40)) << "the layer's depth of -40 px";
    effect->Update();
    const Particles2D& set = *static_cast<ParticleEmitter*>(effect)->particles;
    ASSERT_EQ(set.LiveCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(FixedToInt(set.particles[i].position.x), 64 - 5 - 1);
        EXPECT_LE(FixedToInt(set.particles[i].position.x), 64 + 5);
        EXPECT_GE(FixedToInt(set.particles[i].position.y), 150 - 25 - 1);
        EXPECT_LE(FixedToInt(set.particles[i].position.y), 150 - 5);
    }
}

TEST_F(EmitterTest, ParticlesMeetEntityBoxesEdgesIncludedAndSolidTiles) {
    struct Case {
        int32_t x, y; // pixels
        bool hitsEntity, hitsTile;
    };
    const Case cases[] = {
        {60, 140, true, false},  // on the box's left edge
        {68, 150, true, false},  // bottom-right corner
        {59, 140, false, false}, // one pixel outside
        {64, 165, false, true},  // in the floor
        {-5, 165, false, false}, // left of the layer: the empty tile
    };
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    entity_test::BoxEntity entity(&env, &layer);
    entity.Place(64, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        ParticleEmitter emitter(&scene, "none.anm", 2, 0);
        emitter.layer = &layer;
        emitter.tileCollision = 1;
        Particles2D& set = *emitter.particles;
        set.particles[0].lifetime = 10;
        // The extra 100 is a small fraction of a pixel (100 / 4096). It shows that the tests work
        // on whole pixels: 68 and a bit still counts as the box's edge at 68.
        set.particles[0].position = {FixedFromInt(c.x) + 100, FixedFromInt(c.y) + 100};
        set.freeCount = 1;
        emitter.CollideWithEntity(entity, 1);
        EXPECT_EQ(set.particles[0].lifetime == 0, c.hitsEntity);
        // The entity check may have ended the particle, so it is made live again and the count
        // restored before the tile check.
        set.particles[0].lifetime = 10;
        set.freeCount = 1;
        emitter.UpdateState();
        EXPECT_EQ(set.particles[0].lifetime == 0, c.hitsTile);
        // The count shows that a tile hit frees exactly one slot, and that UpdateState by itself
        // emits nothing into the free one.
        EXPECT_EQ(set.freeCount, c.hitsTile ? 2 : 1);
    }
}

// A flame-like emitter: a particle that meets an entity hurts it through the proxy, then ends.
class HurtingEmitter : public ParticleEmitter {
public:
    HurtingEmitter(Scene2D* scene, EntityLayer* layer) : ParticleEmitter(scene, "none.anm", 3, 0, layer) {
        contactAttack.kind = AttackRecord::kKind_Fire;
        contactAttack.damage = 1;
    }
    bool OnParticleHitEntity(GameEntity& entity, Particle2D& particle) override {
        // DeliverAttack's result is added up, so landed counts the hits that were accepted and not
        // the particles that touched.
        landed += proxyAttacker->DeliverAttack(entity, contactAttack, true);
        // The base method's answer is passed on whether or not the attack landed, so a particle
        // whose hit was refused ends too.
        return ParticleEmitter::OnParticleHitEntity(entity, particle);
    }
    int landed = 0;
};

// Records the camera each draw is given.
class RecordingSet : public Particles2D {
public:
    // The plain pass arrives here as well, so cameras holds one entry for each pass drawn, in
    // order.
    void Draw(const FixedVec2& camera) override { cameras.push_back(camera); }
    std::vector<FixedVec2> cameras;
};

TEST_F(EmitterTest, ParticlesHurtThroughTheProxyAsOneSwingPerEmitter) {
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    entity_test::BoxEntity target(&env, &layer);
    target.Place(64, 150);
    HurtingEmitter emitter(&scene, &layer);
    ASSERT_NE(emitter.proxyAttacker, nullptr);
    EXPECT_EQ(emitter.proxyAttacker->layer, &layer);
    EXPECT_EQ(emitter.proxyAttacker->environment, nullptr);
    const ParticleEmitter plain(&scene, "none.anm", 1, 0);
    EXPECT_EQ(plain.contactAttack.flags, 1u);
    EXPECT_EQ(plain.contactAttack.kind, 0u);
    EXPECT_EQ(plain.contactAttack.damage, 0);
    // The attack id is what makes hits one swing: particles of one emitter share it and hurt a
    // target once, while another emitter's particles can hurt it again.
    EXPECT_NE(plain.contactAttack.attackId, emitter.contactAttack.attackId) << "each emitter swings its own";

    Particles2D& set = *emitter.particles;
    for (int i = 0; i < 2; ++i) {
        set.particles[i].lifetime = 10;
        // The points (62, 140) and (66, 145) both lie in the target's box, so both particles meet
        // it in one call.
        set.particles[i].position = {FixedFromInt(62 + 4 * i), FixedFromInt(140 + 5 * i)};
    }
    set.freeCount = 1;
    emitter.CollideWithEntity(target, 1);
    EXPECT_EQ(emitter.landed, 1) << "the second particle is the same swing";
    EXPECT_EQ(target.receivedCount, 1);
    EXPECT_EQ(target.receivedHead->kind, AttackRecord::kKind_Fire);
    EXPECT_EQ(set.freeCount, 3) << "both particles ended";
}

TEST_F(EmitterTest, AnEmitterDrawsThroughItsLayersParallaxAndScalesNewParticles) {
    entity_test::TestLayer layer;
    layer.parallax = FixedVec2{kFixedHalf, kFixedHalf};
    ParticleEmitter emitter(&scene, "none.anm", 4, 0, &layer);
    auto* set = new RecordingSet;
    // The emitter takes ownership of the new set. The raw pointer stays usable for as long as the
    // emitter keeps it.
    emitter.particles.reset(set);
    set->InitSimulation(4, 0);
    set->lifetimeMin = set->lifetimeMax = 100;
    set->rate = kFixedOne;
    emitter.SetPosition({FixedFromInt(200), FixedFromInt(100)});
    emitter.Update();
    ASSERT_EQ(set->LiveCount(), 1);
    // The layer is already at half scale, but the set learns its scale in Draw, so a particle
    // emitted before the first draw has full size.
    EXPECT_EQ(set->particles[0].scale.x, kFixedOne);

    const FixedVec2 camera{FixedFromInt(100), FixedFromInt(50)};
    emitter.Draw(camera);
    // At half scale the emitter sits at (200, 100) * 0.5 - camera * 0.5 = (50, 25) on the screen: the set
    // is given the camera that puts it there.
    ASSERT_EQ(set->cameras.size(), 1u);
    EXPECT_EQ(set->cameras[0], (FixedVec2{FixedFromInt(150), FixedFromInt(75)}));
    // The draw above wrote the layer's scale into the set, and this update emits the first
    // particle to use it. The order of update, draw, update is what the two scale checks rest on.
    emitter.Update();
    ASSERT_EQ(set->LiveCount(), 2);
    EXPECT_EQ(set->particles[0].scale, (FixedVec2{kFixedOne, kFixedOne})) << "older particles keep theirs";
    EXPECT_EQ(set->particles[1].scale, (FixedVec2{kFixedHalf, kFixedHalf}));

    emitter.DrawPass0(camera);
    ASSERT_EQ(set->cameras.size(), 2u);
    EXPECT_EQ(set->cameras[1], camera) << "the plain pass draws at position - camera";
    emitter.visible = 0;
    layer.parallax = FixedVec2{kFixedOne, kFixedOne};
    emitter.Draw(camera);
    EXPECT_EQ(set->cameras.size(), 2u) << "hidden: nothing drawn";
    // A hidden emitter's Draw returns without drawing but still copies the scale, here the layer's
    // new value of one, for particles emitted later.
    EXPECT_EQ(set->scaleBox[0], kFixedOne) << "the scale still follows the layer";
}

} // namespace particles_2d_test
