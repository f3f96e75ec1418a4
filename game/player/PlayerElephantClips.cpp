#include "game/player/PlayerElephantClips.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace {

// A run of frames shown for ticks each, a marker, or a tail step.
struct Piece {
    enum Kind : uint8_t { kRun, kMarker, kEnd, kLoop, kJump } kind;
    int16_t first = 0, last = 0, ticks = 0;
};

constexpr Piece R(int16_t first, int16_t last, int16_t ticks) {
    return {Piece::kRun, first, last, ticks};
}
constexpr Piece M(int16_t value) {
    return {Piece::kMarker, value, 0, 0};
}
constexpr Piece J(int16_t step) {
    return {Piece::kJump, step, 0, 0};
}
constexpr Piece kEnd{Piece::kEnd};
constexpr Piece kLoop{Piece::kLoop};
constexpr int16_t kStep = PlayerElephantClips::kMarker_Step;

struct ClipSource {
    ElephantClip clip;
    std::initializer_list<Piece> pieces;
};

const ClipSource kSources[] = {
    {ElephantClip::kIdle, {R(17, 22, 6), kLoop}},
    {ElephantClip::kWalk,
     {R(32, 33, 3), M(kStep), R(34, 35, 3), M(kStep), R(36, 38, 3), M(kStep), R(39, 39, 3), kLoop}},
    {ElephantClip::kJump, {R(23, 24, 4), kEnd}},
    {ElephantClip::kApex, {R(25, 25, 4), kEnd}},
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
        for (const ClipSource& source : kSources) {
            const uint32_t index = static_cast<uint32_t>(source.clip);
            std::vector<AnimFrameStep>& out = steps[index];
            for (const Piece& piece : source.pieces) {
                switch (piece.kind) {
                case Piece::kRun:
                    for (int16_t frame = piece.first; frame <= piece.last; ++frame)
                        out.push_back({piece.ticks, frame});
                    break;
                case Piece::kMarker:
                    out.push_back({kAnimStep_Marker, piece.first});
                    break;
                case Piece::kEnd:
                    out.push_back({kAnimStep_End, 0});
                    break;
                case Piece::kLoop:
                    out.push_back({kAnimStep_Loop, 0});
                    break;
                case Piece::kJump:
                    out.push_back({kAnimStep_Jump, piece.first});
                    break;
                }
            }
            clips[index] =
                MakeAnimSequence("elephant.anm", PlayerElephantClips::kPaletteRow, out.data(), out.size());
        }
    }
};

const ClipSet& Clips() {
    static const ClipSet set;
    return set;
}

} // namespace

const AnimSequenceDesc& PlayerElephantClips::Get(ElephantClip clip) {
    const uint32_t index = static_cast<uint32_t>(clip);
    return Clips().clips[index < kElephantClipCount ? index : 0];
}
