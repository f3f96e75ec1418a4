// A level's on-screen countdown (a script starts one): minutes, seconds and hundredths of the frames
// left, counted down once per frame unless the level is paused.
#pragma once

#include <cstdint>

#include "game/framework/Fixed.h"

class CountdownTimer {
public:
    enum Digit : uint32_t {
        kSeparator1 = 0,
        kSeparator2,
        kMinutes,
        kSecondsTens,
        kSecondsUnits,
        kTenths,
        kHundredths,
        kDigitCount
    };
    static constexpr const char* kSheetName = "hud_timer.an4";
    static constexpr uint8_t kSeparator1Frame = 10;
    static constexpr uint8_t kSeparator2Frame = 11;

    // x, y: the seconds units' place on the screen.
    CountdownTimer(uint32_t frames, Fixed x, Fixed y);

    void Update(bool paused);
    // The screen position of a digit.
    FixedVec2 DigitPosition(uint32_t digit) const;

    uint32_t framesLeft;
    Fixed baseX, baseY;
    uint8_t running = 1;
    uint8_t frame[kDigitCount] = {};

private:
    void SetDigits();
};
