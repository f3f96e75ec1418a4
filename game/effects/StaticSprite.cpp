/*
 * Builds a level object that stands at its record's position and shows one still picture. The
 * public constructors all end in the protected one, which does the whole set-up; a derived class
 * calls that one directly to bring its own animation asset and then changes single settings.
 */
#include "game/effects/StaticSprite.h"

#include "game/world/EntityFactory.h"

StaticSprite::StaticSprite(const EntityConstructArgs& args)
    : StaticSprite(args.environment, args.layer, args.record, args.spawn) {}

StaticSprite::StaticSprite(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                           LevelObjectSpawn* spawn)
    : StaticSprite(env, layer, record, spawn, AnimationAsset(record)) {}

StaticSprite::StaticSprite(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                           LevelObjectSpawn* spawn, uint32_t animationAsset)
    : GameEntity(env, layer, animationAsset, kPaletteAsset, spawn) {
    objectType = kObjectType;
    // Both are set, so the object starts with no difference between its old and new place.
    position = previousPosition = record.Position();
    // No clip: frame 0 of the sheet stays, drawn in the object row.
    paletteRow = kPaletteRow;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileKinds;
    tileContacts = 0;
    ignoresSolids = 1;
    acceleration.y = 0;
    depthBias = 1;
}

uint16_t StaticSprite::AnimationAsset(const LevelObjectRecord& record) {
    // Low byte first: 0x2C and 0x01 give 300.
    return uint16_t(record.params[12] | record.params[13] << 8);
}

GameEntity* StaticSprite::Construct(const EntityConstructArgs& args) {
    return new StaticSprite(args);
}
