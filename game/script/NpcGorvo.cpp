/*
 * Runs a story character as a state machine in which scripts pick a state and the code carries the
 * movement to its end. EnterState sets speed and gravity once, UpdateState tests each frame
 * whether the movement is over, and UpdateAnimation shows the state's clip and chains to the next
 * state when that clip ends. The ride couples him to one part of another entity, which is looked
 * up afresh each time. A lost ride leads through kRideOver and kFallToFloor to kLanded and then to
 * idle.
 */
#include "game/script/NpcGorvo.h"

#include <cstring>
#include <vector>

#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/PartAssembly2D.h"

namespace {

constexpr uint32_t kNpcGorvoRow = 10;
constexpr int16_t kStepFrames = 6;

struct Run {
    int16_t first, last; // last below first: played downwards
    int16_t tail;
};
constexpr Run kRuns[NpcGorvo::kClipCount] = {
    {20, 25, kAnimStep_Loop}, {0, 5, kAnimStep_Loop},   {6, 9, kAnimStep_Loop},   {10, 15, kAnimStep_End},
    {16, 19, kAnimStep_Loop}, {26, 31, kAnimStep_Loop}, {32, 35, kAnimStep_Loop}, {36, 41, kAnimStep_Loop},
    {42, 47, kAnimStep_Loop}, {48, 52, kAnimStep_End},  {53, 55, kAnimStep_Loop}, {56, 59, kAnimStep_End},
    {60, 68, kAnimStep_End},  {68, 60, kAnimStep_End}};

// Each descriptor points into the step vector of the same index, so this object must stay in place
// and its vectors unchanged while a clip can be played.
struct NpcGorvoClips {
    std::vector<AnimFrameStep> steps[NpcGorvo::kClipCount];
    AnimSequenceDesc clips[NpcGorvo::kClipCount] = {};

    NpcGorvoClips() {
        for (int c = 0; c < NpcGorvo::kClipCount; ++c) {
            const Run& r = kRuns[c];
            // The descending form takes the lowest frame and a count: the run from 68 to 60
            // becomes 60 with 9 steps.
            steps[c] =
                r.last >= r.first
                    ? MakeAnimRun(r.first, int16_t(r.last - r.first + 1), kStepFrames, r.tail)
                    : MakeAnimRunDescending(r.last, int16_t(r.first - r.last + 1), kStepFrames, r.tail);
            // The descriptors start zeroed and the last byte is never written, so the name stays
            // terminated.
            std::strncpy(clips[c].fileName, "gorvo.anm", kAnimFileNameSize - 1);
            clips[c].paletteRow = kNpcGorvoRow;
            clips[c].steps = steps[c].data();
            clips[c].stepCount = uint32_t(steps[c].size());
        }
    }
};

// Story states.
enum : uint8_t {
    kPoseB = 18,
    kPoseC = 19,
    kPoseD = 20,
    kPoseE = 21,
    kPoseF = 22,
    kPoseG = 23,
    kPoseH = 24,
    kPoseI = 25,
    kLanded = 26,
    kFlail = 28,
    kFlailStart = 29,
    kPoseGtoF = 30,
    kPoseFtoG = 31,
    kRiding = 33,
    kRideOver = 34,
    kFallOntoShip = 35,
    kBeforeFall = 36,
    kLandedOnShip = 37,
    kFallToFloor = 38,
    kHopBack = 39,
    kHopForward = 40,
    kLeap = 41,
    kPoseF2 = 42,
    kBackToF = 43,
    kHighLeap = 44,
};

// Negative vertical speeds go up, since rows grow downwards. Each rise is later turned into a fall
// by the gravity set beside it.
constexpr Fixed kFallRise = -40960;
constexpr Fixed kHopRise = -20480, kHopSpeed = 4096, kHopBackShift = 61440;
constexpr Fixed kHopBackLands = 20480, kHopForwardLands = 16384;
constexpr Fixed kHopForwardShiftX = 53248, kHopForwardShiftY = 40960;
constexpr Fixed kLeapRise = -45056, kHighLeapRise = -61440, kLeapSpeed = 12288;
// The first two bits belong to list 0 and the last two to list 1, so the two zeros are different
// flags.
constexpr uint8_t kStoryBegun = 0, kGone = 10, kShipArrived = 0, kShipLeft = 5;

} // namespace

