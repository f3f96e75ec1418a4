/*
 * Keeps one skull burst running at a fixed point. The constructor places the anchor before the
 * burst, which copies its position from it, and the destructor winds the burst down if it still
 * exists.
 */
#include "game/level/SkullEmitterObject.h"

#include "game/effects/SkullBurst.h"
#include "game/world/EntityFactory.h"
#include "game/world/Particles2D.h"

SkullEmitterObject::SkullEmitterObject(EntityEnvironment* environment, EntityLayer* layer,
                                       const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    position = previousPosition = record.Position();
    tileContacts = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    SetHealth(1);
    maxHealth = 1;
    velocity = acceleration = FixedVec2{};
    depthBias = kDepthBias;
    new HeldBurst<SkullBurst>(&burst, environment, layer, record.params[1]);
    burst->SetPosition(position);
}

SkullEmitterObject::~SkullEmitterObject() {
    if (!burst) return;
    // The rate drops to zero first so that no new skulls start, and Release comes last because the
    // burst is not touched after it.
    burst->particles->rate = 0;
    burst->Destroy();
    burst->Release();
}

GameEntity* SkullEmitterObject::Construct(const EntityConstructArgs& args) {
    return new SkullEmitterObject(args.environment, args.layer, args.record, args.spawn);
}
