/*
 * Runs a townsperson who wanders around a home point, waits facing the heroine, blocks the way or
 * plays scripted scenes. The constructor takes the starting state from the record and lets a
 * visibility rule override it from the save flags. UpdateState then makes timed transitions,
 * handles script events and calls Behave and UpdateAnimation, either of which may change the state
 * again, while EnterState sets up a state's timers and velocity. Two fields carry intent across a
 * turn: stay sends the person back to facing the heroine, and pendingVelocity holds a walk that
 * begins after the turn.
 */
#include "game/script/TownsfolkNpc.h"

#include <cstdlib>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/progress/GameData.h"
#include "game/script/ScriptedNpc.h"
#include "game/script/TownsfolkClips.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr uint16_t kTypeOskel = 73, kTypeMayor = 69;
constexpr uint16_t kDepthBiasOskel = 93, kDepthBiasMayor = 95;
// Rule 8 with story bit 4 set: where the townsperson stands once the story has moved on.
constexpr Fixed kMovedX = 2007040, kMovedY = 2027520;

// Gives kWanderFrames up to kWanderFrames + kWanderSpread - 1. The cast comes before the modulo so
// that the remainder cannot be negative.
uint32_t WanderFrames() {
    return TownsfolkNpc::kWanderFrames + uint32_t(GameRand()) % TownsfolkNpc::kWanderSpread;
}

// 0.2 to 0.49 px per frame.
Fixed WalkSpeed() {
    const int r = GameRand() % 30;
    return Fixed((double(r) / 100.0 + 0.2) * 4096.0);
}

} // namespace

TownsfolkNpc::TownsfolkNpc(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                           uint32_t animationAsset, uint32_t paletteAsset, LevelObjectSpawn* spawn)
    : ScriptedActor(env, layer, record, animationAsset, paletteAsset, spawn) {
    depthBias = record.type == kTypeOskel   ? kDepthBiasOskel
                : record.type == kTypeMayor ? kDepthBiasMayor
                                            : kDepthBias;
    const int32_t altRow = TownsfolkClips::AlternativeRow(record.type);
    // Alternative colours need byte 4 = 1 and byte 5 = 0. Byte 5 is also the roam radius, so a
    // person in those colours roams the default distance.
    if (altRow >= 0 && (record.params[4] | record.params[5] << 8) == 1) paletteRowOverride = uint8_t(altRow);
    stay = 0;
    pendingVelocity = FixedVec2{};
    homeX = position.x;
    roamRadius = record.params[5] ? record.params[5] : kDefaultRoamRadius;
    if (record.params[2] != 0) {
        state = record.params[2];
        if (state == kState_FaceHeroine) stay = 1;
    }
    // Must follow the state from byte 2, because several rules replace that state.
    ApplyVisibilityRule(record.params[3]);
    SetClip(TownsfolkClips::kIdle);
}

GameEntity* TownsfolkNpc::Construct(const EntityConstructArgs& args) {
    return new TownsfolkNpc(args.environment, args.layer, args.record, uint32_t(args.extra[0]),
                            uint32_t(args.extra[1]), args.spawn);
}

void TownsfolkNpc::SetHidden(bool hidden) {
    flags = hidden ? flags | kFlag_Hidden : flags & ~kFlag_Hidden;
}

