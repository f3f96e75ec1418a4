/*
 * Counts a level's frames down and shows the remainder as a row of digit sprites. An update takes
 * one frame off, turns what is left into sheet frames, updates the sprites and only then looks at
 * the challenge bytes. Once the challenge is found complete, the clock stops and the result is
 * recorded.
 */
#include "game/world/CountdownTimer.h"

#include <algorithm>
#include <new>

#include "game/progress/GameData.h"

namespace {
// Pixels from the base, by digit.
constexpr int32_t kOffsetX[CountdownTimer::kDigitCount] = {-20, 10, -30, -10, 0, 20, 30};
} // namespace

CountdownTimer::CountdownTimer(EntityEnvironment* environment, uint32_t frames, Fixed x, Fixed y,
                               ChallengeBytes* challengeBytes)
    : framesLeft(frames), baseX(x), baseY(y), challenge(challengeBytes) {
    frame[kSeparator1] = kSeparator1Frame;
    frame[kSeparator2] = kSeparator2Frame;
    for (uint32_t i = 0; i < kDigitCount; ++i) {
        // A sprite that cannot be made leaves its place empty.
        sprites[i].reset(new (std::nothrow) ScreenSprite(environment, nullptr, kSheetAsset, kPaletteAsset));
        if (sprites[i]) sprites[i]->position = sprites[i]->previousPosition = DigitPosition(i);
    }
    SetDigits();
}

void CountdownTimer::Update(bool paused) {
    if (!paused && running && framesLeft > 0) --framesLeft;
    SetDigits();
    for (const auto& sprite : sprites)
        if (sprite) sprite->Update();
    RecordResult();
}

void CountdownTimer::Draw() {
    for (const auto& sprite : sprites)
        if (sprite) sprite->Draw(FixedVec2{});
}

// Update calls this every frame; clearing running makes the result be recorded once.
void CountdownTimer::RecordResult() {
    if (!challenge || challenge->complete != 1 || !running) return;
    running = 0;
    GameData& data = GameData::Get();
    // List 1 bit 0: the challenge was done before; bit 1: its prize was given too.
    if (data.TestList1Bit(0)) {
        challenge->result = data.TestList1Bit(1) ? 3 : 2;
    } else {
        challenge->result = 1;
        // A first completion replaces whatever record was stored; on a repeat only the maximum
        // below applies, so more frames left is the better time.
        data.SetTimerRecord(framesLeft);
    }
    data.SetTimerRecord(std::max(data.TimerRecord(), framesLeft));
}

// Takes 60 frames to a second: 3725 frames show 1, 02 and 08, as 62 seconds leave 2 and the odd 5
// frames give 5 / 6 = 0 and 25 / 3 = 8. Minutes keep their last digit only, so 36000 frames read
// as zero.
void CountdownTimer::SetDigits() {
    const uint32_t f = framesLeft;
    const uint32_t seconds = (f / 60) % 60;
    frame[kMinutes] = uint8_t((f / 3600) % 10);
    frame[kSecondsTens] = uint8_t(seconds / 10);
    frame[kSecondsUnits] = uint8_t(seconds % 10);
    frame[kTenths] = uint8_t((f % 60) / 6);
    frame[kHundredths] = uint8_t(((f % 60) * 5 / 3) % 10);
    for (uint32_t i = 0; i < kDigitCount; ++i)
        if (sprites[i]) sprites[i]->SetFrame(frame[i]);
}

FixedVec2 CountdownTimer::DigitPosition(uint32_t digit) const {
    const int32_t dx = digit < kDigitCount ? kOffsetX[digit] : 0;
    return FixedVec2{FixedWrapAdd(baseX, FixedFromInt(dx)), baseY};
}
