/*
 * Turns a combination eye one step per hit and stores the new setting. The constructor takes the
 * setting from the solved combination or from the stored value, and ShowSetting comes last because
 * it needs that choice made.
 */
#include "game/doors/CombinationEyeball.h"

#include "game/world/EntityFactory.h"

CombinationEyeball::CombinationEyeball(EntityEnvironment* environment, EntityLayer* layer,
                                       const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : LabEyeball(environment, layer, kAnimationAsset, kPaletteAsset, record, spawn, EyeSequence(), 128) {
    // Only four eyes have bits in the list; a larger index would write the solved bit.
    index = uint8_t(record.params[1] & 3);
    if (CombinationSolved())
        setting = CombinationValue(index);
    else
        RestoreSetting(record.params[1], 3);
    ShowSetting();
}

void CombinationEyeball::TakeHit(AttackRecord& record) {
    (void)record;
    // The mask wraps 3 back to 0, so four hits bring the eye round to where it began.
    setting = uint8_t((setting + 1) & 3);
    state = uint8_t(kStateFirst + setting);
    PlaySoundEffect(kSoundFlip);
    StoreSetting();
}

GameEntity* CombinationEyeball::Construct(const EntityConstructArgs& args) {
    return new CombinationEyeball(args.environment, args.layer, args.record, args.spawn);
}
