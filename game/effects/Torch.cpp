/*
 * Builds on StaticSprite with a fixed animation asset and replaces the still picture by a looping
 * flame clip.
 */
#include "game/effects/Torch.h"

#include <iterator>

#include "game/world/EntityFactory.h"

namespace {
// Four pictures of 4 ticks each make a loop of 16 ticks.
constexpr AnimFrameStep kTorchFlameSteps[] = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kTorchFlame =
    MakeAnimSequence("torch_flame.anm", 5, kTorchFlameSteps, std::size(kTorchFlameSteps));
} // namespace

Torch::Torch(const EntityConstructArgs& args)
    : Torch(args.environment, args.layer, args.record, args.spawn) {}

Torch::Torch(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn)
    : StaticSprite(env, layer, record, spawn, kAnimationAsset) {
    // Has to follow the base constructor, which stores its own narrower mask; the filter mode set
    // there stays in force.
    tileProbe.filter.value = kTileKinds;
    tileContacts = 0;
    ignoreShade = 1;
    depthBias = 2;
    PlayAnimation(&kTorchFlame, true);
}

const AnimSequenceDesc& Torch::Clip() {
    return kTorchFlame;
}

GameEntity* Torch::Construct(const EntityConstructArgs& args) {
    return new Torch(args);
}
