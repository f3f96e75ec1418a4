// The cutscene bars: a top and a bottom bar slide in, decelerating to rest, and slide out accelerating
// until they are gone.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/LevelScreens.h"
#include "game/world/ScreenSprite.h"

class EnvBase;

namespace hud {

class Letterbox final : public LetterboxView {
public:
    static constexpr uint32_t kSheetAsset = 233; // "letterbox.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint32_t kDepth = 3;
    enum State : uint8_t { kState_None, kState_SlidingIn, kState_Shown, kState_SlidingOut };
    static constexpr int32_t kTopStartY = -60, kBottomStartY = 230, kTopGoneY = -40;
    static constexpr Fixed kInSpeed = 6 * kFixedOne;
    static constexpr Fixed kOutSpeed = kFixedOne / 2;
    static constexpr Fixed kEase = 128;

    // level: the heroine whose layer the bars join (none: no layer).
    explicit Letterbox(EnvBase* level) : level(level) {}

    void Show() override;
    void Hide() override;
    void Update() override;
    void DrawBars() override;

    EnvBase* level;
    std::unique_ptr<ScreenSprite> top, bottom;
    uint8_t state = kState_None;

private:
    std::unique_ptr<ScreenSprite> MakeBar(int32_t y, Fixed velocity);
};

// Installs the drawn HUD, bars, subscreen panel and pause menu for every level made from now on.
void Install();

} // namespace hud
