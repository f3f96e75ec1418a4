/*
 * Runs a bat that rests until the heroine comes near, hunts her, backs off after touching her and
 * falls dead from a single hit. RunState moves the bat and gathers events, which it sends to
 * BatAi::HandleEvent; TakeHit and ContactAttack send theirs there too. HandleEvent cuts the
 * current state short by clearing stateTimer and changes the queue or the mode, and PlanCommands
 * refills the queue to suit the mode. Hover, chase and bite clips are chosen in UpdateAnimation,
 * partly by distance.
 */
#include "game/enemies/Bat.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/EnemyClips.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr AnimFrameStep kHoverSteps[] = {{6, 36}, {6, 37}, {6, 38}, {6, 39}, {6, 40}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kFlySteps[] = {{3, 14}, {3, 15}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kFlapSteps[] = {{3, 0}, {3, 1}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kBiteSteps[] = {{3, 2},
                                        {3, 3},
                                        {3, 4},
                                        {3, 5},
                                        {3, 6},
                                        {3, 7},
                                        {3, 8},
                                        {3, 9},
                                        {3, 10},
                                        {3, 11},
                                        {3, 12},
                                        {3, 13},
                                        {kAnimStep_End, 0}};
constexpr AnimFrameStep kFallSteps[] = {{3, 16}, {3, 17}, {3, 18}, {3, 19},           {3, 20},
                                        {3, 21}, {3, 22}, {3, 23}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kDieSteps[] = {{5, 24}, {5, 25}, {5, 26},           {5, 27}, {5, 28},
                                       {5, 29}, {5, 30}, {5, 31},           {5, 32}, {5, 33},
                                       {5, 34}, {5, 35}, {kAnimStep_End, 0}};

constexpr Fixed kWakeRange = FixedFromInt(100);
constexpr Fixed kBiteRange = FixedFromInt(40);
constexpr Fixed kAimAbove = FixedFromInt(16);
constexpr int32_t kBackOffPixels = 200;
constexpr uint32_t kChaseAimEvery = 10;
constexpr uint32_t kBackOffAimEvery = 20;
constexpr uint32_t kBiteSoundFrame = 19;
constexpr uint32_t kDieSoundFrame = 26;
constexpr uint8_t kOnGround = GameEntity::kContact_Bottom;

// Gives 0 to n - 1, so n must not be 0.
uint16_t R(int n) {
    return uint16_t(GameRand() % n);
}

} // namespace

// Clips are told apart by address, as in Sequence() == &kBite, so each has to stay one shared
// object; a copy with the same steps would not match.
const AnimSequenceDesc Bat::kHover =
    MakeAnimSequence("bat.anm", kPaletteRow, kHoverSteps, std::size(kHoverSteps));
const AnimSequenceDesc Bat::kFly = MakeAnimSequence("bat.anm", kPaletteRow, kFlySteps, std::size(kFlySteps));
const AnimSequenceDesc Bat::kFlap =
    MakeAnimSequence("bat.anm", kPaletteRow, kFlapSteps, std::size(kFlapSteps));
const AnimSequenceDesc Bat::kBite =
    MakeAnimSequence("bat.anm", kPaletteRow, kBiteSteps, std::size(kBiteSteps));
const AnimSequenceDesc Bat::kFall =
    MakeAnimSequence("bat.anm", kPaletteRow, kFallSteps, std::size(kFallSteps));
const AnimSequenceDesc Bat::kDie = MakeAnimSequence("bat.anm", kPaletteRow, kDieSteps, std::size(kDieSteps));

Bat::Bat(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
         LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(1);
    walkAccel = 80;
    walkSpeed = 4096;
    // Both gravities are off so that the bat stays in the air; kState_Fall brings in its own pull.
    gravity = 0;
    airWalkGravity = 0;
    ignoresSolids = 1;
    tileProbe.filter.value = kFlyingTileFilter;
    ai = new BatAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
}

Bat::~Bat() {
    delete ai;
    ai = nullptr;
}

GameEntity* Bat::Construct(const EntityConstructArgs& args) {
    return new Bat(args.environment, args.layer, args.record, args.spawn);
}

GameEntity* Bat::Heroine() const {
    return environment ? environment->GetPlayerEntity() : nullptr;
}

// Heroine states 31 to 33 count as being in water; without a heroine the result is 0.
uint32_t Bat::WaterEvent() const {
    const GameEntity* heroine = Heroine();
    return heroine && heroine->state >= 31 && heroine->state <= 33 ? uint32_t(kEvent_HeroineInWater) : 0u;
}

void Bat::FaceHeroine() {
    const GameEntity* heroine = Heroine();
    if (heroine && !IsFacingX(heroine->position.x)) FlipFacing(*this);
}

// Replaces the velocity by the direction to the point at unit length, so distance has no effect on
// speed. Boost has to come after it, or its gain would be overwritten.
void Bat::SteerToward(Fixed x, Fixed y) {
    const FixedVec2 toward{FixedWrapSub(x, position.x), FixedWrapSub(y, position.y)};
    NormalizeFixed(toward, velocity);
}

