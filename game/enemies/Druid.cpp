/*
 * Runs a patrolling caster and the spell it places on the heroine. While the druid idles or walks,
 * RunState reports through ReportNearness; once the cooldown has passed and she is near, DruidAi
 * queues the change to casting mode, whose plan is conjure, then cast. CastSpell fires partway
 * through the cast clip, and the clip's end sends kEvent_CastDone, which returns the AI to patrol.
 * The spell then lives on the layer's projectile list, independent of the druid.
 */
#include "game/enemies/Druid.h"

#include <ctime>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/EnemyTakeHitWhileAlive.h"
#include "game/gfx/EntityList2D.h"
#include "game/pickups/MagicRefill.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr int16_t kStepTicks = 5; // the cast clip's steps

const ClipRun kWalk("druid.anm", Druid::kPaletteRow, 55, 72, 6, kAnimStep_Loop);
const ClipRun kIdle("druid.anm", Druid::kPaletteRow, 35, 42, 6, kAnimStep_Loop);
const ClipRun kConjure("druid.anm", Druid::kPaletteRow, 13, 20, 5, kAnimStep_Loop);
// Twelve cells of 5 ticks make 60 ticks, well within the 120 frames that the plan allows for the
// cast state.
const ClipRun kCast("druid.anm", Druid::kPaletteRow, 43, 54, kStepTicks, kAnimStep_End);
const ClipRun kDruidDeath("druid.anm", Druid::kPaletteRow, 21, 34, 6, kAnimStep_End);
const ClipRun kSpell("druid.anm", Druid::kPaletteRow, 0, 12, 4, kAnimStep_End);
const ClipRun kBurst("popcorn_explosion.anm", DruidSpell::kBurstRow, 0, 11, 4, kAnimStep_End);

int SystemHour() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct rather than a buffer shared with other callers.
    std::tm local = {};
    localtime_r(&now, &local);
    return local.tm_hour;
}

// Null selects the system clock. The setting is global, so a source stays in force for all callers
// until it is replaced.
LocalClock::HourSource s_hourSource = nullptr;

} // namespace

// References rather than copies, because code here tells clips apart by comparing descriptor
// addresses.
const AnimSequenceDesc& DruidSpell::kClip = kSpell.desc;
const AnimSequenceDesc& DruidSpell::kBurstClip = kBurst.desc;

int LocalClock::Hour() {
    return s_hourSource ? s_hourSource() : SystemHour();
}

void LocalClock::SetSource(HourSource source) {
    s_hourSource = source;
}

Druid::Druid(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
             LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(kHealth);
    // With gravity at 0, the downward pull in the idle and walk states comes from ReportNearness,
    // which copies airWalkGravity into acceleration.y.
    gravity = 0;
    airWalkGravity = kAirGravity;
    walkSpeed = 2048;
    walkAccel = 768;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    flammable = 1;
    ai = new DruidAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
}

Druid::~Druid() {
    delete ai;
    ai = nullptr;
}

GameEntity* Druid::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Druid>(args);
}

// States outside the table show the idle clip.
const AnimSequenceDesc& Druid::ClipOf(uint8_t state) {
    static const StateClip kClips[] = {{kState_Walk, &kWalk},
                                       {kState_Conjure, &kConjure},
                                       {kState_Cast, &kCast},
                                       {10, &kDruidDeath},
                                       {kState_Dead, &kDruidDeath}};
    return ClipOfState(kClips, state, kIdle);
}

void Druid::EnterState() {
    if (state == kState_Conjure) {
        // Conjuring is heard only when the druid is on screen, while the launch sound has no such
        // condition.
        if (IsPointOnScreen(position.x, position.y, 0, 0)) PlaySoundEffect(kSound_Conjure);
    } else if (state == kState_Cast) {
        PlaySoundEffect(kSound_Launch);
    }
}

void Druid::TakeHit(AttackRecord& record) {
    EnemyTakeHitWhileAlive(*this, record);
}

void Druid::ContactAttack() {
    EnemyContactAttack(*this);
}

void Druid::DropItem() {
    // One remainder in 25 gives the large refill.
    const int32_t size = GameRand() % 25 == 0 ? MagicRefill::kSizeLarge : MagicRefill::kSizeSmall;
    auto* refill =
        new MagicRefill(environment, layer, size, Pickup::RecordWithAsset(MagicRefill::kAnimationAsset));
    refill->depthBias = kRefillDepthBias;
    refill->SetAnimation();
    refill->position = refill->previousPosition = position;
    // The layer takes the refill when there is one; otherwise it must be deleted here, as nothing
    // else holds it.
    if (layer)
        layer->AppendObject(refill);
    else
        delete refill;
}

void Druid::ReportNearness() {
    // framesInState counts within the current state, so the cooldown is measured from the start of
    // this walk or idle, not from the last cast. With a cooldown of 120, frame 121 is the first
    // that can report her.
    const bool ready = framesInState > castCooldown && IsPlayerNear(FixedFromInt(kNear));
    if (ai) ai->HandleEvent(ready ? uint32_t(DruidAi::kEvent_Near) : 0u);
    acceleration.y = airWalkGravity;
}

// Hour 0 covers 00:00 to 00:59 local time. A missing record does not stop the completion; only a
// record already marked completed does.
void Druid::CheckLateNight() {
    const AchievementRecord* record = GetAchievementRecord(kLateNightAchievement);
    if (record && (record->flags & AchievementRecord::kFlag_Completed)) return;
    if (LocalClock::Hour() != 0) return;
    CompleteAchievement(kLateNightAchievement);
}