// Record bytes 12 and 13 form the animation asset, low byte first: 44 and 1 give 300.
NpcGorvo::NpcGorvo(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record)
    : ScriptedActor(env, layer, record, uint32_t(record.params[12] | record.params[13] << 8), kPaletteAsset,
                    nullptr) {
    depthBias = kDepthBias;
    Show(A);
    state = record.params[2] ? record.params[2] : uint8_t(kState_Idle);
    const GameData& d = GameData::Get();
    // Rule 1 hides him before the story has begun and after he is gone. Rule 2 shows him only
    // between the ship's arrival and its departure, and rule 6 hides him regardless of progress.
    switch (record.params[3]) {
    case 1:
        if (!d.TestList0Bit(kStoryBegun) || d.TestList0Bit(kGone)) flags |= kFlag_Hidden;
        break;
    case 2:
        if (d.TestList1Bit(kShipArrived) && !d.TestList1Bit(kShipLeft))
            flags &= ~kFlag_Hidden;
        else
            flags |= kFlag_Hidden;
        break;
    case 6:
        flags |= kFlag_Hidden;
        break;
    default:
        break;
    }
    gravity = 0;
    riding = hasShip = 0;
}

GameEntity* NpcGorvo::Construct(const EntityConstructArgs& args) {
    return new NpcGorvo(args.environment, args.layer, args.record);
}

const AnimSequenceDesc& NpcGorvo::ClipOf(Clip clip) {
    static const NpcGorvoClips clips;
    return clips.clips[clip < kClipCount ? clip : A];
}

void NpcGorvo::Update() {
    if (IsWorldFrozen(environment)) return;
    GameEntity::Update();
}

GameEntity* NpcGorvo::FindShip() const {
    EntityList2D* enemies = layer ? layer->GetList(kEntityList_Enemies) : nullptr;
    for (Entity2D* e = enemies ? enemies->head : nullptr; e; e = e->next) {
        // The list can hold other kinds of entity, so the class flag has to be tested before the
        // unchecked cast.
        if (!(e->classFlags & kClassGameEntity)) continue;
        auto* entity = static_cast<GameEntity*>(e);
        if (entity->scriptObjectId == kShipScriptId) return entity;
    }
    return nullptr;
}

AnimatedEntity2D* NpcGorvo::GetShipPart(GameEntity& ship) {
    // The limit is exclusive: at frame 425 of dying the part still carries him, at 426 it does
    // not.
    if (ship.state == kShipDyingState && ship.framesInState > kShipDyingFrames) return nullptr;
    const PartAssembly2D* assembly = ship.GetPartAssembly();
    if (!assembly || assembly->parts.size() <= kShipPart || !assembly->parts[kShipPart]) return nullptr;
    return assembly->parts[kShipPart]->sprite;
}

void NpcGorvo::Halt() {
    velocity = acceleration = FixedVec2{};
    // Gravity must be cleared too, because UpdateState copies it into the acceleration every frame
    // and he would start to fall again.
    gravity = 0;
}

void NpcGorvo::Leap(Fixed rise) {
    PlaySoundEffect(kSound);
    // The old facing is read before the turn, since it gives the direction: a flipped sprite leaps
    // right, an unflipped one left.
    const bool wasFlipped = (flags & kFlag_FlipX) != 0;
    SetFlipX(!wasFlipped);
    velocity = FixedVec2{wasFlipped ? kLeapSpeed : -kLeapSpeed, rise};
    gravity = kHopGravity;
}

