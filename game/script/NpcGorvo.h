// The antagonist in the story scenes: scripts make him pose, hop, leap out of the screen, fall onto the
// walking ship and ride it. The ship is looked up on the layer's enemy list every frame (script object
// id 3); no pointer to it is kept, so a ship that is gone ends the ride.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

class AnimatedEntity2D;
struct EntityConstructArgs;

class NpcGorvo : public ScriptedActor {
public:
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kDepthBias = 95;
    static constexpr uint8_t kShipScriptId = 3;
    static constexpr uint32_t kShipPart = 15;
    static constexpr uint8_t kShipDyingState = 58;
    static constexpr uint32_t kShipDyingFrames = 425;
    static constexpr int32_t kSound = 167;
    static constexpr uint32_t kPoseFrames = 420;
    static constexpr int32_t kFloorSearchStep = 8, kFloorSearchDepth = 256;
    static constexpr Fixed kFallGravity = 819, kHopGravity = 2048;
    static constexpr Fixed kOffscreenFallX = 2457600;
    static constexpr uint32_t kRiderDepthOffset = 16;

    enum Clip : uint8_t { A, B, C, D, E, F, G, H, I, J, K, L, M, N, kClipCount };

    NpcGorvo(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record);

    static GameEntity* Construct(const EntityConstructArgs& args);
    static const AnimSequenceDesc& ClipOf(Clip clip);

    // Nothing moves, animates or reads the mailbox while the world is frozen.
    void Update() override;
    void EnterState() override;
    void UpdateState() override;
    void UpdateAnimation() override;

    // The first entity on the layer's enemy list with the ship's script object id; none without one.
    GameEntity* FindShip() const;
    // The sprite of the part that carries him; none once the ship has been dying long enough, or
    // without that part or its sprite.
    static AnimatedEntity2D* GetShipPart(GameEntity& ship);

    uint8_t riding = 0;
    uint8_t hasShip = 0; // a ship was taken on: its absence now ends the ride
    Fixed floorY = 0;
    uint8_t previousState = 0;

private:
    void Leap(Fixed rise);
    void Halt();
    void FindFloor();
    void Ride();
    // Plays the clip (from its first step when it was not current).
    void Show(Clip clip);
    // When the current clip has ended: state next and clip from its first step.
    void Chain(uint8_t next, Clip clip);
};
