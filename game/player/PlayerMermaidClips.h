// The mermaid form's animation clips, all on "mermaid.anm" in palette row 2.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"

enum class MermaidClip : uint8_t {
    kIdle,
    kSwim,
    kSwimUp,
    kSwimDown,
    kHover,
    kRam,
    kLeap,
    kDive,
    kHurt,
    kRest,
    kFlop,
    kLand,
    kFall,
    kCount,
};

constexpr uint32_t kMermaidClipCount = static_cast<uint32_t>(MermaidClip::kCount);

class PlayerMermaidClips {
public:
    static constexpr uint32_t kAnimAsset = 382; // "mermaid.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint32_t kPaletteRow = 2;

    // An unknown clip gives the idle clip.
    static const AnimSequenceDesc& Get(MermaidClip clip);
};
