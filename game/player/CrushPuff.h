// The crush puff and its mega variant: a cloud summoned beside the heroine that waits, then bursts into
// popcorn for a fixed time while it throws lightning at the first enemy under its bolt box every sixth
// game frame.
#pragma once

#include <cstdint>

#include "game/core/TileBody.h"
#include "game/effects/HeldBurst.h"
#include "game/player/PuffCloud.h"

class PopcornExplosion;

class CrushPuff : public PuffCloud {
public:
    static constexpr int32_t kWaitFrames = 150, kMegaWaitFrames = 180;
    static constexpr int32_t kStrikeFrames = 30, kMegaStrikeFrames = 90;
    static constexpr uint32_t kStrikeEvery = 6;
    static constexpr Fixed kBurstRate = 1638;

    CrushPuff(EntityEnvironment* environment, EntityLayer* layer, bool mega);
    // Hands the burst over: it stops spawning and goes once its last puff has.
    ~CrushPuff() override;

    void UpdateState() override;
    // One lightning test against the enemy list under the bolt box.
    void Strike();

    uint8_t mega = 0;
    CollisionBox boltBox;
    HeldBurst<PopcornExplosion>* popcorn = nullptr;
};
