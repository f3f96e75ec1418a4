/*
 * Runs a leaping enemy through a fixed cycle: leap, top, fall, splash. RunState calls the method
 * for the current phase, which answers with kEvent_PhaseOver once its condition is met, and
 * PincerAi then zeroes stateTimer so that the next queued phase begins. Splash arms launchArmed
 * and Leap spends it, so each cycle launches once. A bubble or lightning hit leaves the cycle for
 * good: the pincer spins away and is removed once off screen.
 */
#include "game/enemies/Pincer.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/PositionalSound.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr uint8_t kPincerOnGround = GameEntity::kContact_Bottom;

const ClipRun kLeapRun("pincer.anm", Pincer::kPaletteRow, 0, 4, 2, kAnimStep_Loop);
const ClipRun kTopRun("pincer.anm", Pincer::kPaletteRow, 5, 9, 4, kAnimStep_End);
// Listed by hand because its frames run backwards, 11 before 10.
const ClipRun kFallRun("pincer.anm", Pincer::kPaletteRow, {{4, 11}, {4, 10}, {kAnimStep_Loop, 0}});
const ClipRun kSplashRun("pincer.anm", Pincer::kPaletteRow, 12, 15, 4, kAnimStep_End);
const ClipRun kPincerHitRun("pincer.anm", Pincer::kPaletteRow, 0, 0, 4, kAnimStep_End);

} // namespace

const AnimSequenceDesc& Pincer::kLeap = kLeapRun.desc;
const AnimSequenceDesc& Pincer::kTop = kTopRun.desc;
const AnimSequenceDesc& Pincer::kFallClip = kFallRun.desc;
const AnimSequenceDesc& Pincer::kSplash = kSplashRun.desc;
const AnimSequenceDesc& Pincer::kHit = kPincerHitRun.desc;

Pincer::Pincer(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn),
      bubbleCountdown(uint8_t(GameRand() % 10 + 10)) {
    // The first bubbles come after 10 to 19 frames in water. The count never starts at 0, from
    // which the decrement in WaterEffects would wrap to 255.
    SetHealth(1);
    gravity = 8192;
    airWalkGravity = 819;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    ai = new PincerAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    tileProbe.filter.value = kTileClasses;
}

Pincer::~Pincer() {
    delete ai;
    ai = nullptr;
}

GameEntity* Pincer::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Pincer>(args);
}

bool Pincer::Kills(const AttackRecord& record) {
    return record.kind == AttackRecord::kKind_PlayerBubble || record.kind == AttackRecord::kKind_Lightning;
}

bool Pincer::CanBeHit(const AttackRecord& record) {
    return Kills(record);
}

void Pincer::TakeHit(AttackRecord& record) {
    if (!Kills(record)) return;
    // The base handling is bypassed, so the damage in the record plays no part: one hit of either
    // kind kills.
    health = 0;
    OnKilled(record);
}

void Pincer::OnKilled(const AttackRecord& record) {
    (void)record;
    if (state != kState_SpinOff) {
        state = kState_SpinOff;
        forceEnter = 0;
    }
    // Told at once, so that no timer running out can take it out of the spin.
    if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
    PlaySoundEffect(kSound_LobbedOut);
}

void Pincer::ContactAttack() {
    EnemyContactAttack(*this);
}

bool Pincer::IsOnClass1Tile() {
    const TileBody b = BodyBox();
    // Looks at the lowest pixel row inside the body, not the row beneath it.
    return TileClassAt(FixedToInt(position.x), b.y + b.bottom - 1) == kLedgeClass;
}

void Pincer::WaterEffects() {
    if (ProbeWater() == 0) {
        waterFrames = 0;
        return;
    }
    // A count of 0 means it has just entered the water, so the splash comes once per entry.
    // Leaving the water resets the count.
    if (waterFrames == 0) {
        const Fixed margin = FixedFromInt(kSplashMargin);
        if (IsPointOnScreen(position.x, position.y, margin, margin)) PlayOnEmitter(*this, kSound_Surface);
        if (layer) {
            for (const bool right : {true, false}) {
                auto* drops = new LandingDust(environment, layer, "water_particle.anm", kSplashRow, right,
                                              kSplashDrops, kSplashSpread);
                Fixed* box = drops->particles->velocityBox;
                // Elements 0 and 2 bound the sideways speed, lower bound first. With speeds of 1
                // and 3, the right spray would get 1 to 3 and the left one -3 to -1, which is why
                // the two swap places.
                box[0] = right ? kDropSlowest : -kDropFastest;
                box[1] = kDropLift;
                box[2] = right ? kDropFastest : -kDropSlowest;
                box[3] = kDropLeast;
                drops->particles->acceleration = FixedVec2{0, kDropFall};
                drops->SetPosition(position);
            }
        }
    }
    // Capped so that the count cannot wrap round to 0 and set off another splash under water.
    if (waterFrames < kMaxWaterFrames) ++waterFrames;
    if (--bubbleCountdown != 0) return;
    bubbleCountdown = uint8_t(GameRand() % 100 + 10);
    if (!layer) return;
    auto* bubbles = new AirBubbles(environment, layer, kBubbleCount);
    bubbles->SetPosition(FixedVec2{position.x, FixedWrapSub(position.y, FixedFromInt(kBubblesAbove))});
}

