// The elephant form's animation clips, all on row 3 of "elephant.anm" (frames 0-39; collision box 2
// of the charge and stomp frames is the box that hits).
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"

enum class ElephantClip : uint8_t {
    kIdle,
    kWalk,
    kJump,
    kApex,
    kFall,
    kHurt,
    kLand,
    kStomp,
    kStompImpact,
    kCharge,
    kCount,
};

constexpr uint32_t kElephantClipCount = static_cast<uint32_t>(ElephantClip::kCount);

class PlayerElephantClips {
public:
    static constexpr uint32_t kAnimAsset = 381;    // "elephant.anm"
    static constexpr uint32_t kPaletteAsset = 336; // "master_global_palette_1.scn"
    static constexpr uint8_t kPaletteRow = 3;
    static constexpr uint32_t kChargeBox = 2;
    static constexpr uint32_t kFrameCount = 40;
    // The walk's footfalls.
    static constexpr int16_t kMarker_Step = 5;

    // An unknown clip gives the idle clip.
    static const AnimSequenceDesc& Get(ElephantClip clip);
};
