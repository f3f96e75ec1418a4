/*
 * Runs two small enemies that share their touch, hit and death handling through a common base
 * class. Each update delivers the touch, chooses the clip, and then either runs the subclass's own
 * state or, once blown, waits for the object to rise past a set height and destroys it. A killing
 * hit moves the object into the blown state, and that state alone makes it refuse further hits.
 * Walkers also share one mutable walk clip, so its step lengths are common to them while each
 * keeps its own speed.
 */
#include "game/enemies/Grimlets.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/enemies/BiterFish.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/Projectile.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint8_t kGrimletsRow = 0;

// Frames 0-6, then round again from frame 2.
std::vector<AnimFrameStep> BlownSteps() {
    std::vector<AnimFrameStep> steps = MakeAnimRun(0, 7, 4, kAnimStep_End);
    // Overwrites the closing end entry, so the clip keeps cycling without replaying its first two
    // frames.
    steps.back() = {kAnimStep_Jump, 2};
    return steps;
}

const ClipRun kBlown("grimlet.anm", kGrimletsRow, BlownSteps());
const ClipRun kRun("grimlet.anm", kGrimletsRow, 30, 35, 4, kAnimStep_Loop);
const ClipRun kThrow("grimlet.anm", kGrimletsRow, 7, 11, 4, kAnimStep_End);
const ClipRun kShot("grimlet.anm", kGrimletsRow, 12, 12, 4, kAnimStep_End);
// Its step lengths change with the speed of the last walker to start walking.
ClipRun g_walk("grimlet.anm", kGrimletsRow, 44, 51, 3, kAnimStep_Loop);

} // namespace

Grimlet::Grimlet(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    objectType = record.type;
    if (record.FlipX()) SetFlipX(true);
    position = previousPosition = record.Position();
    SetHealth(1);
    depthBias = 9;
    // The record is built once and kept for the object's life; ContactAttack updates only its
    // source.
    attack = std::make_unique<AttackRecord>(AttackRecord::kKind_EnemyContact, 1, position.x, position.y,
                                            kFixedOne, 0, 16, 1, 0, 0, 1);
}

bool Grimlet::CanBeHit(const AttackRecord& record) {
    (void)record;
    return IsHittable();
}

bool Grimlet::CanTakeDamage(const AttackRecord& record) {
    (void)record;
    return IsHittable();
}

void Grimlet::DropItem() {
    BiterFish::DropItemFor(*this);
}

void Grimlet::ContactAttack() {
    CollisionBox own;
    GetCollisionBox(own, 2);
    // A box 2 without width or height cannot touch anything, so the heroine is not even looked up.
    if (own.left == own.right || own.top == own.bottom) return;
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return;
    CollisionBox body;
    heroine->GetCollisionBox(body, 1);
    if (!OverlapsCollisionBox(2, body)) return;
    // The grimlet has moved since the record was made, so the source must follow it before the
    // attack is delivered.
    attack->source = position;
    DeliverAttack(*heroine, *attack, false);
}

// Takes one point whatever the attack's damage. At zero health nothing more is taken and there is
// no flash. The state test in the result keeps an already blown grimlet from being reported as
// killed a second time.
bool Grimlet::LoseHealth() {
    if (health > 0) {
        --health;
        blendFrames = 4;
        if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    }
    return health == 0 && state != kState_Blown;
}

void Grimlet::CountKill() {
    CountKillTowardAchievement(kKillAchievement);
}

// The slack is added to the position, so with the camera at 100 px this becomes true below 95 px.
// Without a camera it is false, and nothing turns or leaves.
bool Grimlet::PastLeftEdge() const {
    const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
    return camera && FixedWrapAdd(position.x, FixedFromInt(kEdgeSlack)) < camera->position.x;
}

// Mirrors the left test at the far side of the view: with the camera at 100 px, the position must
// exceed 100 + 256 + 5 = 361 px.
bool Grimlet::PastRightEdge() const {
    const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
    return camera && FixedWrapSub(position.x, FixedFromInt(kEdgeSlack)) >
                         FixedWrapAdd(camera->position.x, FixedFromInt(kViewWidth));
}

