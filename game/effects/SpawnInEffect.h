// An entity emerging from a red shadow: a halo of enlarged silhouettes of it grows, turns red and fades
// while the entity comes into view (about 105 frames). Hangs off the entity, which records itself into
// it every update and is held back and hidden while the halo is young.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Fixed.h"
#include "game/core/TileBody.h"
#include "game/effects/AfterimageTrail.h"
#include "game/world/GameEntity.h"

class EntityEnvironment;
struct ScenePaletteNode;

class SpawnInEffect : public SpawnInEffectBase {
public:
    static constexpr uint16_t kRingSize = 16;
    static constexpr uint16_t kImageCount = 4;
    static constexpr uint8_t kSpacing = 4;
    static constexpr int32_t kSoundAppear = 42;
    enum Phase : uint16_t { kPhase_Grow = 0, kPhase_Tint = 1, kPhase_Fade = 2, kPhase_Finished = 3 };

    // A trail's record with the entity's body box.
    struct FrameRecord : AfterimageTrail::FrameRecord {
        CollisionBox box; // box 0 of that frame, edges in pixels
    };
    using Image = AfterimageTrail::Image;

    // The camera of env decides when the entity is out of view (none: never).
    explicit SpawnInEffect(EntityEnvironment* env);
    ~SpawnInEffect() override;
    SpawnInEffect(const SpawnInEffect&) = delete;
    SpawnInEffect& operator=(const SpawnInEffect&) = delete;

    // Moves the phase on by the frames recorded so far, ends the effect when the entity is out of
    // view, then records the entity's frame.
    void RecordOwner(GameEntity& entity) override;
    void Draw(const FixedVec2& camera) override;
    // Empties the ring and the images.
    void Reset();

    uint8_t active = 1;
    EntityEnvironment* env;
    std::vector<FrameRecord> records;
    uint16_t writeIndex = 0; // also the oldest record
    uint16_t ringSize = kRingSize;
    uint8_t spacing = kSpacing;
    uint16_t imageCount = kImageCount;
    std::vector<Image> images;
    ScenePaletteNode* palette = nullptr; // "white.scn", one reference
    uint8_t paletteRow = 0;
    uint32_t colour = 0xFF0000;
    uint16_t age = 0;

private:
    bool OutOfView(const FixedVec2& position) const;
};
