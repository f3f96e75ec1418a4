/*
 * Runs an archer and the arrows it shoots. ArcherAi fills a command queue with condition tests and
 * timed states; for the state that results, EnterState plays the sound, UpdateAnimation picks the
 * clip and RunState looses the arrow. An ArcherArrow behaves as a plain projectile until it
 * glances off a tile or hits the player. From then on its fadeCount is above 0 and drives the
 * spin, the fade and the removal.
 */
#include "game/enemies/Archer.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/AfterimageTrail.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/ClipRuns.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/TileCollision.h"

namespace {

std::vector<AnimFrameStep> DrawSteps() {
    std::vector<AnimFrameStep> steps = MakeAnimRun(0, 8, 4, kAnimStep_End);
    // Takes off the closing step, which would otherwise stand before the two held pictures and end
    // the clip there.
    steps.pop_back();
    steps.push_back({5, 46});
    steps.push_back({5, 47});
    steps.push_back({kAnimStep_Jump, 8}); // the held draw loops
    return steps;
}

const ClipRun kWaitRun("archer.anm", Archer::kPaletteRow, 48, 55, 6, kAnimStep_Loop);
const ClipRun kDrawRun("archer.anm", Archer::kPaletteRow, DrawSteps());
const ClipRun kAimRun("archer.anm", Archer::kPaletteRow, 46, 47, 5, kAnimStep_Loop);
const ClipRun kShootRun("archer.anm", Archer::kPaletteRow, 36, 45, 4, kAnimStep_End);
const ClipRun kQuickShootRun("archer.anm", Archer::kPaletteRow, 36, 40, 4, kAnimStep_End);
const ClipRun kDeathRun("archer.anm", Archer::kPaletteRow, 10, 35, 5, kAnimStep_End);
const ClipRun kHeavyArrowRun("archer.anm", Archer::kPaletteRow, 8, 8, 4, kAnimStep_Loop);
const ClipRun kLightArrowRun("archer.anm", Archer::kPaletteRow, 9, 9, 4, kAnimStep_Loop);

constexpr uint32_t kTrailImages = 4, kTrailInterval = 2, kTrailColour = 0xFF8888;

void PushCondition(AiCommandQueue& queue, uint16_t condition, uint16_t parameter) {
    queue.Push(AiCommand::kTestCondition, condition, parameter);
}

} // namespace

// These refer to the descriptions inside the runs above, so the runs must keep static storage for
// as long as a clip can be played.
const AnimSequenceDesc& Archer::kWait = kWaitRun.desc;
const AnimSequenceDesc& Archer::kDraw = kDrawRun.desc;
const AnimSequenceDesc& Archer::kAim = kAimRun.desc;
const AnimSequenceDesc& Archer::kShoot = kShootRun.desc;
const AnimSequenceDesc& Archer::kQuickShoot = kQuickShootRun.desc;
const AnimSequenceDesc& Archer::kDeath = kDeathRun.desc;
const AnimSequenceDesc& Archer::kHeavyArrow = kHeavyArrowRun.desc;
const AnimSequenceDesc& Archer::kLightArrow = kLightArrowRun.desc;

void ArcherAi::PlanCommands() {
    RefreshTargetPosition();
    // Plans are made in mode 0 alone; in another mode the queue is left as it is.
    if (mode != 0) return;
    const EntityEnvironment* environment = owner->environment;
    if (environment && owner->layer && environment->GetCurrentPlayfield() == owner->layer) {
        PlanFallback(owner->objectType == Archer::kType_Light ? 2 : 1, true);
        return;
    }
    // Not the playfield she is on: keep facing her and wait.
    PushCondition(queue, 0, 0);
    // Lasts 60 to 119 frames.
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 60 + 60));
}

// PlanCommands asks for kind 1 for the heavy archer and kind 2 for the light one. Another kind
// pushes nothing, so with clear set it leaves the queue empty.
void ArcherAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind == 1) {
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 30 + 60));
        // Six separate tests, each with its own wait of 10 to 24 frames, come before the bow is
        // drawn, so crouching or being off the level can hold the shot back more than once.
        for (int i = 0; i < 6; ++i) PushCondition(queue, kCondition_Level, uint16_t(GameRand() % 15 + 10));
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, Archer::kState_Draw, 120);
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, Archer::kState_Aim, 10);
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, Archer::kState_Shoot, 120);
    } else if (kind == 2) {
        // This plan has no kCondition_Level test: its two quick shots and one full shot are queued
        // whatever the player's height or stance.
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, Archer::kState_Draw, 120);
        queue.Push(AiCommand::kRunState, Archer::kState_QuickShoot, 120);
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, Archer::kState_QuickShoot, 120);
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, Archer::kState_Shoot, 120);
        PushCondition(queue, 0, 0);
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Idle, uint16_t(GameRand() % 30 + 100));
    }
}

