// The one-of-a-kind items: what they share (the taken flag of their record, the inventory, the slot's
// packed counts) and the registration of the placed ones with the entity factory.
#pragma once

#include <cstdint>

#include "game/world/LevelObjectSpawn.h"

class EntityEnvironment;

namespace ItemPickups {

// Record bytes of the family.
constexpr uint32_t kByteObjectType = 1, kByteFlagIndex = 3, kByteFlagList = 4, kByteFlags = 6;
constexpr uint32_t kPaletteGlobal = 336;   // "master_global_palette_1.scn"
constexpr uint32_t kPaletteUncommon = 345; // "master_uncommon_palette_1.scn"
constexpr uint32_t kPaletteBottom = 329;   // "master_bttm_palette_1.scn"
constexpr uint16_t kDepthBias = 99;
constexpr int32_t kSoundTaken = 2; // "EFFECTS_ACTION_WRONG"

// The save slot's taken flag of a record (list byte 4, index byte 3).
bool IsTaken(const LevelObjectRecord& record);
void SetTaken(const LevelObjectRecord& record);
// Gives the level's inventory the item; nothing without a level or a subscreen.
void GiveItem(EntityEnvironment* environment, uint32_t item);

// The slot's packed counts: heart holders (bits 10-12 of the gem word), warp squids (bits 5-6 of the
// ability word) and keys (a byte). Each setter wraps the value into its field.
uint8_t WarpSquids();
void SetWarpSquids(uint8_t count);
void SetHeartHolders(uint8_t count);
uint8_t Keys();
void SetKeys(uint8_t count);

// Registers the placed items (heart holders, warp squids, transformations, the flag item).
void Install();

} // namespace ItemPickups
