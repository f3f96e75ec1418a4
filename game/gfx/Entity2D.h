// Everything that lives in the handheld game's 2D world: a state machine byte with its enter hook, a
// position moved by velocity and acceleration within limits, flags and a draw depth. Entities sit in
// the intrusive lists of a scene, and a scene deletes them only at one point of its frame.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"
#include "game/core/Rect.h"
#include "game/core/TileBody.h"

class EntityList2D;
class Scene2D;

// The spawn that made an entity; told when the entity goes (slot 4 of the spawn record).
class SpawnRecord2D {
public:
    virtual ~SpawnRecord2D() = default;
    virtual void OnEntityGone() = 0;
};

class Entity2D {
public:
    enum Flag : uint32_t {
        kFlag_FlipX = 0x1,
        kFlag_FlipY = 0x2,
        kFlag_Hidden = 0x4,
        kFlag_Persistent = 0x8,
        kFlag_AlwaysDrawn = 0x10,
        kFlag_Solid = 0x20,
        kFlag_RotatedBounds = 0x40,
        kFlag_ScaledBounds = 0x80,
    };

    explicit Entity2D(Scene2D* scene) : scene(scene) {}
    virtual ~Entity2D() = default;
    Entity2D(const Entity2D&) = delete;
    Entity2D& operator=(const Entity2D&) = delete;

    // Enters a changed (or forced) state, moves, runs the state machine, counts the frame.
    virtual void Update();
    virtual void Move();
    // Runs once when the state changes, while enteredState still holds the old state.
    virtual void EnterState() {}
    virtual void UpdateState() {}
    virtual void Draw(const FixedVec2& camera) { (void)camera; }
    virtual void DrawPass0(const FixedVec2& camera);
    virtual void DrawPass1(const FixedVec2& camera);
    // 0 or 1: drawn in that pass; 2 both; -1 neither.
    virtual int32_t GetDrawPasses() { return -1; }
    virtual void SetPosition(const FixedVec2& p) { position = p; }
    virtual FixedVec2* GetPosition() { return &position; }
    virtual Fixed* GetVelocityX() { return &velocity.x; }
    virtual Fixed* GetVelocityY() { return &velocity.y; }
    virtual FixedVec2* GetVelocity() { return &velocity; }
    virtual void SetFlipX(bool on) { flags = on ? flags | kFlag_FlipX : flags & ~kFlag_FlipX; }
    virtual void SetFlipY(bool on) { flags = on ? flags | kFlag_FlipY : flags & ~kFlag_FlipY; }
    virtual void GetBounds(Rect& out) { out = Rect{}; }
    virtual void OnDeactivate() {}
    // Queues the entity for deletion by its scene.
    virtual void Destroy();
    virtual void NotifySpawnRecord();
    virtual void GetCollisionBox(CollisionBox& out, uint32_t n) {
        (void)n;
        out = CollisionBox{};
    }
    virtual bool OverlapsCollisionBox(uint32_t n, const TileBody& box);
    virtual bool OverlapsRotated(uint32_t n, const CollisionBox& rotated);
    virtual void OnBeforeDelete() {}

    Entity2D* prev = nullptr;
    Entity2D* next = nullptr;
    uint32_t objectType = 0;
    uint32_t classFlags = 0;
    Scene2D* scene;
    EntityList2D* ownerList = nullptr;
    uint8_t state = 1;
    uint8_t enteredState = 0;
    uint8_t forceEnter = 0;
    uint32_t framesInState = 0;
    FixedVec2 position;
    FixedVec2 previousPosition;
    FixedVec2 velocity;
    FixedVec2 acceleration;
    FixedVec2 maxVelocity{INT32_MAX, INT32_MAX};
    FixedVec2 minVelocity{INT32_MIN, INT32_MIN};
    FixedVec2 scale{kFixedOne, kFixedOne};
    uint16_t angle = 0;
    uint32_t depth = 0;
    SpawnRecord2D* spawnRecord = nullptr;
    uint32_t flags = 0;
    uint8_t alpha = 31;

protected:
    void EnterIfChanged();
};

// Whole pixels, floor division on both axes.
FixedVec2 FixedToPixel(const FixedVec2& point);
