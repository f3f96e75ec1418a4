/*
 * Turns a table of frame pieces into the ready-made animation sequences that the monkey form looks
 * up by clip. The first lookup builds the whole set in one shared object, expanding each row into
 * a step list and wrapping that list in a sequence; later lookups only index the result.
 */
#include "game/player/PlayerMonkeyClips.h"

#include <vector>

#include "game/core/AnimClipPieces.h"

namespace {

using namespace clip_pieces;

struct MonkeyClipSource {
    MonkeyClip clip;
    uint32_t paletteRow;
    AnimClipPieces pieces;
};

constexpr int16_t kMonkeyClipsUp = PlayerMonkeyClips::kSoundClimbUp, kMonkeyClipsDown = PlayerMonkeyClips::kSoundClimbDown;

const MonkeyClipSource kMonkeySources[] = {
    {MonkeyClip::kIdle, 0, {R(10, 25, 4), kLoop}},
    {MonkeyClip::kWalk, 0, {R(55, 64, 3), kLoop}},
    {MonkeyClip::kRun, 0, {R(45, 54, 2), kLoop}},
    {MonkeyClip::kAirborne, 0, {R(26, 27, 4), kLoop}},
    {MonkeyClip::kLand, 0, {R(28, 32, 4), kEnd}},
    {MonkeyClip::kHurt, 0, {R(4, 9, 4), kEnd}},
    {MonkeyClip::kHang, 0, {R(41, 44, 6), kLoop}},
    {MonkeyClip::kClimbUp, 0, {R(33, 34, 4), M(kMonkeyClipsUp), R(35, 38, 4), M(kMonkeyClipsUp), R(39, 40, 4), kLoop}},
    {MonkeyClip::kClimbDown, 0, {R(40, 38, 3), M(kMonkeyClipsDown), R(37, 33, 3), M(kMonkeyClipsDown), kLoop}},
    {MonkeyClip::kWallCling, 0, {R(69, 71, 4), kLoop}},
    {MonkeyClip::kWallLean, 0, {R(72, 73, 5), kEnd}},
    {MonkeyClip::kWallClimb, 0, {R(65, 68, 4), kLoop}},
    {MonkeyClip::kWallLeap, 1, {R(0, 3, 5), kLoop}},
};
// Guards only the row count. Rows are filed by their clip value, not by position, so their order
// is free, but each clip must appear exactly once.
static_assert(sizeof(kMonkeySources) / sizeof(kMonkeySources[0]) == kMonkeyClipCount, "one row per clip");

struct MonkeyClipSet {
    std::vector<AnimFrameStep> steps[kMonkeyClipCount];
    AnimSequenceDesc clips[kMonkeyClipCount];

    MonkeyClipSet() {
        static constexpr char kName[] = "monkey.anm";
        for (const MonkeyClipSource& source : kMonkeySources) {
            const uint32_t i = static_cast<uint32_t>(source.clip);
            // Append first, then take data(): growing a vector can move its storage.
            AppendAnimClipPieces(steps[i], source.pieces);
            clips[i] = MakeAnimSequence(kName, source.paletteRow, steps[i].data(), steps[i].size());
        }
    }
};

const MonkeyClipSet& TheMonkeyClips() {
    static const MonkeyClipSet set;
    return set;
}

} // namespace

const AnimSequenceDesc& PlayerMonkeyClips::Get(MonkeyClip clip) {
    // kCount itself is out of range and lands on index 0, kIdle.
    const uint32_t index = static_cast<uint32_t>(clip) < kMonkeyClipCount ? static_cast<uint32_t>(clip) : 0;
    return TheMonkeyClips().clips[index];
}