uint32_t Pincer::Leap() {
    WaterEffects();
    if (launchArmed) {
        velocity.y = kLaunchSpeed;
        launchArmed = 0;
    }
    // The pull set in RunState wears the upward speed down until it reaches this threshold.
    return velocity.y >= kTopSpeed ? PincerAi::kEvent_PhaseOver : 0u;
}

uint32_t Pincer::Fall() {
    WaterEffects();
    // It meets solid ground only on the way down, so that it can land out of water.
    CollideWithTiles();
    if ((tileContacts & kPincerOnGround) || ProbeWater() == kFullyInWater || IsOnClass1Tile())
        return PincerAi::kEvent_PhaseOver;
    // The fall lasts until it lands: ended early it would leap again from mid-air, higher each time.
    if (ai && ai->stateTimer <= framesInState + 1) ai->stateTimer = uint16_t(framesInState + 2);
    return 0;
}

uint32_t Pincer::Splash() {
    // The first frame comes twice when the behaviour chose the state: sound on the one entered.
    if (framesInState == 0 && enteredState == state && ProbeWater() == 0)
        PlayOnEmitter(*this, kSound_Surface);
    WaterEffects();
    velocity.y = 0;
    // Rearmed on every frame of the splash; velocity.y is held at 0 meanwhile, against the pull
    // that RunState has just set.
    launchArmed = 1;
    return Sequence() == &kSplash && Ended() ? PincerAi::kEvent_PhaseOver : 0u;
}

uint32_t Pincer::SpinOff() {
    // The set-up waits for frame 1, which occurs once per state, so the item drops once.
    if (framesInState == 0) return AiBehaviorBase::kEvent_Killed;
    if (framesInState == 1) {
        GameEntity::DropItem();
        SetAnimation(&kHit, false);
        velocity.y = kSpinUpSpeed;
        acceleration.y = kSpinGravity;
        const FixedVec2* heroine = environment ? environment->GetPlayerPosition() : nullptr;
        // Heads away from the heroine: to the left if she is on the right. Without a heroine it
        // goes by the positive speed.
        velocity.x = heroine && position.x < heroine->x ? -kSpinAwaySpeed : kSpinAwaySpeed;
    }
    if (IsPointOnScreen(position.x, position.y, 0, 0))
        angle = uint16_t(angle + (velocity.x < 1 ? uint16_t(-kSpinStep) : kSpinStep));
    else
        Destroy();
    return AiBehaviorBase::kEvent_Killed;
}

void Pincer::RunState() {
    // Once spinning off it no longer hurts on contact, and the pull chosen in SpinOff must not be
    // overwritten by kFall.
    if (state != kState_SpinOff) {
        ContactAttack();
        acceleration.y = kFall;
    }
    uint32_t events = 0;
    switch (state) {
    case kState_Leap:
        events = Leap();
        break;
    case kState_Top:
        if (Sequence() == &kTop && Ended()) events = PincerAi::kEvent_PhaseOver;
        break;
    case kState_Fall:
        events = Fall();
        break;
    case kState_Splash:
        events = Splash();
        break;
    case kState_SpinOff:
        events = SpinOff();
        break;
    default:
        break;
    }
    if (ai) ai->HandleEvent(events);
}

void Pincer::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Leap:
        SetAnimation(&kLeap, false);
        return;
    case kState_Top:
        SetAnimation(&kTop, false);
        return;
    case kState_Splash:
        SetAnimation(&kSplash, false);
        return;
    case kState_SpinOff:
        // Leaves the hit clip that SpinOff has set.
        return;
    default:
        SetAnimation(&kFallClip, false);
        return;
    }
}

bool PincerAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        // SpinOff reports the kill on every frame, so the timer is put back to 1000 each time and
        // cannot run out.
        queue.Clear();
        stateTimer = 1000;
        return false;
    }
    // In mode 0 the same four phases are planned, but their ends are ignored here and each lasts
    // until its timer is up.
    if (mode == kMode_Leaping && (events & kEvent_PhaseOver)) stateTimer = 0;
    return true;
}

void PincerAi::PlanCommands() {
    if (mode == 0 || mode == kMode_Leaping) PlanFallback(1, true);
}

void PincerAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind != 1) return;
    // The times are upper limits in leaping mode, where a phase usually ends by its event; the
    // fall stretches its own.
    queue.Push(AiCommand::kRunState, Pincer::kState_Leap, 50);
    queue.Push(AiCommand::kRunState, Pincer::kState_Top, 30);
    queue.Push(AiCommand::kRunState, Pincer::kState_Fall, 45);
    queue.Push(AiCommand::kRunState, Pincer::kState_Splash, 30);
}
