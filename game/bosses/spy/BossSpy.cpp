/*
 * Runs the spy's fight as a queue of timed states. BossSpyAi fills the queue according to its
 * mode; BossSpy::EnterState sets a state up, RunState carries it on and UpdateAnimation picks its
 * clip. Places come by request: a state raises a flag through Raise and reads the point back
 * through Answer while it runs. TakeHit moves the mode on as health falls. At zero health the
 * defeat pattern plays and the costume is shed, and one more hit during kState_Hop starts the
 * knocked-out fall.
 */
#include "game/bosses/spy/BossSpy.h"

#include <cstdlib>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/RoomFlagTable.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/PopcornExplosion.h"
#include "game/world/ScriptEventHandler.h"
#include "game/bosses/spy/BossSpyChemVat.h"
#include "game/enemies/ClipRuns.h"
#include "game/enemies/Mergirl.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint32_t kBodyRow = 0, kCoatRow = 1;

const ClipRun kWait("boss_spy.anm", kBodyRow, 0, 7, 6, kAnimStep_Loop);
const ClipRun kTeleportIn("boss_spy.anm", kBodyRow, 123, 130, 6, kAnimStep_End);
const ClipRun kShed("boss_spy.anm", kBodyRow, 105, 118, 5, kAnimStep_End);
const ClipRun kHop("boss_spy.anm", kBodyRow, 119, 122, 6, kAnimStep_Loop);
const ClipRun kAim("boss_spy.anm", kCoatRow, 73, 83, 6, kAnimStep_Loop);
const ClipRun kReappear("boss_spy.anm", kCoatRow, 8, 20, 1, kAnimStep_End);
// The marker value 1 in this clip and in kKiss is what RunState and RunKiss wait for before the
// vat or the kiss is let go.
const ClipRun kThrow("boss_spy.anm", kCoatRow, MakeAnimRunWithMarker(21, 24, 6, 15, 1));
const ClipRun kKiss("boss_spy.anm", kCoatRow, MakeAnimRunWithMarker(45, 20, 3, 17, 1));
const ClipRun kFlinch("boss_spy.anm", kCoatRow, 65, 72, 6, kAnimStep_End);
const ClipRun kPose("boss_spy.anm", kCoatRow, 84, 92, 6, kAnimStep_End);
const ClipRun kTeleport("boss_spy.anm", kCoatRow, 93, 96, 1, kAnimStep_End);
const ClipRun kBurst("boss_spy.anm", kCoatRow, 97, 104, 6, kAnimStep_Loop);

// Clips that end their state when they run out.
bool EndsWithClip(uint8_t state) {
    switch (state) {
    case BossSpy::kState_Reappear:
    case BossSpy::kState_Throw:
    case BossSpy::kState_Kiss:
    case BossSpy::kState_Flinch:
    case BossSpy::kState_Teleport:
    case BossSpy::kState_TeleportHigh:
    case BossSpy::kState_FinalTeleport:
        return true;
    default:
        return false;
    }
}

// States without an entry, such as kState_Wait and kState_Stand, show kWait, which UpdateAnimation
// passes as the fallback.
const StateClip kClips[] = {
    {BossSpy::kState_TeleportIn, &kTeleportIn}, {BossSpy::kState_ShedCostume, &kShed},
    {BossSpy::kState_Hop, &kHop},               {BossSpy::kState_Aim, &kAim},
    {BossSpy::kState_Reappear, &kReappear},     {BossSpy::kState_Throw, &kThrow},
    {BossSpy::kState_Kiss, &kKiss},             {BossSpy::kState_Flinch, &kFlinch},
    {BossSpy::kState_Pose, &kPose},             {BossSpy::kState_Teleport, &kTeleport},
    {BossSpy::kState_TeleportHigh, &kTeleport}, {BossSpy::kState_FinalTeleport, &kTeleport},
    {BossSpy::kState_Burst, &kBurst},
};

Fixed Px(int32_t px) {
    return FixedFromInt(px);
}

} // namespace

// ---- behaviour ----

BossSpyAi::BossSpyAi(BossSpy* spy) : AiBehavior(spy), m_spy(spy) {
    mode = kMode_Waiting;
}

