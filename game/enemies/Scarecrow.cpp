/*
 * Runs an enemy that walks, lobs burning bombs, shoots bolts or stands guard, depending on its
 * type and AI mode. PlanCommands turns the mode into a queue of timed states; RunState fires at
 * one set frame of the fire and throw states, and UpdateAnimation plays each state's clip and can
 * end the state early by clearing the AI's stateTimer. Shoot builds the shot, gives it speed and
 * hands it to Projectile::Launch. A bolt flies level until a tile stops it, while a bomb falls in
 * an arc and turns into a patch of flames that goes on hurting for a while.
 */
#include "game/enemies/Scarecrow.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/PopcornExplosion.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/PositionalSound.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kScarecrowOnGround = GameEntity::kContact_Bottom;
constexpr uint8_t kScarecrowRow = Scarecrow::kPaletteRow;
constexpr int16_t kMarkerTick = 120; // "EFFECTS_INTERFACE_TEXT_ADVANCE_PROMPT"
constexpr int16_t kMarkerBurst = 81; // "EFFECTS_EXPLODE_JET"

// Runs made with kAnimStep_End are waited on with Ended() before something follows: the next clip,
// or hiding the flames. Looping runs last until the state or the shot changes.
const ClipRun kScarecrowIdleRun("scarecrow.anm", kScarecrowRow, 44, 52, 4, kAnimStep_Loop);
const ClipRun kHopRun("scarecrow.anm", kScarecrowRow, 93, 110, 5, kAnimStep_Loop);
const ClipRun kRiseRun("scarecrow.anm", kScarecrowRow, 0, 6, 6, kAnimStep_End);
const ClipRun kScarecrowAimRun("scarecrow.anm", kScarecrowRow, 7, 8, 6, kAnimStep_Loop);
const ClipRun kFireRun("scarecrow.anm", kScarecrowRow, MakeAnimRunWithMarker(9, 8, 6, 3, kMarkerTick));
const ClipRun kWindUpRun("scarecrow.anm", kScarecrowRow, 68, 81, 4, kAnimStep_End);
const ClipRun kHoldRun("scarecrow.anm", kScarecrowRow, 82, 83, 6, kAnimStep_Loop);
const ClipRun kThrowRun("scarecrow.anm", kScarecrowRow, MakeAnimRunWithMarker(84, 9, 4, 3, kMarkerTick));
const ClipRun kScarecrowDeathRun("scarecrow.anm", kScarecrowRow, MakeAnimRunWithMarker(33, 11, 4, 1, kMarkerBurst));
const ClipRun kBombRun("scarecrow.anm", kScarecrowRow, 53, 60, 4, kAnimStep_Loop);
const ClipRun kFlamesRun("scarecrow.anm", kScarecrowRow, 61, 66, 6, kAnimStep_End);
const ClipRun kBoltRun("scarecrow.anm", Scarecrow::kShooterRow, 27, 31, 4, kAnimStep_End);
const ClipRun kBoltFlightRun("scarecrow.anm", Scarecrow::kShooterRow, 22, 25, 4, kAnimStep_Loop);

constexpr int32_t kBoltAhead = 22, kBoltAbove = 22; // px
constexpr int32_t kBombAhead = 12, kBombAbove = 27; // px

// (base + roll) / 20 px in 20.12, truncated.
Fixed TwentiethsOfPixel(int32_t twentieths) {
    // 8 twentieths give 32768 / 20 = 1638, and 54 give 221184 / 20 = 11059.
    return Fixed(twentieths * kFixedOne / 20);
}

} // namespace

// These are references, so &kIdle is the address of the run's own desc. The comparisons with
// Sequence() rely on that identity; a copy would never match.
const AnimSequenceDesc& Scarecrow::kIdle = kScarecrowIdleRun.desc;
const AnimSequenceDesc& Scarecrow::kHop = kHopRun.desc;
const AnimSequenceDesc& Scarecrow::kRise = kRiseRun.desc;
const AnimSequenceDesc& Scarecrow::kAim = kScarecrowAimRun.desc;
const AnimSequenceDesc& Scarecrow::kFire = kFireRun.desc;
const AnimSequenceDesc& Scarecrow::kWindUp = kWindUpRun.desc;
const AnimSequenceDesc& Scarecrow::kHold = kHoldRun.desc;
const AnimSequenceDesc& Scarecrow::kThrow = kThrowRun.desc;
const AnimSequenceDesc& Scarecrow::kDeath = kScarecrowDeathRun.desc;
const AnimSequenceDesc& ScarecrowBolt::kClip = kBoltRun.desc;
const AnimSequenceDesc& ScarecrowBolt::kFlight = kBoltFlightRun.desc;
const AnimSequenceDesc& ScarecrowBomb::kClip = kBombRun.desc;
const AnimSequenceDesc& ScarecrowBomb::kFlames = kFlamesRun.desc;

