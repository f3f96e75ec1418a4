/*
 * Runs a boss that fights with the heroine's own forms, as a state machine shared with its AI. The
 * AI sets modes and holds the state timer; EnterState prepares a state, RunState moves the double,
 * and UpdateAnimation plays the state's clip. A state ends in one of two ways: by writing the next
 * state directly, or by EndState, which zeroes the timer. perchIndex links the moves: it names one
 * of the arena's perches and is usually set to the destination when a move starts, so it can run
 * ahead of the real position. Defeat leads through a glide to the screen's middle and a final
 * burst.
 */
#include "game/bosses/double/HeroineDouble.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/core/Wobble2D.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/LandingDust.h"
#include "game/effects/MagicParticle.h"
#include "game/effects/PopcornExplosion.h"
#include "game/effects/SavePointSparkles.h"
#include "game/effects/SpawnInEffect.h"
#include "game/world/ScriptEventHandler.h"
#include "game/enemies/ClipRuns.h"
#include "game/bosses/double/HeroineDoubleAi.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/PlayerBubble.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"

namespace {

constexpr uint32_t kHeroineRow = 9, kElephantRow = 10, kMermaidRow = 11, kClimbRow = 12, kLeapRow = 13;
constexpr int16_t kStepMarker = 3;
// Speeds are in 4096ths of a pixel per frame: 16384 is 4 px, 20480 is 5 px and 28672 is 7 px.
// Negative vertical speeds go up.
constexpr Fixed kRunSpeed = 16384, kChargeSpeed = 20480, kLeapSpeed = 28672, kClimbSpeed = 16384;
constexpr Fixed kJumpSpeed = -28672, kDropSpeed = 16384, kChainDropSpeed = 20480;
constexpr Fixed kArrival = 5 * 4096;
// The angle has 16 bits, so 16 steps of 4096 bring it back to where it began.
constexpr uint16_t kSpinStep = 4096;
constexpr uint32_t kBubbleEvery = 10;
constexpr Fixed kDeathBurstRate = 819;
constexpr uint16_t kSparkleFrames = 90;

// Sixteen frames of one tick make a loop, with a step marker after frames 443 and 451. These lie
// eight frames apart, so the footsteps come evenly; PlayStateSound waits for the marker.
std::vector<AnimFrameStep> RunSteps() {
    std::vector<AnimFrameStep> steps;
    for (int16_t f = 442; f <= 457; ++f) {
        steps.push_back({1, f});
        if (f == 443 || f == 451) steps.push_back({kAnimStep_Marker, kStepMarker});
    }
    steps.push_back({kAnimStep_Loop, 0});
    return steps;
}

const ClipRun kIdle("tavinka.anm", kHeroineRow, 0, 7, 6, kAnimStep_Loop);
const ClipRun kRun("tavinka.anm", kHeroineRow, RunSteps());
const ClipRun kJump("tavinka.anm", kHeroineRow, 333, 336, 5, kAnimStep_Loop);
const ClipRun kMonkeyDance("tavinka.anm", kHeroineRow, 100, 115, 4, kAnimStep_Loop);
const ClipRun kElephantDance("tavinka.anm", kHeroineRow, 124, 139, 4, kAnimStep_Loop);
const ClipRun kMermaidDance("tavinka.anm", kHeroineRow, 116, 123, 4, kAnimStep_Loop);
// Frames 359 to 361 lead in once; the jump to step 3 then repeats 303 and 304 for as long as the
// fall lasts.
const ClipRun kFall("tavinka.anm", kHeroineRow,
                    {{4, 359}, {4, 360}, {4, 361}, {4, 303}, {4, 304}, {kAnimStep_Jump, 3}});
const ClipRun kLand("tavinka.anm", kHeroineRow, 387, 392, 3, kAnimStep_End);
const ClipRun kCharge("elephant.anm", kElephantRow, 8, 11, 3, kAnimStep_Loop);
const ClipRun kDrop("elephant.anm", kElephantRow, {{3, 0}, {3, 1}, {3, 2}, {kAnimStep_Jump, 1}});
const ClipRun kDropLand("elephant.anm", kElephantRow, 3, 7, 3, kAnimStep_End);
const ClipRun kMermaidLeap("mermaid.anm", kMermaidRow, 36, 41, 4, kAnimStep_End);
const ClipRun kSpin("mermaid.anm", kMermaidRow, 42, 42, 4, kAnimStep_End);
const ClipRun kMermaidFall("mermaid.anm", kMermaidRow, 43, 52, 4, kAnimStep_End);
const ClipRun kClimb("monkey.anm", kClimbRow, 65, 68, 4, kAnimStep_Loop);
const ClipRun kLeap("monkey.anm", kLeapRow, 0, 3, 4, kAnimStep_Loop);
const ClipRun kCling("monkey.anm", kClimbRow, 72, 73, 4, kAnimStep_End);
const ClipRun kSparkle("tavinka.anm", kHeroineRow, 578, 593, 1, kAnimStep_Loop);
const ClipRun kDeath("tavinka.anm", kHeroineRow, 140, 159, 6, kAnimStep_End);

// The death clip pauses on this frame during the glide and is released in the state after it,
// which runs it on to the last frame.
constexpr int16_t kDeathHoldFrame = 151;
constexpr int16_t kDeathLastFrame = 159;

// States 46 and 47 share the death clip, so the change between them does not swap the animation. A
// state missing from the table falls back to the idle clip in ClipOf.
const StateClip kClips[] = {
    {20, &kIdle},          {21, &kRun},          {22, &kRun},         {23, &kJump}, {24, &kMonkeyDance},
    {25, &kElephantDance}, {26, &kMermaidDance}, {27, &kFall},        {28, &kLand}, {29, &kCharge},
    {30, &kDrop},          {31, &kDropLand},     {32, &kMermaidLeap}, {33, &kSpin}, {34, &kMermaidFall},
    {35, &kClimb},         {36, &kClimb},        {37, &kClimb},       {38, &kLeap}, {39, &kCling},
    {40, &kDrop},          {41, &kDrop},         {42, &kDrop},        {43, &kDrop}, {44, &kDrop},
    {45, &kSparkle},       {46, &kDeath},        {47, &kDeath},       {48, &kIdle}, {49, &kIdle},
};

// Shared by every double, so consecutive steps cycle through the three sounds.
uint8_t s_footstep = 0;

bool IsElephantState(uint8_t state) {
    // The charge and the falling drops count, but the landing state 31 does not, so contact damage
    // goes back to 1 once a drop has landed.
    return state == 29 || state == 30 || (state >= 40 && state <= 44);
}

bool OnGround(const GameEntity& e) {
    return (e.tileContacts & GameEntity::kContact_Bottom) != 0;
}

} // namespace

