/*
 * Moves menu positions frame by frame and tells when they have arrived. SlideMenuRecordsIn or
 * SlideMenuRecordsOut arms the records, StepMenuSlides then has to run once a frame, and
 * AllMenuSlidesIn tells the screen when it can go on. UI nodes go a separate way: SlideMenuNodesIn
 * and SlideMenuNodesOut start one relative tween per node, and nothing here reports its end.
 */
#include "game/ui/MenuSlides.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/qzUINode.h"
#include "game/gfx/GuiElement.h"

namespace {

// One axis; true when it stands on its target afterwards.
bool StepAxis(float& position, float& velocity, float target) {
    // A still axis cannot move towards anything: it is where it is meant to be, or it would hold the
    // whole screen back forever.
    if (velocity == 0.0f) {
        position = target;
        return true;
    }
    // Measured along the direction of travel, so it is positive until the target is reached. With
    // velocity -21 from 556 to 256, 300 remain and a fifth is 60, so the step is the full -21;
    // with 50 left it is -10, and with 3 left the floor makes it -1.
    const float remaining = velocity > 0.0f ? target - position : position - target;
    const float eased = std::max(remaining * 0.2f, 1.0f);
    const float magnitude = std::fabs(velocity);
    const float step = eased < magnitude ? std::copysign(eased, velocity) : velocity;
    position += step;
    const bool passed = velocity > 0.0f ? position >= target : position <= target;
    if (!passed) return false;
    // Cuts off any overshoot. The zeroed velocity makes later calls take the still branch while
    // the other axis goes on.
    position = target;
    velocity = 0.0f;
    return true;
}

} // namespace

void StepMenuSlides(MenuSlideRecord* records, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        MenuSlideRecord& r = records[index];
        // A delay of 1 costs one frame: the counter reaches 0 here and the first step comes with
        // the next call.
        if (r.delayCounter > 0) {
            --r.delayCounter;
            continue;
        }
        if (r.state != MenuSlideRecord::kState_SlidingIn && r.state != MenuSlideRecord::kState_SlidingOut)
            continue;
        const bool in = r.state == MenuSlideRecord::kState_SlidingIn;
        const bool xDone = StepAxis(r.x, r.velocityX, in ? r.onX : r.offX);
        const bool yDone = StepAxis(r.y, r.velocityY, in ? r.onY : r.offY);
        if (r.follower) {
            r.follower->SetX(int32_t(r.x));
            r.follower->SetY(int32_t(r.y));
        }
        if (xDone && yDone) r.state = in ? MenuSlideRecord::kState_On : MenuSlideRecord::kState_Off;
    }
}

void SlideMenuRecordsIn(MenuSlideRecord* records, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        MenuSlideRecord& r = records[index];
        r.x = r.offX;
        r.y = r.offY;
        r.velocityX = r.speedX;
        r.velocityY = r.speedY;
        r.delayCounter = r.delayIn;
        r.state = MenuSlideRecord::kState_SlidingIn;
        if (r.follower) {
            r.follower->SetX(int32_t(r.x));
            r.follower->SetY(int32_t(r.y));
        }
    }
}

void SlideMenuRecordsOut(MenuSlideRecord* records, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        MenuSlideRecord& r = records[index];
        // A speed of zero stays zero when negated, so that axis jumps to its off place at the
        // first step.
        r.velocityX = -r.speedX;
        r.velocityY = -r.speedY;
        r.delayCounter = r.delayOut;
        r.state = MenuSlideRecord::kState_SlidingOut;
    }
}

bool AllMenuSlidesIn(const MenuSlideRecord* records, size_t count, int32_t state) {
    for (size_t index = 0; index < count; ++index)
        if (records[index].state != state) return false;
    return true;
}

void SlideMenuNodesIn(const MenuNodeSlide* slides, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        const MenuNodeSlide& s = slides[index];
        if (!s.node) continue;
        s.node->tweenDelay = s.delay;
        // Relative to where the node stands, so a second call would add the distance again.
        s.node->MoveBy(s.inX, s.inY, kMenuNodeSlideSeconds, s.ease, nullptr);
    }
}

void SlideMenuNodesOut(const MenuNodeSlide* slides, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        const MenuNodeSlide& s = slides[index];
        if (s.node) s.node->MoveBy(s.outX, s.outY, kMenuNodeSlideSeconds, s.ease, nullptr);
    }
}
