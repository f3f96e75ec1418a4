/*
 * Builds the elephant's clips from a compact table of frame ranges, markers, jumps and ends. The
 * first request expands the whole table into step lists and wraps each list as a clip; later
 * requests just index the finished set.
 */
#include "game/player/PlayerElephantClips.h"

#include <array>
#include <vector>

#include "game/core/AnimClipPieces.h"

namespace {

using namespace clip_pieces;

constexpr int16_t kStep = PlayerElephantClips::kMarker_Step;

struct ClipSource {
    ElephantClip clip;
    AnimClipPieces pieces;
};

const ClipSource kSources[] = {
    {ElephantClip::kIdle, {R(17, 22, 6), kLoop}},
    {ElephantClip::kWalk,
     {R(32, 33, 3), M(kStep), R(34, 35, 3), M(kStep), R(36, 38, 3), M(kStep), F(39, 3), kLoop}},
    {ElephantClip::kJump, {R(23, 24, 4), kEnd}},
    {ElephantClip::kApex, {F(25, 4), kEnd}},
    // After the first pass the fall swings between its last two frames.
    {ElephantClip::kFall, {R(26, 28, 4), J(1)}},
    {ElephantClip::kHurt, {R(13, 16, 6), kEnd}},
    {ElephantClip::kLand, {R(29, 31, 3), kEnd}},
    {ElephantClip::kStomp, {R(0, 2, 3), J(1)}},
    {ElephantClip::kStompImpact, {R(3, 7, 3), kEnd}},
    {ElephantClip::kCharge, {R(8, 11, 3), kLoop}},
};
static_assert(std::size(kSources) == kElephantClipCount, "one row per clip");

struct ClipSet {
    std::array<std::vector<AnimFrameStep>, kElephantClipCount> steps;
    std::array<AnimSequenceDesc, kElephantClipCount> clips{};

    ClipSet() {
        // Rows are stored by clip number, so their order is free, but each clip needs exactly one
        // row: the assert checks the count, and a repeated row would append to the same steps and
        // leave another clip empty.
        for (const ClipSource& source : kSources) {
            const uint32_t index = static_cast<uint32_t>(source.clip);
            std::vector<AnimFrameStep>& out = steps[index];
            AppendAnimClipPieces(out, source.pieces);
            clips[index] =
                MakeAnimSequence("elephant.anm", PlayerElephantClips::kPaletteRow, out.data(), out.size());
        }
    }
};

const ClipSet& Clips() {
    // Built once and kept, so a clip has one address; the elephant form compares those addresses
    // to see which clip is playing.
    static const ClipSet set;
    return set;
}

} // namespace

const AnimSequenceDesc& PlayerElephantClips::Get(ElephantClip clip) {
    const uint32_t index = static_cast<uint32_t>(clip);
    return Clips().clips[index < kElephantClipCount ? index : 0];
}
