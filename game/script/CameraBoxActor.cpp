/*
 * Turns a script's state change into a one-time effect at the marker's position. UpdateState looks
 * for the explode state and Explode then makes the burst and the shake, hands both on and destroys
 * the marker.
 */
#include "game/script/CameraBoxActor.h"

#include "engine/core/qzLog.h"
#include "game/core/Wobble2D.h"
#include "game/effects/PopcornExplosion.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"

CameraBoxActor::CameraBoxActor(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                               LevelObjectSpawn* spawn)
    : ScriptedActor(env, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    if (record.params[2] != 0) state = record.params[2];
    depthBias = kDepthBias;
    flags |= kFlag_Hidden;
}

GameEntity* CameraBoxActor::Construct(const EntityConstructArgs& args) {
    return new CameraBoxActor(args.environment, args.layer, args.record, args.spawn);
}

void CameraBoxActor::EnterState() {
    // Whatever state a script sets, the marker starts it standing still.
    velocity = acceleration = FixedVec2{};
}

void CameraBoxActor::UpdateState() {
    ScriptedActor::UpdateState();
    if (state == kState_Explode) Explode();
}

void CameraBoxActor::Explode() {
    // Positions hold 4096 units to a pixel. A marker at pixel 100,50 logs the box 52,42,148,66; a
    // negative edge shows up as a large unsigned number.
    const int32_t x = position.x >> 12, y = position.y >> 12;
    qzPrintf("box %u,%u,%u,%u\n", uint32_t(x + kBoxLeft), uint32_t(y + kBoxTop), uint32_t(x + kBoxRight),
             uint32_t(y + kBoxBottom));

    CollisionBox box;
    // These edges stay relative to the marker; SetPosition below puts the burst in its place.
    box.left = kBoxLeft, box.top = kBoxTop, box.right = kBoxRight, box.bottom = kBoxBottom;
    auto* burst = new PopcornExplosion(environment, layer, box);
    burst->SetPosition(position);
    burst->previousPosition = position;
    burst->particles->rate = kBurstRate;
    burst->particles->emissionMode = Particles2D::kEmit_Frames;
    burst->particles->emissionCount = kBurstFrames;
    // The burst outlives the marker and ends itself.
    burst->selfDelete = 1;

    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = kShakeFrames;
    // 20480 units are 5 pixels, the same on both axes.
    shake->amplitude = FixedVec2{kShakeAmplitude, kShakeAmplitude};
    shake->decay = FixedVec2{kFixedOne, kFixedOne};
    shake->step[0] = shake->step[1] = kShakeStep;
    // The camera owns the shake from here and deletes it when the next one comes.
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && level->camera)
        level->camera->InstallShake(shake);
    else
        delete shake;

    // Last, because the steps above still read position, environment and layer.
    Destroy();
}
