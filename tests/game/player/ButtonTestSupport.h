// The pad's buttons under the short names the form tests hold and press them by.
#pragma once

#include <cstdint>

#include "game/world/GameTick.h"

namespace button_test {

constexpr uint16_t kR = kButton_Right, kL = kButton_Left, kUp = kButton_Up, kDown = kButton_Down,
                   kJump = kButton_Jump, kAtk = kButton_Attack, kDash = kButton_Dash, kDance = kButton_Dance;

} // namespace button_test
