/*
 * Runs a shielded walker that throws blades, with its choices left to a separate AI object.
 * RunState applies the movement of the current state and reports what the knight senses, and the
 * AI answers by rewriting its command queue. Clips that run out, and the attack's last frame, zero
 * the AI's state timer so that the next command can follow. TakeHit decides between a blocked and
 * a real hit from the state and the collision boxes. The attack clip's steps are shared, mutable
 * data that the constructor adjusts.
 */
#include "game/enemies/Knight.h"

#include <array>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/KnightAi.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/EntityList2D.h"
#include "game/pickups/Gem.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint32_t kClipRow = 3;

// count frames from first (descending with a negative direction), ticks each, then tail.
template <size_t Count>
constexpr std::array<AnimFrameStep, Count + 1> Run(int16_t first, int16_t direction, int16_t ticks,
                                                   int16_t tail) {
    std::array<AnimFrameStep, Count + 1> steps{};
    // A direction of -1 plays a clip backwards: the lowering clip starts at 58 and runs down to
    // 50, the raising clip in reverse.
    for (size_t i = 0; i < Count; ++i) steps[i] = {ticks, int16_t(first + direction * int16_t(i))};
    steps[Count] = {tail, 0};
    return steps;
}

// The walk cycle with a footstep marker after frames 81 and 90.
constexpr std::array<AnimFrameStep, 21> Walk(int16_t ticks) {
    // The size must match the contents: 18 frames from 77 to 94, two markers and the closing loop
    // make 21 entries.
    std::array<AnimFrameStep, 21> steps{};
    size_t i = 0;
    for (int16_t f = 77; f <= 94; ++f) {
        steps[i++] = {ticks, f};
        // PlayStateSound looks for these markers, so moving them moves the footsteps in both the
        // walk and the run.
        if (f == 81 || f == 90) steps[i++] = {kAnimStep_Marker, 1};
    }
    steps[i] = {kAnimStep_Loop, 0};
    return steps;
}

constexpr auto kIdleSteps = Run<8>(34, 1, 6, kAnimStep_Loop);
constexpr auto kKnightWalkSteps = Walk(4);
constexpr auto kRunSteps = Walk(2);
constexpr auto kRaiseSteps = Run<9>(50, 1, 3, kAnimStep_End);
constexpr auto kLowerSteps = Run<9>(58, -1, 4, kAnimStep_End);
constexpr auto kGuardSteps = Run<4>(42, 1, 6, kAnimStep_Loop);
constexpr auto kBlockSteps = Run<4>(46, 1, 6, kAnimStep_End);
constexpr auto kDeathSteps = Run<28>(6, 1, 6, kAnimStep_End);
constexpr auto kAttackDefault = Run<18>(59, 1, 4, kAnimStep_End);
// Shared by every knight; each one's constructor lengthens the wind-up and the throw.
auto s_attackSteps = kAttackDefault;
// Indexes into the attack steps, which begin at frame 59: step 7 shows frame 66 and step 11 shows
// frame 70. With the longer lengths the clip lasts 16 * 4 + 10 + 30 = 104 ticks, just short of
// kAttackEndFrame at 105. Changing a length means checking the frame constants too.
constexpr size_t kWindUpStep = 7, kThrowStep = 11;
constexpr int16_t kWindUpTicks = 10, kThrowTicks = 30;

constexpr auto kShotSteps = Run<6>(0, 1, 2, kAnimStep_Loop);

template <size_t N> constexpr AnimSequenceDesc Clip(const std::array<AnimFrameStep, N>& steps) {
    return MakeAnimSequence("knight.anm", kClipRow, steps.data(), N);
}

constexpr AnimSequenceDesc kKnightIdle = Clip(kIdleSteps);
constexpr AnimSequenceDesc kKnightWalk = Clip(kKnightWalkSteps);
constexpr AnimSequenceDesc kKnightRun = Clip(kRunSteps);
constexpr AnimSequenceDesc kRaise = Clip(kRaiseSteps);
constexpr AnimSequenceDesc kLower = Clip(kLowerSteps);
constexpr AnimSequenceDesc kGuard = Clip(kGuardSteps);
constexpr AnimSequenceDesc kBlock = Clip(kBlockSteps);
constexpr AnimSequenceDesc kKnightDeath = Clip(kDeathSteps);
// Built on the address of the mutable steps, so that the constructor's changes reach this clip.
const AnimSequenceDesc kAttack = Clip(s_attackSteps);
constexpr AnimSequenceDesc kPlainShot =
    MakeAnimSequence("knight.anm", Knight::kShotPaletteRow, kShotSteps.data(), kShotSteps.size());
constexpr AnimSequenceDesc kSteelShot =
    MakeAnimSequence("boss_spy_attacks.anm", Knight::kShotPaletteRow, kShotSteps.data(), kShotSteps.size());

} // namespace

