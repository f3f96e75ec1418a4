/*
 * Draws pseudo-random numbers from a state that each thread holds for itself, so no call here
 * takes a lock. The floats and vectors all start from NextThreadRandom, which seeds the state if
 * needed, advances it one step and drops the lowest bit. The helpers then scale that integer to a
 * range or an angle.
 */
#include "engine/core/qzRandom.h"

#include <cmath>

#include "sys/os/os.h"

namespace {

struct ThreadRandomState {
    bool initialised = false;
    uint32_t a = 0, b = 0, c = 0, d = 0;
};

thread_local ThreadRandomState t_random;

constexpr double kMaxValue = 2147483647.0;
constexpr float kFullTurn = 6.28318530718f;
constexpr float kHalfTurn = 3.14159265359f;

inline uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint32_t Step(ThreadRandomState& s) {
    const uint32_t e = s.a - Rotl(s.b, 27);
    s.a = s.b ^ Rotl(s.c, 17);
    s.b = s.c + s.d;
    s.c = s.d + e;
    s.d = e + s.a;
    return s.d;
}

// Uniform in [0, 1].
float Unit() {
    return static_cast<float>(NextThreadRandom() / kMaxValue);
}

} // namespace

void SeedThreadRandom() {
    ThreadRandomState& s = t_random;
    const uint32_t seed = static_cast<uint32_t>(sys::QueryPerformanceCounter()) * 1000003u;
    // Fixed and not zero: Step would keep a state of four zeros at zero for good, so even a seed
    // of 0 works.
    s.a = 0xF1EA5EEDu;
    s.b = s.c = s.d = seed;
    // Three of the four words start equal; these discarded steps mix them before the first value
    // is handed out.
    for (int i = 0; i < 20; ++i) Step(s);
    s.initialised = true;
}

uint32_t NextThreadRandom() {
    if (!t_random.initialised) SeedThreadRandom();
    return Step(t_random) >> 1;
}

float RandomFloat(float a) {
    return static_cast<float>(NextThreadRandom() * static_cast<double>(a) / kMaxValue);
}

float RandomFloatRange(float a, float b) {
    const float span = b - a;
    // For a = 2 and b = 6 the span is 4: a draw of 0 gives 2, a draw of 2^31-1 gives 6.
    return static_cast<float>(NextThreadRandom() * static_cast<double>(span) / kMaxValue) + a;
}

Vec3 RandomUnitVectorXY() {
    const float angle = Unit() * kFullTurn;
    return {std::cos(angle), std::sin(angle), 0.0f};
}

Vec3 RandomUnitVectorYZ() {
    const float angle = Unit() * kFullTurn;
    return {0.0f, std::cos(angle), std::sin(angle)};
}

Vec3 RandomUnitVectorXZ() {
    const float angle = Unit() * kFullTurn;
    return {std::cos(angle), 0.0f, std::sin(angle)};
}

Vec3 RandomUnitVector() {
    const float theta = Unit() * kFullTurn;
    const float phi = Unit() * kHalfTurn;
    const float sinPhi = std::sin(phi);
    return {std::cos(theta) * sinPhi, std::sin(theta) * sinPhi, std::cos(phi)};
}
