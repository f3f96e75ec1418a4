// The breakable blocks and the golem statue: their registration with the entity factory, the maker of
// the colour blocks that script layers place, and what the three share (the taken flag in the save
// slot, a scene palette on the sprite, the rubble, and the rebound of the charging elephant).
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/world/LevelObjectSpawn.h"

class DebrisBurst;
class EntityEnvironment;
class EntityLayer;
class GameEntity;

namespace Blocks {

// Registers BashBlock, ColourBlock and GolemStatue with the entity factory.
void Install();

// The object of a script layer's record that is a block (types 86 and 135-138), not yet in any list;
// none for other types.
GameEntity* CreateLayerObject(EntityEnvironment* environment, EntityLayer* layer,
                              const LevelObjectRecord& record);

// The taken flag (list, index) of the current save slot; index 0 is no flag, never taken or set.
bool Taken(uint8_t list, uint8_t index);
void MarkTaken(uint8_t list, uint8_t index);

// The sprite draws with the named scene palette from now on (kept as it was when it is missing).
void UseScenePalette(GameEntity& entity, const char* name);

// The rubble of a broken block: count pieces of "bashblock_pieces.anm" in row 3 of the global palette,
// above px over the owner's position at its draw depth, in its layer's effect list, moved on two frames
// at once.
DebrisBurst* Shatter(GameEntity& owner, uint32_t count, Fixed above);

// The current form of the live form manager is told its charge was stopped.
void StopCharge();

} // namespace Blocks
