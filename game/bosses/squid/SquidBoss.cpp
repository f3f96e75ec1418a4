/*
 * Runs the squid's fight as queued plans: SquidBossAi fills a command queue with states and frame
 * limits, and SquidBoss plays the current state in RunState, cutting it short by zeroing the AI's
 * stateTimer. Hits arrive in TakeHit, which at zero health puts the AI in its beaten mode, so that
 * the next plan is the defeat sequence. Room parts, spawners and mini squids are not called
 * directly; the boss posts entries in the room flag table, and reads the point where it will
 * surface from there too.
 */
#include "game/bosses/squid/SquidBoss.h"


#include <algorithm>
#include <iterator>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/Wobble2D.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/PopcornExplosion.h"
#include "game/world/ScriptEventHandler.h"
#include "game/enemies/ClipRuns.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"

namespace {

constexpr uint8_t kOnGround = GameEntity::kContact_Bottom;
constexpr uint32_t kMailboxBank = 2;
constexpr uint32_t kMaxCallDraws = 64;

const ClipRun kIdle("boss_squid.anm", SquidBoss::kPaletteRow, 36, 40, 6, kAnimStep_Loop);
const ClipRun kWalk("boss_squid.anm", SquidBoss::kPaletteRow, 36, 40, 3, kAnimStep_Loop);
const ClipRun kAirborne("boss_squid.anm", SquidBoss::kPaletteRow, 45, 47, 6, kAnimStep_Loop);
const ClipRun kWindUp("boss_squid.anm", SquidBoss::kPaletteRow, 41, 44, 3, kAnimStep_Loop);
const ClipRun kCharge("boss_squid.anm", SquidBoss::kPaletteRow, 52, 59, 6, kAnimStep_Loop);
const ClipRun kUnderwater("boss_squid.anm", SquidBoss::kPaletteRow, 0, 3, 6, kAnimStep_Loop);
const ClipRun kLand("boss_squid.anm", SquidBoss::kPaletteRow, 48, 51, 6, kAnimStep_End);
const ClipRun kLeapOff("boss_squid.anm", SquidBoss::kPaletteRow, 6, 9, 6, kAnimStep_Loop);
const ClipRun kFallBack("boss_squid.anm", SquidBoss::kPaletteRow, 10, 13, 6, kAnimStep_Loop);
const ClipRun kQuake("boss_squid.anm", SquidBoss::kPaletteRow, 14, 17, 6, kAnimStep_End);
const ClipRun kEat("boss_squid.anm", SquidBoss::kPaletteRow, 28, 35, 4, kAnimStep_Loop);

using S = SquidBoss;
const StateClip kClips[] = {
    {S::kState_Walk, &kWalk},
    {S::kState_Leap, &kAirborne},
    {S::kState_WindUp, &kWindUp},
    {S::kState_Charge, &kCharge},
    {S::kState_Warn, &kUnderwater},
    {S::kState_Submerge, &kUnderwater},
    {S::kState_Surface, &kAirborne},
    {S::kState_Land, &kLand},
    {S::kState_CallMiniSquids, &kUnderwater},
    {S::kState_LeapOff, &kLeapOff},
    {S::kState_FallBack, &kFallBack},
    {S::kState_Quake, &kQuake},
    {S::kState_Burst, &kQuake},
    {S::kState_Drop, &kAirborne},
    {S::kState_Float, &kAirborne},
    {S::kState_Sink, &kQuake},
    {S::kState_Eat, &kEat},
};

} // namespace

// ---- planning ----

bool SquidBossAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 120;
        return false;
    }
    // The false return is what Charge looks for: RunState then stomps and shakes the camera
    // instead of speeding up. Zeroing the timer ends a charge whose queued limit is 10000 frames.
    // In other modes a wall ends nothing here and the result is true.
    if (mode == kMode_Fight && (events & kEvent_Wall)) {
        stateTimer = 0;
        return false;
    }
    // Clears only when the mode is already kMode_Beaten, so TakeHit has to set the mode before it
    // sends this event.
    if (mode == kMode_Beaten && (events & kEvent_Beaten)) queue.Clear();
    if (events & kEvent_DropIn) PlanFallback(kPattern_DropIn, true);
    return true;
}