void Bat::SteerAtHeroine() {
    if (const GameEntity* heroine = Heroine())
        SteerToward(heroine->position.x, FixedWrapSub(heroine->position.y, kAimAbove));
}

// Scales whatever velocity is there, so repeated calls without a new SteerToward between them add
// up.
void Bat::Boost() {
    velocity.x = FixedMulRound(velocity.x, kSpeedBoost);
    velocity.y = FixedMulRound(velocity.y, kSpeedBoost);
}

void Bat::RunState() {
    EnemyBase::RunState();
    // Clears any vertical pull left by the base class before the states run; only kState_Fall sets
    // it again.
    acceleration.y = 0;
    uint32_t events = 0;
    switch (state) {
    case kState_Rest:
        velocity = FixedVec2{};
        ApplyFriction();
        events = WaterEvent() | (IsPlayerNear(kWakeRange) ? uint32_t(kEvent_Near) : 0u);
        break;
    case kState_Chase:
        // Aims on every tenth frame and flies straight in between, so she can sidestep it.
        // kState_Swoop aims on every frame.
        if (framesInState % kChaseAimEvery == 0) SteerAtHeroine();
        FaceHeroine();
        events = WaterEvent();
        break;
    case kState_Watch:
        velocity = FixedVec2{};
        ApplyFriction();
        events = WaterEvent();
        break;
    case kState_Fall:
        // The flying filter is swapped for the ground one so that the falling bat can touch the
        // floor and land.
        tileProbe.filter.value = kGroundTileFilter;
        acceleration.y = kFallGravity;
        if (tileContacts & kOnGround) {
            PlaySoundEffect(kSound_Land);
            acceleration = velocity = FixedVec2{};
            SetAnimation(&kDie, true);
            // Landing clears stateTimer in HandleEvent, which ends the fall early and lets the
            // queued kState_Die follow. The death clip is already running by then and is not
            // restarted.
            if (ai) ai->HandleEvent(kEvent_Landed);
            return;
        }
        return;
    case kState_Bite:
        if (framesInState == kBiteSoundFrame && IsPointOnScreen(position.x, position.y, 0, 0))
            PlaySoundEffect(kSound_Bite);
        FaceHeroine();
        SetAnimation(&kBite, false);
        // The state ends with the clip instead of using up its 60 frames.
        if (Ended() && ai) ai->stateTimer = 0;
        events = WaterEvent();
        break;
    case kState_Swoop:
        SteerAtHeroine();
        Boost();
        FaceHeroine();
        events = WaterEvent();
        break;
    case kState_BackOff:
        // Steering waits until the bite clip has given way to another one; until then the bat
        // keeps its velocity. As aiming happens on multiples of 20, up to 19 more frames can pass.
        if (Sequence() != &kBite) {
            FaceHeroine();
            const GameEntity* heroine = Heroine();
            if (heroine && framesInState % kBackOffAimEvery == 0) {
                // FaceHeroine has just run, so a flipped bat looks left and is to her right: its
                // goal is 200 px further to the right of her, and the other way round. This makes
                // it fly away from her.
                const int32_t side = (flags & kFlag_FlipX) ? kBackOffPixels : -kBackOffPixels;
                // Ranges from -100 to 99 and is subtracted from her y, so 50 aims 50 px above her
                // and -50 the same distance below.
                const int32_t rise = int32_t(R(200)) - 100;
                SteerToward(FixedWrapAdd(heroine->position.x, FixedFromInt(side)),
                            FixedWrapSub(heroine->position.y, FixedFromInt(rise)));
                Boost();
            }
        }
        events = WaterEvent();
        break;
    case kState_Die:
        if (framesInState == kDieSoundFrame) PlaySoundEffect(kSound_Die);
        // Item and removal wait for the last picture of the death clip, 12 steps of 5 ticks.
        if (Sequence() == &kDie && Ended()) {
            health = 0;
            DropItem();
            Destroy();
            velocity = acceleration = FixedVec2{};
        }
        return;
    default:
        return;
    }
    // Also called with no events, so HandleEvent's check for a dead owner still runs on these
    // frames.
    if (ai) ai->HandleEvent(events);
}

void Bat::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Rest:
        SetAnimation(&kHover, false);
        return;
    case kState_Chase:
    case kState_Swoop:
        // These states bite by distance, so the sound is tied to the clip's sixth step;
        // kState_Bite ties it to framesInState in RunState instead.
        if (Sequence() == &kBite && StepIndex() == 5 && StepCountdown() == 1) PlaySoundEffect(kSound_Bite);
        // A bite that has begun plays to its end even if she leaves the 40 px range. When it ends
        // with her still near, the hover or flap clip is set first, and the next update can start
        // a new bite.
        if (IsPlayerNear(kBiteRange) && !Ended())
            SetAnimation(&kBite, false);
        else if (!(Sequence() == &kBite && !Ended()))
            SetAnimation(state == kState_Chase ? &kHover : &kFlap, false);
        return;
    case kState_Watch:
    case kState_BackOff:
        // Lets a clip such as the bite finish before the flying one replaces it.
        if (Ended()) SetAnimation(&kFly, false);
        return;
    case kState_Bite:
        SetAnimation(&kBite, false);
        return;
    case kState_Fall:
        SetAnimation(&kFall, false);
        return;
    case kState_Die:
        SetAnimation(&kDie, false);
        return;
    case kState_Turn:
        FlipFacing(*this);
        if (ai) ai->stateTimer = 0;
        SetAnimation(&kHover, false);
        return;
    default:
        SetAnimation(&kHover, false);
        return;
    }
}

