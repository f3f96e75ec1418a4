// The burst of bones some enemies die in: ten pieces of "bone.anm" in row 12 of the enemy palette,
// drawn at the enemy's depth.
#pragma once

#include "game/core/Fixed.h"

class GameEntity;

// Nothing without a layer.
void BurstIntoBones(GameEntity& enemy, const FixedVec2& at);
