// A game entity that sits on the 256 x 192 screen rather than in the level: its position is a screen
// position, drawn without the camera or any layer's parallax. The HUD pieces (the countdown's digits)
// are built from it and kept outside the entity lists by their owners.
#pragma once

#include <cstdint>

#include "game/world/GameEntity.h"

class ScreenSprite : public GameEntity {
public:
    // The sprite comes from the animation and palette files of the asset-name table (either 0: none).
    ScreenSprite(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
                 uint32_t paletteAsset);

    // The animation step and the move only.
    void Update() override;
    // The current frame at the position, unless hidden; the camera is not applied.
    void Draw(const FixedVec2& camera) override;
};
