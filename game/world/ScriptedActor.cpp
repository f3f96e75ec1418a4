/*
 * Sets up an object that level scripts command from its level record, and runs its frame as a
 * chain of virtual steps that derived kinds replace one by one. The mailbox comes first, so a
 * state or velocity set by an event is already seen by the friction and the animation choice of
 * the same frame.
 */
#include "game/world/ScriptedActor.h"

#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/ScriptEventHandler.h"

namespace {
constexpr Fixed kStopBelow = 512;
constexpr Fixed kFrictionStep = 128;
constexpr uint32_t kTileKinds = 192;
} // namespace

ScriptedActor::ScriptedActor(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record, uint32_t animationAsset, uint32_t paletteAsset,
                             LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, animationAsset, paletteAsset, spawn), record(record) {
    objectType = record.type;
    position = previousPosition = record.Position();
    SetFlipX(record.FlipX());
    scriptObjectId = record.params[0];
    // Whatever the record says, every actor starts idle.
    state = kState_Idle;
    forceEnter = 0;
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileKinds;
    depthBias = kDepthBias;
    // An environment that is null or not an EnvBase leaves room at kNoRoom.
    if (const auto* level = dynamic_cast<const EnvBase*>(environment))
        room = uint16_t(level->FindRoomAt(position.x, position.y));
}

void ScriptedActor::UpdateState() {
    HandleScriptEvent();
    ApplyGravity();
    UpdateAnimation();
    PostUpdate();
}

// The qualified call is needed because this member hides the free function of the same name.
void ScriptedActor::HandleScriptEvent() {
    ::HandleScriptEvent(*this);
}

void ScriptedActor::ApplyGravity() {
    acceleration.y = gravity;
    DampVelocityX();
}

void ScriptedActor::DampVelocityX() {
    velocity.x = Damp(velocity.x);
}

void ScriptedActor::DampVelocityY() {
    velocity.y = Damp(velocity.y);
}

// From 4096 (1 px) the result is 4096 - 1024 - 128 = 2944. The smallest speed still damped, 512,
// becomes 256 and then 0, so the friction never turns the motion round.
Fixed ScriptedActor::Damp(Fixed v) {
    if (v > -kStopBelow && v < kStopBelow) return 0;
    return v - (v >> 2) + (v > 0 ? -kFrictionStep : kFrictionStep);
}
