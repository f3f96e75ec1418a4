// The hit of enemies that die by their own death state: once health is gone, further hits (the burn's
// included) do nothing, so the death state is not entered twice.
#pragma once

class EnemyBase;
struct AttackRecord;

void EnemyTakeHitWhileAlive(EnemyBase& enemy, AttackRecord& record);
