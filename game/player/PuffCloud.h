// What the storm puff and the crush puff share: a cloud summoned beside the heroine that stands in the
// layer's enemy list with an afterimage trail. Attacks push it around, but it never takes damage; a wall
// beside it stops the push; it throws its lightning at the first enemy under a box; and when it goes,
// her live-puff count goes down.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/TileBody.h"
#include "game/effects/AfterimageTrail.h"
#include "game/world/GameEntity.h"

namespace puff {

constexpr uint32_t kAnimAsset = 51;     // "crushpuff.anm"
constexpr uint32_t kPaletteAsset = 336; // the cloud's palette
constexpr uint8_t kPaletteRow = 5;
constexpr int32_t kSoundStrike = 174;
constexpr Fixed kStartBelow = 245760; // 60 px under her stored position
constexpr Fixed kPushSpeed = 16384;   // 4 px per frame
constexpr Fixed kPushDeceleration = 409;
constexpr Fixed kStrikeStrength = 12288; // 3 px per frame
constexpr uint16_t kTrailImages = 5, kTrailSpacing = 4;
constexpr uint32_t kTrailColour = 0x8888FF;
constexpr uint16_t kDepthBias = 99;

// The looping idle clip both puffs start with: frames 0-3, 6 ticks each.
const AnimSequenceDesc& IdleClip();

} // namespace puff

class PuffCloud : public GameEntity {
public:
    // Places the cloud 60 px under the live form manager's stored position with the idle clip and joins
    // the layer's enemy list. The wall beside it is looked for wallInset pixels inside its box's top and
    // bottom rows.
    PuffCloud(EntityEnvironment* environment, EntityLayer* layer, int32_t wallInset);
    // The human form counts one live puff less; another form is left alone (the count is rebuilt with
    // her next human form).
    ~PuffCloud() override;
    PuffCloud(const PuffCloud&) = delete;
    PuffCloud& operator=(const PuffCloud&) = delete;

    void Draw(const FixedVec2& camera) override;
    // A box without width or height overlaps nothing.
    bool OverlapsCollisionBox(uint32_t n, const TileBody& box) override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // A hit pushes the cloud away from the attacker at 4 px per frame, slowing by 0.1 px.
    void TakeHit(AttackRecord& record) override;
    // A class-7 tile at one of the points beside box 1 stops the push: 1 then, else 0.
    uint32_t CollideWithTiles() override;

    AttackRecord* attack = nullptr;
    uint8_t striking = 0;
    int32_t frameCounter = 0;
    Fixed pushDeceleration = 0;
    AfterimageTrail trail{environment, puff::kTrailImages, puff::kTrailSpacing, puff::kTrailColour};

protected:
    // The push slows down; once it has crossed zero the cloud stands still.
    void Drift();
    // Throws attack at the first entity of the layer's enemy list, other than the cloud and not hidden,
    // whose box 1 overlaps box: the strike sound, the cloud's loop, the knock-back by facing.
    void StrikeFirstIn(const TileBody& box);
    // A tile of class 7 or 6 one pixel above either top corner of the box.
    bool CeilingAbove(const TileBody& box) const;

private:
    int32_t m_wallInset;
};
