/*
 * Ties a tile layer to its scene palette and to the camera. Load has to bind the layer before it
 * sets the palette, because the atlas is built in the tile set that the layer brings in. After
 * that, UpdateScroll stores a scroll position, and Draw hands its negative to the tile layer as
 * the view origin.
 */
#include "game/gfx/TileLayerEntity.h"

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/Rect.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/TileSetNode.h"

TileLayerEntity::~TileLayerEntity() {
    if (palette) palette->Drop();
    palette = nullptr;
    tileLayer.Release();
}

bool TileLayerEntity::Load(const char* layerName, ScenePaletteNode* newPalette) {
    qzResourceManager* manager = qzServices::ResourceManager();
    bool ok = false;
    if (manager && layerName) {
        qzResourceHandle* handle = manager->Acquire(layerName);
        ok = tileLayer.Load(handle);
        if (handle) manager->Release(handle);
    }
    SetPalette(newPalette);
    alpha = 31;
    depthOverride = 0;
    depthOverrideValue = 0;
    colour = 0xFFFFFF;
    reservedWord = 0;
    return ok;
}

void TileLayerEntity::SetPalette(ScenePaletteNode* newPalette) {
    // The new reference is taken before the old one is dropped, so passing the palette already
    // held can't release its last reference in between.
    if (newPalette) newPalette->AddRef();
    if (palette) palette->Drop();
    palette = newPalette;
    if (palette && tileLayer.TileSet()) tileLayer.TileSet()->BuildAtlas(palette->LayerPalette());
}

void TileLayerEntity::UpdateScroll(const Camera2D& camera) {
    const Camera2D* upper = camera.linkedAbove;
    for (int axis = 0; axis < 2; ++axis) {
        const Fixed parallax = axis ? parallaxScale.y : parallaxScale.x;
        const Fixed own = axis ? offset.y : offset.x;
        const Fixed cam = axis ? camera.position.y : camera.position.x;
        Fixed value;
        // The linked camera's position is scaled by parallax, and this camera's distance from it
        // is added unscaled. With parallax 0.5, offset 0, upper at 100 and this camera at 110, the
        // scroll is 50 + 10 = 60; the other branch gives 55.
        if (upper && followsCamera) {
            const Fixed up = axis ? upper->position.y : upper->position.x;
            value = FixedWrapAdd(FixedWrapAdd(FixedMulRound(parallax, up), own), FixedWrapSub(cam, up));
        } else {
            value = FixedWrapAdd(FixedMulRound(parallax, cam), own);
        }
        (axis ? scroll.y : scroll.x) = value;
    }
}

void TileLayerEntity::Draw() {
    // The view is set even at alpha 0, so the wanted window keeps following the scroll while
    // nothing is drawn.
    tileLayer.SetView(transform, FixedVec2{-scroll.x, -scroll.y}, layerFlags);
    const int32_t key = depthOverride ? int32_t(depthOverrideValue) : DepthKeyToLayerDepth(int32_t(depthKey));
    if (alpha != 0) tileLayer.Draw(key, alpha);
}

TileLayerEntity* TileLayerList::Add(ObjectList2D& list, const char* layerName, ScenePaletteNode* palette) {
    auto* layer = new TileLayerEntity;
    layer->Load(layerName, palette);
    list.Append(layer);
    return layer;
}
