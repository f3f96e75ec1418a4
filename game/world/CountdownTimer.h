// A level's on-screen countdown (a script starts one): minutes, seconds and hundredths of the frames
// left, counted down once per frame unless the level is paused, shown as seven screen sprites. When the
// level marks its challenge complete the timer stops and records the result.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/Fixed.h"
#include "game/world/ScreenSprite.h"

class EntityEnvironment;

// The level's two challenge bytes: complete (1 when done) and the result the timer records (1 a new
// best time, 2 or 3 done before).
struct ChallengeBytes {
    uint8_t complete = 0;
    uint8_t result = 0;
};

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
    // Indices of the asset-name table: the sheet above and "master_global_palette_2.scn".
    static constexpr uint32_t kSheetAsset = 173;
    static constexpr uint32_t kPaletteAsset = 338;
    static constexpr uint8_t kSeparator1Frame = 10;
    static constexpr uint8_t kSeparator2Frame = 11;

    // x, y: the seconds units' place on the screen; challenge: the level's bytes (none: no record).
    // The sprites belong to environment's scene but to none of its lists.
    CountdownTimer(EntityEnvironment* environment, uint32_t frames, Fixed x, Fixed y,
                   ChallengeBytes* challenge = nullptr);

    void Update(bool paused);
    void RecordResult();
    // The seven sprites, on the screen whatever the camera.
    void Draw();
    // The screen position of a digit.
    FixedVec2 DigitPosition(uint32_t digit) const;

    uint32_t framesLeft;
    Fixed baseX, baseY;
    ChallengeBytes* challenge;
    uint8_t running = 1;
    uint8_t frame[kDigitCount] = {};
    std::unique_ptr<ScreenSprite> sprites[kDigitCount];

private:
    void SetDigits();
};