// A replan request empties the queue only in the beaten and hopping modes, so a caller must set
// the mode before sending kEvent_Replan. In the band modes the request leaves the queued commands
// alone.
bool BossSpyAi::HandleEvent(uint32_t events) {
    if ((events & kEvent_Killed) || OwnerState() == EnemyBase::kState_Dead) {
        queue.Clear();
        stateTimer = 120;
        return false;
    }
    if ((mode == kMode_Beaten || mode == kMode_Hopping) && (events & kEvent_Replan)) queue.Clear();
    return true;
}

// For kMode_Band1 this queues 120 frames of aiming, three teleport and reappear pairs, then the
// attack. The high teleport is settled here, from her height at planning time, while the
// throw-or-kiss choice is queued as a test for EvaluateCondition.
void BossSpyAi::PlanBand(uint16_t aimFrames, int teleports, int highRoll) {
    queue.Push(AiCommand::kRunState, BossSpy::kState_Aim, aimFrames);
    for (int i = 0; i < teleports; ++i) PlanFallback(kPattern_Teleport, false);
    const bool roll = GameRand() % 4 == highRoll;
    const GameEntity* target = Target();
    if (roll && target && target->position.y >= m_spy->aim.y)
        PlanFallback(kPattern_TeleportHigh, false);
    else
        queue.Push(AiCommand::kTestCondition, uint16_t(kCondition_ThrowOrKiss), 0);
}

void BossSpyAi::PlanCommands() {
    AcquireTarget();
    switch (mode) {
    case 0:
        PlanFallback(0, false);
        return;
    case kMode_Band1:
        PlanBand(120, 3, 0);
        return;
    case kMode_Band2:
        PlanBand(90, 4, 2);
        return;
    case kMode_Band3:
        PlanBand(60, 5, 2);
        return;
    case kMode_Band4:
        PlanBand(30, 7, 2);
        return;
    // The beaten and hopping plans pass clear as true, so nothing left from the fight is played
    // before them.
    case kMode_Beaten:
        PlanFallback(kPattern_Defeat, true);
        return;
    case kMode_Hopping:
        PlanFallback(kPattern_Hop, true);
        return;
    case kMode_Waiting:
        // 65535 is the longest time a 16-bit frame count can hold; kState_StartFight is what moves
        // the mode on from here.
        queue.Push(AiCommand::kRunState, BossSpy::kState_Wait, 65535);
        return;
    default:
        return;
    }
}

// Queues the states of one pattern in the order they are to play; kinds 1, 3 and those above
// kPattern_Hop belong to the base class. A teleport must be followed by kState_Reappear, because
// RunTeleport moves the spy only when the vanishing clip has ended.
void BossSpyAi::PlanFallback(uint32_t kind, bool clear) {
    if (kind == 1 || kind == 3 || kind > kPattern_Hop) {
        AiBehavior::PlanFallback(kind, clear);
        return;
    }
    if (clear) queue.Clear();
    auto run = [&](uint8_t state, uint16_t frames) { queue.Push(AiCommand::kRunState, state, frames); };
    switch (kind) {
    case kPattern_Teleport:
        run(BossSpy::kState_Teleport, 240);
        run(BossSpy::kState_Reappear, 240);
        return;
    case kPattern_TeleportHigh:
        run(BossSpy::kState_TeleportHigh, 240);
        run(BossSpy::kState_Reappear, 240);
        run(BossSpy::kState_Kiss, 240);
        return;
    case kPattern_Aim:
        run(BossSpy::kState_Aim, 60);
        return;
    case kPattern_Defeat:
        run(BossSpy::kState_FinalTeleport, 240);
        run(BossSpy::kState_Reappear, 240);
        // The puffs start at frame 60 of this state and are emitted for 50 frames, so they stop at
        // about frame 110, inside the 120 given here.
        run(BossSpy::kState_Burst, 120);
        run(BossSpy::kState_Stand, 30);
        run(BossSpy::kState_ShedCostume, 240);
        return;
    case kPattern_Hop:
        run(BossSpy::kState_Hop, 2000);
        return;
    default: // 0: nothing
        return;
    }
}

// Answers the queued test with the state to enter. The kiss is possible only while she is above
// the aimed place and near the spy's own height; in the other cases, and without a target, the vat
// is thrown.
uint8_t BossSpyAi::EvaluateCondition(uint32_t condition, uint16_t frames) {
    if (condition != kCondition_ThrowOrKiss) return AiBehavior::EvaluateCondition(condition, frames);
    stateTimer = 240;
    AcquireTarget();
    if (const GameEntity* target = Target(); target && target->position.y < m_spy->aim.y) {
        // Truncated whole pixels.
        const int64_t d = (int64_t(target->position.y) - m_spy->position.y) / 4096;
        // The division drops the fraction toward zero, so 19.9 pixels below the spy counts as 19
        // and still qualifies, while 20 does not. Inside the range one roll in three gives the
        // kiss.
        if (d >= -35 && d <= 19) return GameRand() % 3 == 2 ? BossSpy::kState_Kiss : BossSpy::kState_Throw;
    }
    return BossSpy::kState_Throw;
}

