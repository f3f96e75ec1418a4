// The camera of a loaded level: follows the heroine's current form, or an entity it is handed (a
// script's actor, a zone), or nothing, keeping the followed position near the middle of the screen. Resting
// (arrived) it sits on its target every frame; following, it accelerates towards the target, never further
// than the remaining distance, and rests again when it stops, comes within 4 px or its steps become short.
// The level copies the room rectangle into bounds.
#pragma once

#include <cstdint>

#include "game/gfx/Camera2D.h"
#include "game/world/GameEntity.h"

class LevelCamera : public Camera2D {
public:
    static constexpr Fixed kStartSpeed = 8448;
    static constexpr Fixed kMinSpeed = 2048;
    static constexpr Fixed kMaxSpeed = 61440;
    static constexpr Fixed kShortStep = 128;
    // Lifts the view so that the followed position stands below the centre (about 31 px).
    static constexpr Fixed kTargetLift = 126912;

    // The target point for a followed position: whole pixels, less half the screen and the lift.
    static FixedVec2 TargetFor(const FixedVec2& followedPosition);

    // Slot of Move: one step of the follow.
    void Move() override { Update(); }
    void Update();
    // The base clamp; resting, the view then sits on whole pixels; following, a camera that did not
    // move comes to rest and the clamp records which axes it held.
    void Clamp() override;

    enum FollowMode : uint8_t { kFollow_Heroine = 0, kFollow_Entity = 1, kFollow_Nothing = 2 };

    // Follows entity from now on; none makes the camera follow nothing. Once the entity is deleted the
    // camera goes back to the heroine.
    void Follow(GameEntity* entity);
    // Follows the heroine's current form (the level's synced position), whatever form she takes.
    void FollowHeroine();
    // The position followed now, or null.
    const FixedVec2* FollowedPosition() const;

    const FixedVec2* heroine = nullptr; // the level's position of her current form
    GameEntityHandle followed;          // the entity followed in kFollow_Entity
    uint8_t followMode = kFollow_Heroine;
    FixedVec2 stepVector{kStartSpeed, kStartSpeed}; // the last movement applied
    Fixed speedIncrement = kFixedOne;               // added to speed every frame
    Fixed speed = kStartSpeed;                      // units per frame
    Fixed lastDistance = 0;
    uint8_t arrived = 1;
    uint8_t xClamped = 0;
    uint8_t yClamped = 0;
};
