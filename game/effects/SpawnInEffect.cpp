/*
 * Draws a halo of enlarged, single-coloured copies of an entity while it appears. Each RecordOwner
 * call moves the phase on, stores the entity's current frame in a ring and refreshes the images
 * from older records. Draw then turns phase and age into one base scale, tint and alpha for all
 * images. Both methods work from the same age, so the phase ends and the formulas in Draw have to
 * change together.
 */
#include "game/effects/SpawnInEffect.h"

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/Rect.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"

namespace {

// Each end is tested before age is counted up, so Draw still sees Grow at age 64, then Tint at 65
// to 72 and Fade from 73.
constexpr uint16_t kGrowEnd = 63;
constexpr uint16_t kTintEnd = 71;
constexpr uint16_t kFadeEnd = 103;
// Equals 40 * 64, the scale Grow reaches on its last frame, so the size does not jump when Tint
// takes over.
constexpr Fixed kTintScale = 2560;
constexpr int32_t kViewMargin = 15;
constexpr int32_t kDepthBelowEntity = 6;

} // namespace

SpawnInEffect::SpawnInEffect(EntityEnvironment* env) : env(env) {
    if (!AcquirePaletteByName(palette, "white.scn")) qzPrintf("SpawnInEffect: no \"white.scn\"\n");
    records.resize(ringSize);
    images.resize(imageCount);
    PlaySoundEffect(kSoundAppear);
    Reset();
}

SpawnInEffect::~SpawnInEffect() {
    if (palette) palette->Drop();
}

// Leaves phase and age alone, so emptying the ring does not restart the effect.
void SpawnInEffect::Reset() {
    writeIndex = 0;
    for (FrameRecord& record : records) {
        record.position = FixedVec2{};
        record.texture.Reset();
    }
    for (Image& image : images) image.texture.Reset();
}

bool SpawnInEffect::OutOfView(const FixedVec2& p) const {
    const Camera2D* camera = env ? env->GetCamera() : nullptr;
    if (!camera) return false;
    const FixedVec2& c = camera->position;
    const int64_t left = int64_t(c.x) - FixedFromInt(kViewMargin);
    const int64_t right = int64_t(c.x) + FixedFromInt(g_screenWidth + kViewMargin);
    const int64_t top = c.y, bottom = int64_t(c.y) + FixedFromInt(g_screenHeight);
    return p.x < left || p.x > right || p.y < top || p.y > bottom;
}

void SpawnInEffect::RecordOwner(GameEntity& entity) {
    // By the frames recorded before this one, so an entity that is not drawn still comes out.
    if (phase == kPhase_Grow && age > kGrowEnd)
        phase = kPhase_Tint;
    else if (phase == kPhase_Tint && age > kTintEnd)
        phase = kPhase_Fade;
    else if (phase == kPhase_Fade && age > kFadeEnd)
        phase = kPhase_Finished;
    if (OutOfView(entity.position)) phase = kPhase_Finished;
    // Counted even with nothing to record: the entity would stay frozen otherwise.
    if (age < UINT16_MAX) ++age;
    if (!entity.Sequence()) return;

    const auto* graphic = dynamic_cast<const SpriteGraphic*>(entity.sprite.get());
    FrameRecord& record = records[writeIndex];
    record.texture.Assign(graphic ? graphic->textureSet : nullptr);
    record.position = entity.position;
    record.flags = entity.flags & 3;
    record.depth = int32_t(entity.depth) - kDepthBelowEntity;
    record.colour = graphic ? graphic->color : 0xFFFFFF;
    entity.GetCollisionBox(record.box, 0);
    // From here writeIndex is the oldest slot: with 16 records and a spacing of 4, the images show
    // the frames 15, 11, 7 and 3 records back. Slots not filled yet have no texture, and Draw
    // skips them.
    writeIndex = uint16_t((writeIndex + 1) % ringSize);
    // Every image stands where the entity is now, with the look of a frame spacing records apart.
    for (uint32_t b = 0; b < imageCount; ++b)
        images[b].Take(records[(writeIndex + b * spacing) % ringSize], record.position, active != 0);
}

void SpawnInEffect::Draw(const FixedVec2& camera) {
    if (!active || phase == kPhase_Finished || !palette) return;
    const uint16_t* row = palette->SpriteRow(paletteRow);
    if (!row) return;
    Fixed s = kTintScale;
    int32_t tint = 0, alpha = 31;
    if (phase == kPhase_Grow) {
        s = 40 * Fixed(age);
    } else if (phase == kPhase_Tint) {
        tint = (int32_t(age) - 64) * 32;
    } else {
        tint = 255;
        // Falls from 31 at age 73 to 1 at age 103; at 104 the test below ends the drawing.
        alpha = 104 - int32_t(age);
    }
    if (alpha <= 0) return;
    // Scaled about the middle of the newest frame's body box, so the halo stays centred on the entity.
    const CollisionBox& box = records[(writeIndex + ringSize - 1) % ringSize].box;
    for (uint32_t i = 0; i < imageCount; ++i) {
        Image& image = images[i];
        TextureSet* set = image.texture.Get();
        if (!set || (tint == 255 && i < 3)) continue;
        // Adds i + 1 quarters of s, rounded: s = 2560 gives 3200, 3840, 4480 and 5120, or about
        // 0.78 to 1.25 times the entity's size.
        const Fixed scale = s + Fixed((int64_t(s) * (i + 1) * 1024 + 2048) >> 12);
        const int64_t grow = int64_t(scale) - kFixedOne;
        const FixedVec2 at{Fixed(int64_t(image.position.x) - camera.x - (box.left + box.right) * grow / 2),
                           Fixed(int64_t(image.position.y) - camera.y - (box.top + box.bottom) * grow / 2)};
        uint32_t out = 0;
        for (uint32_t shift : {16u, 8u, 0u}) {
            // Red 255 becomes 63, 85, 127 and 255 for the four images; a tint of 32 then leaves
            // 31, 53, 95 and 223. The clamp at 0 keeps a channel from borrowing from its
            // neighbour.
            const int32_t q = int32_t(colour >> shift & 0xFF) / int32_t(4 - i);
            out |= uint32_t(q < tint ? 0 : q - tint) << shift;
        }
        const FixedMat22 matrix{scale, 0, 0, scale};
        const int32_t key = DepthKeyToLayerDepth(image.depth + int32_t(i) + 1);
        if (set->Draw(matrix, at, row, image.flags, key, out, uint32_t(alpha), false))
            GfxReleaseList::Get().Push(set);
    }
}
