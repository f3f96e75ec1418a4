/*
 * Runs a fixed, solid fire-breather whose rhythm comes from a queue of timed states. RunState
 * turns the player's distance and the end of the breath clip into event bits and passes them to
 * DragonHeadAi::HandleEvent, which may cut the current state short. PlanFallback refills the queue
 * according to the mode. On death EnterState makes the rubble and gives up the solid box, and
 * RunState drops the gem and destroys the head shortly after.
 */
#include "game/enemies/DragonHead.h"

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/effects/DebrisBurst.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/DragonHeadAi.h"
#include "game/enemies/Projectile.h"
#include "game/pickups/Gem.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

// The numbers are first cell, last cell and ticks per cell, so the breath has 4 cells of 4 ticks
// and ends after about 16.
const ClipRun kBreath("dragonhead.anm", DragonHead::kPaletteRow, 0, 3, 4, kAnimStep_End);
const ClipRun kRest("dragonhead.anm", DragonHead::kPaletteRow, 12, 15, 4, kAnimStep_Loop);
const ClipRun kFire("dragonhead.anm", DragonHead::kPaletteRow, 4, 11, 4, kAnimStep_Loop);

bool Breathing(uint8_t state) {
    return state == EnemyBase::kState_Attack || state == DragonHead::kState_Breath;
}

} // namespace

// ---- planning ----

bool DragonHeadAi::HandleEvent(uint32_t events) {
    // Death empties the plan and holds the state for 168 frames, far longer than the two RunState
    // calls that the dying head needs.
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 168;
        return false;
    }
    // RunState calls this every frame, even with no event bits, so the 60 idle frames are cut off
    // at the first call.
    if (mode == kMode_Idle) {
        // Straight into the rhythm on the first frames.
        queue.Clear();
        stateTimer = 0;
        mode = kMode_Breathe;
    } else if (mode == kMode_Breathe && (events & kEvent_Near) && (events & kEvent_BreathDone)) {
        stateTimer = 0;
    }
    return true;
}

void DragonHeadAi::PlanFallback(uint32_t kind, bool clear) {
    auto run = [this](uint16_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); };
    switch (kind) {
    case kMode_Idle:
        if (clear) queue.Clear();
        run(EnemyBase::kState_Idle, 60);
        return;
    case kMode_Breathe: {
        if (clear) queue.Clear();
        // Three quick breaths, a long pause, one breath, a medium pause.
        const uint16_t pauses[] = {5, 5, 240, 120};
        // Eight entries, a breath and a pause for each value. With no breath cut short, a round
        // takes 4 * 30 + 370 = 490 frames.
        for (uint16_t pause : pauses) {
            run(EnemyBase::kState_Attack, 30);
            run(DragonHead::kState_Pause, pause);
        }
        return;
    }
    default:
        AiBehavior::PlanFallback(kind, clear);
        return;
    }
}

// ---- the head ----

DragonHead::DragonHead(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                       LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(1);
    depthBias = kDepthBias;
    gravity = airWalkGravity = 0;
    velocity = acceleration = FixedVec2{};
    headAi = new DragonHeadAi(this);
    // ai and headAi point to the same object, so the destructor deletes it once and clears both.
    ai = headAi;
    if (layer) {
        layer->AddSolid(this, kSolidBox);
        solid = true;
    }
    SetAnimation(&kRest.desc, true);
}

DragonHead::~DragonHead() {
    // The layer was given this pointer, so it has to be withdrawn before the object goes.
    LeaveSolids();
    qzPrintf("Removing Dragonhead Platform\n");
    delete ai;
    ai = nullptr;
    headAi = nullptr;
}

