/*
 * Settles the setting once, in the constructor, either reading the shared combination flags or
 * filling in its own part of them.
 */
#include "game/doors/EyeballVariant.h"

#include "game/core/GameRandom.h"
#include "game/world/EntityFactory.h"

EyeballVariant::EyeballVariant(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : LabEyeball(environment, layer, kAnimationAsset, kVariantPaletteAsset, record, spawn, EyeSequence(),
                 192) {
    // Each index owns two flag bits, so anything above 3 would reach past the eight that hold the
    // combination.
    index = uint8_t(record.params[1] & 3);
    if (CombinationFixed()) {
        setting = CombinationValue(index);
    } else {
        setting = uint8_t(GameRand() & 3);
        SetCombinationValue(index, setting);
    }
    ShowSetting();
}

GameEntity* EyeballVariant::Construct(const EntityConstructArgs& args) {
    return new EyeballVariant(args.environment, args.layer, args.record, args.spawn);
}