void NpcGorvo::FindFloor() {
    const int32_t column = FixedToInt(position.x), r0 = FixedToInt(position.y);
    const Zd::CollisionLayer* tiles = tileProbe.layer;
    for (int32_t row = r0; tiles && row < r0 + kFloorSearchDepth; row += kFloorSearchStep) {
        if (tiles->GetPenetration(column, row, 3, tileProbe.filter, tileProbe.checkSolidFace != 0)) {
            // The floor is set one step above the first solid row: from row 100 with a hit at 140,
            // it becomes 132. Without tiles or a hit it lies 256 rows below the start.
            floorY = FixedFromInt(row - kFloorSearchStep);
            return;
        }
    }
    floorY = FixedFromInt(r0 + kFloorSearchDepth);
}

void NpcGorvo::EnterState() {
    // Kept so that kBackToF can tell which pose came before it.
    previousState = enteredState;
    switch (state) {
    case kPoseB:
    case kPoseC:
        flags &= ~kFlag_Hidden;
        break;
    case kLanded:
    case kLandedOnShip:
        PlaySoundEffect(kSound);
        Halt();
        break;
    case kRiding:
        riding = 1;
        // If no ship is found, hasShip stays zero and Ride is not called, so he keeps this state
        // where he stands.
        if (!hasShip) hasShip = FindShip() != nullptr;
        break;
    case kRideOver:
        // Clearing both makes a later ride look for a ship again.
        riding = hasShip = 0;
        if (!GameData::Get().TestList0Bit(kStoryBegun)) flags |= kFlag_Hidden;
        break;
    case kFallOntoShip:
        PlaySoundEffect(kSound);
        velocity.y = kFallRise;
        gravity = kFallGravity;
        if (!hasShip) hasShip = FindShip() != nullptr;
        break;
    case kFallToFloor:
        // Ride copied the tilt of the ship's part, so he is set upright before falling.
        angle = 0;
        gravity = kFallGravity;
        velocity.y = kFallRise;
        FindFloor();
        break;
    case kHopBack:
        PlaySoundEffect(kSound);
        // He is first moved to the right and then hops left from there.
        position.x += kHopBackShift;
        velocity = FixedVec2{-kHopSpeed, kHopRise};
        gravity = kHopGravity;
        break;
    case kHopForward:
        PlaySoundEffect(kSound);
        velocity = FixedVec2{kHopSpeed, kHopRise};
        gravity = kHopGravity;
        break;
    case kLeap:
        Leap(kLeapRise);
        break;
    case kHighLeap:
        Leap(kHighLeapRise);
        break;
    default:
        break;
    }
}

void NpcGorvo::UpdateState() {
    if (IsWorldFrozen(environment)) return;
    acceleration.y = gravity;
    switch (state) {
    case kState_Idle:
        acceleration.y = velocity.y = 0;
        break;
    case kPoseF:
        // Poses F and G alternate: after 420 frames each hands over to a transition clip, whose
        // end starts the other. kPoseF2 shows the same clip as F but has no such timer.
        if (framesInState > kPoseFrames) state = kPoseGtoF;
        break;
    case kPoseG:
        if (framesInState > kPoseFrames) state = kPoseFtoG;
        break;
    case kFallOntoShip: {
        GameEntity* ship = hasShip ? FindShip() : nullptr;
        if (AnimatedEntity2D* part = ship ? GetShipPart(*ship) : nullptr) {
            // While he is out of view, his column follows the ship's part so that he comes down on
            // it. Landing needs a downward speed, otherwise he would land while still rising past
            // the part.
            if (!IsPointOnScreen(position.x, position.y, 0, 0)) position.x = part->position.x;
            if (velocity.y > 0 && position.y >= part->position.y) {
                Halt();
                position = part->position;
                state = kLandedOnShip;
            }
        }
        Show(K);
        break;
    }
    case kFallToFloor:
        if (!IsPointOnScreen(position.x, position.y, 0, 0)) position.x = kOffscreenFallX;
        if (velocity.y >= 1 && position.y >= floorY) {
            Halt();
            position.y = floorY;
            state = kLanded;
        }
        break;
    case kHopBack:
        // The hop ends by speed, not by touching ground. From -20480 to 20480 is a change of
        // 40960, or 20 times the hop gravity.
        if (velocity.y >= kHopBackLands) {
            state = kLanded;
            Halt();
        }
        break;
    case kHopForward:
        if (velocity.y >= kHopForwardLands) {
            // The shift left and down happens in the same frame as the change to kPoseB.
            position.x -= kHopForwardShiftX;
            position.y += kHopForwardShiftY;
            state = kPoseB;
            Halt();
        }
        break;
    case kLeap:
    case kHighLeap:
        // A leap has no landing: he is hidden and destroyed once he has left the screen.
        if (!IsOnScreen(0, 0, 0)) {
            flags |= kFlag_Hidden;
            state = kState_Destroy;
        }
        break;
    default:
        break;
    }
    // Riding comes before the animation, so a ride that ends here already shows the kRideOver clip
    // in this frame.
    if (riding && hasShip) Ride();
    UpdateAnimation();
    HandleScriptEvent();
    // A script event handled just above may have chosen kPoseB after the animation step, so the
    // flip is set again here.
    if (state == kPoseB) flags |= kFlag_FlipX;
}

