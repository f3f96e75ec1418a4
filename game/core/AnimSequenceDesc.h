// Animation clips of the handheld game: a sprite sheet, a palette row and a list of steps. The lists
// are program data; some are generated once at start-up by the run builders below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A step: code 0 or more shows frame set `value` for `code` ticks (0 counts as 1); negative codes are
// control steps.
struct AnimFrameStep {
    int16_t code;
    int16_t value;
};
static_assert(sizeof(AnimFrameStep) == 4, "two s16 per step");

constexpr int16_t kAnimStep_End = -1;    // keep the last frame, report the clip finished
constexpr int16_t kAnimStep_Loop = -2;   // continue at step 0
constexpr int16_t kAnimStep_Marker = -9; // publish value for this tick, continue with the next step
constexpr int16_t kAnimStep_Jump = -10;  // continue at step value

constexpr size_t kAnimFileNameSize = 32;

// The file name is padded with zeros. stepCount bounds the list: jumps and indices outside it are
// refused by the stepper instead of reading past the list.
struct AnimSequenceDesc {
    char fileName[kAnimFileNameSize];
    uint32_t paletteRow; // 0..15
    const AnimFrameStep* steps;
    uint32_t stepCount;
};

// Builds a descriptor over a constant list.
template <size_t N>
constexpr AnimSequenceDesc MakeAnimSequence(const char (&name)[N], uint32_t paletteRow,
                                            const AnimFrameStep* steps, size_t stepCount) {
    static_assert(N <= kAnimFileNameSize, "file names have at most 31 characters");
    AnimSequenceDesc desc{};
    for (size_t i = 0; i < N; ++i) desc.fileName[i] = name[i];
    desc.paletteRow = paletteRow;
    desc.steps = steps;
    desc.stepCount = static_cast<uint32_t>(stepCount);
    return desc;
}

// Generated lists. tail is kAnimStep_End or kAnimStep_Loop.
// Frames first, first+1, ..., first+count-1, each for duration ticks, then tail.
std::vector<AnimFrameStep> MakeAnimRun(int16_t first, int16_t count, int16_t duration, int16_t tail);
// The same frames from first+count-1 down to first (doors and gates closing), then tail.
std::vector<AnimFrameStep> MakeAnimRunDescending(int16_t first, int16_t count, int16_t duration,
                                                 int16_t tail);
// A run with one marker step inserted after its afterFrames-th frame, then the end step.
std::vector<AnimFrameStep> MakeAnimRunWithMarker(int16_t first, int16_t count, int16_t duration,
                                                 int16_t afterFrames, int16_t markerValue);
