/*
 * Flattens pieces into the step list that the stepper plays, adding to whatever the list already
 * holds.
 */
#include "game/core/AnimClipPieces.h"

void AppendAnimClipPieces(std::vector<AnimFrameStep>& out, AnimClipPieces pieces) {
    for (const AnimClipPiece& piece : pieces) {
        switch (piece.kind) {
        case AnimClipPiece::kRun: {
            const int16_t step = piece.first <= piece.last ? 1 : -1;
            // The exit test comes after the push, so the last frame is included and a one-frame
            // run works: R(5, 3, 4) gives frames 5, 4, 3.
            for (int16_t frame = piece.first;; frame = static_cast<int16_t>(frame + step)) {
                out.push_back({piece.duration, frame});
                if (frame == piece.last) break;
            }
            break;
        }
        case AnimClipPiece::kMarker:
            out.push_back({kAnimStep_Marker, piece.first});
            break;
        case AnimClipPiece::kEnd:
            out.push_back({kAnimStep_End, 0});
            break;
        case AnimClipPiece::kLoop:
            out.push_back({kAnimStep_Loop, 0});
            break;
        case AnimClipPiece::kJump:
            // The target is an absolute index into the finished list, counting expanded steps and
            // not pieces.
            out.push_back({kAnimStep_Jump, piece.first});
            break;
        }
    }
}
