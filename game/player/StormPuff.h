// The storm puff: a cloud summoned beside the heroine that floats up, waits, then plays its strike clip
// three times, throwing lightning at the first enemy under it every seventh game frame. It stands in
// the layer's enemy list, so attacks push it around, but it never takes damage. What the crush puff
// shares with it (the push, the drift, the strike, the live-puff count) lives here too.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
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
// Where a new cloud appears: the live form manager's stored position, 60 px lower.
FixedVec2 StartPosition();
// The cloud's own construction beyond the base: probe, clip, depth, position, the enemy list.
void Setup(GameEntity& cloud, AfterimageTrail& trail);
// A hit pushes the cloud away from the attacker at 4 px per frame, slowing by 0.1 px.
void Push(GameEntity& cloud, Fixed& deceleration, const AttackRecord& record);
// The push slows down; once it has crossed zero the cloud stands still.
void Drift(GameEntity& cloud, Fixed& deceleration);
// The first entity of the layer's enemy list, other than the cloud and not hidden, whose box 1 overlaps
// box; none when nothing does.
GameEntity* FirstTarget(GameEntity& cloud, const TileBody& box);
// Throws attack at target from the cloud: the strike sound, the cloud's loop, the knock-back by facing.
void StrikeAt(GameEntity& cloud, GameEntity& target, AttackRecord& attack);
// A cloud has gone: the human form counts one live puff less. Another form is left alone (the count is
// rebuilt with her next human form).
void LowerLiveCount();
// A box without width or height overlaps nothing.
bool HasArea(const TileBody& box);
// A class-7 tile at one of the points beside the box (its rows inset by inset pixels).
bool WallBeside(const GameEntity& cloud, const TileBody& box, int32_t inset);
uint32_t TileClassAt(const GameEntity& cloud, int32_t x, int32_t y);
// A tile of class 7 or 6 one pixel above either top corner of the box.
bool CeilingAbove(const GameEntity& cloud, const TileBody& box);

} // namespace puff

class StormPuff : public GameEntity {
public:
    static constexpr Fixed kRiseStep = 2048;    // 0.5 px per frame
    static constexpr Fixed kRiseLimit = 204800; // 50 px
    static constexpr int32_t kWaitFrames = 180;
    static constexpr uint8_t kStrikeCycles = 3;
    static constexpr uint32_t kStrikeEvery = 7;

    StormPuff(EntityEnvironment* environment, EntityLayer* layer);
    ~StormPuff() override;
    StormPuff(const StormPuff&) = delete;
    StormPuff& operator=(const StormPuff&) = delete;

    void UpdateState() override;
    void Draw(const FixedVec2& camera) override;
    bool OverlapsCollisionBox(uint32_t n, const TileBody& box) override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    void TakeHit(AttackRecord& record) override;
    uint32_t CollideWithTiles() override;
    // One lightning test against the enemy list under collision box 2.
    void Strike();

    // Frames 4-21, 6 ticks each, held; the strike sound after frames 4, 10 and 16.
    static const AnimSequenceDesc& StrikeClip();

    AttackRecord* attack = nullptr;
    uint8_t riseBlocked = 0;
    Fixed startY = 0;
    Fixed rise = 0;
    uint8_t striking = 0;
    int32_t frameCounter = 0;
    Fixed pushDeceleration = 0;
    uint8_t strikes = 0;
    AfterimageTrail trail{environment, puff::kTrailImages, puff::kTrailSpacing, puff::kTrailColour};
};