// Rules differ in how much they touch: some set only the hidden flag, others also state and stay,
// and an unknown rule changes nothing. For example, rule 9 can hide the person but never shows
// them, and leaves the starting state alone.
void TownsfolkNpc::ApplyVisibilityRule(uint8_t rule) {
    const GameData& d = GameData::Get();
    // True while item bit 17 is set and story bit 7 is still clear.
    const bool item17Held = d.TestList6Bit(17) && !d.TestList4Bit(7);
    switch (rule) {
    case 1:
        SetHidden(true);
        break;
    case 2:
        // Only the mayor obeys this rule; other types keep the visibility and state they had.
        if (objectType != kTypeMayor) break;
        if (d.TestList0Bit(0) && !d.TestList1Bit(0))
            SetHidden(false), state = kState_Scene3;
        else
            SetHidden(true);
        break;
    case 3:
        stay = 1, state = kState_FaceHeroine;
        SetHidden(!(d.TestList6Bit(18) && !d.TestList5Bit(2)));
        break;
    case 4:
        stay = 1, state = kState_FaceHeroine;
        SetHidden(d.TestList0Bit(0) && !d.TestList6Bit(18));
        break;
    case 5:
        if (d.TestFlag(4, 6))
            SetHidden(true);
        else
            SetHidden(false), state = kState_StartBlocking;
        break;
    case 6:
        stay = 1, state = kState_FaceHeroine;
        SetHidden(!d.TestList2Bit(0));
        break;
    case 7:
        stay = 1, state = kState_FaceHeroine;
        SetHidden(true);
        break;
    case 8:
        stay = 1;
        if (item17Held || d.TestList2Bit(0)) {
            SetHidden(true);
        } else {
            SetHidden(false);
            if (d.TestList4Bit(4)) {
                SetFlipX(false);
                // The target is 490, 495 in pixels. Both positions are set so that the jump does
                // not look like movement since the last frame. homeX keeps the record's place,
                // which does not matter while pinned.
                position = previousPosition = FixedVec2{kMovedX, kMovedY};
                state = kState_Pinned;
            }
        }
        break;
    case 9:
        if (d.TestList2Bit(0)) SetHidden(true);
        break;
    case 10:
        if (item17Held)
            state = kState_StartBlocking;
        else
            state = kState_Hidden, SetHidden(true);
        break;
    default:
        break;
    }
}

int32_t TownsfolkNpc::DistanceFromHome() const {
    // Whole pixels, with the shift rounding down before abs: a fraction of a pixel right of home
    // counts as 1, the same fraction left of it as 0.
    return std::abs((homeX - position.x) >> 12);
}

void TownsfolkNpc::Stop() {
    velocity = acceleration = FixedVec2{};
}

void TownsfolkNpc::EnterState() {
    switch (state) {
    // Going idle drops a planned walk, so the next one chooses its direction afresh.
    case kState_Idle:
        stay = 0;
        pendingVelocity = FixedVec2{};
        Stop();
        wanderTimer = WanderFrames();
        break;
    case kState_Walk:
        StartWalk();
        break;
    case kState_FaceHeroine:
        stay = 1;
        Stop();
        break;
    // Stops the body but leaves pendingVelocity alone, because StartWalk needs it once the turn is
    // over.
    case kState_Turn:
    case kState_Pinned:
    case kState_TurnPinned:
    case kState_WalkInPlace:
        Stop();
        break;
    case kState_StartBlocking:
        JoinSolidList(*this);
        // Blocking is set up once on entry and the state moves on at once, so the solid list is
        // not joined again.
        state = kState_Pinned;
        break;
    case kState_StopBlocking:
        if (layer) layer->RemoveSolid(this);
        state = kState_Pinned;
        break;
    case kState_Scene3:
    case kState_Scene4:
    case kState_Scene5:
        // Relies on the three scene states having consecutive values: kState_Scene4 gives clip 4,
        // kState_Scene5 clip 5.
        SetClip(3u + (state - kState_Scene3));
        stay = 1;
        Stop();
        break;
    default:
        break;
    }
}

// A walk against the present facing passes through here twice. The first call picks speed and
// side, stores them as pending and diverts to kState_Turn; after the flip the second call finds
// enteredState at the turn with a velocity pending, skips the choice and sets off.
void TownsfolkNpc::StartWalk() {
    if (!(enteredState == kState_Turn && (pendingVelocity.x != 0 || pendingVelocity.y != 0))) {
        const Fixed speed = WalkSpeed();
        bool left;
        // In the last 10 px of the range the walk always heads home: with a radius of 40, from 31
        // px on. Otherwise a ledge or an obstacle found by the next test keeps the present facing,
        // and only open ground leaves the side to chance.
        if (DistanceFromHome() > int32_t(roamRadius) - 10)
            left = homeX < position.x;
        else if (IsLedgeAhead(true) || IsBlockedBehind())
            left = (flags & kFlag_FlipX) != 0;
        else
            left = GameRand() % 2 == 0;
        pendingVelocity = FixedVec2{left ? -speed : speed, 0};
        if (left != ((flags & kFlag_FlipX) != 0)) {
            // Turns first; the walk takes the pending velocity after the turn.
            state = kState_Turn;
            return;
        }
    }
    velocity = pendingVelocity;
    // Cleared so that a later turn at a wall or ledge ends in idle instead of resuming this walk.
    pendingVelocity = FixedVec2{};
    wanderTimer = WanderFrames();
}

