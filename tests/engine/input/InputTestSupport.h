// What the input tests share.
#pragma once

// One frame at sixty frames a second.
inline constexpr float kStep = 1.0f / 60.0f;
