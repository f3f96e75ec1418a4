// The body attack most regular enemies share: unlike the base's, it needs neither health nor a
// non-empty attack box, only the heroine on the same layer with her body inside box 2.
#pragma once

class EnemyBase;
class GameEntity;

// The heroine when she stands on the enemy's layer with her box 1 inside its box 2, else none.
GameEntity* HeroineInContactBox(EnemyBase& enemy);
void EnemyContactAttack(EnemyBase& enemy);
