#include "game/enemies/EnemyContactAttack.h"

#include "game/core/TileBody.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityEnvironment.h"

void EnemyContactAttack(EnemyBase& enemy) {
    GameEntity* heroine = enemy.environment ? enemy.environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != enemy.layer) return;
    CollisionBox target;
    heroine->GetCollisionBox(target, 1);
    CollisionBox own;
    enemy.GetCollisionBox(own, 2);
    if (!BoxesOverlap(own, target)) return;
    enemy.contactAttack.source = enemy.position;
    enemy.DeliverAttack(*heroine, enemy.contactAttack, false);
}