// ---- the boss ----

BossSpy::BossSpy(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                 LevelObjectSpawn* spawn)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, spawn) {
    // Until a first answer arrives, a teleport would end where the spy was placed.
    destination = position;
    SetHealth(kHealth);
    gravity = 8192;
    depthBias = kDepthBias;
    velocity = acceleration = FixedVec2{};
    flags |= kFlag_Persistent;
    // Kind 5 and one id for the whole fight; a kiss that reaches her leaves it kind 0.
    Mergirl::StartAttackDamage2(*this);
    ai = new BossSpyAi(this);
    Raise(kAimPlace);
    CollisionBox box;
    GetCollisionBox(box, 0);
    // The result of new is not kept, because the burst is handed the address of the member and is
    // reached through it from then on.
    new HeldBurst<PopcornExplosion>(&burst, environment, layer, box);
    if (burst) burst->tileCollision = 0;
}

BossSpy::~BossSpy() {
    delete ai;
    ai = nullptr;
    if (burst) {
        HandOverPopcornBurst(*burst);
        burst->Release();
    }
    LetCostumeGo();
}

GameEntity* BossSpy::Construct(const EntityConstructArgs& args) {
    return new BossSpy(args.environment, args.layer, args.record, args.spawn);
}

GameEntity* BossSpy::Player() const {
    return environment ? environment->GetPlayerEntity() : nullptr;
}

void BossSpy::Raise(uint32_t place) {
    if (RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr)
        table->Raise(kAskBank, place);
}

// Leaves out untouched and returns false when no answer is visible, so callers keep the last point
// they had. The single entry serves the aim, throw and teleport requests alike, so a state must
// raise its own place before it reads the reply.
bool BossSpy::Answer(FixedVec2& out) {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    const RoomFlag* flag = table ? table->GetVisible(kAnswerBank, kAnswerId) : nullptr;
    if (flag) out = flag->Bank1Point();
    return flag != nullptr;
}

void BossSpy::WhiteFlash() {
    blendFrames = 4;
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
}

void BossSpy::LetCostumeGo() {
    if (!costume) return;
    // The local copy keeps the entity reachable for Destroy even if Release clears the member.
    HeldBurst<GameEntity>* shed = costume;
    shed->Release();
    shed->Destroy();
}

void BossSpy::DropItem() {
    Mergirl::DropMediumGem(*this);
}

void BossSpy::HandleActorEvents() {
    HandleScriptEvent(*this, ScriptEventRules::kBoss);
}

// Picks one of two targets by her height against aim.y. Both take their height from throwHeight,
// which RunState refreshes before calling this. The list is checked before the vat is created, so
// no vat is made that nothing would hold.
void BossSpy::ThrowChemVat() {
    GameEntity* player = Player();
    EntityList2D* objects = layer ? layer->GetObjectList() : nullptr;
    if (!player || !objects) return;
    const bool below = player->position.y > aim.y;
    FixedVec2 goal{aim.x, throwHeight};
    if (!below) {
        const bool facingRight = (flags & kFlag_FlipX) == 0;
        // Facing right aims 10 pixels to the left of her, facing left 10 pixels to the right.
        goal.x = FixedWrapAdd(player->position.x, Px(facingRight ? -kVatAimBeside : kVatAimBeside));
    }
    auto* vat = new BossSpyChemVat(environment, layer, below ? 0 : 1);
    vat->position = vat->previousPosition = FixedVec2{position.x, FixedWrapSub(position.y, Px(kVatAbove))};
    FixedVec2 direction;
    NormalizeFixed(FixedVec2{FixedWrapSub(goal.x, vat->position.x), FixedWrapSub(goal.y, vat->position.y)},
                   direction);
    // Multiplies two fixed-point values and rounds: a unit part of 4096 gives 49152, the full 12
    // pixels per frame, and 2048 gives 24576.
    auto scaled = [](Fixed unit) { return Fixed((int64_t(unit) * kVatSpeed + 2048) >> 12); };
    vat->velocity = FixedVec2{scaled(direction.x), scaled(direction.y)};
    objects->Append(vat);
}