Knight::Knight(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn),
      knightAi(new KnightAi(this)) {
    // Both pointers name the same object: ai serves the base class, while knightAi keeps the full
    // type and is the one deleted.
    ai = knightAi;
    ai->param = 128;
    const bool strong = record.type == kTypeStrong;
    SetHealth(strong ? kHealthStrong : kHealthPlain);
    paletteRowOverride = strong ? kStrongPaletteRow : kRowFromSequence;
    depthBias = 9;
    velocity = acceleration = FixedVec2{};
    gravity = 8192;
    airWalkGravity = 2048;
    walkSpeed = uint16_t(kWalkSpeed);
    walkAccel = 768;
    // Each knight writes the same values into the shared steps, so making another one changes
    // nothing for those already alive.
    s_attackSteps[kWindUpStep].code = kWindUpTicks;
    s_attackSteps[kThrowStep].code = kThrowTicks;
    StartAttack();
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
}

Knight::~Knight() {
    delete knightAi;
    // The base destructor runs after this one and must not find a pointer to the deleted AI.
    ai = nullptr;
}

GameEntity* Knight::Construct(const EntityConstructArgs& args) {
    return new Knight(args.environment, args.layer, args.record, args.spawn);
}

void Knight::ResetAttackClip() {
    s_attackSteps = kAttackDefault;
}

const AnimSequenceDesc& Knight::ClipOf(uint8_t state) {
    switch (state) {
    case kState_Walk:
        return kKnightWalk;
    case kState_Retreat:
        return kKnightRun;
    case kState_RaiseShield:
        return kRaise;
    case kState_LowerShield:
        return kLower;
    case kState_Guard:
        return kGuard;
    case kState_Block:
        return kBlock;
    case kState_Attack:
        return kAttack;
    // State 10 shows the death clip as well, and UpdateAnimation treats it the same way.
    case 10:
    case kState_Dead:
        return kKnightDeath;
    default:
        return kKnightIdle;
    }
}

uint32_t Knight::ShotAssetOf(uint16_t type) {
    return type == kTypeStrong ? kStrongShotAsset : kAnimationAsset;
}

const AnimSequenceDesc& Knight::ShotClipOf(uint16_t type) {
    return type == kTypeStrong ? kSteelShot : kPlainShot;
}

void Knight::PlayStateSound() {
    if (Marker() != 0) PlaySoundEffect(kSoundWalk);
}

void Knight::ContactAttack() {
    EnemyContactAttack(*this);
}

void Knight::Report(uint32_t events) {
    if (ai) ai->HandleEvent(events);
}

void Knight::TakeHit(AttackRecord& record) {
    // A dead knight takes no more hits, which also keeps the death sound from repeating. Hits
    // while the shield is coming down are ignored without a block or a report.
    if (health == 0 || state == kState_LowerShield) return;
    if (state == kState_Guard || state == kState_Block) {
        GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
        CollisionBox blade;
        if (heroine) heroine->GetCollisionBox(blade, 2);
        // Box 3 is the opening in the guard: a blade overlapping it falls through to the base hit,
        // and any other is blocked. Without a heroine there is no blade to test, so the hit is
        // blocked.
        if (!heroine || !OverlapsCollisionBox(3, blade)) {
            const bool sheFacesLeft = heroine && (heroine->flags & kFlag_FlipX) != 0;
            // The push follows the way she faces, so a heroine facing left drives the knight left.
            // With no heroine it goes right.
            SetPushVelocity(sheFacesLeft ? -kBlockPush : kBlockPush, 0);
            PlaySoundEffect(kSoundBlock);
            Report(AiBehaviorBase::kEvent_Hurt);
            return;
        }
    } else if (state == kState_Idle) {
        Report(KnightAi::kEvent_HitWhileIdle);
    }
    EnemyBase::TakeHit(record);
    if (health == 0) PlaySoundEffect(kSoundDie);
}

void Knight::DropItem() {
    for (uint32_t i = 0; i < kGemCount; ++i) {
        const int colour = GameRand() % int(kGemColours);
        Gem* gem = Gem::CreateDrop(environment, layer, colour, Gem::kSize_Small);
        gem->depth = 1;
        // Scatters the gems sideways with speeds from -4096 to 4095.
        gem->velocity.x = Fixed(GameRand() % 8192 - 4096);
        gem->position = gem->previousPosition = position;
        // A gem that no layer takes would have no owner, so it is deleted here.
        if (layer)
            layer->AppendObject(gem);
        else
            delete gem;
    }
}

Projectile* Knight::ThrowShot() {
    EntityList2D* shots = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    // Tested before the allocation, so a refused throw creates nothing that would need freeing.
    if (state != kState_Attack || !shots) return nullptr;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    auto* shot = new Projectile(environment, layer, ShotAssetOf(objectType), kShotPaletteAsset,
                                &ShotClipOf(objectType), kShotPaletteRow, false);
    // The blade starts 16 px in front of the knight on the side it faces, and one px above its
    // position.
    shot->position = FixedVec2{FixedWrapAdd(position.x, FixedFromInt(facingLeft ? -kShotAhead : kShotAhead)),
                               FixedWrapSub(position.y, FixedFromInt(kShotAbove))};
    shot->previousPosition = shot->position;
    shot->depth = depth - 1;
    shot->velocity = FixedVec2{facingLeft ? -kShotSpeed : kShotSpeed, 0};
    // Only the vertical axis accelerates, so the blade keeps its forward speed while it curves
    // down.
    shot->acceleration.y = kShotFall;
    shot->attack->damage = kShotDamage;
    shot->attack->kind = AttackRecord::kKind_EnemyContact;
    shot->SetFlipX(facingLeft);
    shots->Append(shot);
    PlaySoundEffect(kSoundBladeStab);
    return shot;
}

