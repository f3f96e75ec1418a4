// The monkey form's animation clips ("monkey.anm", frames 0-73).
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"

enum class MonkeyClip : uint8_t {
    kIdle,
    kWalk,
    kRun,
    kAirborne,
    kLand,
    kHurt,
    kHang,
    kClimbUp,
    kClimbDown,
    kWallCling,
    kWallLean,
    kWallClimb,
    kWallLeap,
    kCount,
};

constexpr uint32_t kMonkeyClipCount = static_cast<uint32_t>(MonkeyClip::kCount);

class PlayerMonkeyClips {
public:
    static constexpr uint32_t kAnimAsset = 383; // "monkey.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr int16_t kSoundClimbUp = 158;   // "EFFECTS_PLAYER_CLIMB_ROPE"
    static constexpr int16_t kSoundClimbDown = 162; // "EFFECTS_PLAYER_DESCEND_ROPE"

    // An unknown clip gives the idle clip.
    static const AnimSequenceDesc& Get(MonkeyClip clip);
};