// Returns 0 if nothing speaks against shooting, which includes having no target. Otherwise it
// returns the idle state and puts its length in stateTimer. Conditions other than kCondition_Level
// go to the base class.
uint8_t ArcherAi::EvaluateCondition(uint32_t condition, uint16_t frames) {
    if (condition != kCondition_Level) return AiBehavior::EvaluateCondition(condition, frames);
    AcquireTarget();
    const GameEntity* target = Target();
    if (!target) return 0;
    const int64_t dy = std::llabs(int64_t(target->position.y) - owner->position.y);
    // Exactly 24 px apart still passes. At 25 px with frames = 12 the archer idles for 24 frames,
    // twice the wait a crouching player causes.
    if (dy - FixedFromInt(kLevelSlack) > FixedFromInt(kLevelRange)) {
        stateTimer = uint16_t(2 * frames);
        return EnemyBase::kState_Idle;
    }
    const auto* human = dynamic_cast<const PlayerHumanForm*>(target);
    if (target->objectType == PlayerHumanForm::kObjectType && human && human->IsCrouching()) {
        stateTimer = frames;
        return EnemyBase::kState_Idle;
    }
    return 0;
}

ArcherArrow::ArcherArrow(EntityEnvironment* environment, EntityLayer* layer, const AnimSequenceDesc* clip,
                         uint8_t paletteRow)
    : Projectile(environment, layer, Archer::kAnimationAsset, Archer::kPaletteAsset, clip, paletteRow, true) {
    AttachTrail(kTrailImages, kTrailInterval, kTrailColour);
}

// Once fading, the projectile's own update is skipped. The turn per update shrinks from 4028 at
// count 2 to 2048 at 60 and 0 at 120, while alpha drops from 31 to 16 to 0. The arrow goes at
// count 121, which still fits the 8-bit counter.
void ArcherArrow::UpdateState() {
    if (fadeCount == 0) {
        Projectile::UpdateState();
        return;
    }
    ++fadeCount;
    angle = uint16_t(angle + uint16_t(kSpinStep - fadeCount * kSpinStep / kFadeFrames));
    alpha = uint8_t(31 - fadeCount * 31 / kFadeFrames);
    if (fadeCount > kFadeFrames) Destroy();
}

// The fraction is cut off before the division: 16384 (4 px) comes back as -4096, 6000 counts as 1
// px and gives -1024, and anything below 1 px gives 0.
Fixed ArcherArrow::BounceSpeedX(Fixed vx) {
    const int32_t whole = vx / kFixedOne; // truncated
    const int32_t quarter = (std::abs(whole) * kFixedOne + 3) / 4;
    return whole > 0 ? -quarter : quarter;
}

void ArcherArrow::Bounce() {
    velocity.x = BounceSpeedX(velocity.x);
    velocity.y = kBounceSpeedY;
    acceleration.y = kBounceGravity;
    PlaySoundEffect(kSound_Reflect);
    loopSound.Release();
}

// The floor snap works on the body first and the collision then resolves the snapped body, so both
// results are joined in contacts. The entity itself moves only after a contact with a tile or a
// solid.
uint32_t ArcherArrow::CollideWithTiles() {
    TileBody body = BodyBox();
    uint32_t contacts = SnapTileBodyToFloor(body, tileProbe, kStepHeight);
    contacts |= ResolveTileCollision(body, tileProbe, false);
    tileContacts = uint8_t(contacts);
    if (tileContacts == 0 && solidContacts == 0) return contacts;
    // Pushed out of the wall: a stuck arrow stays at its face.
    if (body.x != FixedToInt(position.x)) position.x = FixedFromInt(body.x);
    // Written only when the whole pixel differs, so an axis that was not pushed keeps its
    // fraction.
    if (body.y != FixedToInt(position.y)) position.y = FixedFromInt(body.y);
    const Zd::CollisionLayer* tiles = layer ? layer->GetCollisionLayer() : nullptr;
    if (!tiles) return contacts;
    // One pixel beyond the front edge, at the bottom of the box.
    const bool left = (flags & kFlag_FlipX) != 0;
    const int32_t px = body.x + (left ? body.left - 1 : body.right + 1);
    const int32_t py = body.y + body.bottom;
    const TileType* type = tiles->GetTileTypeInfoAt(px, py);
    if (type && type->id == kStickTileId) {
        stuck = 1;
    } else if (tiles->GetTileTypeAt(px, py) != 0 && !stuck && fadeCount == 0) {
        // Type 0 never causes a bounce. The tests of stuck and fadeCount keep an arrow in wood
        // from glancing off later and a fading one from bouncing again, which would set its count
        // back to 1.
        Bounce();
        fadeCount = 1;
    }
    return contacts;
}