void Grimlet::EnterState() {
    if (state != kState_Blown) return;
    // The speed from the previous state is dropped first, so the upward acceleration starts from
    // rest and there is no sideways drift.
    velocity = FixedVec2{};
    acceleration = FixedVec2{0, kBlownRise};
}

void Grimlet::UpdateState() {
    // The touch comes before the clip is chosen, so it uses the box left by the previous update.
    // It also runs in the blown state, where only an empty box 2 or a missed overlap prevents a
    // hit.
    ContactAttack();
    UpdateAnimation();
    if (state != kState_Blown) {
        RunOwnState();
        return;
    }
    // The equality test makes the sound play at a single frame count, which the subclass supplies.
    if (framesInState == BlownSoundFrame()) PlaySoundEffect(kSound_LobbedOut);
    if (position.y < FixedFromInt(kGoneAboveY)) Destroy();
}

void Grimlet::Explode(int32_t sound) {
    PlaySoundEffect(sound);
    state = kState_Blown;
    // Requests the state's entry, where the blown velocity and acceleration are set.
    forceEnter = 1;
    DropItem();
}

GrimletRunner::GrimletRunner(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : Grimlet(environment, layer, record, spawn) {
    state = kState_Run;
    SetAnimation(&kRun.desc, true);
}

GameEntity* GrimletRunner::Construct(const EntityConstructArgs& args) {
    return new GrimletRunner(args.environment, args.layer, args.record, args.spawn);
}

void GrimletRunner::EnterState() {
    switch (state) {
    case kState_Run:
        velocity = FixedVec2{};
        return;
    case kState_Dash:
        SetFlipX(false);
        return;
    default:
        Grimlet::EnterState();
        return;
    }
}

void GrimletRunner::RunOwnState() {
    switch (state) {
    case kState_Run:
        // Speed is set only while on screen, so a runner placed outside the view waits. Once it
        // leaves on the left it keeps its last velocity and carries on to the edge test.
        if (IsOnScreen(0, 0, 0)) velocity = FixedVec2{kRunSpeed, 0};
        if (PastLeftEdge()) {
            // One runner in four comes back as a dash to the right; the others are destroyed here.
            if (GameRand() % 4 == 0)
                state = kState_Dash;
            else
                Destroy();
        }
        return;
    case kState_Dash:
        velocity = FixedVec2{kDashSpeed, 0};
        if (PastRightEdge()) Destroy();
        return;
    default:
        return;
    }
}

void GrimletRunner::UpdateAnimation() {
    if (state == kState_Blown) {
        SetAnimation(&kBlown.desc, false);
    } else if (state == kState_Turn) {
        // A turn is resolved within this call: the facing flips and the state returns to the run
        // before RunOwnState is reached.
        SetFlipX((flags & kFlag_FlipX) == 0);
        state = kState_Run;
    } else {
        SetAnimation(&kRun.desc, false);
    }
}

void GrimletRunner::TakeHit(AttackRecord& record) {
    (void)record;
    // False for a runner already blown, so the sound, the drop and the kill count are not
    // repeated.
    if (!LoseHealth()) return;
    Explode(kSound_Explode);
    CountKill();
}

// The wander budget is 1200 to 1799 frames of walking, and only the walk state spends it.
GrimletWalker::GrimletWalker(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : Grimlet(environment, layer, record, spawn), wanderBudget(uint16_t(GameRand() % 600 + 1200)) {
    state = kState_Wait;
    SetAnimation(&g_walk.desc, true);
}

GameEntity* GrimletWalker::Construct(const EntityConstructArgs& args) {
    return new GrimletWalker(args.environment, args.layer, args.record, args.spawn);
}

int16_t GrimletWalker::WalkStepTicks() {
    return g_walk.steps.front().code;
}

void GrimletWalker::EnterState() {
    switch (state) {
    case kState_Walk: {
        velocity = FixedVec2{};
        // One draw picks both speed and step length, so faster walkers step faster: a draw of 2
        // gives speed 13824 with one tick per step.
        const uint32_t r = GameRand() % 3;
        speed = kSpeeds[r];
        // Only positive codes are rewritten, since those are the step lengths in ticks.
        for (AnimFrameStep& step : g_walk.steps)
            if (step.code > 0) step.code = kStepTicks[r];
        // Restarts the delay before the next edge test, so a walker that has just turned has time
        // to come back into view instead of flipping again at once.
        framesInState = 0;
        return;
    }
    case kState_Throw:
        velocity = FixedVec2{};
        return;
    default:
        Grimlet::EnterState();
        return;
    }
}

void GrimletWalker::RunOwnState() {
    switch (state) {
    case kState_Wait:
        if (IsOnScreen(0, 0, 0)) state = kState_Walk;
        return;
    case kState_Walk: {
        velocity = FixedVec2{(flags & kFlag_FlipX) ? -Fixed(speed) : Fixed(speed), 0};
        const GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
        // The cooldown runs down only while walking: after a shot, 104 walk frames bring it to
        // zero and the next one may throw. The distance is taken in 64 bits so that the
        // subtraction cannot overflow.
        if (shotCooldown > 0)
            --shotCooldown;
        else if (heroine && std::llabs(int64_t(heroine->position.x) - position.x) < FixedFromInt(kUnderRange))
            state = kState_Throw;
        // The state is tested again because the lines above may just have chosen the throw, which
        // must not be mixed with a turn.
        if (state == kState_Walk && framesInState > kTurnAfter) {
            if (PastLeftEdge()) {
                // A spent budget lets the walker leave at the left edge only; at the right edge it
                // still turns back.
                if (wanderBudget == 0) {
                    Destroy();
                    return;
                }
                SetFlipX((flags & kFlag_FlipX) == 0);
                // The state stays the walk, so its entry is requested explicitly; that draws a new
                // speed and restarts the edge delay.
                forceEnter = 1;
            } else if (PastRightEdge()) {
                SetFlipX((flags & kFlag_FlipX) == 0);
                forceEnter = 1;
            }
        }
        if (wanderBudget > 0) --wanderBudget;
        return;
    }
    case kState_Throw:
        if (framesInState == kThrowFrame) {
            LaunchShot();
            // Set even when no shot could be made, so a missing list does not bring the walker
            // straight back to throwing.
            shotCooldown = kShotCooldown;
        }
        // Checking the clip as well keeps the end of some other clip from closing the throw.
        if (Sequence() == &kThrow.desc && Ended()) state = kState_Walk;
        return;
    default:
        return;
    }
}

void GrimletWalker::UpdateAnimation() {
    switch (state) {
    case kState_Throw:
        SetAnimation(&kThrow.desc, false);
        return;
    case kState_Blown:
        SetAnimation(&kBlown.desc, false);
        return;
    case kState_Turn:
        SetFlipX((flags & kFlag_FlipX) == 0);
        state = kState_Walk;
        return;
    default:
        SetAnimation(&g_walk.desc, false);
        return;
    }
}

Projectile* GrimletWalker::LaunchShot() {
    // The list is looked up before anything is allocated, so a missing list leaves no unowned
    // shot.
    EntityList2D* shots = Projectile::ShotList(*this);
    if (!shots) return nullptr;
    auto* shot = new Projectile(environment, layer, kAnimationAsset, kPaletteAsset, &kShot.desc, kGrimletsRow, true);
    shot->position = shot->previousPosition =
        FixedVec2{position.x, FixedWrapSub(position.y, FixedFromInt(kShotAbove))};
    shot->depth = depth - 1;
    // Acceleration and velocity are both negative, which is up, so the shot gains speed as it
    // climbs.
    shot->acceleration.y = kShotRise;
    shot->velocity = FixedVec2{0, kShotSpeed};
    shot->attack->damage = 1;
    shot->attack->kind = AttackRecord::kKind_EnemyContact;
    shot->tileProbe.filter.mode = TileFilter::kClassMask;
    shot->tileProbe.filter.value = 192;
    shots->Append(shot);
    PlaySoundEffect(kSound_Throw);
    return shot;
}

void GrimletWalker::TakeHit(AttackRecord& record) {
    (void)record;
    if (!LoseHealth()) return;
    // Both calls play their own sound and ask for a drop, while the kill is counted once.
    Explode(kSound_ExplodeMedium);
    Explode(kSound_Explode);
    CountKill();
}