// Draws until the place differs from the last one, so the spy does not use the same place twice
// running. With first 100 and count 4, a last place of 102 leaves 100, 101 and 103. The count must
// be at least 2 or the loop could spin forever; kNoPlace lies outside both ranges, so the first
// draw is accepted at once.
void BossSpy::EnterTeleport(uint8_t first, uint8_t count) {
    uint8_t place = lastPlace;
    while (place == lastPlace) place = uint8_t(first + GameRand() % count);
    Raise(place);
    lastPlace = place;
    vulnerable = 0;
}

void BossSpy::ShedCostume() {
    LetCostumeGo();
    // Without an enemy list nobody would show or free it.
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    if (!enemies) return;
    new HeldBurst<GameEntity>(&costume, environment, layer, kAnimationAsset, kPaletteAsset, nullptr);
    HeldBurst<GameEntity>& shed = *costume;
    // This entity shows the hopping clip beside the spy while the spy still plays kShed. On
    // entering kState_Hop the spy takes over its position and clip, and the entity is let go.
    shed.SetAnimation(&kHop.desc, true);
    shed.depthBias = uint16_t(depthBias + 1);
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    shed.position = shed.previousPosition =
        FixedVec2{FixedWrapAdd(position.x, Px(facingLeft ? -kCostumeBeside : kCostumeBeside)),
                  FixedWrapSub(position.y, Px(kCostumeAbove))};
    shed.SetFlipX(facingLeft);
    shed.flags |= kFlag_Persistent;
    enemies->Append(&shed);
}

// Also opens and closes the spy to hits. States that do not set vulnerable keep the earlier value,
// so the 0 from kState_Burst lasts through kState_Stand and kState_ShedCostume until kState_Hop
// sets it again.
void BossSpy::EnterState() {
    EnemyBase::EnterState();
    switch (state) {
    case kState_TeleportIn:
        PlaySoundEffect(kSound_TeleportIn);
        return;
    case kState_ShedCostume:
        ShedCostume();
        return;
    case kState_Hop:
        vulnerable = 1;
        // Entering without a held costume keeps the position and the hop count. With one, its
        // position must be copied before LetCostumeGo.
        if (costume) {
            hopCountdown = kHopCountdown;
            position = previousPosition = costume->position;
            PlayAnimation(&kHop.desc, true);
            LetCostumeGo();
        }
        return;
    case kState_Aim:
        Raise(kAimPlace);
        vulnerable = 1;
        return;
    case kState_Reappear:
        vulnerable = 0;
        return;
    case kState_Throw:
        PlaySoundEffect(kSound_Throw);
        vulnerable = 1;
        Raise(kThrowPlace);
        return;
    case kState_Kiss:
    case kState_Flinch:
        vulnerable = 1;
        return;
    case kState_Teleport:
        PlaySoundEffect(kSound_Teleport);
        EnterTeleport(kPlaceFirst, kPlaceCount);
        return;
    case kState_TeleportHigh:
        EnterTeleport(kHighPlaceFirst, kHighPlaceCount);
        return;
    case kState_Burst:
        if (burst) {
            burst->SetPosition(position);
            // The kiss and the defeat share this burst, so its motion is zeroed here; emission
            // itself waits for RunState.
            for (Fixed& corner : burst->particles->velocityBox) corner = 0;
            burst->particles->acceleration = FixedVec2{};
        }
        burstDone = 0;
        vulnerable = 0;
        return;
    case kState_StartFight:
        if (ai) {
            ai->SetMode(BossSpyAi::kMode_Band1);
            // Leaves this state no time of its own, so the first band's plan can follow.
            ai->stateTimer = 0;
        }
        return;
    case kState_FinalTeleport:
        MusicFadeOutOrStop(kMusicFadeFrames);
        Raise(kFinalPlace);
        lastPlace = kFinalPlace;
        vulnerable = 0;
        return;
    default:
        return;
    }
}

// Reads the answer on each update but jumps only once the clip has ended, so a late reply still
// counts. Afterwards the spy faces her, or else the aimed place; an equal x turns it left.
void BossSpy::RunTeleport(bool facePlayer) {
    Answer(destination);
    if (!Ended()) return;
    position = previousPosition = destination;
    if (facePlayer) {
        if (GameEntity* player = Player()) SetFlipX(player->position.x < position.x);
    } else {
        SetFlipX(aim.x <= position.x);
    }
}