HeroineDouble::HeroineDouble(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn),
      doubleAi(new HeroineDoubleAi(this)) {
    // Both pointers name the same object: the base class works through ai, while this class needs
    // the full type for modes and events.
    ai = doubleAi;
    SetHealth(kHealth);
    // Cleared for the new fight; TakeHit reads it at the end to decide on the achievement.
    BossFightRecoveryItemUsed = 0;
    gravity = kGravity;
    depthBias = kDepthBias;
    velocity = acceleration = FixedVec2{};
    if (RoomFlagTable* flags = environment ? environment->GetRoomFlagTable() : nullptr)
        flags->Raise(0, kArenaFlag);
    this->flags |= kFlag_Persistent;
    // One record for the whole fight: kind and id stay, each state sets the damage.
    StartAttack();
    CollisionBox body{};
    GetCollisionBox(body, 0);
    if (layer) new HeldBurst<PopcornExplosion>(&popcorn, environment, layer, body);
    // A nonzero record byte is taken as the starting state itself, with a spawn effect ready; with
    // 0 the AI opens the fight in its start mode.
    if (record.params[1] != 0) {
        delete spawnInEffect;
        spawnInEffect = new SpawnInEffect(environment);
        state = record.params[1];
    } else {
        doubleAi->SetMode(HeroineDoubleAi::kMode_Start);
    }
}

