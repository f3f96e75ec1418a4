#include "game/enemies/Mergirl.h"

#include "game/core/GameRandom.h"
#include "game/gfx/Scene2D.h"
#include "game/level/Gem.h"
#include "game/world/EntityLayer.h"

void Mergirl::DestroyWithDrop(EnemyBase& enemy) {
    // Already queued: the drop was made when it first went.
    if (enemy.scene && enemy.ownerList == &enemy.scene->deleteQueue) return;
    enemy.DropItem();
    enemy.GameEntity::Destroy();
}

void Mergirl::DropMediumGem(EnemyBase& enemy) {
    const int colour = GameRand() % int(kGemColours);
    Gem* gem = Gem::CreateDrop(enemy.environment, enemy.layer, colour, Gem::kSize_Medium);
    gem->position = gem->previousPosition = enemy.position;
    gem->depth = 1;
    if (enemy.layer)
        enemy.layer->AppendObject(gem);
    else
        delete gem;
}

void Mergirl::StartAttackDamage2(EnemyBase& enemy) {
    enemy.EnemyBase::StartAttack();
    enemy.contactAttack.damage = kContactDamage;
}
