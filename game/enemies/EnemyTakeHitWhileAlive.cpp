/*
 * Forwards hits by qualified call, so an overriding TakeHit can use this without recursing.
 */
#include "game/enemies/EnemyTakeHitWhileAlive.h"

#include "game/world/EnemyBase.h"

void EnemyTakeHitWhileAlive(EnemyBase& enemy, AttackRecord& record) {
    if (enemy.health != 0) enemy.EnemyBase::TakeHit(record);
}
