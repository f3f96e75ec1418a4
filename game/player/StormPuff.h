// The storm puff: a cloud summoned beside the heroine that floats up, waits, then plays its strike clip
// three times, throwing lightning at the first enemy under it every seventh game frame.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/player/PuffCloud.h"

class StormPuff : public PuffCloud {
public:
    static constexpr Fixed kRiseStep = 2048;    // 0.5 px per frame
    static constexpr Fixed kRiseLimit = 204800; // 50 px
    static constexpr int32_t kWaitFrames = 180;
    static constexpr uint8_t kStrikeCycles = 3;
    static constexpr uint32_t kStrikeEvery = 7;

    StormPuff(EntityEnvironment* environment, EntityLayer* layer);

    void UpdateState() override;
    // The wall stops the push; a ceiling above box 1 stops the rise.
    uint32_t CollideWithTiles() override;
    // One lightning test against the enemy list under collision box 2.
    void Strike();

    // Frames 4-21, 6 ticks each, held; the strike sound after frames 4, 10 and 16.
    static const AnimSequenceDesc& StrikeClip();

    uint8_t riseBlocked = 0;
    Fixed startY = 0;
    Fixed rise = 0;
    uint8_t strikes = 0;
};
