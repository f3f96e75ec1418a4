/*
 * Holds the counted references an entity draws with and turns each draw call into a texture-set
 * draw. Load binds a sheet but picks no frame; SetFrame then looks up the texture set for that
 * sheet and index, and until it has one Draw returns early. Draw also needs a palette row, so a
 * palette must be bound first. Slots are replaced by releasing the old reference and storing the
 * new one.
 */
#include "game/gfx/SpriteGraphic.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/Fixed.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"

SpriteGraphic::SpriteGraphic(ScenePaletteNode* node) : scenePalette(node) {
    if (scenePalette) scenePalette->AddRef();
}

SpriteGraphic::~SpriteGraphic() {
    ReleaseTextureSet(textureSet);
    ReleaseSpriteSheetNode(sheet);
    ReleasePaletteNode(paletteNode);
    if (scenePalette) scenePalette->Drop();
}

// The scene palette wins when both slots are filled, so a private node is read only while no scene
// palette is bound.
const uint16_t* SpriteGraphic::PaletteRow(uint32_t row) const {
    if (scenePalette) return scenePalette->SpriteRow(row);
    if (paletteNode) return paletteNode->Row(row);
    return nullptr;
}

void SpriteGraphic::Draw(const FixedMat22& matrix, const FixedVec2& position, uint32_t paletteRow,
                         uint32_t flipFlags, int32_t depth, uint32_t alpha) {
    if (!textureSet) return;
    // An out-of-range row has logged its panic line in the palette's accessor.
    const uint16_t* palette = PaletteRow(paletteRow);
    if (!palette) return;
    // Depth 3 gives layer key -12288 and depth 2 gives -8192, so the deeper sprite is recorded
    // first.
    if (textureSet->Draw(matrix, position, palette, flipFlags, SpriteLayerKey(depth), color, alpha,
                         additive != 0))
        GfxReleaseList::Get().Push(textureSet); // pinned with its new variant
}

bool SpriteGraphic::Load(const char* sheetName, bool preload, uint32_t paletteRow) {
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !sheetName) {
        qzPrintf("SpriteGraphic::Load: no resource manager for \"%s\"\n", sheetName ? sheetName : "");
        return false;
    }
    qzResourceHandle* handle = manager->Acquire(sheetName);
    if (!handle) return false;
    SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
    manager->Release(handle); // the node holds its own reference
    if (!node) return false;
    // The old sheet goes only once the new node is in hand, so a failed load leaves the previous
    // sheet bound. The texture set is not touched here and stays current until SetFrame or Unload.
    ReleaseSpriteSheetNode(sheet);
    sheet = node;

    if (!preload) return true;
    const uint16_t* palette = PaletteRow(paletteRow);
    // Preloading is optional: without a palette the load still counts as successful.
    if (!palette) return true;
    PreloadSpriteSheet(LevelPreloadMap(), sheetName, sheet, palette, ScreenFade::Get().IsRunning(0));
    return true;
}

uint32_t SpriteGraphic::GetFrameCount() const {
    return sheet ? sheet->FrameSetCount() : 0;
}

void SpriteGraphic::Unload() {
    ReleaseSpriteSheetNode(sheet);
    sheet = nullptr;
    ReleaseTextureSet(textureSet);
    textureSet = nullptr;
}

void SpriteGraphic::SetFrame(uint32_t index) {
    // Stored even without a sheet, since GetFrameData falls back on this index when no texture set
    // is current.
    frameIndex = static_cast<uint16_t>(index);
    if (!sheet) return;
    // An index outside the sheet logs a panic line and leaves no set: nothing is drawn.
    TextureSet* set = TextureSet::Lookup(sheet, index);
    // Released after the lookup, so choosing the current frame again does not give up its set's
    // last reference in between.
    ReleaseTextureSet(textureSet);
    textureSet = set;
}

const uint8_t* SpriteGraphic::GetFrameData() const {
    if (textureSet) return textureSet->frameSet;
    if (!sheet) return nullptr;
    return sheet->FrameSetRecord(frameIndex);
}

void SpriteGraphic::SetScenePalette(ScenePaletteNode* node) {
    AssignScenePaletteRef(scenePalette, node);
    ReleasePaletteNode(paletteNode);
    paletteNode = nullptr;
}

void SpriteGraphic::SetPaletteNode(PaletteNode* node) {
    if (node == paletteNode) {
        ReleasePaletteNode(node); // the slot already holds a reference
        return;
    }
    ReleasePaletteNode(paletteNode);
    paletteNode = node;
}
