// The base of every enemy and boss: a game entity whose behaviour object names its next state when the
// current one has run its time, with a default step per state (walking with wall and ledge checks,
// gravity, friction), a body attack against the heroine, burning, a hurt flash and cry, and the commands
// level scripts post for scripted enemies.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"

class AiBehavior;
class SpawnZone;

class EnemyBase : public GameEntity {
public:
    enum State : uint8_t {
        kState_Idle = 2,
        kState_Walk = 3,
        kState_Move = 4,
        kState_Hurt = 9,
        kState_Dead = 11,
        kState_Attack = 12,
        kState_Turn = 15,
    };
    enum ActorEvent : uint8_t { kActor_WalkTo = 194, kActor_SetState = 195, kActor_Ping = 218 };
    static constexpr uint16_t kBurnFrames = 1000;
    static constexpr uint32_t kBurnColour = 0xFF6060;
    // The hurt cry: one of two strikes, by the parity of the roll.
    static constexpr int32_t kSoundHurtEven = 213;
    static constexpr int32_t kSoundHurtOdd = 212;
    static constexpr uint32_t kClassEnemy = 4;

    EnemyBase(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
              uint32_t animationAsset, uint32_t paletteAsset, LevelObjectSpawn* spawn);
    // Counts the enemy out of its spawn zone; the derived class deletes its behaviour.
    ~EnemyBase() override;

    void Update() override;
    void EnterState() override;
    void UpdateState() override;
    void OnDeactivate() override {} // the spawn stays with its region group; enemies are never solid
    bool OverlapsCollisionBox(uint32_t n, const TileBody& box) override;
    void UpdateDrawDepth() override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override;
    void TakeHit(AttackRecord& record) override;
    void OnHurt(const AttackRecord& record) override { (void)record; }

    virtual void UpdateBehavior();
    virtual void HandleActorEvents();
    virtual void RunState();
    virtual void StateHook() {}
    virtual void UpdateAnimation() {}
    virtual void AfterUpdate() {}
    virtual void ContactAttack();
    virtual void ApplyFriction();
    virtual void StartAttack();

    void UpdateBurning();
    // The heroine stands on this layer within range (Fixed) on both axes.
    bool IsPlayerNear(Fixed range);
    void PlayAnimationOrFallback(const AnimSequenceDesc* wanted, const AnimSequenceDesc* fallback);

    AttackRecord contactAttack;
    uint16_t burnTick = 0;
    uint16_t burnInterval = 120;
    uint16_t walkAccel = 768;
    uint16_t walkSpeed = 2048;
    uint16_t gravity = 8192;
    uint16_t airWalkGravity = 2048;
    AiBehavior* ai = nullptr;
    SpawnZone* spawner = nullptr; // the zone that made this enemy, none once either is gone

private:
    uint16_t m_burnAttackId = 0; // the id of the last fire hit the enemy gave itself
};
