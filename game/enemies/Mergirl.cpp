/*
 * Runs a water enemy through timed states that her AI queues and her state machine plays out. The
 * AI's fallback plan queues one attack picked at random, then a dive, a stay below and a return.
 * RunState fires shots and sounds on set frames of a state, while UpdateAnimation picks the
 * matching clip. Shoot builds the bubble or the kiss and launches it on the projectile list, and
 * the kiss then ages by itself. The state also decides when she can be hit and when her touch
 * hurts.
 */
#include "game/enemies/Mergirl.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/PositionalSound.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/Scene2D.h"
#include "game/pickups/Gem.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

void Mergirl::DestroyWithDrop(EnemyBase& enemy) {
    // Already queued: the drop was made when it first went.
    if (enemy.scene && enemy.ownerList == &enemy.scene->deleteQueue) return;
    // DropItem goes through the enemy's own override, but Destroy is named by its base class: a
    // virtual call would come back here through Mergirl::Destroy before she is queued, and never
    // end.
    enemy.DropItem();
    enemy.GameEntity::Destroy();
}

void Mergirl::DropMediumGem(EnemyBase& enemy) {
    const int colour = GameRand() % int(kGemColours);
    Gem* gem = Gem::CreateDrop(enemy.environment, enemy.layer, colour, Gem::kSize_Medium);
    gem->position = gem->previousPosition = enemy.position;
    gem->depth = 1;
    // Without a layer no list can hold the gem, so it is deleted rather than leaked.
    if (enemy.layer)
        enemy.layer->AppendObject(gem);
    else
        delete gem;
}

void Mergirl::StartAttackDamage2(EnemyBase& enemy) {
    // Named by its base class, since a virtual call would come back here through
    // Mergirl::StartAttack. The damage is set afterwards so that it replaces whatever the base
    // left in the record.
    enemy.EnemyBase::StartAttack();
    enemy.contactAttack.damage = kContactDamage;
}

namespace {

constexpr int16_t kMergirlStepTicks = 5;

// Each run gives its first and last sheet frame and the ticks per frame: the dive, 21 to 37, is 17
// frames of 5 ticks, 85 in all. Changing a run shifts its pictures against kDiveSplashFrame,
// kSpitFrame and kKissFrame, which count frames of the state.
const ClipRun kMergirlIdle("mergirl.anm", Mergirl::kPaletteRow, 70, 77, kMergirlStepTicks, kAnimStep_Loop);
const ClipRun kSubmerged("mergirl.anm", Mergirl::kPaletteRow, 98, 101, kMergirlStepTicks, kAnimStep_Loop);
const ClipRun kSurface("mergirl.anm", Mergirl::kPaletteRow, 38, 48, kMergirlStepTicks, kAnimStep_End);
const ClipRun kDive("mergirl.anm", Mergirl::kPaletteRow, 21, 37, kMergirlStepTicks, kAnimStep_End);
const ClipRun kRise("mergirl.anm", Mergirl::kPaletteRow, 102, 110, kMergirlStepTicks, kAnimStep_End);
const ClipRun kHover("mergirl.anm", Mergirl::kPaletteRow, 67, 69, kMergirlStepTicks, kAnimStep_Loop);
const ClipRun kSpit("mergirl.anm", Mergirl::kPaletteRow, 49, 58, kMergirlStepTicks, kAnimStep_End);
const ClipRun kKiss("mergirl.anm", Mergirl::kPaletteRow, 78, 97, 4, kAnimStep_End);
const ClipRun kMergirlDeath("mergirl.anm", Mergirl::kPaletteRow, 0, 20, kMergirlStepTicks, kAnimStep_End);
const ClipRun kBubble("player_bubble.anm", Mergirl::kBubbleRow, 0, 3, 5, kAnimStep_Loop);
const ClipRun kKissShot("mergirl.anm", Mergirl::kKissRow, 59, 66, 5, kAnimStep_Loop);

} // namespace

Mergirl::Mergirl(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    SetHealth(kHealth);
    gravity = airWalkGravity = kGravity;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    ai = new MergirlAi(this);
    ai->param = 128;
    ai->mode = MergirlAi::kMode_Cycle;
    state = kState_Rise;
    StartAttack();
}

Mergirl::~Mergirl() {
    // The constructor made the AI and she owns it. The pointer is cleared before the base
    // destructor runs, so nothing there meets a deleted object.
    delete ai;
    ai = nullptr;
}

GameEntity* Mergirl::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Mergirl>(args);
}

const AnimSequenceDesc& Mergirl::ClipOf(uint8_t state) {
    static const StateClip kClips[] = {{kState_Submerged, &kSubmerged}, {kState_Surface, &kSurface},
                                       {kState_Dive, &kDive},           {kState_Rise, &kRise},
                                       {kState_Hover, &kHover},         {kState_Spit, &kSpit},
                                       {kState_Kiss, &kKiss},           {kState_Dead, &kMergirlDeath}};
    return ClipOfState(kClips, state, kMergirlIdle);
}

void Mergirl::EnterState() {
    if (state == kState_Surface) PlaySoundEffect(kSound_Splash);
}

bool Mergirl::CanBeHit(const AttackRecord& record) {
    return !Underwater(state) && EnemyBase::CanBeHit(record);
}

void Mergirl::TakeHit(AttackRecord& record) {
    if (health != 0 && !Underwater(state)) EnemyBase::TakeHit(record);
}

void Mergirl::ContactAttack() {
    // Relies on Submerged, Surface and Dive being 20, 21 and 22. Surface is in this range but not
    // in Underwater, so while surfacing she can be hit yet does no contact damage.
    if (state >= kState_Submerged && state <= kState_Dive) return;
    EnemyContactAttack(*this);
}