// The strength of the hit plays no part: the hurt event alone sends the bat down, and health
// becomes 0 only at the end of kState_Die. Hits during the fall or death are ignored, since
// another event would start the plan over.
void Bat::TakeHit(AttackRecord& record) {
    (void)record;
    if (state == kState_Fall || state == kState_Die) return;
    PlaySoundEffect(kSound_Hit);
    blendFrames = 4;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Hurt);
}

void Bat::ContactAttack() {
    GameEntity* heroine = HeroineInContactBox(*this);
    if (!heroine) return;
    if (ai) ai->HandleEvent(kEvent_Bitten);
    // Refreshed on each contact, because the bat has moved since the last one.
    contactAttack.source = position;
    DeliverAttack(*heroine, contactAttack, false);
}

// Takes off a 32nd plus 21: 4096 becomes 3947 and -4096 becomes -3947. Speeds up to 255 either way
// go straight to 0, which prevents the fixed step from pushing a slow bat back and forth.
void Bat::ApplyFriction() {
    Fixed& vx = velocity.x;
    if (std::abs(vx) > 255)
        vx = vx >= 1 ? vx - (vx >> 5) - 21 : vx - (vx >> 5) + 21;
    else
        vx = 0;
}

void BatAi::PlanCommands() {
    switch (mode) {
    case kMode_Rest:
        PlanFallback(kPlan_Rest, true);
        return;
    case kMode_Hunt:
        PlanFallback(kPlan_Hunt, true);
        return;
    case kMode_Down:
        PlanFallback(kPlan_Down, true);
        return;
    default:
        return;
    }
}

void BatAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    switch (kind) {
    case kPlan_Rest:
        queue.Push(AiCommand::kRunState, Bat::kState_Rest, 240);
        return;
    case kPlan_Hunt:
        queue.Push(AiCommand::kTestCondition, 0, 0);
        // Four hunts in five open with a chase of 240 frames, the rest with a swoop of 60. A
        // second, independent draw then adds another swoop one time in four and a bite otherwise.
        if (GameRand() % 5 != 0)
            queue.Push(AiCommand::kRunState, Bat::kState_Chase, 240);
        else
            queue.Push(AiCommand::kRunState, Bat::kState_Swoop, 60);
        if (GameRand() % 4 == 0)
            queue.Push(AiCommand::kRunState, Bat::kState_Swoop, 60);
        else
            queue.Push(AiCommand::kRunState, Bat::kState_Bite, 60);
        return;
    case kPlan_Down:
        // Both lengths are only upper limits: landing ends the fall, and the end of the death clip
        // removes the bat.
        queue.Push(AiCommand::kRunState, Bat::kState_Fall, 500);
        queue.Push(AiCommand::kRunState, Bat::kState_Die, 500);
        return;
    default:
        return;
    }
}

// Returns false only for a bat that is killed or dead, whose queue is emptied and whose state is
// held for 168 frames.
bool BatAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 168;
        return false;
    }
    switch (mode) {
    case kMode_Rest:
        if (!(events & Bat::kEvent_HeroineInWater) && (events & Bat::kEvent_Near)) {
            queue.Clear();
            // Ends the rest of up to 240 frames now, so the queued change to hunting is reached
            // without waiting.
            stateTimer = 0;
            queue.Push(AiCommand::kTestCondition, 0, 0);
            queue.Push(AiCommand::kSetMode, kMode_Hunt, 0);
        }
        break;
    case kMode_Hunt:
        // Water comes before the bite: if both arrive together, the bat gives up the hunt instead
        // of backing off.
        if (events & Bat::kEvent_HeroineInWater) {
            queue.Clear();
            stateTimer = 0;
            queue.Push(AiCommand::kTestCondition, 1, 0);
            queue.Push(AiCommand::kSetMode, kMode_Rest, 0);
        } else if (events & Bat::kEvent_Bitten) {
            queue.Clear();
            stateTimer = 0;
            // Backs off for 60 to 74 frames; the mode stays kMode_Hunt, so the next plan attacks
            // again.
            queue.Push(AiCommand::kRunState, Bat::kState_BackOff, uint16_t(R(15) + 60));
        }
        break;
    case kMode_Down:
        if (events & Bat::kEvent_Landed) stateTimer = 0;
        break;
    default:
        break;
    }
    // Tested last so that a hit overrides whatever the mode's own case has just queued.
    if (events & kEvent_Hurt) {
        queue.Clear();
        stateTimer = 0;
        SetMode(kMode_Down);
    }
    return true;
}
