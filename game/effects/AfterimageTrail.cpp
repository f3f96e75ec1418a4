/*
 * Keeps a short history of an entity's frames in a ring and shows a few of them as tinted sprites.
 * RecordOwner and RecordOwnerFaded gather the owner's look and hand it to Push, which stores it
 * and refreshes the images from the ring; Draw reads only the images. The trail therefore advances
 * once per accepted record, not once per draw. Setup sizes ring and images together and leaves
 * them without textures, and Draw skips an image until a record with a texture reaches it.
 */
#include "game/effects/AfterimageTrail.h"

#include "engine/core/qzLog.h"
#include "game/core/Rect.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/GameEntity.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

} // namespace

AfterimageTrail::AfterimageTrail(EntityEnvironment* env, uint16_t imageCount, uint16_t spacing,
                                 uint32_t colour)
    : env(env) {
    ScenePaletteNode* node = nullptr;
    if (!AcquirePaletteByName(node, "white.scn")) qzPrintf("AfterimageTrail: no \"white.scn\"\n");
    Setup(node, imageCount, spacing, colour);
    if (node) node->Drop(); // the trail holds its own
}

AfterimageTrail::~AfterimageTrail() {
    DeleteRecords();
    DeleteImages();
    if (palette) palette->Drop();
}

void AfterimageTrail::Setup(ScenePaletteNode* node, uint16_t newImageCount, uint16_t newSpacing,
                            uint32_t newColour) {
    AssignScenePaletteRef(palette, node);
    paletteRow = 0;
    DeleteRecords();
    DeleteImages();
    imageCount = newImageCount;
    spacing = newSpacing;
    colour = newColour;
    ringSize = uint16_t(imageCount * spacing);
    // Both counts go to 0 together, so no image exists without a ring to read, and Push returns
    // before its modulo by ringSize.
    if (ringSize == 0) imageCount = spacing = 0; // nothing to show: no ring, no images
    records.resize(ringSize);
    images.resize(imageCount);
    Reset();
}

void AfterimageTrail::Reset() {
    writeIndex = 0;
    for (FrameRecord& record : records) {
        record.position = FixedVec2{};
        record.texture.Reset();
    }
    for (Image& image : images) image.texture.Reset();
}

void AfterimageTrail::DeleteRecords() {
    records.clear();
    records.shrink_to_fit();
}

void AfterimageTrail::DeleteImages() {
    images.clear();
    images.shrink_to_fit();
}

void AfterimageTrail::RecordOwner(const GameEntity& owner) {
    if (!owner.Sequence()) return;
    const auto* graphic = dynamic_cast<const SpriteGraphic*>(owner.sprite.get());
    Push(graphic ? graphic->textureSet : nullptr, owner.position, owner.flags & 3, int32_t(owner.depth),
         graphic ? graphic->color : kWhite);
}

void AfterimageTrail::RecordOwnerFaded(const GameEntity& owner) {
    if (!owner.Sequence()) return;
    const auto* graphic = dynamic_cast<const SpriteGraphic*>(owner.sprite.get());
    if (!graphic) {
        RecordOwner(owner);
        return;
    }
    // Alpha up to 31 is stretched to 255: 15 gives 15 * 255 / 31 = 123, so a white sprite is
    // stored as 0x7B7B7B. Draw does not take that for white and tints with it instead of the
    // trail's colour.
    const uint32_t a = owner.alpha >= 31 ? 255 : uint32_t(owner.alpha) * 255 / 31;
    uint32_t scaled = 0;
    for (uint32_t shift : {16u, 8u, 0u}) scaled |= ((graphic->color >> shift & 0xFF) * a / 255) << shift;
    Push(graphic->textureSet, owner.position, owner.flags & 3, int32_t(owner.depth), scaled);
}

void AfterimageTrail::Push(TextureSet* texture, const FixedVec2& position, uint32_t flags, int32_t depth,
                           uint32_t spriteColour) {
    // DeleteRecords leaves ringSize as it was, so the size check keeps an emptied ring from being
    // indexed.
    if (ringSize == 0 || records.size() != ringSize || position == FixedVec2{}) return;
    FrameRecord& record = records[writeIndex];
    record.texture.Assign(texture);
    record.position = position;
    record.flags = flags;
    record.depth = depth;
    record.colour = spriteColour;
    writeIndex = uint16_t((writeIndex + 1) % ringSize);
    for (uint32_t i = 0; i < images.size(); ++i) {
        // After the advance writeIndex is the oldest record. With 4 images 3 records apart the
        // ring holds 12, and the images show the frames 11, 8, 5 and 2 pushes before the newest.
        const FrameRecord& from = records[(writeIndex + i * spacing) % ringSize];
        images[i].Take(from, from.position, active != 0);
    }
}

void AfterimageTrail::Draw(const FixedVec2& camera) {
    if (!active || !palette) return;
    const uint16_t* row = palette->SpriteRow(paletteRow);
    if (!row) return;
    for (uint32_t i = 0; i < images.size(); ++i) {
        Image& image = images[i];
        TextureSet* set = image.texture.Get();
        if (!set) continue;
        const FixedVec2 at{image.position.x - camera.x, image.position.y - camera.y};
        const uint32_t tint = image.colour == kWhite ? colour : image.colour;
        // Older images are fainter: with 4 images the alphas are 3, 9, 15 and 22.
        const uint32_t alpha = 32 * i / (images.size() + 1) + 3;
        // Each image lies one depth step beyond the one before it: a recorded depth of 10 gives 11
        // to 14 for 4 images.
        const int32_t key = DepthKeyToLayerDepth(image.depth + int32_t(i) + 1);
        // The release list takes its own reference: the image keeps the one it holds.
        if (set->Draw(FixedMat22::kIdentity, at, row, image.flags, key, tint, alpha, false))
            GfxReleaseList::Get().Push(set);
    }
}
