/*
 * Slides a top and a bottom bar into view, holds them and slides them out again. Show and Hide
 * only set the state and the velocities; Update does the moving, eases the speed and changes state
 * when the bars rest or are gone. Either bar may be missing, so each step checks them separately.
 * Install registers the factories that build this and the top HUD for a level.
 */
#include "game/ui/Letterbox.h"

#include <algorithm>
#include <new>

#include "game/ui/TopHud.h"
#include "game/world/EnvBase.h"
#include "game/ui/LevelPanels.h"
#include "game/world/LevelScreenRegistry.h"
#include "game/world/PlayerFormManager.h"

namespace hud {

std::unique_ptr<ScreenSprite> Letterbox::MakeBar(int32_t y, Fixed velocity) {
    EntityLayer* layer = level && level->player ? level->player->layer : nullptr;
    std::unique_ptr<ScreenSprite> bar(new (std::nothrow)
                                          ScreenSprite(level, layer, kSheetAsset, kPaletteAsset));
    // A failed allocation gives an empty pointer, and the next Show tries again.
    if (!bar) return bar;
    bar->depth = kDepth;
    bar->position = bar->previousPosition = FixedVec2{0, FixedFromInt(y)};
    bar->velocity.y = velocity;
    return bar;
}

void Letterbox::Show() {
    state = kState_SlidingIn;
    if (!top) top = MakeBar(kTopStartY, kInSpeed);
    if (!bottom) bottom = MakeBar(kBottomStartY, -kInSpeed);
    // Bars caught sliding out turn back in, so that they come to rest.
    if (top && top->velocity.y < 0) top->velocity.y = kInSpeed;
    if (bottom && bottom->velocity.y > 0) bottom->velocity.y = -kInSpeed;
}

void Letterbox::Hide() {
    // Without bars there is nothing to slide out.
    if (!top && !bottom) return;
    state = kState_SlidingOut;
    if (bottom) bottom->velocity.y = kOutSpeed;
    if (top) top->velocity.y = -kOutSpeed;
}

void Letterbox::Update() {
    if (state == kState_SlidingIn) {
        Fixed* topV = top ? &top->velocity.y : nullptr;
        Fixed* bottomV = bottom ? &bottom->velocity.y : nullptr;
        if (top) {
            top->Update();
            // Each call takes off a quarter of the speed and kEase more, so 4096 becomes 3072 less
            // kEase. The floor at 0 keeps the bar from turning back.
            if (top->position.y >= 0 && *topV > 0) *topV = std::max<Fixed>(*topV - (*topV >> 2) - kEase, 0);
        }
        if (bottom) {
            bottom->Update();
            if (bottom->position.y <= FixedFromInt(kBottomStartY) && *bottomV < 0)
                *bottomV = std::min<Fixed>(*bottomV - (*bottomV >> 2) + kEase, 0);
        }
        // A missing bar counts as being at rest, so the state still reaches Shown.
        if ((!topV || *topV == 0) && (!bottomV || *bottomV == 0)) state = kState_Shown;
    } else if (state == kState_SlidingOut) {
        if (top) {
            top->Update();
            Fixed& v = top->velocity.y;
            // Sliding out speeds up instead: -4096 becomes -5120, less kEase.
            if (v < 0) v = v + (v >> 2) - kEase;
            // v refers into the bar, so the reset has to come after its last use.
            if (top->position.y <= FixedFromInt(kTopGoneY)) top.reset();
        }
        if (bottom) {
            bottom->Update();
            Fixed& v = bottom->velocity.y;
            if (v > 0) v = v + (v >> 2) + kEase;
            // The bottom bar has no limit of its own: it goes in the same call as the top one,
            // which is handled first.
            if (!top) bottom.reset();
        }
        if (!top && !bottom) state = kState_None;
    }
}

void Letterbox::DrawBars() {
    if (top) top->Draw(FixedVec2{});
    if (bottom) bottom->Draw(FixedVec2{});
}

// Only stores factories: no HUD or letterbox is built until the registry's function is called with
// a level.
void Install() {
    LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    screens.topHud = [](EnvBase& level) -> std::unique_ptr<TopHudView> {
        return std::make_unique<TopHud>(&level);
    };
    screens.letterbox = [](EnvBase& level) -> std::unique_ptr<LetterboxView> {
        return std::make_unique<Letterbox>(&level);
    };
    InstallPanels();
}

} // namespace hud
