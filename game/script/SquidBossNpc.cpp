/*
 * Plays the squid boss as an actor in story scenes. The state selects a looping clip in
 * UpdateAnimation, which also times the repeated sounds by framesInState, while EnterState fires
 * the slam's sound and camera shake once on entry. Record byte 3 decides at construction whether
 * the character is visible and whether it starts out lounging.
 */
#include "game/script/SquidBossNpc.h"

#include "game/core/GameSoundPlayer.h"
#include "game/core/Wobble2D.h"
#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"

namespace {

constexpr const char* kSquidBossNpcFile = "boss_squid.anm";
constexpr uint32_t kSquidBossNpcRow = 2;

// Each StoryClip holds the steps its descriptor points to, so one static set is built on first use
// and shared by the instances of this class.
struct SquidBossNpcClips {
    StoryClip idle{kSquidBossNpcFile, kSquidBossNpcRow, StoryClip::Frames(23, 27), 6, kAnimStep_Loop};
    StoryClip gobble{kSquidBossNpcFile, kSquidBossNpcRow, StoryClip::Frames(28, 35), 3, kAnimStep_Loop};
    StoryClip wriggle{kSquidBossNpcFile, kSquidBossNpcRow, StoryClip::Frames(36, 40), 6, kAnimStep_Loop};
    StoryClip flee{kSquidBossNpcFile, kSquidBossNpcRow, StoryClip::Frames(18, 22), 2, kAnimStep_Loop};
};
const SquidBossNpcClips& TheSquidBossNpcClips() {
    static const SquidBossNpcClips clips;
    return clips;
}

} // namespace

SquidBossNpc::SquidBossNpc(EntityEnvironment* environment, EntityLayer* layer,
                           const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    depthBias = kDepthBias;
    // The flags are read only here, so a bit that changes later does not show or hide a squid that
    // already exists.
    if (record.params[3] == 1 && StoryNpcs::ListBit(4, 2)) StoryNpcs::SetHidden(*this, true);
    if (record.params[3] == 2) {
        state = kState_Lounge;
        StoryNpcs::SetHidden(*this, !StoryNpcs::StoryBit(9));
    }
    SetAnimation(TheSquidBossNpcClips().idle, false);
}

void SquidBossNpc::EnterState() {
    if (state != kState_Slam) return;
    PlaySoundEffect(kSoundSlam);
    ShakeCamera();
}

void SquidBossNpc::ShakeCamera() {
    auto* level = dynamic_cast<EnvBase*>(environment);
    // Checked before the shake is allocated, because without a camera nothing would take ownership
    // of it.
    if (!level || !level->camera) return;
    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = kShakeFrames;
    shake->amplitude.x = kShakeAmplitude;
    shake->step[0] = kShakeStep;
    shake->decay = FixedVec2{kShakeDecay, kShakeDecay};
    // The camera owns it from here and deletes the shake it replaces.
    level->camera->InstallShake(shake);
}

void SquidBossNpc::ApplyGravity() {
    // Set again on each call, so nothing that flips the squid while it lounges lasts.
    if (state == kState_Lounge) SetFlipX(true);
    ScriptedActor::ApplyGravity();
}

const AnimSequenceDesc* SquidBossNpc::SequenceOf(uint8_t state) {
    switch (state) {
    case kState_Gobble:
        return TheSquidBossNpcClips().gobble;
    case kState_Wriggle:
        return TheSquidBossNpcClips().wriggle;
    case kState_Flee:
        return TheSquidBossNpcClips().flee;
    default:
        return TheSquidBossNpcClips().idle;
    }
}

void SquidBossNpc::UpdateAnimation() {
    SetAnimation(SequenceOf(state), false);
    // Within the state the gobble falls on multiples of 43 below 215: 43, 86, 129 and 172, and
    // frame 0 if it is seen here. Frame 215 is a multiple too, but the strict comparison drops it.
    // The flee sound below has no such end and repeats at 27, 54, 81 and so on.
    if (state == kState_Gobble && framesInState % kGobbleEvery == 0 && framesInState < kGobbleUntil)
        PlaySoundEffect(kSoundGobble);
    if (state == kState_Flee && framesInState % kFleeEvery == 0) PlaySoundEffect(kSoundFlee);
}

GameEntity* SquidBossNpc::Construct(const EntityConstructArgs& args) {
    return new SquidBossNpc(args.environment, args.layer, args.record, args.spawn);
}