Scarecrow::Scarecrow(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    // params[3] of 1 makes a guard with a single health point. Only 0 together with a script
    // object id brings the spawn-in effect, so any other value gives a normal scarecrow without
    // it.
    const bool guard = record.params[3] == 1;
    offscreenImmune = 1;
    paletteRowOverride = record.type == kType_Shooter ? kShooterRow : kRowFromSequence;
    SetHealth(guard ? 1 : kHealth);
    depthBias = 9;
    walkSpeed = kWalkSpeed;
    flammable = 1;
    ai = new ScarecrowAi(this);
    ai->param = 128;
    if (guard) ai->mode = ScarecrowAi::kMode_Guard;
    EnemyBase::StartAttack();
    if (scriptObjectId != 0 && record.params[3] == 0) spawnInEffect = new SpawnInEffect(environment);
}

Scarecrow::~Scarecrow() {
    delete ai;
    ai = nullptr;
}

GameEntity* Scarecrow::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Scarecrow>(args);
}

// Hurt and death go to the AI as events. The two script states instead clear the timer and switch
// the mode, which decides what PlanCommands queues the next time it runs.
void Scarecrow::EnterState() {
    if (!ai) return;
    switch (state) {
    case kState_Hurt:
        ai->HandleEvent(AiBehaviorBase::kEvent_Hurt);
        return;
    case kState_Dead:
        ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
        return;
    case kState_ScriptGuard:
    case kState_ScriptPlan:
        ai->stateTimer = 0;
        ai->mode = state == kState_ScriptGuard ? ScarecrowAi::kMode_Guard : ScarecrowAi::kMode_Plan;
        return;
    default:
        return;
    }
}

void Scarecrow::TakeHit(AttackRecord& record) {
    // Only the blow that brings health to 0 may drop the item; without this test a hit on the dead
    // scarecrow would drop another.
    if (health == 0) return;
    EnemyBase::TakeHit(record);
    if (health == 0) DropItem();
}

void Scarecrow::RunState() {
    if (state == kState_Guard) {
        ContactAttack();
        return;
    }
    // The exact frame match gives one shot per stay in the state. A bolt is also withheld while
    // the scarecrow is outside the view by more than the margin, and that chance is then lost; a
    // bomb is thrown regardless.
    if (state == kState_Fire && framesInState == kFireFrame) {
        const Fixed margin = FixedFromInt(kShootMargin);
        if (IsOnScreen(0, margin, margin)) Shoot();
    } else if (state == kState_Throw && framesInState == kThrowFrame) {
        Shoot();
    }
    EnemyBase::RunState();
}

// Plays clip to its end, then clears the timer and leaves next showing, so the 120 frames the
// plans give such states are an upper limit. The check on framesInState matters because next may
// already be playing on entry, as kIdle may be before kFire; without it the clip would be skipped.
void Scarecrow::PlayToNext(const AnimSequenceDesc& clip, const AnimSequenceDesc& next) {
    // Moved on already: the state ends this frame.
    if (framesInState != 0 && Sequence() == &next) return;
    SetAnimation(&clip, false);
    if (!Ended()) return;
    if (ai) ai->stateTimer = 0;
    SetAnimation(&next, false);
}

