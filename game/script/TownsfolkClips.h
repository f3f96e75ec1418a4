// The clips of the townsfolk's shared character art by object type, every step six frames: 0 idle
// (loop), 1 turn (end), 2 walk (loop) and, for two types, 3 to 5 for scripted scenes. The palette row of
// a type's alternative colours.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"

namespace TownsfolkClips {

constexpr uint32_t kClipCount = 6;
constexpr uint32_t kIdle = 0, kTurn = 1, kWalk = 2;

// None for a type without art here or a clip its art does not have.
const AnimSequenceDesc* Clip(uint32_t type, uint32_t clip);
// -1 for a type without alternative colours.
int32_t AlternativeRow(uint32_t type);

} // namespace TownsfolkClips
