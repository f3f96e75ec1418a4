// A mergirl who lives in water: she rises, turns to the heroine and spits a bubble at her or blows a
// kiss that floats upward, then dives and stays under, out of reach, before surfacing again. Her
// removal, her gem and her contact attack are shared by other enemies, which call them as statics.
#pragma once

#include <cstdint>

#include "game/world/EnemyBase.h"

class Mergirl : public EnemyBase {
public:
    static constexpr uint16_t kContactDamage = 2;
    static constexpr uint8_t kGemColours = 5;

    // The entity's own drop (through its slot), then the base removal: queued for deletion and its spawn
    // disarmed. Once per life: a second call while it is already queued drops nothing more.
    static void DestroyWithDrop(EnemyBase& enemy);
    // One medium gem of a random colour at the enemy's position, depth 1, on its layer's object list.
    static void DropMediumGem(EnemyBase& enemy);
    // The base contact attack, hitting for 2.
    static void StartAttackDamage2(EnemyBase& enemy);
};
