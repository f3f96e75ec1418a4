/*
 * Tests whether an enemy is touching the heroine and, if so, delivers its contact attack to her.
 */
#include "game/enemies/EnemyContactAttack.h"

#include "game/core/TileBody.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"

GameEntity* HeroineInContactBox(EnemyBase& enemy) {
    GameEntity* heroine = enemy.environment ? enemy.environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != enemy.layer) return nullptr;
    CollisionBox target;
    heroine->GetCollisionBox(target, 1);
    CollisionBox own;
    enemy.GetCollisionBox(own, 2);
    return BoxesOverlap(own, target) ? heroine : nullptr;
}

void EnemyContactAttack(EnemyBase& enemy) {
    GameEntity* heroine = HeroineInContactBox(enemy);
    if (!heroine) return;
    // The attack record belongs to the enemy and is reused, so its source is refreshed from the
    // current position before delivery.
    enemy.contactAttack.source = enemy.position;
    enemy.DeliverAttack(*heroine, enemy.contactAttack, false);
}
