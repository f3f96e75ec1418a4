// The slide tables that pace the menu screens: each record eases a position from its off place to its
// on place (sliding in) and back (sliding out), moving a fifth of the distance still to go each frame,
// at least one unit and at most its speed. A screen leaves once every record is back off. A record may
// carry a widget that follows the position. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class GuiElement;
class qzUINode;

struct MenuSlideRecord {
    enum State : int32_t { kState_Off = 0, kState_SlidingIn = 1, kState_On = 2, kState_SlidingOut = 3 };

    float offX = 0.0f, offY = 0.0f;
    float onX = 0.0f, onY = 0.0f;
    // Signed: the direction of the slide-in.
    float speedX = 0.0f, speedY = 0.0f;
    int32_t delayIn = 0, delayOut = 0; // frames
    int32_t state = kState_Off;
    float velocityX = 0.0f, velocityY = 0.0f;
    float x = 0.0f, y = 0.0f;
    int32_t delayCounter = 0;
    GuiElement* follower = nullptr;
};

// One frame of every record: a counting delay skips its record; a record sliding in or out steps each
// axis towards its target and lands on it, then turns on (in) or off (out).
void StepMenuSlides(MenuSlideRecord* records, size_t count);
// From the off place, towards the on place after the delay in.
void SlideMenuRecordsIn(MenuSlideRecord* records, size_t count);
// From where each record stands, back towards its off place after the delay out.
void SlideMenuRecordsOut(MenuSlideRecord* records, size_t count);
// Every record is in state.
bool AllMenuSlidesIn(const MenuSlideRecord* records, size_t count, int32_t state);

// A UI node's part in a screen's slide: its tween delay (set on the way in, kept on the way out), the
// moves in and out and their easing. The moves take kMenuNodeSlideSeconds.
struct MenuNodeSlide {
    qzUINode* node = nullptr;
    float delay = 0.0f;
    float inX = 0.0f, inY = 0.0f;
    float outX = 0.0f, outY = 0.0f;
    int32_t ease = 0;
};
inline constexpr float kMenuNodeSlideSeconds = 0.3f;

// Every node present takes its delay and starts its move in.
void SlideMenuNodesIn(const MenuNodeSlide* slides, size_t count);
// Every node present starts its move out after the delay it was given on the way in.
void SlideMenuNodesOut(const MenuNodeSlide* slides, size_t count);

template <size_t N> void StepMenuSlides(MenuSlideRecord (&records)[N]) {
    StepMenuSlides(records, N);
}
template <size_t N> void SlideMenuRecordsIn(MenuSlideRecord (&records)[N]) {
    SlideMenuRecordsIn(records, N);
}
template <size_t N> void SlideMenuRecordsOut(MenuSlideRecord (&records)[N]) {
    SlideMenuRecordsOut(records, N);
}
template <size_t N> bool AllMenuSlidesIn(const MenuSlideRecord (&records)[N], int32_t state) {
    return AllMenuSlidesIn(records, N, state);
}
