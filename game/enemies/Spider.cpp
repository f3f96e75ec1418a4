/*
 * Runs a spider that waits drawn up, drops when the heroine comes near, spits once and climbs
 * back. SpiderAi switches between waiting, attacking and dying, while Spider reports whether she
 * is near and cuts timed states short when their clip or action is done. Departure is only checked
 * after the climb, so an attack is not broken off halfway. A killing hit bypasses this cycle:
 * TakeHit flings the spider away itself and forces the dying mode, whose fall ends once it leaves
 * the view.
 */
#include "game/enemies/Spider.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/ModePlans.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

const ClipRun kDropRun("spider.anm", Spider::kPaletteRow, 0, 18, 2, kAnimStep_End);
const ClipRun kHangRun("spider.anm", Spider::kPaletteRow, 15, 18, 6, kAnimStep_Loop);
// Plays backwards from frame 12 to 0 and lasts 26 frames, far less than the climb command's time.
// The rest is a pause before the next drop.
const ClipRun kClimbRun("spider.anm", Spider::kPaletteRow, 12, 0, 2, kAnimStep_End);
const ClipRun kSpitRun("spider.anm", Spider::kPaletteRow, 19, 19, 20, kAnimStep_Loop);
const ClipRun kDyingRun("spider.anm", Spider::kPaletteRow, 22, 22, 6, kAnimStep_End);
const ClipRun kShotRun("spider.anm", Spider::kPaletteRow, 20, 21, 6, kAnimStep_Loop);

// Pixels to raise the position by when it is killed in frames 0 to 5. The values shrink as the
// drop unfolds.
constexpr int32_t kLiftByFrame[] = {48, 44, 40, 36, 26, 19};

} // namespace

const AnimSequenceDesc& Spider::kDrop = kDropRun.desc;
const AnimSequenceDesc& Spider::kHang = kHangRun.desc;
const AnimSequenceDesc& Spider::kClimb = kClimbRun.desc;
const AnimSequenceDesc& Spider::kSpit = kSpitRun.desc;
const AnimSequenceDesc& Spider::kDying = kDyingRun.desc;
const AnimSequenceDesc& Spider::kShot = kShotRun.desc;

bool SpiderAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = kDeathTimer;
        return false;
    }
    if (events & kEvent_Gone) queue.Clear();
    // Near counts only while waiting, so reporting it on each frame of an attack does not restart
    // the plan.
    if (mode == kMode_Wait && (events & kEvent_Near)) {
        queue.Clear();
        stateTimer = 0;
        mode = kMode_Attack;
    }
    if (mode == kMode_Attack && (events & kEvent_Gone)) {
        queue.Clear();
        stateTimer = 0;
        mode = kMode_Wait;
    }
    return true;
}

void SpiderAi::PlanCommands() {
    static constexpr ModePlan kPlans[] = {{kMode_Wait, 1}, {kMode_Attack, 2}, {kMode_Dying, 4}};
    PlanOfMode(*this, kPlans);
}

// The attack plan hangs 105 to 134 frames after the spit and climbs for 220 to 279. The check
// state comes last: if she is still near, the mode stays on attack and the same plan is queued
// again.
void SpiderAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    switch (kind) {
    case 1:
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, 5);
        return;
    case 2:
        queue.Push(AiCommand::kRunState, Spider::kState_Drop, 180);
        queue.Push(AiCommand::kRunState, Spider::kState_Hang, 1);
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Spider::kState_Spit, 90);
        queue.Push(AiCommand::kRunState, Spider::kState_Hang, uint16_t(GameRand() % 30 + 105));
        queue.Push(AiCommand::kRunState, Spider::kState_Climb, uint16_t(GameRand() % 60 + 220));
        queue.Push(AiCommand::kRunState, Spider::kState_Check, 0);
        return;
    case 4:
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Spider::kState_Fall, 500);
        return;
    default:
        return;
    }
}

Spider::Spider(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(1);
    ai = new SpiderAi(this);
    ai->param = 128;
    ai->range1 = 32;
    ai->range2 = 64;
    depthBias = 9;
    walkAccel = walkSpeed = 0;
    velocity = acceleration = FixedVec2{};
    flammable = 1;
    EnemyBase::StartAttack();
    // Set after StartAttack, so the kind and damage given here are the ones that stay.
    contactAttack.kind = AttackRecord::kKind_HairWhip;
    contactAttack.damage = 1;
    // Drawn up and still until the first wait.
    SetAnimation(&kClimb, false);
    SetFrame(0);
    playing = 0;
}

Spider::~Spider() {
    delete ai;
    ai = nullptr;
}

GameEntity* Spider::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Spider>(args);
}

void Spider::EnterState() {
    EnemyBase::EnterState();
    if (state == kState_Drop)
        PlaySoundEffect(kSound_Drop);
    else if (state == kState_Climb)
        PlaySoundEffect(kSound_Climb);
}

int32_t Spider::LiftOfFrame(int32_t frame) {
    return frame >= 0 && frame < int32_t(std::size(kLiftByFrame)) ? kLiftByFrame[frame] : 0;
}

