#include "game/player/PlayerMermaidClips.h"

#include <iterator>
#include <vector>

namespace {

struct ClipSource {
    MermaidClip clip;
    int16_t first, last, duration;
    // kAnimStep_End holds the last frame, kAnimStep_Loop starts over, kAnimStep_Jump goes back to loopTo.
    int16_t tail;
    int16_t loopTo;
};

constexpr ClipSource kSources[] = {
    {MermaidClip::kIdle, 17, 27, 6, kAnimStep_Loop, 0},
    {MermaidClip::kSwim, 66, 71, 6, kAnimStep_Loop, 0},
    {MermaidClip::kSwimUp, 78, 83, 4, kAnimStep_Loop, 0},
    {MermaidClip::kSwimDown, 72, 77, 4, kAnimStep_Loop, 0},
    {MermaidClip::kHover, 17, 23, 6, kAnimStep_Loop, 0},
    {MermaidClip::kRam, 0, 3, 3, kAnimStep_Loop, 0},
    {MermaidClip::kLeap, 36, 52, 5, kAnimStep_End, 0},
    {MermaidClip::kDive, 4, 10, 5, kAnimStep_End, 0},
    {MermaidClip::kHurt, 11, 16, 4, kAnimStep_End, 0},
    {MermaidClip::kRest, 28, 35, 6, kAnimStep_Loop, 0},
    {MermaidClip::kFlop, 59, 65, 4, kAnimStep_Loop, 0},
    {MermaidClip::kLand, 54, 58, 6, kAnimStep_End, 0},
    // The fall runs once from 42, then repeats its last six frames (47-52).
    {MermaidClip::kFall, 42, 52, 4, kAnimStep_Jump, 5},
};
static_assert(std::size(kSources) == kMermaidClipCount, "one row per clip");

struct ClipSet {
    std::vector<AnimFrameStep> steps[kMermaidClipCount];
    AnimSequenceDesc clips[kMermaidClipCount];

    ClipSet() {
        for (const ClipSource& source : kSources) {
            const uint32_t i = static_cast<uint32_t>(source.clip);
            std::vector<AnimFrameStep>& out = steps[i];
            for (int16_t frame = source.first; frame <= source.last; ++frame)
                out.push_back({source.duration, frame});
            out.push_back({source.tail, source.loopTo});
            clips[i] =
                MakeAnimSequence("mermaid.anm", PlayerMermaidClips::kPaletteRow, out.data(), out.size());
        }
    }
};

const ClipSet& Clips() {
    static const ClipSet set;
    return set;
}

} // namespace

const AnimSequenceDesc& PlayerMermaidClips::Get(MermaidClip clip) {
    const uint32_t index = static_cast<uint32_t>(clip) < kMermaidClipCount ? static_cast<uint32_t>(clip) : 0;
    return Clips().clips[index];
}