void SquidBossAi::PlanCommands() {
    RefreshTargetPosition();
    if (mode == kMode_Beaten) {
        PlanFallback(kPattern_Defeat, true);
        return;
    }
    if (mode != kMode_Fight) return;
    uint8_t pick;
    // Redraws until the pick differs from the last one, so the same number is not picked twice
    // running. lastPick starts at 4, which no draw of 0 to 2 equals, so the first round accepts
    // its first draw.
    do pick = uint8_t(GameRand() % 3);
    while (pick == lastPick);
    lastPick = pick;
    // Only this call clears the queue. The pattern after it passes false, because clearing again
    // would drop the idle.
    PlanFallback(kPattern_Idle, true);
    // Without an early meal the count goes 1, 2, 3, 4, and the fifth round is a meal in place of
    // the pick, which still counts as the last one.
    if (++planCount >= kPlansPerMeal) {
        planCount = 0;
        PlanFallback(kPattern_EatAndCharge, false);
        return;
    }
    switch (pick) {
    case 0:
        PlanFallback(kPattern_CallMiniSquids, false);
        return;
    case 1:
        // Draws 0 to 3 give a single charge and 4 an early meal, which restarts the count.
        if (GameRand() % 5 < 4) {
            PlanFallback(kPattern_Charge, false);
        } else {
            planCount = 0;
            PlanFallback(kPattern_EatAndCharge, false);
        }
        return;
    default:
        PlanFallback(kPattern_SubmergeAndLeap, false);
        return;
    }
}

// Appends the states of one pattern. The frame numbers are upper limits where a state ends itself:
// a charge stops at a wall, a leap on the ground, a turn after its flip. WindUp and Eat have no
// such exit and use their full time.
void SquidBossAi::PlanFallback(uint32_t kind, bool clear) {
    auto run = [this](uint16_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); };
    switch (kind) {
    case kPattern_Idle:
        if (clear) queue.Clear();
        run(EnemyBase::kState_Idle, 60);
        return;
    case kPattern_Charge:
        if (clear) queue.Clear();
        run(SquidBoss::kState_WindUp, 60);
        run(SquidBoss::kState_Charge, 10000);
        run(EnemyBase::kState_Turn, 120);
        return;
    case kPattern_EatAndCharge:
        if (clear) queue.Clear();
        run(SquidBoss::kState_Eat, 240);
        run(SquidBoss::kState_WindUp, 60);
        for (int i = 0; i < 4; ++i) {
            run(SquidBoss::kState_Charge, 10000);
            run(EnemyBase::kState_Turn, 0);
        }
        run(SquidBoss::kState_Charge, 10000);
        run(EnemyBase::kState_Turn, 120);
        return;
    case kPattern_SubmergeAndLeap:
        if (clear) queue.Clear();
        run(SquidBoss::kState_Warn, 180);
        run(SquidBoss::kState_Submerge, 60);
        run(SquidBoss::kState_Surface, 1);
        run(SquidBoss::kState_Leap, 1000);
        run(SquidBoss::kState_Land, 60);
        queue.Push(AiCommand::kTestCondition, 1, 0);
        run(EnemyBase::kState_Walk, 1000);
        run(EnemyBase::kState_Turn, 120);
        return;
    case kPattern_CallMiniSquids:
        if (clear) queue.Clear();
        run(SquidBoss::kState_CallMiniSquids, 1000);
        run(EnemyBase::kState_Idle, 240);
        return;
    case kPattern_Defeat:
        if (clear) queue.Clear();
        run(SquidBoss::kState_LeapOff, 10000);
        run(SquidBoss::kState_FallBack, 20000);
        run(SquidBoss::kState_Quake, 60);
        run(SquidBoss::kState_Burst, 240);
        run(SquidBoss::kState_Sink, 20000);
        return;
    case kPattern_Wait:
        if (clear) queue.Clear();
        run(SquidBoss::kState_Float, 65535);
        return;
    case kPattern_DropIn:
        if (clear) queue.Clear();
        run(SquidBoss::kState_Land, 60);
        run(EnemyBase::kState_Idle, 12000);
        return;
    default:
        AiBehavior::PlanFallback(kind, clear);
        return;
    }
}

// ---- the boss ----

SquidBoss::SquidBoss(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                     LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(kHealth);
    depthBias = kDepthBias;
    flags |= kFlag_Persistent;
    EnemyBase::StartAttack();
    contactAttack.damage = 1;
    squidAi = new SquidBossAi(this);
    ai = squidAi;
    squidAi->PlanFallback(SquidBossAi::kPattern_Wait, true);
    CollisionBox body{};
    GetCollisionBox(body, 0);
    new HeldBurst<PopcornExplosion>(&burst, environment, layer, body);
}

