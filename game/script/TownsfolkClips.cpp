/*
 * Turns a compact table of frame ranges into ready animation descriptors for the townsfolk. On the
 * first lookup that finds its type, Clips builds the whole set: Steps expands each Run into steps,
 * and Built stores them beside the descriptors that point to them. Clip then returns pointers into
 * that one static set, so callers may keep them and must not free them. AlternativeRow is a
 * separate small lookup that needs no built clips.
 */
#include "game/script/TownsfolkClips.h"

#include <array>
#include <cstring>
#include <vector>

namespace TownsfolkClips {
namespace {

constexpr int16_t kStepFrames = 6;

// kNone must stay the zero value: clips left out of a kArt row are zero-initialised and so count
// as absent.
enum RunKind : uint8_t { kNone, kLoop, kEnd, kDown, kBounce };

// Frames first..last; kDown plays them from last down to first; kBounce goes up to last and back,
// leaving out both ends on the way back, and loops.
struct Run {
    RunKind kind;
    int16_t first, last;
};

struct TypeArt {
    uint16_t type;
    const char* file;
    uint8_t row;
    Run clips[kClipCount];
};

// Stands in as the turn of types without drawn turn frames. It still ends after its single step,
// so code waiting for the end of a turn gets there.
constexpr Run kFrame0{kEnd, 0, 0};

constexpr TypeArt kArt[] = {
    {46, "npc_tobbel.anm", 14, {{kLoop, 0, 9}, kFrame0, {kLoop, 10, 19}}},
    {47, "npc_hook_master.anm", 0, {{kLoop, 0, 9}, {kEnd, 10, 13}}},
    {48, "npc_march_guy1.anm", 0, {{kLoop, 0, 8}, kFrame0}},
    {49, "npc_march_guy2.anm", 0, {{kLoop, 0, 8}, kFrame0}},
    {50, "npc_march_guy3.anm", 0, {{kBounce, 0, 4}, kFrame0}},
    {51, "npc_barracuda_finbar.anm", 0, {{kLoop, 0, 8}, {kEnd, 9, 12}}},
    {52, "npc_bathwoman.anm", 4, {{kLoop, 0, 10}, kFrame0}},
    {53,
     "npc_tesk.anm",
     11,
     {{kLoop, 10, 15}, {kEnd, 10, 10}, {kLoop, 0, 9}, {kLoop, 16, 20}, {kEnd, 21, 25}, {kDown, 21, 25}}},
    {54, "npc_boy.anm", 0, {{kLoop, 0, 4}, kFrame0, {kLoop, 5, 12}}},
    {56, "npc_coot.anm", 1, {{kLoop, 0, 5}, {kEnd, 6, 10}}},
    {58, "npc_dancer.anm", 2, {{kLoop, 0, 7}, kFrame0}},
    {60, "npc_desertman.anm", 4, {{kLoop, 0, 5}, {kEnd, 6, 10}, {kLoop, 11, 18}}},
    {64, "npc_girl.anm", 6, {{kLoop, 0, 7}, kFrame0, {kLoop, 8, 15}}},
    {65, "npc_guard.anm", 8, {{kLoop, 0, 6}, {kEnd, 7, 10}}},
    {68, "npc_jugwoman.anm", 10, {{kLoop, 0, 7}, {kEnd, 8, 11}, {kLoop, 0, 7}}},
    {69, "npc_mayor.anm", 8, {{kLoop, 0, 3}, kFrame0, {kLoop, 4, 7}, {kLoop, 8, 23}}},
    {70, "npc_merchant.anm", 3, {{kLoop, 0, 4}, kFrame0}},
    {73, "npc_oskel.anm", 13, {{kLoop, 0, 6}, kFrame0, {kLoop, 7, 16}}},
    {76, "npc_rotundwoman.anm", 12, {{kLoop, 0, 3}, {kEnd, 4, 7}, {kLoop, 0, 3}}},
    {77, "npc_sailor.anm", 14, {{kLoop, 0, 4}, {kEnd, 5, 10}}},
};
constexpr size_t kTypes = sizeof kArt / sizeof kArt[0];

struct AltRow {
    uint16_t type;
    uint8_t row;
};
constexpr AltRow kAltRows[] = {{52, 5}, {54, 1},  {56, 2}, {58, 3},  {60, 5}, {64, 7},
                               {65, 9}, {68, 11}, {70, 4}, {76, 13}, {77, 15}};

std::vector<AnimFrameStep> Steps(const Run& run) {
    // Both ends count, so frames 10 to 19 make ten steps.
    const int16_t count = int16_t(run.last - run.first + 1);
    switch (run.kind) {
    case kLoop:
        return MakeAnimRun(run.first, count, kStepFrames, kAnimStep_Loop);
    case kDown:
        return MakeAnimRunDescending(run.first, count, kStepFrames, kAnimStep_End);
    // A bounce from 0 to 4 plays 0 1 2 3 4 3 2 1 and starts over: eight steps, 48 frames.
    // Repeating 4 or 0 on the way back would hold that pose for twice as long.
    case kBounce: {
        std::vector<AnimFrameStep> steps;
        for (int16_t f = run.first; f <= run.last; ++f) steps.push_back({kStepFrames, f});
        for (int16_t f = int16_t(run.last - 1); f > run.first; --f) steps.push_back({kStepFrames, f});
        steps.push_back({kAnimStep_Loop, 0});
        return steps;
    }
    default:
        return MakeAnimRun(run.first, count, kStepFrames, kAnimStep_End);
    }
}

// The descriptors point into the step vectors of the same object, so a copy of Built would still
// refer to the original's steps. It is therefore built in place and handed out only by reference.
struct Built {
    std::vector<AnimFrameStep> steps[kTypes][kClipCount];
    AnimSequenceDesc clips[kTypes][kClipCount] = {};
    bool present[kTypes][kClipCount] = {};

    Built() {
        for (size_t t = 0; t < kTypes; ++t) {
            for (size_t c = 0; c < kClipCount; ++c) {
                const Run& run = kArt[t].clips[c];
                if (run.kind == kNone) continue;
                steps[t][c] = Steps(run);
                AnimSequenceDesc& d = clips[t][c];
                // The descriptors start zeroed and the last byte is never written, so a name cut
                // short is still terminated.
                std::strncpy(d.fileName, kArt[t].file, kAnimFileNameSize - 1);
                d.paletteRow = kArt[t].row;
                d.steps = steps[t][c].data();
                d.stepCount = uint32_t(steps[t][c].size());
                present[t][c] = true;
            }
        }
    }
};

const Built& Clips() {
    static const Built built;
    return built;
}

} // namespace

// The clip bound is checked first because the number indexes the arrays. Type 47 lists only idle
// and turn, so asking for its walk gives null, as does a type such as 55 that has no row.
const AnimSequenceDesc* Clip(uint32_t type, uint32_t clip) {
    if (clip >= kClipCount) return nullptr;
    for (size_t t = 0; t < kTypes; ++t)
        if (kArt[t].type == type) return Clips().present[t][clip] ? &Clips().clips[t][clip] : nullptr;
    return nullptr;
}

// The result is wider than a row and signed so that -1 cannot be mistaken for one.
int32_t AlternativeRow(uint32_t type) {
    for (const AltRow& r : kAltRows)
        if (r.type == type) return r.row;
    return -1;
}

} // namespace TownsfolkClips
