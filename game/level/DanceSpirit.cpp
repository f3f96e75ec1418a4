/*
 * Shows a spirit whose look follows the state its script sets. EnterState does the one-time work
 * of a state, starting or letting go of the sparkle burst and setting alpha, while ApplyGravity
 * keeps the burst above the spirit and moves it during the shown state. The spirit holds at most
 * one burst through a pointer that both steps share.
 */
#include "game/level/DanceSpirit.h"

#include <iterator>

#include "game/core/GameSoundPlayer.h"
#include "game/effects/MagicParticle.h"
#include "game/effects/MagicSparkleBurst.h"
#include "game/level/InteractiveProp.h"
#include "game/world/EntityFactory.h"
#include "game/world/Particles2D.h"

namespace {

constexpr AnimFrameStep kSpiritSteps[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kSpiritClip = MakeAnimSequence("dance_spirit.anm", 0, kSpiritSteps, std::size(kSpiritSteps));

} // namespace

DanceSpirit::DanceSpirit(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    depthBias = kDepthBias;
    SetAnimation(&kSpiritClip, true);
    alpha = 0;
    state = kState_Hidden;
}

// Unlike ReleaseBurst, this also destroys the burst, so its sparkles do not run on after the
// spirit is gone.
DanceSpirit::~DanceSpirit() {
    if (!burst) return;
    burst->particles->rate = 0;
    burst->Destroy();
    burst->Release();
}

FixedVec2 DanceSpirit::Above() const {
    return FixedVec2{position.x, FixedWrapSub(position.y, FixedFromInt(kAbove))};
}

void DanceSpirit::ReleaseBurst() {
    if (!burst) return;
    burst->particles->rate = 0;
    burst->Release();
}

void DanceSpirit::EnterState() {
    switch (state) {
    case kState_Sparkling:
        // A spirit told to sparkle twice lets the first fountain run out.
        ReleaseBurst();
        if (!layer) break;
        // The new burst stores itself in the pointer it is given, which is why the result is not
        // assigned and burst can be used on the next line.
        new HeldBurst<MagicSparkleBurst>(&burst, environment, layer);
        burst->SetPosition(Above());
        break;
    case kState_Shown:
        // The point the floating is measured from, so it must be taken on entry, before
        // ApplyGravity moves the spirit.
        home = position;
        ReleaseBurst();
        alpha = 31;
        break;
    case kState_Vanish:
        PlaySoundEffect(kVanishSound);
        ReleaseBurst();
        // The spirit keeps no pointer to this effect. Alpha is left alone here and drops to 0 only
        // when a hidden state follows.
        if (layer) (new MagicParticle(environment, layer))->SetPosition(Above());
        break;
    default:
        ReleaseBurst();
        alpha = 0;
        break;
    }
}

void DanceSpirit::ApplyGravity() {
    if (burst) burst->SetPosition(Above());
    // The offset is added to home and not to the last position, so the motion cannot drift. A home
    // of exactly (0, 0) counts as not set.
    if (state == kState_Shown && (home.x != 0 || home.y != 0))
        position = FixedVec2{home.x, home.y + InteractiveProp::FloatOffset(framesInState)};
    acceleration.y = gravity;
    DampVelocityX();
}

const AnimSequenceDesc& DanceSpirit::Clip() {
    return kSpiritClip;
}

GameEntity* DanceSpirit::Construct(const EntityConstructArgs& args) {
    return new DanceSpirit(args.environment, args.layer, args.record, args.spawn);
}
