// The heroine's pike-ball spell: one to three spiked balls circling her, each striking what it touches,
// while the manager drains her magic. The human form owns one for its whole life and switches it on and
// off; the ball sits in its layer's effect list and updates and draws its two satellites itself.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AttackRecord.h"
#include "game/world/GameEntity.h"

class AfterimageTrail;

class PikeBall : public GameEntity {
public:
    static constexpr uint32_t kAnimationAsset = 53;
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint16_t kDepthBias = 99;
    static constexpr uint8_t kMaxBalls = 3;
    static constexpr Fixed kRadiusStep = 2048;  // 0.5 px per frame
    static constexpr Fixed kMaxRadius = 143360; // 35 px
    static constexpr int32_t kAngleStep = 1638; // about 9 degrees per frame
    static constexpr int32_t kCentreRise = 16;  // px above her stored position
    static constexpr Fixed kKnockBack = 12288;  // 3 px
    static constexpr uint32_t kAchievement = 15;
    static constexpr uint32_t kAchievementFrames = 7200; // two minutes without a break
    static constexpr uint16_t kTrailImages = 5, kTrailSpacing = 2;
    static constexpr uint32_t kTrailColour = 0x8888FF;
    static constexpr uint8_t kTrailPaletteRow = 6;

    PikeBall(EntityEnvironment* env, EntityLayer* layer);
    ~PikeBall() override;

    void UpdateState() override;
    void Draw(const FixedVec2& camera) override;

    // Switches the spell on or off at a level (1-3 balls) and keeps the level in the save slot while on.
    void SetLevel(bool on, uint8_t level);
    // Follows her to another layer (none: only leaves the old one).
    void MoveToLayer(EntityLayer* newLayer);
    // Strikes every shown enemy each ball in use overlaps.
    void HitTest();

    // Ball 0 is this entity, balls 1 and 2 the satellites.
    GameEntity& Ball(uint8_t i) { return i == 0 ? static_cast<GameEntity&>(*this) : *satellites[i - 1]; }
    // The clip of a level; out-of-range levels show level 1's.
    static const AnimSequenceDesc& ClipOf(uint8_t level);
    // The angle between ball i and ball i + 1 for a ball count: half a turn for two, 112.5 degrees for
    // three.
    static int32_t SatelliteStep(uint8_t count) { return count == 3 ? 20480 : 32768; }

    AttackRecord* attacks[kMaxBalls] = {};
    uint8_t active = 0;
    int32_t orbitAngle = 0; // the first ball's, 65536 a full turn
    Fixed radius = 0;
    uint8_t ballCount = 1;
    GameEntity* satellites[kMaxBalls - 1] = {};
    AfterimageTrail* trails[kMaxBalls] = {};
    uint32_t activeFrames = 0;

private:
    void ClearSlotLevel();
    void PlaceBall(GameEntity& ball, int32_t angle);
};
