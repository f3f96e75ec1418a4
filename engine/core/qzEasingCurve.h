// Easing curves of tweens, menus and cameras: the value runs from start to start + change as the
// time runs from 0 to duration, along the curve chosen by type.
#pragma once

#include <cstdint>

struct qzEasingCurve {
    // Each family comes as in, out, in-out, out-in. Out-in runs the out curve to the midpoint and the
    // in curve from there. Any other type is linear.
    // clang-format off
    enum Type : int32_t {
        kQuadIn, kQuadOut, kQuadInOut, kQuadOutIn,
        kCubicIn, kCubicOut, kCubicInOut, kCubicOutIn,
        kQuartIn, kQuartOut, kQuartInOut, kQuartOutIn,
        kQuintIn, kQuintOut, kQuintInOut, kQuintOutIn,
        kSineIn, kSineOut, kSineInOut, kSineOutIn,
        kCircIn, kCircOut, kCircInOut, kCircOutIn,
        kExpoIn, kExpoOut, kExpoInOut, kExpoOutIn,
        kElasticIn, kElasticOut, kElasticInOut, kElasticOutIn,
        kBackIn, kBackOut, kBackInOut, kBackOutIn,
        kBounceIn, kBounceOut, kBounceInOut, kBounceOutIn,
        kLinear,
        kTypeCount = kLinear
    };
    // clang-format on

    int32_t type = kLinear;
    float value = 0.0f;         // the last eased value, kept by the owner
    float previousValue = 0.0f; // the one before it
    float progress = 0.0f;      // the owner's time, usually 0..1
    float start = 0.0f;
    float change = 1.0f; // end minus start
    float duration = 1.0f;

    // The curve's value at time t (0..duration).
    float Evaluate(float t) const;
};
