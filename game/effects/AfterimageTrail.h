// A moving entity's recent past drawn as a row of tinted silhouettes behind it. A ring keeps the owner's
// last frames; a few of them, spacing records apart, are the images drawn. A plain object, embedded in
// its owner or allocated by it; not an entity and in no list.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Fixed.h"
#include "game/effects/TextureSetRef.h"

class EntityEnvironment;
class GameEntity;
struct ScenePaletteNode;

class AfterimageTrail {
public:
    struct FrameRecord {
        TextureSetRef texture;
        FixedVec2 position;
        uint32_t flags = 0;
        int32_t depth = 0;
        uint32_t colour = 0;
    };
    struct Image {
        // Takes the look of record (its texture only when shown) at position.
        void Take(const FrameRecord& record, const FixedVec2& at, bool shown) {
            position = at;
            flags = record.flags;
            depth = record.depth;
            colour = record.colour;
            if (shown)
                texture.Assign(record.texture.Get());
            else
                texture.Reset();
        }

        uint32_t flags = 0;
        int32_t depth = 0;
        uint32_t colour = 0;
        FixedVec2 position;
        TextureSetRef texture;
    };

    // Draws with "white.scn", so every image is a flat silhouette in the trail's colour.
    AfterimageTrail(EntityEnvironment* env, uint16_t imageCount, uint16_t spacing, uint32_t colour);
    ~AfterimageTrail();
    AfterimageTrail(const AfterimageTrail&) = delete;
    AfterimageTrail& operator=(const AfterimageTrail&) = delete;

    // Takes one reference on palette (the previous node loses one), frees the old ring and makes a
    // new one of imageCount x spacing records; either count 0 leaves a trail that does nothing.
    void Setup(ScenePaletteNode* palette, uint16_t imageCount, uint16_t spacing, uint32_t colour);
    // Empties the ring and the images.
    void Reset();
    // Pushes the owner's current frame; nothing without a bound animation or at exactly (0, 0).
    void RecordOwner(const GameEntity& owner);
    // The same with the sprite's colour scaled by the owner's alpha (over 255, so that full alpha
    // keeps the colour and a white sprite takes the trail's colour).
    void RecordOwnerFaded(const GameEntity& owner);
    void Draw(const FixedVec2& camera);
    // Free the blocks with their texture references; safe to call again.
    void DeleteRecords();
    void DeleteImages();

    uint8_t active = 1; // 0: pushes clear the images and nothing is drawn (the ring still records)
    EntityEnvironment* env = nullptr;
    std::vector<FrameRecord> records;
    uint16_t writeIndex = 0; // also the oldest record
    uint16_t ringSize = 0;
    uint16_t spacing = 0;
    uint16_t imageCount = 0;
    std::vector<Image> images; // image 0 is the oldest
    ScenePaletteNode* palette = nullptr;
    uint8_t paletteRow = 0;
    uint32_t colour = 0; // 0xRRGGBB, replaces a white image's colour

private:
    void Push(TextureSet* texture, const FixedVec2& position, uint32_t flags, int32_t depth, uint32_t colour);
};