void NpcGorvo::Ride() {
    GameEntity* ship = FindShip();
    const AnimatedEntity2D* part = ship ? GetShipPart(*ship) : nullptr;
    if (!part) {
        // The ship is gone, dying or without the part that carries him.
        state = kRideOver;
        riding = 0;
        return;
    }
    position = part->position;
    angle = part->angle;
    // The part's horizontal scale is used for both axes, so he keeps his proportions even if the
    // part is stretched.
    scale = FixedVec2{part->scale.x, part->scale.x};
    depth = part->depth - kRiderDepthOffset;
}

void NpcGorvo::Show(Clip clip) {
    PlayAnimation(&ClipOf(clip), false);
}

void NpcGorvo::Chain(uint8_t next, Clip clip) {
    // Callers show the state's own clip first, so this tests that clip and not one left over from
    // the previous state.
    if (!Ended()) return;
    state = next;
    PlayAnimation(&ClipOf(clip), true);
}

void NpcGorvo::UpdateAnimation() {
    switch (state) {
    case kState_Idle:
        Show(A);
        break;
    case kPoseB:
        flags |= kFlag_FlipX;
        Show(B);
        break;
    case kPoseC:
        Show(C);
        break;
    case kPoseD:
        Show(D);
        Chain(kPoseI, I);
        break;
    case kPoseE:
        flags |= kFlag_FlipX;
        Show(E);
        break;
    case kPoseF:
    case kPoseF2:
        Show(F);
        break;
    case kPoseG:
        Show(G);
        break;
    case kPoseH:
        Show(H);
        break;
    case kPoseI:
        Show(I);
        break;
    case kLanded:
        Show(J);
        Chain(kState_Idle, A);
        break;
    case kFlail:
    case kHopBack:
    case kHopForward:
    case kLeap:
    case kHighLeap:
    case kFallOntoShip:
    case kFallToFloor:
        Show(K);
        break;
    case kFlailStart:
        Show(L);
        Chain(kFlail, K);
        break;
    case kPoseGtoF:
        Show(M);
        Chain(kPoseG, G);
        break;
    case kBackToF:
        // The transition clip only fits when he comes from G or one of its transitions. From any
        // other state he goes straight to kPoseF2.
        if (previousState != kPoseG && previousState != kPoseGtoF && previousState != kPoseFtoG) {
            state = kPoseF2;
            break;
        }
        [[fallthrough]];
    case kPoseFtoG:
        Show(N);
        Chain(kPoseF, F);
        break;
    case kRideOver:
        // The same clip leads into both falls: here to the floor, and from kBeforeFall onto the
        // ship, where landing leads on to riding.
        Show(L);
        Chain(kFallToFloor, K);
        break;
    case kBeforeFall:
        Show(L);
        Chain(kFallOntoShip, K);
        break;
    case kLandedOnShip:
        Show(J);
        Chain(kRiding, I);
        break;
    default:
        break;
    }
}
