/*
 * Turns a count of frames, 60 to the second, into one sheet frame per digit, refreshed on each
 * update even while paused.
 */
#include "game/framework/CountdownTimer.h"

namespace {
// Pixels from the base, by digit.
constexpr int32_t kOffsetX[CountdownTimer::kDigitCount] = {-20, 10, -30, -10, 0, 20, 30};
} // namespace

CountdownTimer::CountdownTimer(uint32_t frames, Fixed x, Fixed y) : framesLeft(frames), baseX(x), baseY(y) {
    frame[kSeparator1] = kSeparator1Frame;
    frame[kSeparator2] = kSeparator2Frame;
    SetDigits();
}

void CountdownTimer::Update(bool paused) {
    // The zero test keeps the unsigned count from wrapping round.
    if (!paused && running && framesLeft > 0) --framesLeft;
    SetDigits();
}

void CountdownTimer::SetDigits() {
    // For example, 3725 frames leave 1 minute, 2 seconds and 5 frames: tenths 5 / 6 = 0,
    // hundredths 25 / 3 = 8, so 1, 02, 08. Ten minutes shows minute digit 0.
    const uint32_t f = framesLeft;
    const uint32_t seconds = (f / 60) % 60;
    frame[kMinutes] = uint8_t((f / 3600) % 10);
    frame[kSecondsTens] = uint8_t(seconds / 10);
    frame[kSecondsUnits] = uint8_t(seconds % 10);
    frame[kTenths] = uint8_t((f % 60) / 6);
    frame[kHundredths] = uint8_t(((f % 60) * 5 / 3) % 10);
}

FixedVec2 CountdownTimer::DigitPosition(uint32_t digit) const {
    const int32_t dx = digit < kDigitCount ? kOffsetX[digit] : 0;
    return FixedVec2{FixedWrapAdd(baseX, FixedFromInt(dx)), baseY};
}
