// The heroine's human form until the player character is built: a game entity that falls, lands on
// the tiles and walks with the held left and right buttons, drawn from "tavinka.anm".
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class StandInHeroine : public GameEntity {
public:
    static constexpr uint32_t kObjectType = 7;
    static constexpr Fixed kWalkSpeed = 6144; // 1.5 px per frame
    static constexpr const char* kSheetName = "tavinka.anm";
    // The body box about the feet, in pixels; the sheet's frames carry the same box.
    static constexpr int16_t kBodyLeft = -6, kBodyRight = 5, kBodyTop = -30, kBodyBottom = 0;
    static constexpr int16_t kFallState = 5;

    // paletteName: the scene palette the sheet is drawn with (none: no sprite).
    StandInHeroine(EntityEnvironment* environment, EntityLayer* layer, Fixed x, Fixed y,
                   const char* paletteName = nullptr);

    void EnterState() override;
    void UpdateState() override;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override;

    // Tile collision as the player forms resolve it: floor snap, then the iterative push-out.
    uint32_t ResolveTiles();

    // Read each frame; the tick's held mask unless a test sets it.
    uint16_t HeldButtons() const;
    int32_t heldOverride = -1;
};
