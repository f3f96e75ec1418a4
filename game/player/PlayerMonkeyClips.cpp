#include "game/player/PlayerMonkeyClips.h"

#include <initializer_list>
#include <vector>

namespace {

// One piece of a clip: a run of frames (counted down when first is after last), a marker or the tail.
struct Piece {
    enum Kind : uint8_t { kRun, kMarker, kEnd, kLoop } kind;
    int16_t first = 0, last = 0, duration = 0;
};

constexpr Piece R(int16_t first, int16_t last, int16_t duration) {
    return {Piece::kRun, first, last, duration};
}
constexpr Piece M(int16_t value) {
    return {Piece::kMarker, value, 0, 0};
}
constexpr Piece kEnd{Piece::kEnd};
constexpr Piece kLoop{Piece::kLoop};

struct ClipSource {
    MonkeyClip clip;
    uint32_t paletteRow;
    std::initializer_list<Piece> pieces;
};

constexpr int16_t kUp = PlayerMonkeyClips::kSoundClimbUp, kDown = PlayerMonkeyClips::kSoundClimbDown;

const ClipSource kSources[] = {
    {MonkeyClip::kIdle, 0, {R(10, 25, 4), kLoop}},
    {MonkeyClip::kWalk, 0, {R(55, 64, 3), kLoop}},
    {MonkeyClip::kRun, 0, {R(45, 54, 2), kLoop}},
    {MonkeyClip::kAirborne, 0, {R(26, 27, 4), kLoop}},
    {MonkeyClip::kLand, 0, {R(28, 32, 4), kEnd}},
    {MonkeyClip::kHurt, 0, {R(4, 9, 4), kEnd}},
    {MonkeyClip::kHang, 0, {R(41, 44, 6), kLoop}},
    {MonkeyClip::kClimbUp, 0, {R(33, 34, 4), M(kUp), R(35, 38, 4), M(kUp), R(39, 40, 4), kLoop}},
    {MonkeyClip::kClimbDown, 0, {R(40, 38, 3), M(kDown), R(37, 33, 3), M(kDown), kLoop}},
    {MonkeyClip::kWallCling, 0, {R(69, 71, 4), kLoop}},
    {MonkeyClip::kWallLean, 0, {R(72, 73, 5), kEnd}},
    {MonkeyClip::kWallClimb, 0, {R(65, 68, 4), kLoop}},
    {MonkeyClip::kWallLeap, 1, {R(0, 3, 5), kLoop}},
};
static_assert(sizeof(kSources) / sizeof(kSources[0]) == kMonkeyClipCount, "one row per clip");

void Append(std::vector<AnimFrameStep>& out, std::initializer_list<Piece> pieces) {
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::kRun: {
            const int16_t step = piece.first <= piece.last ? 1 : -1;
            for (int16_t frame = piece.first;; frame = static_cast<int16_t>(frame + step)) {
                out.push_back({piece.duration, frame});
                if (frame == piece.last) break;
            }
            break;
        }
        case Piece::kMarker:
            out.push_back({kAnimStep_Marker, piece.first});
            break;
        case Piece::kEnd:
            out.push_back({kAnimStep_End, 0});
            break;
        case Piece::kLoop:
            out.push_back({kAnimStep_Loop, 0});
            break;
        }
    }
}

struct ClipSet {
    std::vector<AnimFrameStep> steps[kMonkeyClipCount];
    AnimSequenceDesc clips[kMonkeyClipCount];

    ClipSet() {
        static constexpr char kName[] = "monkey.anm";
        for (const ClipSource& source : kSources) {
            const uint32_t i = static_cast<uint32_t>(source.clip);
            Append(steps[i], source.pieces);
            clips[i] = MakeAnimSequence(kName, source.paletteRow, steps[i].data(), steps[i].size());
        }
    }
};

const ClipSet& Clips() {
    static const ClipSet set;
    return set;
}

} // namespace

const AnimSequenceDesc& PlayerMonkeyClips::Get(MonkeyClip clip) {
    const uint32_t index = static_cast<uint32_t>(clip) < kMonkeyClipCount ? static_cast<uint32_t>(clip) : 0;
    return Clips().clips[index];
}
