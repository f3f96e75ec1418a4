/*
 * Places a building whose object type alone selects its clip. The clip is set once in the
 * constructor, and the only later change made here is to reveal the building when it becomes idle.
 */
#include "game/script/NpcDwelling.h"

#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"
#include "game/world/LevelObjectSpawn.h"

namespace {

struct NpcDwellingClips {
    StoryClip lounge{"lounge.anm", 1, {0, 1, 2}, 6, kAnimStep_Loop};
    StoryClip house{"house.anm", 0, {0}, 1, kAnimStep_End};
    StoryClip tent{"npc_tent.an8", 0, {0, 1, 2, 3}, 12, kAnimStep_Loop};
};
const NpcDwellingClips& TheNpcDwellingClips() {
    static const NpcDwellingClips clips;
    return clips;
}

} // namespace

NpcDwelling::NpcDwelling(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         uint32_t paletteAsset, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, paletteAsset, spawn) {
    objectType = record.type;
    // Both positions start equal, so the building has no apparent movement on its first frame.
    position = previousPosition = record.Position();
    SetAnimation(SequenceOf(record.type), false);
}

void NpcDwelling::EnterState() {
    if (state == kState_Idle) StoryNpcs::SetHidden(*this, false);
}

const AnimSequenceDesc* NpcDwelling::SequenceOf(uint16_t type) {
    switch (type) {
    case kTypeLounge:
        return TheNpcDwellingClips().lounge;
    case kTypeHouse:
        return TheNpcDwellingClips().house;
    case kTypeTent:
        return TheNpcDwellingClips().tent;
    default:
        // Another type gets a null clip, which the constructor passes on as it is.
        return nullptr;
    }
}

GameEntity* NpcDwelling::Construct(const EntityConstructArgs& args) {
    // The first extra argument of the construction call is narrowed to 32 bits and used as the
    // palette asset.
    return new NpcDwelling(args.environment, args.layer, args.record, uint32_t(args.extra[0]), args.spawn);
}