void Mergirl::RunState() {
    gravity = airWalkGravity = kGravity;
    switch (state) {
    case kState_Idle:
    case kState_Submerged:
        acceleration.y = airWalkGravity;
        velocity.x = 0;
        ApplyFriction();
        break;
    case kState_Dive:
        // The exact frame match, rather than a threshold, gives one splash per dive; off screen
        // there is none.
        if (framesInState == kDiveSplashFrame && IsPointOnScreen(position.x, position.y, 0, 0))
            PlaySoundEffect(kSound_Splash);
        break;
    case kState_Rise:
        velocity.x = 0;
        ApplyFriction();
        break;
    case kState_Spit:
        // If she is outside the widened view on this one frame, the bubble is lost, not postponed.
        // The kiss has no such test.
        if (framesInState == kSpitFrame &&
            IsPointOnScreen(position.x, position.y, FixedFromInt(kSpitMargin), 0)) {
            Shoot();
            PlayOnEmitter(*this, kSound_Bubble);
        }
        break;
    case kState_Kiss:
        if (framesInState == kKissFrame) {
            PlayOnEmitter(*this, kSound_Kiss);
            Shoot();
        }
        break;
    case kState_Dead:
        if (framesInState == 0) PlaySoundEffect(kSound_LobbedOut);
        if (framesInState == kExplodeFrame) PlaySoundEffect(kSound_Explode);
        break;
    default:
        break;
    }
    EnemyBase::RunState();
}

void Mergirl::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Idle:
    case kState_Submerged:
    case kState_Hover:
        SetAnimation(&ClipOf(state), false);
        return;
    case kState_Dead:
        PlayDeathClip(*this, kMergirlDeath.desc);
        return;
    case kState_Surface:
    case kState_Dive:
    case kState_Rise:
    case kState_Spit:
    case kState_Kiss:
        PlayClipToEnd(*this, ClipOf(state));
        return;
    case kState_Turn:
        TurnAtOnce(*this, kMergirlIdle.desc);
        return;
    default:
        SetAnimation(&kMergirlIdle.desc, false);
        return;
    }
}

Projectile* Mergirl::Shoot() {
    EntityList2D* shots = Projectile::ShotList(*this);
    // Both refusals come before anything is allocated, so a refused shot leaves nothing to free.
    if (!shots || (state != kState_Spit && state != kState_Kiss)) return nullptr;
    const int32_t side = (flags & kFlag_FlipX) ? -1 : 1;
    if (state == kState_Spit) {
        auto* bubble =
            new Projectile(environment, layer, kBubbleAsset, kPaletteAsset, &kBubble.desc, kBubbleRow, true);
        bubble->velocity = FixedVec2{side * kBubbleSpeed, 0};
        bubble->attack->damage = kBubbleDamage;
        return Projectile::Launch(*this, bubble, kBubbleAhead, kBubbleAbove, *shots);
    }
    auto* kiss = new MergirlKiss(environment, layer);
    kiss->velocity = FixedVec2{side * kKissSpeedX, kKissSpeedY};
    kiss->acceleration.y = kKissRise;
    return Projectile::Launch(*this, kiss, kKissAhead, kKissAbove, *shots);
}

bool MergirlAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        // An empty queue keeps a planned attack from following the death, and 600 outlasts both
        // the death clip, 21 frames of 5 ticks or 105, and the explosion sound at frame 79.
        queue.Clear();
        stateTimer = 600;
        return false;
    }
    return true;
}

void MergirlAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    // Plan kinds share the mode's number here. Another kind queues nothing, though the queue may
    // already have been cleared.
    if (kind != kMode_Cycle) return;
    if (GameRand() % 2 == 0) {
        queue.Push(AiCommand::kRunState, Mergirl::kState_Rise, 120);
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Mergirl::kState_Hover, 45);
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Mergirl::kState_Spit, 520);
    } else {
        queue.Push(AiCommand::kTestCondition, 0, 0);
        queue.Push(AiCommand::kRunState, Mergirl::kState_Kiss, 520);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, 40);
    }
    // Both attacks end in the same dive. Its 580 is a ceiling well above the clip's 85 ticks; a
    // value below that would cut the clip short.
    queue.Push(AiCommand::kRunState, Mergirl::kState_Dive, 580);
    // Between 60 and 89 frames below: a roll of 47 gives 17 + 60 = 77.
    queue.Push(AiCommand::kRunState, Mergirl::kState_Submerged, uint16_t(GameRand() % 30 + 60));
    queue.Push(AiCommand::kRunState, Mergirl::kState_Surface, 500);
}

MergirlKiss::MergirlKiss(EntityEnvironment* environment, EntityLayer* layer)
    : Projectile(environment, layer, Mergirl::kAnimationAsset, Mergirl::kKissPalette, &kKissShot.desc,
                 Mergirl::kKissRow, true) {
    attack->damage = Mergirl::kKissDamage;
}

void MergirlKiss::UpdateState() {
    Projectile::UpdateState();
    ++age;
    if (age > kGoneAfter) {
        Destroy();
    } else if (age > kFadeAfter) {
        // At age 601 the low byte is 89, so alpha is 119 - 89 = 30; it falls by one a frame to 0
        // at age 631, and the kiss goes at 632. Changing kFadeAfter or kGoneAfter means working
        // out kFadeBase again, or the subtraction wraps.
        alpha = uint8_t(kFadeBase - (age & 0xFF));
    }
}

bool MergirlKiss::CanBeHit(const AttackRecord& record) {
    (void)record;
    return true;
}

bool MergirlKiss::CanTakeDamage(const AttackRecord& record) {
    (void)record;
    return true;
}

// One hit is enough whatever its damage, as the base handling is skipped.
void MergirlKiss::TakeHit(AttackRecord& record) {
    (void)record;
    Destroy();
}