// Prefers the frame the sprite is really drawing and falls back to ShownFrame when the sprite is
// no SpriteGraphic.
int32_t Spider::CurrentFrame() const {
    if (const auto* graphic = dynamic_cast<const SpriteGraphic*>(sprite.get())) return graphic->frameIndex;
    return ShownFrame();
}

void Spider::TakeHit(AttackRecord& record) {
    if (health > 0) EnemyBase::TakeHit(record);
    // Goes on only for a killing hit, and not for a spider already falling, which would otherwise
    // be flung and drop its item again.
    if (state == kState_Fall || state == kState_Dead || health > 0) return;
    PlaySoundEffect(kSound_LobbedOut);
    if (state != kState_Spit && state != kState_Hang)
        position.y = FixedWrapSub(position.y, FixedFromInt(LiftOfFrame(CurrentFrame())));
    const GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    // Thrown away from her: to the left when she stands to its right, otherwise, or without a
    // heroine, to the right.
    velocity.x = heroine && position.x < heroine->position.x ? -kFlingSpeedX : kFlingSpeedX;
    velocity.y = kFlingSpeedY;
    acceleration.y = kFallGravity;
    blendFrames = 4;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    if (ai) {
        ai->stateTimer = 0;
        ai->HandleEvent(SpiderAi::kEvent_Gone);
        // Must follow the event, which puts an attacking spider back into waiting mode and would
        // overwrite this one.
        ai->mode = SpiderAi::kMode_Dying;
    }
    DropItem();
}

void Spider::RunState() {
    uint32_t events = IsPlayerNear(FixedFromInt(kWakeRange)) ? uint32_t(SpiderAi::kEvent_Near) : 0u;
    switch (state) {
    case kState_Fall:
        acceleration.y = kFallGravity;
        // Spins in the direction of flight. The 16-bit angle wraps round by itself.
        angle = uint16_t(angle + (velocity.x > 0 ? kSpinStep : uint16_t(-kSpinStep)));
        if (!IsPointOnScreen(position.x, position.y, 0, 0)) Destroy();
        // Returns before the events and the contact attack, so a falling spider neither replans
        // nor hurts.
        return;
    case kState_Spit:
        // One exact frame is compared, so a spit gives at most one shot, and none if she has moved
        // out of range.
        if (framesInState == kSpitFrame && IsPlayerNear(FixedFromInt(kSpitRange))) {
            PlaySoundEffect(kSound_Spit);
            Shoot();
        }
        if (framesInState >= kSpitEndFrame && ai) ai->stateTimer = 0;
        break;
    case kState_Drop:
        if (framesInState > kDropSettleFrames && Sequence() == &kDrop && Ended() && ai) ai->stateTimer = 0;
        break;
    case kState_Check:
        // Near and gone come from the same range test, so the check state reports one or the
        // other.
        if (!IsPlayerNear(FixedFromInt(kWakeRange))) events |= SpiderAi::kEvent_Gone;
        break;
    default:
        break;
    }
    if (ai) ai->HandleEvent(events);
    ContactAttack();
}

void Spider::ContactAttack() {
    // Killed, it may still turn to her before it falls: it no longer hurts.
    if (health == 0) return;
    EnemyContactAttack(*this);
}

void Spider::UpdateAnimation() {
    const AnimSequenceDesc* clip = nullptr;
    switch (state) {
    case kState_Idle:
        // Keeps the clip it already has, so after a climb it stays drawn up.
        playing = 1;
        return;
    case kState_Turn:
        // Each call flips it, so the timer is cleared at once to keep it from flipping back on the
        // next.
        SetFlipX((flags & kFlag_FlipX) == 0);
        if (ai) ai->stateTimer = 0;
        return;
    case kState_Fall:
        clip = &kDying;
        break;
    case kState_Spit:
        clip = &kSpit;
        break;
    case kState_Drop:
        clip = &kDrop;
        break;
    case kState_Hang:
        clip = &kHang;
        break;
    case kState_Climb:
        clip = &kClimb;
        break;
    default:
        return;
    }
    // Restarts a clip only when it changes; otherwise each update would throw it back to its first
    // frame.
    if (Sequence() != clip) PlayAnimation(clip, true);
}

Projectile* Spider::Shoot() {
    EntityList2D* shots = Projectile::ShotList(*this);
    const GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!shots || !heroine || state != kState_Spit) return nullptr;
    auto* shot =
        new Projectile(environment, layer, kAnimationAsset, kPaletteAsset, &kShot, kPaletteRow, true);
    shot->position = shot->previousPosition = position;
    shot->depth = depth - 1;
    const FixedVec2 aim{heroine->position.x - position.x,
                        heroine->position.y - FixedFromInt(kAimAbove) - position.y};
    // Normalizing keeps only the direction, so the shot flies equally fast at any distance,
    // towards a point kAimAbove over her position.
    NormalizeFixed(aim, shot->velocity);
    shot->SetFlipX((flags & kFlag_FlipX) == 0);
    shots->Append(shot);
    return shot;
}