// Takes a vertical speed of zero as standing on the ground; the first three frames are skipped so
// that a fresh entry is not mistaken for a landing.
void BossSpy::RunHop() {
    acceleration.y = kHopGravity;
    if (velocity.y != 0 || framesInState <= 3) return;
    // Small bounces come before the real hops: from -3 the first landing gives a rise of 2 pixels
    // per frame, the second 1, and the third reaches 0 and falls through to a full hop.
    if (hopCountdown < 0) {
        ++hopCountdown;
        velocity.y = Fixed(hopCountdown) * kFixedOne;
        if (hopCountdown < 0) return;
    }
    velocity.y = kHopRise;
    PlaySoundEffect(kSound_Hop);
    GameEntity* player = Player();
    const bool toLeft = player && player->position.x < position.x;
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    if (facingLeft == toLeft) {
        velocity.x = toLeft ? -kHopStep : kHopStep;
    } else if (hopCountdown != 0) {
        hopCountdown = 0;
        velocity.x = toLeft ? -kHopStep : kHopStep;
        SetFlipX(toLeft);
    } else {
        // One more hop the wrong way, then it turns.
        hopCountdown = 1;
    }
}

void BossSpy::RunKiss() {
    if (framesInState == kKissEndFrame) vulnerable = 0;
    if (framesInState == kKissSoundFrame) PlaySoundEffect(kSound_Kiss);
    if (Marker() != 1 || !burst) return;
    Particles2D& set = *burst->particles;
    set.rate = kBurstRate;
    set.acceleration = FixedVec2{};
    for (Fixed& corner : set.velocityBox) corner = 0;
    GameEntity* player = Player();
    const bool facingLeft = (flags & kFlag_FlipX) != 0;
    const Fixed y = FixedWrapSub(position.y, Px(kKissAbove));
    const Fixed reach = FixedWrapAdd(position.x, Px(facingLeft ? -kKissReach : kKissReach));
    FixedVec2 stop;
    GameEntity* met = nullptr;
    HasLineOfSight(player, &stop, &met, position.x, y, reach, y);
    burst->SetPosition(stop);
    set.emissionMode = Particles2D::kEmit_Frames;
    set.emissionCount = kKissBurstFrames;
    // The spy holds this burst for later kisses and for its defeat, so it must not delete itself
    // when the puffs run out.
    burst->selfDelete = 0;
    if (player && met == player) {
        contactAttack.source = position;
        contactAttack.kind = AttackRecord::kKind_Ramming;
        player->ReceiveAttack(contactAttack);
        // Not its own kind again: from now on its touch lands as a whip's does, with the hit stop.
        contactAttack.kind = AttackRecord::kKind_HairWhip;
    }
}

void BossSpy::RunKnockedOut() {
    // At 2048 a frame the 16-bit angle comes full circle after 32 frames.
    angle = uint16_t(angle + kKnockedOutSpin);
    acceleration.y = kKnockedOutGravity;
    if (velocity.y > kKnockedOutFall) velocity.y = kKnockedOutFall;
    GameEntity* player = Player();
    // Once the spy is on the deletion queue, this keeps the sound and Destroy from being repeated.
    // Without a player the height test cannot be made, so the spy stays.
    if (!player || (scene && ownerList == &scene->deleteQueue)) return;
    const int32_t dy = FixedToInt(player->position.y) - FixedToInt(position.y);
    // The distance counts both ways: with her at 200, the spy goes at 276 or at 124, but not at
    // 275.
    if (std::abs(dy) <= kKnockedOutDrop) return;
    PlaySoundEffect(kSound_KnockedOut);
    Destroy();
}

