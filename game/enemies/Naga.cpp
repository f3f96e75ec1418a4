/*
 * Runs one ground enemy as a state machine whose plan is kept by its NagaAi. RunState moves the
 * naga for the current state, gathers what it met (wall, drop-off, landing) into event bits and
 * hands them to HandleEvent, which rewrites the command queue and zeroes stateTimer so that the
 * next command can take over. Falling, leaping and landing are instead chained by RunState writing
 * state directly. EnterState sets the speeds a state starts with, and UpdateAnimation picks the
 * clip that RunState later waits on.
 */
#include "game/enemies/Naga.h"

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/SpawnInEffect.h"
#include "game/enemies/BoneBurst.h"
#include "game/enemies/EnemyClips.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/enemies/EnemyTakeHitWhileAlive.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

// Each step is a duration and a frame number; the last step holds a loop or end mark in place of
// the duration. Ten frames of 6 make a cycle of 60, and both gaits use it, so they differ in
// walkSpeed alone.
constexpr AnimFrameStep kSlitherSteps[] = {{6, 10},
                                           {6, 11},
                                           {6, 12},
                                           {6, 13},
                                           {6, 14},
                                           {6, 15},
                                           {6, 16},
                                           {6, 17},
                                           {6, 18},
                                           {6, 19},
                                           {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kCoilSteps[] = {{6, 0}, {6, 1}, {6, 2}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kAirborneSteps[] = {{6, 3}, {6, 4}, {6, 5}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kLandSteps[] = {{6, 6}, {6, 7}, {6, 8}, {6, 9}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kNagaTurnSteps[] = {{6, 20}, {6, 21}, {6, 22}, {6, 23}, {6, 24}, {kAnimStep_End, 0}};

constexpr uint8_t kNagaOnGround = GameEntity::kContact_Bottom;
constexpr int32_t kLedgeProbeBelow = 8;
constexpr int32_t kBonesAbove = 8;

// Tile classes that the leap probes take as open room. Every other class counts as something to
// land on or bump into.
bool FreeClass(uint32_t c) {
    return c == 0 || c == 2;
}

} // namespace

const AnimSequenceDesc Naga::kSlitherSlow =
    MakeAnimSequence("naga.anm", kPaletteRow, kSlitherSteps, std::size(kSlitherSteps));
const AnimSequenceDesc Naga::kSlitherFast =
    MakeAnimSequence("naga.anm", kPaletteRow, kSlitherSteps, std::size(kSlitherSteps));
const AnimSequenceDesc Naga::kCoil =
    MakeAnimSequence("naga.anm", kPaletteRow, kCoilSteps, std::size(kCoilSteps));
const AnimSequenceDesc Naga::kAirborne =
    MakeAnimSequence("naga.anm", kPaletteRow, kAirborneSteps, std::size(kAirborneSteps));
const AnimSequenceDesc Naga::kLand =
    MakeAnimSequence("naga.anm", kPaletteRow, kLandSteps, std::size(kLandSteps));
const AnimSequenceDesc Naga::kTurn =
    MakeAnimSequence("naga.anm", kPaletteRow, kNagaTurnSteps, std::size(kNagaTurnSteps));

Naga::Naga(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn),
      fast((GameRand() & 1) == 0 ? 1 : 0) {
    SetHealth(kHealth);
    gravity = 8192;
    airWalkGravity = 409;
    velocity = acceleration = FixedVec2{};
    flammable = 1;
    // walkSpeed is unsigned but carries a negative speed: -2048 is stored as 63488, and RunState
    // casts it through int16_t to get -2048 back.
    walkSpeed = uint16_t(WalkSpeed());
    ai = new NagaAi(this);
    ai->param = 128;
    EnemyBase::StartAttack();
    if (scriptObjectId != 0) spawnInEffect = new SpawnInEffect(environment);
}

Naga::~Naga() {
    // Nulled as well as deleted, because the base destructor still runs after this one and must
    // not meet a dangling pointer.
    delete ai;
    ai = nullptr;
}

GameEntity* Naga::Construct(const EntityConstructArgs& args) {
    return new Naga(args.environment, args.layer, args.record, args.spawn);
}

void Naga::EnterState() {
    switch (state) {
    case kState_Walk: {
        // Makes a change of gait likelier with each walk. With gaitWalks at 0 the chance is 1 in
        // 9, at 5 it is 1 in 4, and at 8 n is 1, so the remainder is 0 and the change is certain.
        // The test for 0 keeps the modulo from dividing by zero.
        const uint8_t n = uint8_t(kMaxGaitWalks - gaitWalks);
        if (n != 0 && GameRand() % n != 0) {
            ++gaitWalks;
        } else {
            fast ^= 1;
            gaitWalks = 0;
        }
        walkSpeed = uint16_t(WalkSpeed());
        return;
    }
    case kState_Turn:
        // Opposite in sign to the walk, so the naga eases back from the wall or edge while it
        // turns.
        velocity.x = (flags & kFlag_FlipX) ? -kTurnSpeed : kTurnSpeed;
        return;
    case kState_Coil:
    case kState_Land:
        velocity.x = 0;
        return;
    case kState_Leap:
        velocity.x = (flags & kFlag_FlipX) ? kLeapSpeedX : -kLeapSpeedX;
        velocity.y = kLeapSpeedY;
        // During a leap RunState adds kLeapGravity to velocity.y itself, so acceleration has to be
        // zero or a second pull would come on top.
        acceleration.y = 0;
        return;
    case kState_Dead:
        BurstIntoBones(*this, FixedVec2{position.x, FixedWrapSub(position.y, FixedFromInt(kBonesAbove))});
        EnemyBase::EnterState();
        return;
    case kState_Hurt:
        EnemyBase::EnterState();
        return;
    default:
        return;
    }
}

void Naga::UpdateState() {
    // The ground bit goes in before the base update, so that it already counts during that update.
    if (spawnInEffect && spawnInEffect->phase < 2) tileContacts |= kNagaOnGround;
    EnemyBase::UpdateState();
}

bool Naga::IsLedgeAhead(bool behind) {
    // The two flags cancel out: a flipped naga asked about its back probes to the right, which is
    // the way it travels, and an unflipped one probes to the left.
    const bool left = ((flags & kFlag_FlipX) != 0) != behind;
    const Fixed y = FixedWrapAdd(position.y, FixedFromInt(kLedgeProbeBelow));
    return IsLedgeAt(position.x, y, 1, left) || IsLedgeAt(position.x, y, 0, left);
}

bool Naga::IsLeapBlocked() {
    const int32_t d = (flags & kFlag_FlipX) ? 1 : -1;
    const int32_t x = FixedToInt(position.x), y = FixedToInt(position.y);
    // Example, flipped at x 100, y 200: the tile at (164, 204) must be solid to land on, while
    // (164, 196), (132, 192) and (116, 192) must be free. Any one failing blocks the leap.
    return FreeClass(TileClassAt(x + 64 * d, y + 4)) || !FreeClass(TileClassAt(x + 64 * d, y - 4)) ||
           !FreeClass(TileClassAt(x + 32 * d, y - 8)) || !FreeClass(TileClassAt(x + 16 * d, y - 8));
}

void Naga::TakeHit(AttackRecord& record) {
    EnemyTakeHitWhileAlive(*this, record);
}

void Naga::ContactAttack() {
    EnemyContactAttack(*this);
}

void Naga::RunState() {
    uint32_t events = 0;
    bool contact = true;
    switch (state) {
    case kState_Walk: {
        CollideWithTiles();
        acceleration.y = gravity;
        ApplyFriction();
        if (IsBlockedBehind()) events |= AiBehaviorBase::kEvent_Wall;
        if ((tileContacts & kNagaOnGround) && IsLedgeAhead(true)) {
            events |= AiBehaviorBase::kEvent_NoGround;
            if (IsLeapBlocked()) events |= kEvent_LeapBlocked;
        }
        // With no event the walk goes on without asking. A wall makes HandleEvent return false,
        // which withholds the push; a drop-off alone returns true, so the naga keeps its speed
        // until the new plan takes hold.
        if (events == 0 || (ai && ai->HandleEvent(events))) {
            const Fixed speed = Fixed(int16_t(walkSpeed));
            ApproachVelocityX((flags & kFlag_FlipX) ? -speed : speed, walkAccel);
        }
        // Frames 0 and 1 of a walk are exempt, so missing ground contact counts only from frame 2.
        // The fall then uses the far weaker pull of 409 in place of 8192.
        if (!(tileContacts & kNagaOnGround) && framesInState > 1) {
            acceleration.y = airWalkGravity;
            state = kState_Fall;
        }
        break;
    }
    case kState_Coil:
        CollideWithTiles();
        ContactAttack();
        // The clip lasts about 18 ticks against the 250 of the queued command, so its end starts
        // the leap and the timer is only a backstop. Checking Sequence first keeps the end of
        // another clip from counting.
        if (Sequence() == &kCoil && Ended()) state = kState_Leap;
        break;
    case kState_Fall:
        CollideWithTiles();
        if (tileContacts & kNagaOnGround) {
            acceleration.y = airWalkGravity;
            velocity.y = 0;
            state = kState_Land;
        }
        break;
    case kState_Dead: {
        const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr;
        loopSound.Start(PlaySoundEffect(kSound_Bones), 127, listener ? *listener : FixedVec2{});
        contact = false;
        break;
    }
    case kState_Turn:
        CollideWithTiles();
        ContactAttack();
        break;
    case kState_Leap:
        CollideWithTiles();
        acceleration.y = 0;
        // Starting from -9011, 22 additions of 409 leave -13 and the 23rd gives 396, so that is
        // where the rise turns into a fall.
        velocity.y = FixedWrapAdd(velocity.y, kLeapGravity);
        ApplyFriction();
        if (tileContacts & kNagaOnGround) {
            velocity.y = 0;
            state = kState_Land;
        }
        break;
    case kState_Land:
        CollideWithTiles();
        acceleration.y = gravity;
        // Landing reports an event instead of setting a state, because the next walk has to come
        // from a fresh plan.
        if (Sequence() == &kLand && Ended()) events = kEvent_Landed;
        break;
    default:
        contact = false;
        break;
    }
    if (contact) ContactAttack();
    if (ai) ai->HandleEvent(events);
}

void Naga::UpdateAnimation() {
    playing = 1;
    switch (state) {
    case kState_Walk:
        SetAnimation(Slither(), false);
        return;
    case kState_Coil:
        SetAnimation(&kCoil, false);
        return;
    case kState_Fall:
    case kState_Leap:
        SetAnimation(&kAirborne, false);
        return;
    case kState_Land:
        SetAnimation(&kLand, false);
        return;
    case kState_Turn:
        ShowTurnClip(*this, &kTurn, Slither());
        return;
    case kState_Dead:
        // The first update only counts; the second drops the item and removes the naga.
        ++deathFrames;
        if (deathFrames >= 2) {
            DropItem();
            Destroy();
        }
        return;
    default:
        SetAnimation(Slither(), false);
        return;
    }
}

void NagaAi::PlanCommands() {
    if (mode == 0) PlanFallback(0, true);
}

void NagaAi::PlanFallback(uint32_t kind, bool clear) {
    if (clear) queue.Clear();
    if (kind != 0) return;
    // Walks for 150 to 329 frames, then turns, so it reverses now and then even on open ground.
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Walk, uint16_t(GameRand() % 180 + 150));
    queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
}

bool NagaAi::HandleEvent(uint32_t events) {
    // Emptying the queue and setting a long timer keeps a command planned earlier from replacing
    // the death state.
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 168;
        return false;
    }
    if (mode != 0) return true;
    if (events & kEvent_NoGround) {
        queue.Clear();
        stateTimer = 0;
        const bool even = (GameRand() & 1) == 0;
        // An open leap is taken on half of the draws. A blocked one always ends in a turn,
        // whatever the draw.
        if (even && !(events & Naga::kEvent_LeapBlocked))
            queue.Push(AiCommand::kRunState, Naga::kState_Coil, 250);
        else
            queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
    }
    // Tested after the drop-off so that a wall wins when both are reported: the queue is emptied
    // again and only the turn remains.
    if (events & kEvent_Wall) {
        queue.Clear();
        stateTimer = 0;
        queue.Push(AiCommand::kRunState, EnemyBase::kState_Turn, 120);
        return false;
    }
    if (events & Naga::kEvent_Landed) {
        queue.Clear();
        stateTimer = 0;
        PlanFallback(0, true);
    }
    return true;
}