void Druid::RunState() {
    switch (state) {
    case kState_Idle:
        velocity.x = 0;
        ApplyFriction();
        ReportNearness();
        break;
    case kState_Walk:
        ReportNearness();
        break;
    case kState_Dead:
        // Tested for equality so that the sound, the refill and the achievement check happen on a
        // single frame, early in a death clip of 14 * 6 = 84 ticks.
        if (framesInState == kDeathWorkFrame) {
            PlaySoundEffect(kSound_Die);
            DropItem();
            CheckLateNight();
        }
        break;
    case kState_Conjure:
        velocity.x = 0;
        ApplyFriction();
        break;
    case kState_Cast:
        // True at framesInState 14, the last tick of the clip's third cell, since 3 * 5 = 15.
        if (framesInState + 1 == uint32_t(3 * kStepTicks)) CastSpell();
        // The clip is compared as well, so the end of a clip left over from the state before
        // cannot count as the end of the cast.
        if (Sequence() == &kCast.desc && Ended()) {
            if (ai) ai->HandleEvent(DruidAi::kEvent_CastDone);
            // Gives 60 to 179, which fits the 8-bit field.
            castCooldown = uint8_t(GameRand() % 120 + 60);
        }
        break;
    default:
        break;
    }
    EnemyBase::RunState();
}

void Druid::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case 10:
    case kState_Dead:
        PlayDeathClip(*this, kDruidDeath.desc);
        return;
    case kState_Turn:
        TurnAtOnce(*this, kIdle.desc);
        return;
    default:
        SetAnimation(&ClipOf(state), false);
        return;
    }
}

Projectile* Druid::CastSpell() {
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    EntityList2D* shots = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    if (!heroine || !shots) return nullptr;
    auto* spell = new DruidSpell(environment, layer);
    // Her position is read once, at the moment of casting, and the velocity is zero, so she can
    // step away from the spell.
    spell->position = spell->previousPosition =
        FixedVec2{heroine->position.x, FixedWrapSub(heroine->position.y, kSpellAbove)};
    spell->depth = depth - 1;
    spell->velocity = FixedVec2{};
    spell->attack->damage = kSpellDamage;
    spell->SetFlipX((flags & kFlag_FlipX) != 0);
    shots->Append(spell);
    return spell;
}

bool DruidAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 500;
        return false;
    }
    // While casting, walls, missing ground and nearness are all ignored; only the end of the cast
    // leads back to patrol.
    if (mode == kMode_Casting) {
        if (events & kEvent_CastDone) {
            queue.Clear();
            stateTimer = 0;
            SetMode(kMode_Patrol);
        }
        return true;
    }
    // Both cases replace the plan with a rest and a turn. A wall stops there, but missing ground
    // goes on to the nearness test, so a heroine in range replaces the turn with the cast.
    if (events & (kEvent_NoGround | kEvent_Wall)) {
        queue.Clear();
        stateTimer = 0;
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, 60);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        if (events & kEvent_Wall) return false;
    }
    if (events & kEvent_Near) {
        queue.Clear();
        stateTimer = 0;
        queue.Push(AiCommand::kTestCondition, 0, 0);
        // The mode changes only when the queue reaches this entry, not during this call.
        queue.Push(AiCommand::kSetMode, kMode_Casting, 0);
    }
    return true;
}

void DruidAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind == kMode_Patrol) {
        // The walk lasts 300 to 499 frames.
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, uint16_t(GameRand() % 200 + 300));
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, 60);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
    } else if (kind == kMode_Casting) {
        queue.Push(AiCommand::kRunState, Druid::kState_Conjure, 180);
        queue.Push(AiCommand::kRunState, Druid::kState_Cast, 120);
    }
}

DruidSpell::DruidSpell(EntityEnvironment* environment, EntityLayer* layer)
    : Projectile(environment, layer, Druid::kAnimationAsset, Druid::kPaletteAsset, &kSpell.desc,
                 Druid::kPaletteRow, true),
      burst(std::make_unique<GameEntity>(environment, layer, kBurstAsset, kBurstPalette)) {
    attack->damage = Druid::kSpellDamage;
    // The burst stays hidden until the spell first touches the heroine; UpdateState and Draw drive
    // it by hand.
    burst->flags |= kFlag_Hidden;
    burst->depthBias = kBurstDepthBias;
}

DruidSpell::~DruidSpell() = default;

void DruidSpell::UpdateState() {
    if (framesInState == kStrikeFrame) PlaySoundEffect(kSound_Strike);
    if (HitPlayer()) {
        GameEntity* heroine = environment->GetPlayerEntity();
        burst->position = burst->previousPosition =
            FixedVec2{heroine->position.x, FixedWrapSub(heroine->position.y, kBurstAbove)};
        // Contact can last many frames. The burst follows her on each of them, but its clip is set
        // only once.
        if (burst->Sequence() != &kBurst.desc) {
            burst->SetAnimation(&kBurst.desc, false);
        }
        burst->flags &= ~uint32_t(kFlag_Hidden);
    }
    // The spell lasts for its clip, 13 * 4 = 52 ticks, and owns the burst. A hit at tick 20
    // therefore leaves about 32 ticks of the 48-tick burst. Destroy must not free the object at
    // once, as the burst is updated next.
    if (Ended()) Destroy();
    burst->Update();
}

void DruidSpell::Draw(const FixedVec2& camera) {
    Projectile::Draw(camera);
    if (!(burst->flags & kFlag_Hidden)) burst->Draw(camera);
}
