/*
 * Flips between settings 0 and 1 on a hit and keeps state and stored entry in step with the
 * setting. A stored setting wins over the one in the level record, so a switch made again shows
 * how it was left.
 */
#include "game/doors/EyeballSwitch.h"

#include <iterator>

#include "game/world/EntityFactory.h"

namespace {
constexpr AnimSequenceDesc kSwitchSequence =
    MakeAnimSequence("eyeball_switch.anm", LabEyeball::kPaletteRow, kLabEyeSteps, std::size(kLabEyeSteps));
} // namespace

EyeballSwitch::EyeballSwitch(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : LabEyeball(environment, layer, kAnimationAsset, kPaletteAsset, record, spawn, kSwitchSequence, 128) {
    RestoreSetting(record.params[1], 1);
    ShowSetting();
    // The frame is the setting; the clip must not step it away.
    playing = 0;
}

void EyeballSwitch::TakeHit(AttackRecord& record) {
    (void)record;
    // Stays within 0 and 1 only because the constructor masks the setting with 1.
    setting = uint8_t(1 - setting);
    state = uint8_t(kStateFirst + setting);
    PlaySoundEffect(kSoundFlip);
    StoreSetting();
}

GameEntity* EyeballSwitch::Construct(const EntityConstructArgs& args) {
    return new EyeballSwitch(args.environment, args.layer, args.record, args.spawn);
}
