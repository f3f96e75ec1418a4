/*
 * Generates step lists for clips whose frames run in sequence. One helper writes the frames and
 * each builder adds the closing control step. A descriptor stores only a pointer to its steps, so
 * the returned vector must outlive it and stay unchanged.
 */
#include "game/core/AnimSequenceDesc.h"

namespace {

void AppendFrames(std::vector<AnimFrameStep>& steps, int16_t first, int16_t count, int16_t duration,
                  bool descending) {
    for (int16_t i = 0; i < count; ++i) {
        // With first 10 and count 3 this gives 10, 11, 12, or 12, 11, 10 when descending.
        const int frame = descending ? first + count - 1 - i : first + i;
        steps.push_back({duration, static_cast<int16_t>(frame)});
    }
}

} // namespace

std::vector<AnimFrameStep> MakeAnimRun(int16_t first, int16_t count, int16_t duration, int16_t tail) {
    std::vector<AnimFrameStep> steps;
    // One extra slot for the tail. A negative count would otherwise turn into a huge unsigned
    // size.
    steps.reserve(count > 0 ? count + 1 : 1);
    AppendFrames(steps, first, count, duration, false);
    steps.push_back({tail, 0});
    return steps;
}

std::vector<AnimFrameStep> MakeAnimRunDescending(int16_t first, int16_t count, int16_t duration,
                                                 int16_t tail) {
    std::vector<AnimFrameStep> steps;
    steps.reserve(count > 0 ? count + 1 : 1);
    AppendFrames(steps, first, count, duration, true);
    steps.push_back({tail, 0});
    return steps;
}

std::vector<AnimFrameStep> MakeAnimRunWithMarker(int16_t first, int16_t count, int16_t duration,
                                                 int16_t afterFrames, int16_t markerValue) {
    // Keeps the marker inside the run: with count 4, afterFrames 9 becomes 4 and the marker lands
    // just before the end step.
    if (afterFrames < 0) afterFrames = 0;
    if (afterFrames > count) afterFrames = count;
    std::vector<AnimFrameStep> steps;
    steps.reserve(count > 0 ? count + 2 : 2);
    AppendFrames(steps, first, afterFrames, duration, false);
    steps.push_back({kAnimStep_Marker, markerValue});
    AppendFrames(steps, static_cast<int16_t>(first + afterFrames), static_cast<int16_t>(count - afterFrames),
                 duration, false);
    steps.push_back({kAnimStep_End, 0});
    return steps;
}