void Scarecrow::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Rise:
        PlayToNext(kRise, kAim);
        return;
    case kState_Aim:
        SetAnimation(&kAim, false);
        return;
    case kState_Fire:
        PlayToNext(kFire, kIdle);
        return;
    case kState_WindUp:
        PlayToNext(kWindUp, kHold);
        return;
    case kState_Hold:
        SetAnimation(&kHold, false);
        return;
    case kState_Throw:
        PlayToNext(kThrow, kIdle);
        return;
    case kState_Dead:
        PlayDeathClip(*this, kDeath);
        return;
    case kState_Turn:
        TurnAtOnce(*this, kIdle);
        return;
    case kState_Guard:
        SetAnimation(velocity.x != 0 ? &kHop : &kIdle, false);
        return;
    default: {
        // In the air it shows the idle clip. On the ground it hops, even in a walk without speed,
        // unless it is in the idle state and has stopped; one still sliding in that state keeps
        // hopping.
        const bool still = !(tileContacts & kScarecrowOnGround) || (state == kState_Idle && velocity.x == 0);
        SetAnimation(still ? &kIdle : &kHop, false);
        return;
    }
    }
}

Projectile* Scarecrow::Shoot() {
    EntityList2D* shots = Projectile::ShotList(*this);
    if (!shots || (state != kState_Fire && state != kState_Throw)) return nullptr;
    const int32_t side = (flags & kFlag_FlipX) ? -1 : 1;
    if (state == kState_Fire) {
        PlaySoundEffect(kSound_Bolt);
        auto* bolt = new ScarecrowBolt(environment, layer, paletteRowOverride);
        bolt->velocity = FixedVec2{side * ScarecrowBolt::kSpeed, 0};
        return Projectile::Launch(*this, bolt, kBoltAhead, kBoltAbove, *shots);
    }
    auto* bomb = new ScarecrowBomb(environment, layer, paletteRowOverride);
    const int32_t across = 8 + GameRand() % 10; // 0.4 px and up to 9 twentieths more
    const int32_t up = 40 + GameRand() % 15;    // 2 px and up to 14 twentieths more
    bomb->velocity = FixedVec2{side * TwentiethsOfPixel(across), -TwentiethsOfPixel(up)};
    bomb->acceleration.y = ScarecrowBomb::kFall;
    return Projectile::Launch(*this, bomb, kBombAhead, kBombAbove, *shots);
}

void ScarecrowAi::PlanCommands() {
    RefreshTargetPosition();
    if (mode == kMode_Plan) {
        const uint16_t type = owner ? owner->objectType : 0;
        const uint32_t plan = type == Scarecrow::kType_Lobber    ? kPlan_Lobber
                              : type == Scarecrow::kType_Shooter ? kPlan_Shooter
                                                                 : kPlan_Walker;
        PlanFallback(plan, true);
    } else if (mode == kMode_Guard) {
        PlanFallback(kPlan_Guard, true);
    }
}

// With clear false the plan is added behind what is already queued. The rolls give the walker 260
// to 319 frames of walking and 60 to 89 of idling; the shooter idles as long but walks 200 to 224.
void ScarecrowAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    auto run = [this](uint8_t state, uint32_t frames) {
        queue.Push(AiCommand::kRunState, state, uint16_t(frames));
    };
    auto faceHer = [this] { queue.Push(AiCommand::kTestCondition, 0, 0); };
    switch (kind) {
    case kPlan_Walker:
        run(EnemyBase::kState_Turn, 120);
        run(EnemyBase::kState_Walk, GameRand() % 60 + 260);
        run(EnemyBase::kState_Idle, GameRand() % 30 + 60);
        return;
    case kPlan_Lobber:
        faceHer();
        run(Scarecrow::kState_WindUp, 120);
        faceHer();
        run(Scarecrow::kState_Hold, 60);
        run(Scarecrow::kState_Throw, 120);
        run(EnemyBase::kState_Idle, 60);
        return;
    case kPlan_Shooter:
        faceHer();
        run(Scarecrow::kState_Rise, 120);
        faceHer();
        run(Scarecrow::kState_Aim, 30);
        run(Scarecrow::kState_Fire, 120);
        run(EnemyBase::kState_Idle, GameRand() % 30 + 60);
        run(EnemyBase::kState_Walk, GameRand() % 25 + 200);
        return;
    case kPlan_Guard:
        run(Scarecrow::kState_Guard, 20000);
        return;
    default:
        return;
    }
}