HeroineDouble::~HeroineDouble() {
    // The burst is handed over before this object's hold on it is released, so it is still valid
    // during the hand-over.
    if (popcorn) {
        HandOverPopcornBurst(*popcorn);
        popcorn->Release();
    }
    delete doubleAi;
    // Clearing both pointers keeps the base destructor, which runs next, from finding a deleted
    // AI.
    ai = doubleAi = nullptr;
}

GameEntity* HeroineDouble::Construct(const EntityConstructArgs& args) {
    return new HeroineDouble(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& HeroineDouble::ClipOf(uint8_t state) {
    return ClipOfState(kClips, state, kIdle);
}

Fixed HeroineDouble::PerchX(uint32_t index) const {
    // An index past the end is read as the last perch, so a bad index cannot reach outside the
    // table.
    return FixedFromInt(kPerchX[index < kPerches ? index : kPerches - 1]);
}

void HeroineDouble::EndState() {
    // The state itself is left as it is; the zero timer tells the AI to move on.
    if (ai) ai->stateTimer = 0;
}

void HeroineDouble::FaceTowardX(Fixed x) {
    // Flipped means facing left, which the code that reads kFlag_FlipX for a direction depends on.
    SetFlipX(x < position.x);
}

void HeroineDouble::FacePlayer() {
    if (const FixedVec2* player = environment ? environment->GetPlayerPosition() : nullptr)
        FaceTowardX(player->x);
}

// Runs go to an outer perch: from 0 or 1 to 4, from 3 or 4 to 0, and from the middle toward the
// player's side, or to 4 if there is no player. perchIndex holds the goal from here on, and
// RunState measures the arrival against it.
void HeroineDouble::ChooseRunTarget() {
    uint8_t target = 0;
    if (perchIndex <= 1) {
        target = 4;
    } else if (perchIndex == 2) {
        const FixedVec2* player = environment ? environment->GetPlayerPosition() : nullptr;
        target = player && player->x < position.x ? 0 : 4;
    }
    perchIndex = target;
    SetFlipX(target == 0);
}

// Moves the double above the arena and lets it fall. The step changes perchIndex, and
// placeAfterStep decides whether the fall is over the new perch or the old one. From perch 1 with
// step 1 and placeAfterStep false, the index becomes 2 but the double falls beside perch 1. Over
// the outer perches the position is inset toward the middle.
void HeroineDouble::StartDrop(Fixed fallSpeed, int32_t step, bool placeAfterStep) {
    SpawnDustBurst();
    FacePlayer();
    const uint8_t before = perchIndex;
    perchIndex = uint8_t(std::clamp(int32_t(perchIndex) + step, 0, int32_t(kPerches) - 1));
    const uint8_t over = placeAfterStep ? perchIndex : before;
    position.y = FixedFromInt(kDropStartY);
    velocity = FixedVec2{0, fallSpeed};
    if (over <= 1)
        position.x = PerchX(over) + FixedFromInt(kPerchInset);
    else if (over == 2)
        position.x = PerchX(2);
    else
        position.x = PerchX(over) - FixedFromInt(kPerchInset);
}

void HeroineDouble::PlaceOnWall() {
    // Perch 0 stands for the left wall and any other index for the right one, with the double
    // facing the wall.
    const bool left = perchIndex == 0;
    SetFlipX(left);
    position.x = FixedFromInt(left ? kLeftWallX : kRightWallX);
}

// Takes ownership of the shake, also when there is no camera to give it to. Null is allowed and
// replaces a running shake with none, which the end of the death uses.
void HeroineDouble::Shake(Wobble2D* shake) {
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && level->camera)
        level->camera->InstallShake(shake); // the camera owns it and deletes the one it replaces
    else
        delete shake;
}

// Shakes by 20480, or 5 px, along one axis: up and down for a landing, sideways for running into a
// wall.
void HeroineDouble::ShakeOnImpact(bool vertical) {
    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = 20;
    const size_t axis = vertical ? 1 : 0;
    (vertical ? shake->amplitude.y : shake->amplitude.x) = 20480;
    shake->step[axis] = 3;
    shake->decay = FixedVec2{2048, 2048};
    Shake(shake);
}

bool HeroineDouble::SideTouched() const {
    return (solidContacts & (kContact_Left | kContact_Right)) != 0;
}

void HeroineDouble::EnterState() {
    // Set on every state entry, because the attack record lives for the whole fight and would
    // otherwise keep the last state's damage.
    contactAttack.damage = IsElephantState(state) ? 2 : 1;
    switch (state) {
    case kState_Stand:
        FacePlayer();
        vulnerable = 1;
        return;
    case kState_Run:
        ChooseRunTarget();
        vulnerable = 1;
        return;
    case kState_Ready:
        FacePlayer();
        return;
    case kState_Jump: {
        const uint8_t from = perchIndex;
        // The jump lands on perch 0, 2 or 4, and this rules out the third of the arena it starts
        // from. From perch 1, e = 0 is refused, leaving perches 2 and 4; from perch 2, 0 and 4
        // remain.
        const uint8_t refused = from <= 1 ? 0 : (from == 2 ? 1 : 2);
        uint8_t e = uint8_t(GameRand() % 3);
        while (e == refused) e = uint8_t(GameRand() % 3);
        const uint8_t to = uint8_t(2 * e);
        const double dx = double(kPerchX[to]) - double(kPerchX[from < kPerches ? from : kPerches - 1]);
        // Covers the distance between the two perches in 68 frames: 136 px would give 2 px a
        // frame. It is measured from the perch and not from the double, so a start beside the
        // perch shifts the landing by as much.
        velocity.x = Fixed(dx / 68.0 * 4096.0);
        velocity.y = kJumpSpeed;
        qzPrintf("Jumping from: %u -> %u, velocity: %u,%u\n", unsigned(from), unsigned(to),
                 unsigned(velocity.x >> 12), unsigned(velocity.y >> 12));
        perchIndex = to;
        FacePlayer();
        return;
    }
    case kState_MonkeyDance:
    case kState_ElephantDance:
    case kState_MermaidDance:
        velocity.x = 0;
        return;
    case kState_Fall:
    case kState_Land:
    case kState_DropLand:
        vulnerable = 1;
        return;
    case kState_Charge:
        SpawnDustBurst();
        PlaySoundEffect(kSoundCharge);
        // A side contact ends a charge even in its first frames, so the start is held clear of
        // both ends.
        position.x = std::clamp(position.x, PerchX(0) + FixedFromInt(kPerchInset),
                                PerchX(kPerches - 1) - FixedFromInt(kPerchInset));
        ChooseRunTarget();
        vulnerable = 1;
        return;
    case kState_Drop:
        // The index moves one perch toward the middle, or stays there, while the fall itself is
        // over the old perch: from 4 it becomes 3, and the double comes down just left of perch 4.
        StartDrop(kDropSpeed, perchIndex <= 1 ? 1 : (perchIndex >= 3 ? -1 : 0), false);
        return;
    case kState_MermaidLeap:
        SpawnDustBurst();
        PlaySoundEffect(kSoundMermaidJump);
        if (perchIndex == 0) position.x = PerchX(0) + FixedFromInt(3);
        if (perchIndex == kPerches - 1) position.x = PerchX(kPerches - 1) - FixedFromInt(3);
        FacePlayer();
        // No sideways speed, so the spin that can follow stays over the same spot.
        velocity = FixedVec2{0, kJumpSpeed};
        return;
    case kState_Spin:
        spinAngle = 0;
        return;
    case kState_MermaidFall:
        spinAngle = 0;
        // The drawn angle goes back as well, so the double falls upright however far the spin had
        // turned.
        angle = 0;
        return;
    case kState_Climb:
        PlaceOnWall();
        // Starting from below the floor line costs a burst of dust and a snap to the line; a climb
        // begun higher up the wall goes on from its present height.
        if (position.y >= FixedFromInt(kFloorY + 1)) {
            SpawnDustBurst();
            position.y = FixedFromInt(kFloorY);
        }
        climbUpward = uint8_t(GameRand() & 1);
        return;
    case kState_ToRow: {
        const int32_t y = FixedToInt(position.y);
        // Picks the wall row nearest to the present height: 490 gives row 0, 480 row 1 and 470 row
        // 2. RunState then climbs to it.
        wallRow = y > 483 ? 0 : (y <= 472 ? 2 : 1);
        return;
    }
    case kState_MonkeyDrop:
        PlaceOnWall();
        return;
    case kState_MonkeyLeap:
        PlaySoundEffect(kSoundMonkeyLeap);
        // Crosses to the opposite wall: the last perch leads to 0, and any other index to the
        // last.
        if (perchIndex == kPerches - 1) {
            perchIndex = 0;
            SetFlipX(true);
        } else {
            perchIndex = kPerches - 1;
            SetFlipX(false);
        }
        return;
    case kState_Cling: {
        const int32_t y = FixedToInt(position.y);
        // Snaps to a row so that the pose lines up with it: a height of 470 becomes one row above
        // the floor line.
        position.y =
            FixedFromInt(y > 482 ? kFloorY : (y > 466 ? kFloorY - kRowHeight : kFloorY - 2 * kRowHeight));
        return;
    }
    case kState_ChainStart:
        // From an outer perch the chain heads for the far side; from the middle it keeps the
        // direction of the chain before it.
        if (perchIndex <= 1) dropRightward = 1;
        if (perchIndex >= 3) dropRightward = 0;
        StartDrop(kChainDropSpeed, 0, true);
        return;
    case 41:
    case 42:
    case 43:
    case kState_ChainLast:
        // One perch further per drop, placed over the new one: a chain begun at perch 0 comes down
        // over 0, 1, 2, 3 and 4. At the edge StartDrop holds the index, so a chain begun at 1 hits
        // perch 4 twice.
        StartDrop(kChainDropSpeed, dropRightward ? 1 : -1, true);
        return;
    case kState_Sparkle:
        PlaySoundEffect(kSoundSparkle);
        if (layer) {
            auto* sparkles = new SavePointSparkles(environment, layer, position, kSparkleFrames);
            sparkles->targetPoint = position;
        }
        return;
    case kState_Death: {
        MusicFadeOutOrStop(90);
        const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
        const FixedVec2 view = camera ? camera->position : FixedVec2{};
        // A sixtieth of the way to a point 25 px below the screen's centre. RunState adds it on
        // frames 2 to 59; for a point 120 px away that is 2 px a frame.
        glideStep.x = (view.x + FixedFromInt(g_screenWidth / 2) - position.x) / 60;
        glideStep.y = (view.y + FixedFromInt(g_screenHeight / 2 + 25) - position.y) / 60;
        if (popcorn) {
            popcorn->particles->rate = kDeathBurstRate;
            popcorn->SetPosition(position);
        }
        auto* shake = new Wobble2D;
        shake->Reset();
        shake->Start();
        Shake(shake);
        return;
    }
    case kState_SpawnIn:
        flags &= ~kFlag_Hidden;
        delete spawnInEffect;
        spawnInEffect = new SpawnInEffect(environment);
        return;
    default:
        return;
    }
}

void HeroineDouble::PlayStateSound() {
    // Relies on the run clip's markers: before the first marker of a loop is reached, Marker() is
    // below the step value and no sound plays.
    if (state != kState_Run || Marker() < kStepMarker) return;
    s_footstep = uint8_t((s_footstep + 1) % 3);
    PlaySoundEffect(kSoundSteps[s_footstep]);
}

bool HeroineDouble::CanBeHit(const AttackRecord& record) {
    (void)record;
    return vulnerable != 0;
}

bool HeroineDouble::CanTakeDamage(const AttackRecord& record) {
    (void)record;
    return vulnerable != 0;
}

void HeroineDouble::TakeHit(AttackRecord& record) {
    // The double stays in the world while it dies, and hits in that time must not start the death
    // again.
    if (health == 0) return;
    flashColour = 0xFFFFFF;
    flashFrames = 4;
    if (record.damage < health) {
        // Crossing the threshold happens once, guarded by phaseTwo. The AI drops its ring and its
        // current state before the mode changes, and the damage is applied after that by the base
        // class. The subtraction cannot go below zero, since the damage is less than the health
        // here.
        if (health - record.damage <= kPhaseTwoHealth && !phaseTwo) {
            doubleAi->HandleEvent(HeroineDoubleAi::kEvent_ClearRing);
            doubleAi->stateTimer = 0;
            doubleAi->HandleEvent(HeroineDoubleAi::kEvent_PhaseChange);
            doubleAi->SetMode(HeroineDoubleAi::kMode_PhaseTwo);
            phaseTwo = 1;
        }
        EnemyBase::TakeHit(record);
        return;
    }
    // The killing hit does not go through the base class: health is set to 0 here and the AI's
    // dying mode takes over, so the entity lives on until the death states destroy it. A single
    // hit that takes all the health from above the threshold skips phase two.
    health = 0;
    doubleAi->HandleEvent(HeroineDoubleAi::kEvent_ClearRing);
    doubleAi->stateTimer = 0;
    doubleAi->SetMode(HeroineDoubleAi::kMode_Dying);
    if (!BossFightRecoveryItemUsed && !IsAchievementUnlocked(kAchievementNoDrink))
        CompleteAchievement(kAchievementNoDrink);
}

void HeroineDouble::HandleActorEvents() {
    HandleScriptEvent(*this, ScriptEventRules::kBoss);
}

PlayerBubble* HeroineDouble::FireBubble() {
    EntityList2D* shots = layer ? layer->GetList(kEntityList_Projectiles) : nullptr;
    // Checked before the bubble is made, since without a projectile list nothing would own it.
    if (!shots) return nullptr;
    const bool left = (flags & kFlag_FlipX) != 0;
    auto* bubble = new PlayerBubble(environment, layer, 0, true);
    bubble->position = bubble->previousPosition =
        FixedVec2{position.x + FixedFromInt(left ? -5 : 5), position.y - FixedFromInt(10)};
    bubble->depth = depth + 1;
    // The direction swings from level toward straight down and starts over every 45 frames, 2
    // degrees a frame. At frame 30 it is 60 degrees: at speed 4 the bubble moves 2 px across and
    // about 3.5 px down per frame.
    const double a = double(framesInState % 45) * 3.141592 / 90.0;
    const double speed = health > kPhaseTwoHealth ? 4.0 : 6.0;
    const Fixed vx = Fixed(std::cos(a) * speed * 4096.0);
    bubble->velocity = FixedVec2{left ? -vx : vx, Fixed(std::sin(a) * speed * 4096.0)};
    bubble->SetFlipX(left);
    if (health <= kPhaseTwoHealth) bubble->attack.damage = 2;
    PlaySoundEffect(kSoundBubble);
    shots->Append(bubble);
    return bubble;
}

void HeroineDouble::SpawnDustBurst() {
    PlaySoundEffect(kSoundDust);
    if (!layer) return;
    for (uint32_t i = 0; i < kDustCount; ++i) {
        const bool right = (GameRand() & 1) != 0;
        auto* dust = new LandingDust(environment, layer, "landing_dust.anm", kDustRow, right, kDustParticles,
                                     kDustSpread);
        const int32_t r1 = GameRand() % 32, r2 = GameRand() % 32;
        // Scatters the puffs from 15 px left to 16 px right of the double and up to 31 px above
        // its position.
        dust->SetPosition(FixedVec2{position.x + FixedFromInt(16 - r1), position.y - FixedFromInt(r2)});
    }
}

void HeroineDouble::RunState() {
    // The base class runs first, so the speeds and accelerations set below override what it left
    // for this frame.
    EnemyBase::RunState();
    const bool left = (flags & kFlag_FlipX) != 0;
    switch (state) {
    case kState_Run:
        // The footsteps come from the entity update's sound call, once a frame.
        velocity = FixedVec2{SignByFacing(kRunSpeed), 0};
        // The window is 5 px to either side and the run moves 4 px a frame, so it cannot step over
        // the goal. The subtraction is done in 64 bits so that it cannot overflow.
        if (framesInState > 3 && std::llabs(int64_t(PerchX(perchIndex)) - position.x) < kArrival) EndState();
        break;
    case kState_Jump:
        // The speed turns positive at the top of the jump. Changes like this one follow from the
        // movement itself and do not pass through the AI's timer.
        if (velocity.y > 0) state = kState_Fall;
        break;
    case kState_MermaidDance:
        FacePlayer();
        break;
    case kState_Fall:
        if (OnGround(*this)) state = kState_Land;
        break;
    case kState_Charge:
        // The first frames pass without the charge speed, a short wind-up before the rush.
        if (framesInState > 2) velocity = FixedVec2{SignByFacing(kChargeSpeed), 0};
        if ((framesInState > 2 && ProbeFrontTileId34(!left)) || SideTouched()) {
            PlaySoundEffect(kSoundSlam);
            EndState();
            ShakeOnImpact(false);
        }
        break;
    case kState_Drop:
    case kState_ChainStart:
    case 41:
    case 42:
    case 43:
    case kState_ChainLast:
        // StartDrop lifts the double without clearing its contacts, so a ground contact from
        // before the lift may still be set in the first frames and would count as a landing.
        if (framesInState > 2 && OnGround(*this)) {
            PlaySoundEffect(kSoundSlam);
            ShakeOnImpact(true);
            state = kState_DropLand;
        }
        break;
    case kState_Spin:
        // Cancels gravity so that the double hangs in the air while it turns.
        acceleration.y = 0;
        velocity.y = 0;
        spinAngle = uint16_t(spinAngle + (left ? -kSpinStep : kSpinStep));
        angle = spinAngle;
        // One bubble every 10 frames; the angles of successive bubbles are 0, 20, 40, 60 and 80
        // degrees, then 10.
        if (framesInState % kBubbleEvery == 0) FireBubble();
        break;
    case kState_MermaidFall:
    case kState_MonkeyDrop:
        // Slides down at a steady speed, whereas the mermaid's fall is left to gravity.
        if (state == kState_MonkeyDrop) velocity.y = kClimbSpeed;
        if (framesInState > 2 && OnGround(*this)) {
            SpawnDustBurst();
            EndState();
        }
        break;
    case kState_Climb:
        acceleration.y = 0;
        velocity.y = climbUpward ? -kClimbSpeed : kClimbSpeed;
        // Turns around at the floor line and three rows above it, so the climb goes up and down
        // until the AI ends it.
        if (position.y > FixedFromInt(kFloorY)) climbUpward = 1;
        if (position.y < FixedFromInt(kFloorY - 3 * kRowHeight)) climbUpward = 0;
        break;
    case kState_ToRow: {
        const int32_t rowY = kFloorY - kRowHeight * wallRow;
        velocity.y = position.y < FixedFromInt(rowY) ? kClimbSpeed : -kClimbSpeed;
        // Up to 3 px off counts as there. That window is wider than the 4 px moved per frame, so
        // the double cannot swing back and forth past the row.
        if (std::abs(FixedToInt(position.y) - rowY) < 4) EndState();
        break;
    }
    case kState_MonkeyLeap:
        acceleration.y = 0;
        velocity = FixedVec2{SignByFacing(kLeapSpeed), 0};
        if ((framesInState > 2 && ProbeFrontTileId34(!left)) || SideTouched()) EndState();
        break;
    case kState_Cling:
        acceleration.y = 0;
        velocity.y = 0;
        break;
    case kState_Sparkle:
        acceleration = velocity = FixedVec2{};
        break;
    case kState_Death:
        acceleration = velocity = FixedVec2{};
        // The popcorn burst may not exist, and it does not follow by itself, so it is moved along
        // on each frame.
        if (popcorn) popcorn->SetPosition(position);
        if (framesInState > 1 && framesInState < 60) {
            position.x += glideStep.x;
            position.y += glideStep.y;
        }
        break;
    case kState_DeathEnd:
        // Held where the glide left it, under its popcorn, until it bursts: gravity would drop it out
        // of its own burst.
        acceleration = velocity = FixedVec2{};
        if (popcorn) popcorn->SetPosition(position);
        // Releases the clip that UpdateAnimation paused on the hold frame.
        playing = 1;
        // Without a sprite the last frame would never be shown, so the burst comes at once. The
        // flag keeps it to a single burst.
        if (!deathBurstDone && (!sprite || ShownFrame() == kDeathLastFrame)) {
            deathBurstDone = 1;
            if (layer) {
                auto* burst = new MagicParticle(environment, layer);
                burst->SetPosition(FixedVec2{position.x, position.y - FixedFromInt(10)});
                burst->depth = 0;
            }
            PlaySoundEffect(kSoundBurst);
            // The death shake was installed in EnterState and is taken off here, before the double
            // that started it is destroyed.
            Shake(nullptr);
            Destroy();
        }
        break;
    default:
        break;
    }
    // Reached from every state, so a state entered while the double was closed to hits opens it
    // again on its first run.
    vulnerable = 1;
}

void HeroineDouble::UpdateAnimation() {
    const AnimSequenceDesc& clip = ClipOf(state);
    switch (state) {
    case kState_Charge:
        // The clip of the state before stays for one more frame.
        if (framesInState == 0) return;
        break;
    case kState_Land:
    case kState_MermaidLeap:
        // Entering the state again while its clip is still set would find the clip already ended
        // and finish the state at once, so the clip is restarted in that case.
        PlayAnimation(&clip, framesInState == 0 && Sequence() == &clip);
        if (Ended()) EndState();
        return;
    case kState_DropLand:
        PlayAnimation(&clip, framesInState == 0 && Sequence() == &clip);
        // The ended clip stays in place until the AI changes the state, so the timer test keeps
        // the dust from bursting again on the frames between.
        if (Ended() && ai && ai->stateTimer != 0) {
            SpawnDustBurst();
            EndState();
        }
        return;
    case kState_Death:
        PlayAnimation(&clip, false);
        // Stops the clip in the middle of the death for the length of the glide.
        if (ShownFrame() == kDeathHoldFrame) playing = 0;
        return;
    default:
        break;
    }
    PlayAnimation(&clip, false);
}

void HeroineDouble::ContactAttack() {
    // A double under script control or already beaten does no harm by touch.
    if (state == kState_Scripted || health == 0) return;
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine || heroine->layer != layer) return;
    CollisionBox target;
    heroine->GetCollisionBox(target, 1);
    if (!OverlapsCollisionBox(0, target)) return;
    // The attack record is kept for the whole fight, so its source has to be brought up to date
    // before each use.
    contactAttack.source = position;
    heroine->ReceiveAttack(contactAttack);
}
