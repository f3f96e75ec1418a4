// The engine's per-thread random numbers: one small fast generator per thread, seeded from the
// performance counter on the thread's first use. Game logic that must replay uses its own seeded
// generator instead.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"

// (Re)seeds the calling thread's generator from the low 32 bits of the performance counter.
void SeedThreadRandom();
// The next value of the calling thread's generator, 0..2^31-1.
uint32_t NextThreadRandom();
// Uniform in [0, a].
float RandomFloat(float a);
// Uniform in [a, b].
float RandomFloatRange(float a, float b);
// Unit vectors at a uniform angle in one axis plane.
Vec3 RandomUnitVectorXY();
Vec3 RandomUnitVectorYZ();
Vec3 RandomUnitVectorXZ();
// A unit vector from two uniform angles (azimuth, then polar).
Vec3 RandomUnitVector();
