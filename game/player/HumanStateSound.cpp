/*
 * Turns a clip marker into at most two sound ids and plays them. ChooseHumanStateSounds makes the
 * whole decision, while PlayHumanStateSound plays its result and passes it back. Choosing already
 * moves the shared PlayerStepCounter, so calling both for one marker would skip a variant.
 */
#include "game/player/HumanStateSound.h"

#include "game/core/GameBits.h"
#include "game/core/GameSoundPlayer.h"
#include "game/player/PlayerHumanClips.h"
#include "game/world/CollisionLayer.h"

uint8_t PlayerStepCounter = 0;

namespace {

// The surface's first variant, 0 for tiles that make no sound.
int32_t FootstepBase(const Zd::CollisionLayer* collision, int32_t x, int32_t y) {
    if (!collision) return 0;
    const TileType* tile = collision->GetTileTypeInfoAt(x, y);
    if (!tile) return 0;
    const uint32_t tileClass = tile->Class();
    // Tested before the tile ids, so a gravel or leaves tile of one of these classes is silent
    // too.
    if (tileClass <= 4 || tileClass == 8) return 0;
    if (tileClass == kTileClass_OneWay) return kSound_FootstepWood;
    if (tile->id == kTileId_Gravel) return kSound_FootstepGravel;
    if (tile->id == kTileId_Leaves) return kSound_FootstepLeaves;
    return kSound_FootstepGrass;
}

} // namespace

HumanStateSounds ChooseHumanStateSounds(int16_t marker, const Zd::CollisionLayer* collision, int32_t footX,
                                        int32_t footY, uint32_t frameCounter) {
    HumanStateSounds out;
    if (marker < 3) return out;
    switch (marker) {
    case kMarker_Footstep: {
        const int32_t base = FootstepBase(collision, footX, footY);
        if (base == 0) break;
        // Advances before use: from 0, grass steps play 98, 99, then 97. A silent tile has left
        // above without using up a turn.
        PlayerStepCounter = static_cast<uint8_t>((PlayerStepCounter + 1) % 3);
        out.ids[out.count++] = base + PlayerStepCounter;
        break;
    }
    case kMarker_CrouchStep:
        // On frame 9 both sounds are chosen, which fills ids; on frame 10 only the second.
        if (frameCounter % 3 == 0) out.ids[out.count++] = kSound_Land1;
        out.ids[out.count++] = kSound_GiveItem;
        break;
    case kMarker_PainGrunt:
        // Reads the counter before advancing it and leaves it unwrapped, hence the % 3: a count of
        // 4 gives 199 + 1 = 200.
        out.ids[out.count++] = kSound_PainGrunt1 + PlayerStepCounter % 3;
        ++PlayerStepCounter;
        break;
    default:
        out.ids[out.count++] = marker;
        break;
    }
    return out;
}

HumanStateSounds PlayHumanStateSound(int16_t marker, const Zd::CollisionLayer* collision, int32_t footX,
                                     int32_t footY, uint32_t frameCounter) {
    const HumanStateSounds sounds = ChooseHumanStateSounds(marker, collision, footX, footY, frameCounter);
    for (uint8_t i = 0; i < sounds.count; ++i) PlaySoundEffect(sounds.ids[i]);
    return sounds;
}