GameEntity* DragonHead::Construct(const EntityConstructArgs& args) {
    return new DragonHead(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& DragonHead::BreathClip() {
    return kBreath.desc;
}

const AnimSequenceDesc& DragonHead::RestClip() {
    return kRest.desc;
}

const AnimSequenceDesc& DragonHead::FireClip() {
    return kFire.desc;
}

// Runs at death and again in the destructor. The solid flag makes the second call do nothing, and
// also covers a head built without a layer.
void DragonHead::LeaveSolids() {
    if (!solid) return;
    solid = false;
    if (layer) layer->RemoveSolid(this);
}

void DragonHead::EnterState() {
    if (state == kState_Idle) {
        velocity.x = 0;
    } else if (state == kState_Dead) {
        PlaySoundEffect(kSound_Rocks);
        if (layer) {
            auto* rubble = new DebrisBurst(environment, layer, "bashblock_pieces.anm", kDebrisPieces,
                                           kDebrisPalette, kDebrisRow);
            const FixedVec2 at{FixedWrapAdd(position.x, FixedFromInt(kDropAhead)),
                               FixedWrapSub(position.y, FixedFromInt(kDropAbove))};
            rubble->SetPosition(at);
            rubble->previousPosition = at;
            rubble->particles->depthKeyMin = rubble->particles->depthKeyMax = uint8_t(depth);
        }
        // Whoever stands on it falls this very frame.
        LeaveSolids();
        if (ai) ai->HandleEvent(AiBehaviorBase::kEvent_Killed);
    }
}

// Hits of any other kind are ignored entirely. The achievement depends on a damage of exactly 3
// and is completed before the hit is applied.
void DragonHead::TakeHit(AttackRecord& record) {
    if (record.kind != AttackRecord::kKind_Elephant) return;
    if (record.damage == kAchievementDamage) CompleteAchievement(kFireBreathAchievement);
    EnemyBase::TakeHit(record);
}

void DragonHead::DropItem() {
    if (!layer) return;
    Gem* gem = Gem::CreateDrop(environment, layer, int32_t(GameRand() % kGemColours), Gem::kSize_Medium);
    // The gem appears 10 px to the right of the head, or to the left when flipped, and 10 px above
    // it.
    const Fixed ahead = FixedFromInt((flags & kFlag_FlipX) ? -kDropAhead : kDropAhead);
    gem->position = gem->previousPosition =
        FixedVec2{FixedWrapAdd(position.x, ahead), FixedWrapSub(position.y, FixedFromInt(kDropAbove))};
    gem->depth = 1;
    layer->AppendObject(gem);
}

Projectile* DragonHead::BreatheFire() {
    EntityList2D* shots = Projectile::ShotList(*this);
    // Checked before anything is allocated or played, so a refused shot leaves no projectile and
    // makes no sound.
    if (!shots || !Breathing(state)) return nullptr;
    PlaySoundEffect(kSound_Fireball);
    auto* fire =
        new Projectile(environment, layer, kAnimationAsset, kPaletteAsset, &kFire.desc, kPaletteRow, true);
    fire->AttachTrail(kTrailImages, kTrailInterval, kTrailColour);
    // With 4096 to the pixel, 10240 is 2.5 px, signed by the facing.
    fire->velocity = FixedVec2{SignByFacing(kFireSpeed), 0};
    // It starts inside the head and must get out of it.
    fire->ignoresSolids = 1;
    return Projectile::Launch(*this, fire, kFireAhead, -kFireBelow, *shots);
}

void DragonHead::RunState() {
    uint32_t events = 0;
    switch (state) {
    case kState_Idle:
        if (IsPlayerNear(kIdleNear)) events = DragonHeadAi::kEvent_Near;
        break;
    case kState_Attack:
    case kState_Breath:
        // Frame 8 is where the third cell of the breath clip begins, halfway through its 16 ticks.
        if (framesInState == kBreathFrame) BreatheFire();
        if (Ended()) {
            events = DragonHeadAi::kEvent_BreathDone;
            if (IsPlayerNear(kBreathNear)) events |= DragonHeadAi::kEvent_Near;
        }
        break;
    case kState_Pause:
        if (IsPlayerNear(kBreathNear)) events = DragonHeadAi::kEvent_Near;
        break;
    case kState_Dead:
        // The first call in this state only counts; the second drops the gem. The object is still
        // used below, so Destroy must leave it alive until this method returns.
        if (++dyingFrames > 1) {
            DropItem();
            Destroy();
        }
        break;
    default:
        break;
    }
    if (ai) ai->HandleEvent(events);
    // Cleared last and in every state, so no speed or acceleration set earlier in the frame
    // remains to move the head.
    velocity = acceleration = FixedVec2{};
}

void DragonHead::UpdateAnimation() {
    playing = 1;
    SetAnimation(Breathing(state) ? &kBreath.desc : &kRest.desc, false);
}
