/*
 * Builds the animation sequences from a table of frame ranges that loop, end or jump back. The
 * whole set is made once, on the first lookup: each row's pieces are expanded into a step list
 * that the set keeps, and the clip's sequence is made over that list. Lookups return references
 * into this one static set.
 */
#include "game/player/PlayerMermaidClips.h"

#include <iterator>
#include <vector>

#include "game/core/AnimClipPieces.h"

namespace {

using namespace clip_pieces;

struct MermaidClipSource {
    MermaidClip clip;
    AnimClipPieces pieces;
};

const MermaidClipSource kMermaidSources[] = {
    {MermaidClip::kIdle, {R(17, 27, 6), kLoop}},
    {MermaidClip::kSwim, {R(66, 71, 6), kLoop}},
    {MermaidClip::kSwimUp, {R(78, 83, 4), kLoop}},
    {MermaidClip::kSwimDown, {R(72, 77, 4), kLoop}},
    {MermaidClip::kHover, {R(17, 23, 6), kLoop}},
    {MermaidClip::kRam, {R(0, 3, 3), kLoop}},
    {MermaidClip::kLeap, {R(36, 52, 5), kEnd}},
    {MermaidClip::kDive, {R(4, 10, 5), kEnd}},
    {MermaidClip::kHurt, {R(11, 16, 4), kEnd}},
    {MermaidClip::kRest, {R(28, 35, 6), kLoop}},
    {MermaidClip::kFlop, {R(59, 65, 4), kLoop}},
    {MermaidClip::kLand, {R(54, 58, 6), kEnd}},
    // The fall runs once from 42, then repeats its last six frames (47-52).
    {MermaidClip::kFall, {R(42, 52, 4), J(5)}},
};
// Counts rows only, so each clip must be listed exactly once; row order is free, as the
// constructor indexes by clip value.
static_assert(std::size(kMermaidSources) == kMermaidClipCount, "one row per clip");

struct MermaidClipSet {
    std::vector<AnimFrameStep> steps[kMermaidClipCount];
    AnimSequenceDesc clips[kMermaidClipCount];

    MermaidClipSet() {
        for (const MermaidClipSource& source : kMermaidSources) {
            const uint32_t i = static_cast<uint32_t>(source.clip);
            std::vector<AnimFrameStep>& out = steps[i];
            AppendAnimClipPieces(out, source.pieces);
            // The data pointer is taken after the pieces are appended, since growing the vector
            // would move its steps.
            clips[i] =
                MakeAnimSequence("mermaid.anm", PlayerMermaidClips::kPaletteRow, out.data(), out.size());
        }
    }
};

const MermaidClipSet& TheMermaidClips() {
    static const MermaidClipSet set;
    return set;
}

} // namespace

const AnimSequenceDesc& PlayerMermaidClips::Get(MermaidClip clip) {
    const uint32_t index = static_cast<uint32_t>(clip) < kMermaidClipCount ? static_cast<uint32_t>(clip) : 0;
    return TheMermaidClips().clips[index];
}