void Knight::RunState() {
    EnemyBase::RunState();
    switch (state) {
    case kState_Idle:
        velocity.x = 0;
        ApplyFriction();
        // A report of zero matters too: in engaged mode, the absence of kEvent_Near makes the AI
        // lower the shield and go back to patrolling.
        Report(IsPlayerNear(FixedFromInt(kIdleNear)) ? KnightAi::kEvent_Near : 0u);
        acceleration.y = gravity;
        break;
    case kState_Walk:
        // Retreat leaves a much higher walkSpeed behind, so the walk has to restore its own.
        walkSpeed = uint16_t(kWalkSpeed);
        Report(IsPlayerNear(FixedFromInt(kWalkNear)) ? KnightAi::kEvent_Near : 0u);
        acceleration.y = gravity;
        break;
    case kState_Dead:
        if (framesInState == 0) PlaySoundEffect(kSoundFlamePlume);
        // Each death event is tied to one frame count: gems at 77, the explosion sound at 101,
        // both within the clip's 28 * 6 = 168 ticks.
        if (framesInState == kDropFrame) DropItem();
        if (framesInState == kExplodeFrame) PlaySoundEffect(kSoundBriefExplosion);
        break;
    case kState_Attack:
        if (framesInState == kChargeFrame) PlaySoundEffect(kSoundChargeUp);
        if (framesInState == kThrowFrame) ThrowShot();
        // Ends the attack ahead of the longer time the AI queued for it. The comparison is >= so
        // that the timer stays at zero until the state changes.
        if (framesInState >= kAttackEndFrame && ai) ai->stateTimer = 0;
        break;
    case kState_RaiseShield:
        velocity.x = 0;
        ApplyFriction();
        break;
    case kState_LowerShield:
        // Undoes what the guard state switched off; the block state leaves the flag as it is.
        slashImpactsEnabled = 1;
        velocity.x = 0;
        ApplyFriction();
        break;
    case kState_Guard:
        acceleration.y = gravity;
        slashImpactsEnabled = 0;
        velocity.x = 0;
        ApplyFriction();
        Report(IsPlayerNear(FixedFromInt(kIdleNear)) ? KnightAi::kEvent_Near : 0u);
        break;
    case kState_Block:
        acceleration.y = gravity;
        break;
    case kState_Retreat: {
        acceleration.y = gravity;
        walkSpeed = uint16_t(kRetreatSpeed);
        // Backing off means running with its back to the heroine, so it turns only if it faces
        // her. The velocity below then takes its sign from the new facing.
        if (IsFacingPlayer()) SetFlipX((flags & kFlag_FlipX) == 0);
        velocity.x = SignByFacing(kRetreatSpeed);
        // Reported whatever the distance, because without it the engaged AI would drop its plan
        // and return to patrol as the knight moves away.
        uint32_t events = KnightAi::kEvent_Near;
        if (IsBlockedFront()) events |= AiBehaviorBase::kEvent_Wall;
        // The ledge test counts only with ground underfoot, so a knight in the air does not report
        // a missing floor.
        if ((tileContacts & kContact_Bottom) && IsLedgeAhead(false)) events |= AiBehaviorBase::kEvent_NoGround;
        Report(events);
        break;
    }
    default:
        break;
    }
    // Deep water drowns it where it stands, whatever its health.
    if (ProbeWater() == kAllInWater) state = kState_Dead;
}

void Knight::PlayToEnd(const AnimSequenceDesc& clip) {
    // When the state is entered again with the same clip already finished, as with two blocks in a
    // row, the clip is restarted and the call returns. Otherwise the old end would close the new
    // state at once.
    if (framesInState == 0 && Sequence() == &clip && Ended()) {
        PlayAnimation(&clip, true);
        return;
    }
    PlayAnimation(&clip, false);
    if (Ended() && ai) ai->stateTimer = 0;
}

void Knight::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Turn:
        SetFlipX((flags & kFlag_FlipX) == 0);
        // The timer is zeroed along with the flip so that the turn ends now; another pass through
        // this case would flip the knight back.
        if (ai) ai->stateTimer = 0;
        PlayAnimation(&kKnightIdle, false);
        return;
    case 10:
    case kState_Dead:
        // After the opening frames a finished death clip is left alone, so it is not played again.
        if (framesInState > 9 && Sequence() == &kKnightDeath && Ended()) return;
        PlayAnimation(&kKnightDeath, false);
        if (Ended() && ai) ai->stateTimer = 0;
        return;
    case kState_RaiseShield:
    case kState_LowerShield:
    case kState_Block:
        PlayToEnd(ClipOf(state));
        return;
    default:
        PlayAnimation(&ClipOf(state), false);
        return;
    }
}
