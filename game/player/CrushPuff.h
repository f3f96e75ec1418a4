// The crush puff and its mega variant: a cloud summoned beside the heroine that waits, then bursts into
// popcorn for a fixed time while it throws lightning at the first enemy under its bolt box every sixth
// game frame. Like the storm puff it can be pushed around and never takes damage.
#pragma once

#include <cstdint>

#include "game/core/TileBody.h"
#include "game/effects/AfterimageTrail.h"
#include "game/player/StormPuff.h"
#include "game/world/GameEntity.h"

class PopcornExplosion;

class CrushPuff : public GameEntity {
public:
    static constexpr int32_t kWaitFrames = 150, kMegaWaitFrames = 180;
    static constexpr int32_t kStrikeFrames = 30, kMegaStrikeFrames = 90;
    static constexpr uint32_t kStrikeEvery = 6;
    static constexpr Fixed kBurstRate = 1638;

    CrushPuff(EntityEnvironment* environment, EntityLayer* layer, bool mega);
    // Hands the burst over: it stops spawning and goes once its last puff has.
    ~CrushPuff() override;
    CrushPuff(const CrushPuff&) = delete;
    CrushPuff& operator=(const CrushPuff&) = delete;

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
    // One lightning test against the enemy list under the bolt box.
    void Strike();

    AttackRecord* attack = nullptr;
    uint8_t striking = 0;
    uint8_t mega = 0;
    int32_t frameCounter = 0;
    CollisionBox boltBox;
    PopcornExplosion* popcorn = nullptr;
    Fixed pushDeceleration = 0;
    AfterimageTrail trail{environment, puff::kTrailImages, puff::kTrailSpacing, puff::kTrailColour};
};