bool ArcherArrow::HitPlayer() {
    if (!Projectile::HitPlayer()) return false;
    Bounce();
    // Switches UpdateState to the fade and bars a further bounce in CollideWithTiles.
    fadeCount = 1;
    return true;
}

Archer::Archer(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
               LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    if (objectType == kType_Light) paletteRowOverride = kLightRow;
    SetHealth(kHealth);
    // Owned by the archer and deleted in its destructor.
    ai = new ArcherAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    // Comes after StartAttack so that this damage is the one that stands.
    contactAttack.damage = kContactDamage;
    // Only an archer with a script object id gets the halo, whose constructor plays the appearing
    // sound at once.
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
}

Archer::~Archer() {
    delete ai;
    ai = nullptr;
}

GameEntity* Archer::Construct(const EntityConstructArgs& args) {
    return ConstructEnemy<Archer>(args);
}

void Archer::EnterState() {
    EnemyBase::EnterState();
    const bool seen = IsOnScreen(0, kSoundMargin, 0);
    switch (state) {
    case kState_Draw:
        if (seen) PlaySoundEffect(kSound_Pull);
        return;
    case kState_Shoot:
    case kState_QuickShoot:
        if (seen) PlaySoundEffect(kSound_Fire);
        return;
    case kState_Dead:
        PlaySoundEffect(kSound_Die);
        DropItem();
        return;
    default:
        return;
    }
}

void Archer::RunState() {
    EnemyBase::RunState();
    // The exact match on the frame gives one chance to shoot per stay in the state. If the archer
    // is more than 100 px off screen on that frame, the arrow is dropped, not delayed.
    if ((state == kState_Shoot || state == kState_QuickShoot) && framesInState == kFireFrame &&
        IsOnScreen(0, kFireMargin, kFireMargin))
        FireArrow();
}

void Archer::UpdateAnimation() {
    switch (state) {
    case kState_Turn:
        SetFlipX((flags & kFlag_FlipX) == 0);
        // Ends the turn at once; the flip above is all this state has to do.
        if (ai) ai->stateTimer = 0;
        SetAnimation(&kWait, true);
        return;
    case kState_Draw:
        SetAnimation(&kDraw, false);
        return;
    case kState_Aim:
        PlayAnimationOrFallback(&kAim, &kShoot);
        return;
    case kState_Shoot:
        PlayAnimationOrFallback(&kShoot, &kWait);
        return;
    case kState_QuickShoot:
        SetAnimation(&kQuickShoot, false);
        return;
    case kState_Hurt:
        // Keeps whatever clip was playing when the hit came.
        return;
    case kState_Dead:
        PlayDeathClip(*this, kDeath);
        return;
    default:
        SetAnimation(&kWait, false);
        return;
    }
}

// Returns null outside the two shooting states or when there is no shot list. Damage (1 light, 3
// heavy) and a velocity of 4 px to the side the archer faces are set before Launch passes the
// arrow on.
ArcherArrow* Archer::FireArrow() {
    EntityList2D* shots = Projectile::ShotList(*this);
    if (!shots || (state != kState_Shoot && state != kState_QuickShoot)) return nullptr;
    const bool light = objectType == kType_Light;
    auto* arrow =
        new ArcherArrow(environment, layer, light ? &kLightArrow : &kHeavyArrow, paletteRowOverride);
    arrow->attack->damage = ArrowDamage();
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    arrow->velocity = FixedVec2{facingLeft ? -kArrowSpeed : kArrowSpeed, 0};
    Projectile::Launch(*this, arrow, kArrowAhead, kArrowAbove, *shots);
    return arrow;
}
