// A tile layer as a scene layer: it scrolls with the camera by its parallax, draws its tile layer at its
// depth and alpha, and builds the tile set's atlas from the layer palette of its scene palette.
#pragma once

#include <cstdint>

#include "game/gfx/LayerEntity2D.h"
#include "game/gfx/TileLayer.h"

struct ScenePaletteNode;

class TileLayerEntity : public LayerEntity2D {
public:
    TileLayerEntity() = default;
    ~TileLayerEntity() override;

    // Loads the layer resource by name through the resource manager, then sets the palette. False when
    // the layer could not be loaded whole (it draws what it has).
    bool Load(const char* layerName, ScenePaletteNode* palette);
    // Takes a reference on palette, drops the old one and rebuilds the atlas with its layer palette.
    void SetPalette(ScenePaletteNode* palette);

    void Draw() override;
    void RequestRebuild() override { tileLayer.refreshRequest = 1; }
    void UpdateScroll(const Camera2D& camera) override;

    TileLayer tileLayer;
    ScenePaletteNode* palette = nullptr;
    uint32_t alpha = 31;
    uint8_t depthOverride = 0;
    uint32_t depthOverrideValue = 0;
    uint32_t colour = 0xFFFFFF;
    uint32_t reservedWord = 0;
};

namespace TileLayerList {
// A tile layer entity loaded from layerName with palette, appended to list; none when it could not be
// loaded at all.
TileLayerEntity* Add(ObjectList2D& list, const char* layerName, ScenePaletteNode* palette);
} // namespace TileLayerList
