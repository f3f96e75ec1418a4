// Clip step lists written as pieces (runs of frames, markers and the tail) and expanded into steps
// once at start-up, so the tables read like the clips they make.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/core/AnimSequenceDesc.h"

struct AnimClipPiece {
    enum Kind : uint8_t { kRun, kMarker, kEnd, kLoop, kJump } kind;
    int16_t first = 0, last = 0, duration = 0;
};

using AnimClipPieces = std::initializer_list<AnimClipPiece>;

// Appends the steps of pieces to out. A run whose first frame is after its last plays backwards.
void AppendAnimClipPieces(std::vector<AnimFrameStep>& out, AnimClipPieces pieces);

// The short names the clip tables are written with.
namespace clip_pieces {

// Frames first to last, each for duration ticks.
constexpr AnimClipPiece R(int16_t first, int16_t last, int16_t duration) {
    return {AnimClipPiece::kRun, first, last, duration};
}
// One frame for duration ticks.
constexpr AnimClipPiece F(int16_t frame, int16_t duration) {
    return {AnimClipPiece::kRun, frame, frame, duration};
}
// A marker publishing value.
constexpr AnimClipPiece M(int16_t value) {
    return {AnimClipPiece::kMarker, value, 0, 0};
}
// Continue at step.
constexpr AnimClipPiece J(int16_t step) {
    return {AnimClipPiece::kJump, step, 0, 0};
}
constexpr AnimClipPiece kEnd{AnimClipPiece::kEnd};
constexpr AnimClipPiece kLoop{AnimClipPiece::kLoop};

} // namespace clip_pieces
