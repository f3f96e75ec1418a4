// A sprite of the panels and the HUD: an animation file drawn with the palette of a palette scene, both
// named by the asset-name table. It sits on the screen (no camera) and belongs to no layer.
#pragma once

#include <cstdint>

#include "game/gfx/AnimatedEntity2D.h"

class EntityEnvironment;
struct ScenePaletteNode;

class HudSprite : public AnimatedEntity2D {
public:
    // Either asset 0 or a file that cannot be had: the sprite draws nothing but still moves and counts.
    HudSprite(EntityEnvironment* environment, uint32_t animationAsset, uint32_t paletteAsset);
    // The palette keeps its last reference (the level's preload owns it).
    ~HudSprite() override;
    HudSprite(const HudSprite&) = delete;
    HudSprite& operator=(const HudSprite&) = delete;

    // Holds one frame of the sheet with a palette row (the sheets' one-step, 60-frame loops).
    void ShowFrame(uint8_t frame, uint8_t row);
    // At the sprite's own screen position, whatever the camera.
    void Draw(const FixedVec2& camera) override;

    EntityEnvironment* environment;
    ScenePaletteNode* paletteNode = nullptr;
    uint8_t frame = 0;
    uint8_t row = 0;
};
