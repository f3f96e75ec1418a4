/*
 * Turns two asset ids into a sprite with its own palette reference and draws it fixed to the
 * screen. The constructor tolerates a missing name or a failed load, and the later calls check for
 * what they need.
 */
#include "game/ui/HudSprite.h"

#include <memory>
#include <new>

#include "game/core/AssetNameTable.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"

HudSprite::HudSprite(EntityEnvironment* env, uint32_t animationAsset, uint32_t paletteAsset)
    : AnimatedEntity2D(env), environment(env) {
    const char* paletteName = paletteAsset ? AssetNameTable::Name(paletteAsset) : nullptr;
    const char* animationName = animationAsset ? AssetNameTable::Name(animationAsset) : nullptr;
    if (paletteName) AcquirePaletteByName(paletteNode, paletteName);
    auto graphic = std::unique_ptr<SpriteGraphic>(new (std::nothrow) SpriteGraphic(paletteNode));
    if (!graphic) return;
    const bool loaded = animationName && graphic->Load(animationName, false, 0);
    // The graphic is kept even when its load failed; only a loaded one gets frame 0.
    sprite = std::move(graphic);
    if (loaded) AnimatedEntity2D::SetFrame(0);
}

HudSprite::~HudSprite() {
    // The graphic was built on the palette node, so it goes before the reference is dropped.
    sprite.reset();
    if (paletteNode) paletteNode->Drop();
}

void HudSprite::ShowFrame(uint8_t value, uint8_t paletteRowValue) {
    frame = value;
    row = paletteRowValue;
    paletteRow = paletteRowValue;
    // A frame beyond the sheet is recorded in frame but leaves the graphic's frame as it was.
    if (sprite && sprite->GetFrameCount() > value) sprite->SetFrame(value);
}

void HudSprite::Draw(const FixedVec2& camera) {
    (void)camera;
    if (flags & kFlag_Hidden) return;
    AnimatedEntity2D::Draw(FixedVec2{});
}