ScarecrowBolt::ScarecrowBolt(EntityEnvironment* environment, EntityLayer* layer, uint8_t paletteRow)
    : Projectile(environment, layer, Scarecrow::kAnimationAsset, Scarecrow::kPaletteAsset, &kClip, paletteRow,
                 true) {
    attack->damage = kDamage;
    attack->kind = AttackRecord::kKind_EnemyContact;
    AttachTrail(kTrailImages, kTrailInterval, kTrailColour);
}

void ScarecrowBolt::UpdateState() {
    Projectile::UpdateState();
    if (Sequence() == &kClip && Ended()) SetAnimation(&kFlight, false);
}

// Looks kProbeBelow px under both lower corners of the body and flies on if either tile is
// kPassTileId. For a shot that dies on any tile, CollideWithTiles changes neither position nor
// velocity, so the bolt keeps its course, and the probe is repeated on each frame with contact.
void ScarecrowBolt::Expire() {
    const Zd::CollisionLayer* tiles = tileProbe.layer;
    if (tiles) {
        const TileBody b = BodyBox();
        const int32_t y = b.y + b.bottom + kProbeBelow;
        for (const int32_t x : {b.x + b.left, b.x + b.right}) {
            const TileType* type = tiles->GetTileTypeInfoAt(x, y);
            if (type && type->id == kPassTileId) return;
        }
    }
    Projectile::Expire();
}

ScarecrowBomb::ScarecrowBomb(EntityEnvironment* environment, EntityLayer* layer, uint8_t paletteRow)
    : Projectile(environment, layer, Scarecrow::kAnimationAsset, Scarecrow::kPaletteAsset, &kClip, paletteRow,
                 true) {
    attack->damage = kDamage;
    attack->kind = AttackRecord::kKind_Fire;
}

// The 64-bit differences cannot overflow. Exactly kBurnAcross to either side still counts, and so
// does standing level with the impact, but a point below it or exactly kBurnAbove over it does
// not.
bool ScarecrowBomb::InReach(const FixedVec2& heroine) const {
    const int64_t across = std::llabs(int64_t(heroine.x) - impact.x);
    const int64_t above = int64_t(impact.y) - heroine.y;
    return across <= FixedFromInt(kBurnAcross) && above >= 0 && above < FixedFromInt(kBurnAbove);
}

// burnAge is 0 in flight. Expire sets it to 1 inside the base update, so it already reaches 2 in
// the impact frame. The attack is then offered on every frame from kBurnFrom to kBurnUntil in
// which she is in reach, even once the flames are hidden.
void ScarecrowBomb::UpdateState() {
    Projectile::UpdateState();
    if (Sequence() == &kFlames && Ended()) flags |= kFlag_Hidden;
    if (burnAge == 0) return;
    ++burnAge;
    if (burnAge > kBurnUntil) {
        Destroy();
        return;
    }
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (burnAge >= kBurnFrom && heroine && heroine->layer == layer && InReach(heroine->position)) {
        attack->source = impact;
        DeliverAttack(*heroine, *attack, false);
    }
}

bool ScarecrowBomb::HitPlayer() {
    // Once the flames play, the box test is off and only the reach test in UpdateState hurts her.
    if (Sequence() != &kClip) return false;
    const bool hit = Projectile::HitPlayer();
    if (hit) Expire();
    return hit;
}

void ScarecrowBomb::Expire() {
    // The burning bomb still runs the base update, so tile contact calls this again and again;
    // without the test each call would restart the burn and add another burst.
    if (Sequence() == &kFlames) return;
    PlayOnEmitter(*this, kSound_Burst);
    impact = position;
    if (layer) {
        CollisionBox box;
        GetCollisionBox(box, 0);
        auto* burst = new PopcornExplosion(environment, layer, box);
        burst->SetPosition(position);
        burst->previousPosition = position;
        Particles2D& set = *burst->particles;
        set.rate = kBurstRate;
        set.acceleration = FixedVec2{};
        for (int i = 0; i < 4; ++i) set.velocityBox[i] = kBurstVelocity[i];
        set.emissionMode = Particles2D::kEmit_Frames;
        set.emissionCount = kBurstFrames;
        // The bomb keeps no pointer to the burst, so the burst has to remove itself.
        burst->selfDelete = 1;
    }
    burnAge = 1;
    velocity = FixedVec2{};
    SetAnimation(&kFlames, false);
}