SquidBoss::~SquidBoss() {
    qzPrintf("Boss destroyed\n");
    // ai and squidAi point at the same object, so it is deleted once and both are nulled before
    // the base destructor runs.
    delete ai;
    ai = nullptr;
    squidAi = nullptr;
    if (burst) {
        HandOverPopcornBurst(*burst);
        burst->Release();
    }
}

GameEntity* SquidBoss::Construct(const EntityConstructArgs& args) {
    return new SquidBoss(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& SquidBoss::ClipOf(uint8_t state) {
    return ClipOfState(kClips, state, kIdle);
}

RoomFlagTable* SquidBoss::Flags() const {
    return environment ? environment->GetRoomFlagTable() : nullptr;
}

// Ends the current state early by running out its timer, so the next queued command can start.
void SquidBoss::EndState() {
    if (ai) ai->stateTimer = 0;
}

void SquidBoss::RestoreGravity() {
    gravity = kFallGravity;
    airWalkGravity = kFallAirGravity;
}

// The checks come before the allocation, so without a camera there is no shake and nothing leaks.
// The argument picks the axis: true sets amplitude.y and step[1], false amplitude.x and step[0].
void SquidBoss::ShakeCamera(bool vertical) {
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (!level || !level->camera) return;
    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = kShakeFrames;
    (vertical ? shake->amplitude.y : shake->amplitude.x) = kShakeAmplitude;
    shake->step[vertical ? 1 : 0] = kShakeStep;
    // The camera owns it from here and deletes the one it replaces.
    level->camera->InstallShake(shake);
}

void SquidBoss::FollowWithBurst() {
    if (burst) burst->SetPosition(FixedVec2{position.x, FixedWrapAdd(position.y, FixedFromInt(kBurstBelow))});
}

void SquidBoss::EnterState() {
    switch (state) {
    case kState_WindUp:
        PlaySoundEffect(kSound_ChargeWindUp);
        return;
    case kState_Charge:
        PlaySoundEffect(kSound_Dash);
        return;
    case kState_Warn:
    case kState_Submerge:
    case kState_Surface:
        PlaySoundEffect(kSound_Bubble);
        return;
    case kState_LeapOff:
        MusicFadeOutOrStop(90);
        return;
    case kState_Eat:
        if (layer) {
            auto* meal = new TastyMeal(environment, layer);
            meal->position = meal->previousPosition = position;
            meal->depthBias = kMealDepthBias;
            layer->AppendEffect(meal);
        }
        return;
    default:
        return;
    }
}

void SquidBoss::HandleActorEvents() {
    // The level script pings through the defeat to learn when the boss is back on the ground.
    if (state == kState_LeapOff || state == kState_FallBack) {
        RoomFlagTable* table = Flags();
        const RoomFlag* mail =
            table && scriptObjectId != 0 ? table->GetVisible(kMailboxBank, scriptObjectId) : nullptr;
        if (mail && mail->payload[16] == kActor_Ping) return;
    }
    HandleScriptEvent(*this, ScriptEventRules::kBoss);
}

bool SquidBoss::CallMiniSquid() {
    PlaySoundEffect(kSound_Drip);
    const uint8_t slot = uint8_t(GameRand() % kSpawners);
    if (callsPerSpawner[slot] >= kCallsPerSpawner || slot == excludedSpawner) return false;
    const uint8_t value = uint8_t(GameRand() % kValuesPerSpawner);
    // Each value owns one bit: after value 2 the mask is 0b0100, so a second 2 is refused while 0,
    // 1 and 3 still pass.
    if (valuesPerSpawner[slot] & (1u << value)) return false;
    PostCall(slot, value);
    return true;
}

void SquidBoss::CallMiniSquidSurely() {
    for (uint32_t draw = 0; draw < kMaxCallDraws; ++draw)
        if (CallMiniSquid()) return;
    // Unlucky draws: the first spawner and value still open, so the wave always completes.
    for (uint8_t slot = 0; slot < kSpawners; ++slot) {
        // There is always room: seven spawners with two calls each give 14 places for the 9 calls
        // of a wave, and an open spawner has used at most one of its four values.
        if (slot == excludedSpawner || callsPerSpawner[slot] >= kCallsPerSpawner) continue;
        for (uint8_t value = 0; value < kValuesPerSpawner; ++value) {
            if (valuesPerSpawner[slot] & (1u << value)) continue;
            PostCall(slot, value);
            return;
        }
    }
}

// Spawners listen on entries 1 to 8, so slot 0 posts to entry 1. The value picks the row the squid
// appears in. The tallies grow even without a flag table, which lets the wave finish.
void SquidBoss::PostCall(uint8_t slot, uint8_t value) {
    if (RoomFlagTable* table = Flags()) table->PostValue(kBank_Requests, slot + 1u, value);
    ++callsPerSpawner[slot];
    valuesPerSpawner[slot] = uint8_t(valuesPerSpawner[slot] | (1u << value));
    ++callsMade;
}

// Passes the charge's hit on to the other entities in the layer's enemy list, which is also where
// the spawners put the mini squids.
void SquidBoss::RamOthers() {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return;
    CollisionBox body;
    GetCollisionBox(body, 0);
    if (body.left == body.right || body.top == body.bottom) return;
    contactAttack.source = contactAttack.hitPoint = position;
    contactAttack.knockDirection = FixedVec2{SignByFacing(kFixedOne), 0};
    for (Entity2D* e = enemies->head; e; e = e->next) {
        auto* other = dynamic_cast<GameEntity*>(e);
        if (!other || other == this) continue;
        if (other->OverlapsCollisionBox(1, body)) other->ReceiveAttack(contactAttack);
    }
}

void SquidBoss::TakeHit(AttackRecord& record) {
    // Hits during Leap, Charge and Surface are dropped whole, so they neither flash nor clear
    // lightningOnly. Zero health drops them as well, which keeps the defeat from starting twice.
    if (health == 0 || state == kState_Leap || state == kState_Charge || state == kState_Surface) return;
    blendFrames = 4;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    // Cleared before the damage is applied, so the killing blow counts too.
    if (record.kind != AttackRecord::kKind_Lightning) lightningOnly = 0;
    // Strictly less, so the subtraction leaves at least 1: 5 damage at 6 health leaves 1, while at
    // 5 health it goes on to the defeat.
    if (record.damage < health) {
        PlaySoundEffect(kSound_Hurt);
        health = uint16_t(health - record.damage);
        return;
    }
    PlaySoundEffect(kSound_Defeated);
    health = 0;
    if (squidAi) {
        // Mode first, then the event, since HandleEvent empties the queue only in kMode_Beaten.
        // With nothing queued and the timer at zero, PlanCommands can queue the defeat next.
        squidAi->mode = SquidBossAi::kMode_Beaten;
        squidAi->stateTimer = 0;
        squidAi->HandleEvent(SquidBossAi::kEvent_Beaten);
    }
    if (lightningOnly) CompleteAchievement(kLightningOnlyAchievement);
}

// Does one frame of the current state, then runs the base class with the values set here. Damage,
// gravity and the tile filter outlive the state that set them, so a later state has to put them
// back.
void SquidBoss::RunState() {
    RoomFlagTable* table = Flags();
    const bool onGround = (tileContacts & kOnGround) != 0;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    switch (state) {
    case kState_Idle:
        contactAttack.damage = 1;
        break;
    case kState_Walk:
        if (framesInState % kWalkSoundEvery == 0) PlaySoundEffect(kSound_LegsWalk);
        ApproachVelocityX(SignByFacing(kWalkTarget), kWalkTarget);
        break;
    case kState_Leap:
        contactAttack.damage = 2;
        contactAttack.source = position;
        contactAttack.kind = AttackRecord::kKind_Ramming;
        if (onGround) {
            PlaySoundEffect(kSound_DeepBoom);
            EndState();
        }
        break;
    case kState_Turn:
        // One flip, then the state ends at once; staying for the queued 120 frames would flip it
        // on every frame.
        SetFlipX(!facingLeft);
        EndState();
        break;
    case kState_Charge:
        contactAttack.damage = 2;
        if (IsBlockedFront() && ai && !ai->HandleEvent(AiBehaviorBase::kEvent_Wall)) {
            PlaySoundEffect(kSound_Stomp);
            ShakeCamera(false);
        } else {
            ApproachVelocityX(SignByFacing(kChargeSpeed), kChargeSpeed);
        }
        RamOthers();
        break;
    case kState_Warn:
        // Posts on frames 1, 21, 41 and 61, giving n from 0 to 3; at frame 81 the quotient is 4
        // and it stops. Facing right this names parts 11, 12, 13, 14, facing left 14, 13, 12, 11.
        if (framesInState % kWarnEvery == 1 && framesInState / kWarnEvery < kWarnPosts) {
            PlaySoundEffect(kSound_WarnTap);
            const uint32_t n = framesInState / kWarnEvery;
            const uint8_t part =
                uint8_t(facingLeft ? kFirstRoomPart + kRoomParts - 1 - n : kFirstRoomPart + n);
            if (table) table->PostValue(kBank_Points, kEntry_Warn, part);
        }
        break;
    case kState_Submerge:
        if (framesInState == 1) {
            // Unanswered (the part was never built), it surfaces where it dove, not at the origin.
            surfacePoint = position;
            // Asks one of parts 11 to 14 for its position; a remainder of 2 asks part 13. The part
            // answers in bank 1, so the reply is looked for on each frame of the state.
            if (table) table->Raise(kBank_Requests, uint32_t(kFirstRoomPart + GameRand() % kRoomParts));
        }
        if (const RoomFlag* answer = table ? table->GetVisible(kBank_Points, kEntry_SurfaceHere) : nullptr)
            surfacePoint = answer->Bank1Point();
        break;
    case kState_Surface:
        position = previousPosition = surfacePoint;
        if (table) table->Raise(kBank_Points, kEntry_HideParts);
        break;
    case kState_Land:
        contactAttack.damage = 1;
        contactAttack.kind = AttackRecord::kKind_HairWhip;
        if (framesInState == 1) {
            PlaySoundEffect(kSound_DeepBoom);
            // Mini squids watch this entry and take the landing as a hit.
            if (table) table->PostBank1(kEntry_Landed, position);
            ShakeCamera(true);
        }
        break;
    case kState_CallMiniSquids:
        if (framesInState == 0) excludedSpawner = uint8_t(GameRand() % kSpawners);
        // Calls fall on frames 1, 16, 31 and so on to 121, the ninth. The count is tested on that
        // same frame, so the wave ends there, well inside its 1000-frame limit, with the tallies
        // zeroed for the next.
        if (framesInState % kCallEvery == 1 && callsMade < kCallsPerWave) CallMiniSquidSurely();
        if (callsMade >= kCallsPerWave) {
            EndState();
            callsMade = 0;
            std::fill(std::begin(callsPerSpawner), std::end(callsPerSpawner), uint8_t(0));
            std::fill(std::begin(valuesPerSpawner), std::end(valuesPerSpawner), uint8_t(0));
        }
        break;
    case kState_LeapOff:
        if (framesInState == 1 && table) {
            table->Raise(kBank_Points, kEntry_HideParts);
            table->PostBank1(kEntry_Landed, position);
        }
        gravity = 0;
        ApproachVelocityY(kLeapOffSpeed, -kLeapOffSpeed);
        // No tile class is left to collide with, so the ceiling cannot stop the climb. FallBack
        // restores the mask, as it needs ground contact to end.
        tileProbe.filter.value = 0;
        break;
    case kState_FallBack:
        RestoreGravity();
        velocity.x = 0;
        tileProbe.filter.value = kTileClasses;
        if (onGround) EndState();
        break;
    case kState_Quake:
        if (framesInState == 1) {
            PlaySoundEffect(kSound_DeepBoom);
            ShakeCamera(true);
        }
        break;
    case kState_Burst:
        if (burst) burst->particles->rate = kBurstRate;
        FollowWithBurst();
        break;
    case kState_Drop:
        velocity.x = 0;
        if (framesInState == 1) {
            // Queues Land and a long idle behind the current state, ready for when the ground ends
            // the drop. Gravity has to come back here because Float zeroed it.
            if (ai) ai->HandleEvent(SquidBossAi::kEvent_DropIn);
            RestoreGravity();
        }
        if (onGround) EndState();
        break;
    case kState_Float:
        gravity = 0;
        velocity = FixedVec2{};
        break;
    case kState_Release:
        if (framesInState == 1) EndState();
        break;
    case kState_Sink:
        // Done once: the boss starts upwards at 6 px per frame, gravity turns it round, and with
        // no tile class to hit, the floor does not hold it. On frame 180 it is destroyed.
        if (framesInState == 0) {
            if (burst) burst->particles->rate = 0;
            PlaySoundEffect(kSound_ScreenClear);
            tileProbe.filter.value = 0;
            velocity.y = kSinkSpeed;
            gravity = airWalkGravity = kSinkGravity;
        }
        if (framesInState == kSinkFrames) Destroy();
        FollowWithBurst();
        break;
    case kState_Eat:
        if (framesInState % kGobbleEvery == 0) PlaySoundEffect(kSound_Gobble);
        break;
    default:
        break;
    }
    EnemyBase::RunState();
}

void SquidBoss::UpdateAnimation() {
    playing = 1;
    SetAnimation(&ClipOf(state), false);
}