void BossSpy::RunState() {
    // The knocked-out fall bypasses the base class and uses only RunKnockedOut.
    if (state == kState_KnockedOut) {
        RunKnockedOut();
        return;
    }
    EnemyBase::RunState();
    switch (state) {
    case kState_ShedCostume:
        // The clip is checked as well as its end, since Ended could otherwise speak for the clip
        // shown before kShed. The mode is set before the replan, which HandleEvent would ignore in
        // a band mode.
        if (Sequence() == &kShed.desc && Ended() && ai) {
            ai->SetMode(BossSpyAi::kMode_Hopping);
            ai->stateTimer = 0;
            ai->HandleEvent(BossSpyAi::kEvent_Replan);
        }
        return;
    case kState_Hop:
        RunHop();
        return;
    case kState_Aim:
        Answer(aim);
        return;
    case kState_Throw:
        // The height is refreshed before the marker test, so a vat thrown on this update uses the
        // newest answer.
        if (FixedVec2 answer; Answer(answer)) throwHeight = answer.y;
        if (Marker() == 1) ThrowChemVat();
        if (framesInState == kThrowEndFrame) vulnerable = 0;
        return;
    case kState_Kiss:
        RunKiss();
        return;
    case kState_Teleport:
    case kState_TeleportHigh:
        RunTeleport(false);
        return;
    case kState_FinalTeleport:
        RunTeleport(true);
        return;
    case kState_Burst:
        // burstDone makes this happen once per entry; without it the emission count would be
        // refilled on each later update.
        if (framesInState >= kDefeatBurstDelay && !burstDone) {
            burstDone = 1;
            if (burst) {
                Particles2D& set = *burst->particles;
                set.emissionMode = Particles2D::kEmit_Frames;
                set.emissionCount = kDefeatBurstFrames;
                set.rate = kBurstRate;
                burst->selfDelete = 0;
            }
        }
        return;
    default:
        return;
    }
}

void BossSpy::UpdateAnimation() {
    playing = 1;
    // These states keep whatever clip is already showing.
    if (state == kState_KnockedOut || state == kState_StartFight) return;
    if (state == kState_Hop && costume) return;
    const AnimSequenceDesc& clip = ClipOfState(kClips, state, kWait);
    if (EndsWithClip(state))
        PlayClipToEnd(*this, clip);
    else
        SetAnimation(&clip, false);
}

// The progress words, low half first, are read as a count stored below zero. A stored -500 negates
// to 500, inside the window of 1080; -1080 is too late, and a positive 1 wraps to a huge number
// and fails.
void BossSpy::AwardIfInTime() {
    if (IsAchievementUnlocked(kAchievement)) return;
    AchievementRecord* record = GetAchievementRecord(kAchievement);
    if (!record) return;
    const uint64_t raw = uint64_t(record->progress[0]) | uint64_t(record->progress[1]) << 32;
    if (uint64_t(0) - raw >= uint64_t(kAchievementWindow)) return;
    CompleteAchievement(kAchievement);
}

// Handles three cases: a hit that leaves health, the hit that empties it, and hits after that,
// which count only in kState_Hop.
void BossSpy::TakeHit(AttackRecord& record) {
    if (health != 0) {
        WhiteFlash();
        if (record.damage < health) {
            const uint32_t after = uint32_t(health - record.damage);
            // Only the band the health starts in is tested: one big hit moves one phase.
            if (ai) {
                // A hit of 30 at health 65 leaves 35 and sets kMode_Band2; the next hit is then
                // tested against kBand4 only.
                if (health > kBand2) {
                    if (after <= kBand2) ai->SetMode(BossSpyAi::kMode_Band2);
                } else if (health > kBand3) {
                    if (after <= kBand3) ai->SetMode(BossSpyAi::kMode_Band3);
                } else if (health > kBand4) {
                    if (after <= kBand4) ai->SetMode(BossSpyAi::kMode_Band4);
                }
            }
            EnemyBase::TakeHit(record);
            // Being hit breaks off a throw or a kiss; in the other states the spy carries on.
            if (state == kState_Throw || state == kState_Kiss) state = kState_Flinch;
            return;
        }
        // The emptying hit does not go to EnemyBase::TakeHit; the spy lives on at zero health to
        // play its defeat.
        health = 0;
        if (ai) {
            ai->SetMode(BossSpyAi::kMode_Beaten);
            ai->stateTimer = 0;
            ai->HandleEvent(BossSpyAi::kEvent_Replan);
        }
        return;
    }
    if (state != kState_Hop) return;
    PlaySoundEffect(kSound_LastHit);
    GameEntity* player = Player();
    const bool playerRight = player && player->position.x > position.x;
    // Pushes the spy away from her at half a pixel per frame and upward at 4.
    velocity = FixedVec2{playerRight ? -kLastHitPushX : kLastHitPushX, kLastHitPushY};
    DropItem();
    WhiteFlash();
    // Empties the queue while the mode is still kMode_Hopping, so no hop command is left waiting
    // behind the knocked-out state set next.
    if (ai) ai->HandleEvent(BossSpyAi::kEvent_Replan);
    state = kState_KnockedOut;
    AwardIfInTime();
}
