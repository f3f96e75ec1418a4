// The body attack most regular enemies share: unlike the base's, it needs neither health nor a
// non-empty attack box, only the heroine on the same layer with her body inside box 2.
#pragma once

class EnemyBase;

void EnemyContactAttack(EnemyBase& enemy);
