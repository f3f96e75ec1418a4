// Writes "sound.fev", the sound project: categories (index 0 "master"), groups, and events whose id is
// their index, each with its 16-bit PCM. Little-endian throughout:
//   "QZFV", u32 version 1, u32 category count, u32 group count, u32 event count;
//   category: u16 name length, name, i32 parent (-1 for "master" only, else an earlier index), f32 volume;
//   group: u16 name length, name, i32 parent (-1 or an earlier index);
//   event: u16 name length, name, i32 group, i32 category, u8 flags (1 loop, 2 3D), f32 volume,
//          u32 maximum instances (1..256), u32 sync point count, u32 sync points in ms,
//          u16 channels (1 or 2), u32 rate, u32 frame count, i16 samples (interleaved).
#pragma once

#include <cstdint>
#include <vector>

#include "sys/sound/sound.h"

std::vector<uint8_t> WriteSoundProject(const sys::sound::ProjectDef& project);

// A sine tone of `frequency` Hz at `amplitude` (0..32767), mono at `rate`.
std::vector<int16_t> MakeToneSamples(double frequency, double seconds, uint32_t rate, int amplitude);

// The game's project: all 255 cues of the cue table, each a short tone (frames at 48 kHz) whose pitch
// rises with its id. Music and cues named AMBIENCE or LOOP loop until stopped; the rest end. Categories
// "master", "music", "sfx"; groups "effects" and "music".
sys::sound::ProjectDef MakeCueProject(uint32_t framesPerCue, uint32_t maxInstances = 8);