void TownsfolkNpc::UpdateState() {
    const GameData& d = GameData::Get();
    // Checked on each update, so this person appears or vanishes as soon as the save flags change,
    // unlike the rules applied at construction.
    if (record.params[5] == kFollowsItem18) SetHidden(!(d.TestList6Bit(18) && !d.TestList5Bit(2)));
    switch (state) {
    case kState_Idle:
        if (wanderTimer < framesInState) state = kState_Walk;
        break;
    case kState_Walk:
        // Someone who starts outside the range gets kRangeGraceFrames to walk back in before
        // distance alone can end the walk.
        if (framesInState > wanderTimer ||
            (framesInState > kRangeGraceFrames && DistanceFromHome() > int32_t(roamRadius)))
            state = kState_Idle;
        break;
    case kState_FaceHeroine:
        if (FacesAwayFromHeroine(*this)) state = kState_Turn;
        break;
    default:
        break;
    }
    // Script events come after the timed transitions, so a command that sets the state replaces
    // one chosen above in the same frame.
    HandleScriptEvent();
    Behave();
    UpdateAnimation();
    PostUpdate();
}

void TownsfolkNpc::Behave() {
    acceleration.y = gravity;
    if (state == kState_Idle)
        DampVelocityX();
    else if (state == kState_Walk && (IsLedgeAhead(false) || IsBlockedFront()))
        state = kState_Turn;
}

void TownsfolkNpc::UpdateAnimation() {
    // A turn needs both an ended clip and more than kTurnFrames in the state, so a one-frame turn
    // clip cannot cut it short.
    const bool turned = framesInState > kTurnFrames;
    switch (state) {
    case kState_Walk:
    case kState_WalkInPlace:
        SetClip(TownsfolkClips::kWalk);
        break;
    case kState_Turn:
        SetClip(TownsfolkClips::kTurn);
        if (!Ended() || !turned) break;
        SetFlipX(!(flags & kFlag_FlipX));
        // stay is tested before the pending velocity, so someone told to stay goes back to
        // watching the heroine even if a walk was planned.
        if (stay) {
            SetClip(TownsfolkClips::kIdle);
            state = kState_FaceHeroine;
        } else if (pendingVelocity.x != 0 || pendingVelocity.y != 0) {
            SetClip(TownsfolkClips::kWalk);
            state = kState_Walk;
        } else {
            SetClip(TownsfolkClips::kIdle);
            state = kState_Idle;
        }
        break;
    // Unlike the plain turn, this one ignores stay and any planned walk and always ends pinned.
    case kState_TurnPinned:
        SetClip(TownsfolkClips::kTurn);
        if (!Ended() || !turned) break;
        SetFlipX(!(flags & kFlag_FlipX));
        SetClip(TownsfolkClips::kIdle);
        state = kState_Pinned;
        break;
    case kState_Scene3:
        SetClip(3);
        break;
    case kState_Scene4:
        SetClip(4);
        if (Ended()) state = kState_Pinned;
        break;
    case kState_Scene5:
        SetClip(5);
        if (Ended()) state = kState_Scene3;
        break;
    default:
        SetClip(TownsfolkClips::kIdle);
        break;
    }
}

void TownsfolkNpc::CollideAsSolid(GameEntity& other) {
    CollideAsTallSolid(*this, other, 0);
}

// A missing scene clip falls back to idle and is logged once per person. A missing turn or walk
// clip leaves the current animation running: type 47 has no walk, so it moves in whatever clip it
// had.
void TownsfolkNpc::SetClip(uint32_t clip) {
    const AnimSequenceDesc* sequence = TownsfolkClips::Clip(objectType, clip);
    if (!sequence && clip > TownsfolkClips::kWalk) {
        if (!missingClipLogged)
            qzPrintf("TownsfolkNpc type %u has no clip %u: keeps its idle clip\n", objectType, clip);
        missingClipLogged = 1;
        sequence = TownsfolkClips::Clip(objectType, TownsfolkClips::kIdle);
    }
    if (sequence) PlayAnimation(sequence, false);
}
