/*
 * Runs a ship boss assembled from many sprite parts, whose states are chosen by one of two AI
 * programmes. EnterState does the work of a state's start, UpdateAnimation picks the key sequence
 * and times events to its keys, and RunState moves the ship, fires and lands the feet. A state
 * finishes through EndState, which runs out the programme's timer. The positions the ship moves
 * between arrive over several frames through one shared room flag, and must be read before the
 * states that walk or fall to them. Level scripts can also steer it through HandleActorEvents.
 */
#include "game/bosses/ship/BossShip.h"

#include <cstdlib>
#include <new>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/LevelByteTable.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/core/Wobble2D.h"
#include "game/effects/HeldBurst.h"
#include "game/effects/LandingDust.h"
#include "game/effects/PopcornExplosion.h"
#include "game/bosses/ship/BossShipAi.h"
#include "game/bosses/ship/BossShipBarrel.h"
#include "game/bosses/ship/BossShipCannonball.h"
#include "game/bosses/ship/DebrisChunk.h"
#include "game/enemies/EnemyContactAttack.h"
#include "game/bosses/ship/FootfallShock.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "game/world/Particles2D.h"

namespace {

constexpr Fixed kPx = kFixedOne;
// Script requests are read from bank 2 and answered in bank 3 under the same object id.
constexpr uint32_t kActorBank = 2, kReplyBank = 3;

// Palette row of every part.
constexpr uint8_t kPartRows[BossShip::kParts] = {0,  1,  6, 9, 2,  6, 3, 3, 5, 4, 5, 4, 11, 10,
                                                 10, 13, 6, 6, 12, 6, 6, 6, 6, 6, 6, 6, 6,  6};

constexpr int32_t kSoundCannon = 78, kSoundStompBlast = 88, kSoundWooden = 87, kSoundSplash = 25;
constexpr int32_t kSoundStepLeft = 111, kSoundStepRight = 112, kSoundScreenClear = 85;
constexpr int32_t kSoundGate = 208, kSoundChainA = 20, kSoundChainB = 21, kSoundAnchorDrop = 19;
constexpr int32_t kSoundFlip = 96, kSoundBarrelLaunch = 23, kSoundRoar = 24;

// Signs give the direction: negative x is left and negative y is up, so the glide and slow walk go
// left while the jump, leap and lob rise.
constexpr Fixed kWalkInSpeed = kPx, kGlideSpeed = -6 * kPx, kRunSpeed = 3 * kPx, kFiringSpeed = 4 * kPx;
constexpr Fixed kSlowWalkSpeed = -6554, kWalkSpeed = 6996, kHalfStep = 3277;
constexpr Fixed kJumpSpeed = -8 * kPx, kLeapSpeed = -6 * kPx, kJumpGravity = 532;
constexpr Fixed kLobSpeed = -4 * kPx;
constexpr Fixed kDropBelowA = 80 * kPx;
// Shared by the code that hides the anchor parts and by AnchorStrike, so the anchor stops hurting
// on the frame it vanishes. Change both uses together.
constexpr uint32_t kAnchorHideFrame = 292;
constexpr uint16_t kDripDepthBias = 95;

// The chain and anchor parts shown while the anchor is out.
constexpr uint32_t kAnchorParts[] = {16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27};
// The parts that fly apart when the ship explodes.
constexpr uint32_t kDebrisParts[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// One dust puff of a cannon shot: its pixel offset from the cannon part and the way it drifts. The
// table holds three offsets, each with one puff per direction.
struct Puff {
    int16_t dx, dy;
    bool toRight;
};
constexpr Puff kPuffs[6] = {{-12, -22, true}, {-12, -22, false}, {-10, -24, false},
                            {-10, -24, true}, {-10, -26, false}, {-10, -26, true}};

// Frame 0 is left out because 0 % period is 0 and would count as a hit. With a period of 30 it is
// true on frames 30, 60, 90; callers that want an opening shot test frame 1 themselves.
bool EveryFrames(uint32_t frame, uint32_t period) {
    return frame != 0 && frame % period == 0;
}

// Takes ownership of the entity, so its position and speed are set before it is passed in. The
// list keeps it, or it is deleted when there is no layer or no list for that role.
void FileInto(EntityLayer* layer, uint32_t role, Entity2D* entity) {
    EntityList2D* list = layer ? layer->GetList(role) : nullptr;
    if (list)
        list->Append(entity);
    else
        delete entity; // nowhere to live
}

} // namespace

// The parts must be built first, since the sequence, palette rows and visibility below all act on
// them. The programme must exist before the end, where it supplies the starting state.
BossShip::BossShip(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record)
    : MultiPartEnemy(environment, layer, record) {
    BuildParts(kParts);
    assembly->SetSequence(sequences->idle, true);
    // Any parameter other than 1 gives variant 0. Variant 1 has 4 health and starts at the front
    // depth with the foreground part shown; variant 0 has 3 health and starts at the back.
    variant = record.params[1] == 1 ? 1 : 0;
    if (variant == 1) {
        SetHealth(4);
        ai = new BossShipAiB(this);
        assembly->depthBase = kFrontDepth;
    } else {
        SetHealth(3);
        ai = new BossShipAiA(this);
        assembly->depthBase = kBackDepth;
    }
    // Both programmes share the mode numbers of BossShipAiA, so the rest of the class can set
    // modes without knowing which one is running.
    ai->mode = BossShipAiA::kMode_Start;
    for (uint32_t i = 0; i < kParts; ++i)
        if (BossPartSprite* part = PartSprite(i)) part->paletteRow = kPartRows[i];
    SetPartVisible(kPart_Foreground, variant == 1);
    for (uint32_t i = kPart_Rider; i < kParts; ++i) SetPartVisible(i, false);
    velocity = acceleration = FixedVec2{};
    walkAccel = 0;
    gravity = 0;
    airWalkGravity = 0;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = 0;
    AcquirePaletteByName(scenePalette, "master_global_palette_1.scn");
    // Stays all zero when there is no hull part, so the burst is still given a defined box.
    CollisionBox hull{};
    if (BossPartSprite* part = PartSprite(kPart_Hull)) part->GetCollisionBox(hull, 0);
    new HeldBurst<PopcornExplosion>(&burst, environment, layer, hull);
    // The burst is made now but kept idle: with a rate of 0 it emits nothing until AimBurst gives
    // it a box, a rate and a duration.
    if (burst) {
        Particles2D& set = *burst->particles;
        for (Fixed& v : set.velocityBox) v = 0;
        set.rate = 0;
    }
    if (RoomFlagTable* flags = environment ? environment->GetRoomFlagTable() : nullptr)
        flags->Raise(kSignalBank, kSignalArena);
    // The pointer is cleared as well as deleted, so later code does not see a freed effect.
    delete spawnInEffect;
    spawnInEffect = nullptr;
    // Born in the programme's first state.
    state = ai->NextState(state);
}

// The burst is handed over before it is released, so particles still in flight can finish without
// the ship. The pointer to the programme is cleared after its delete so that nothing later in the
// destruction finds a stale one.
BossShip::~BossShip() {
    if (burst) {
        HandOverPopcornBurst(*burst);
        burst->Release();
    }
    if (scenePalette) scenePalette->Drop();
    delete ai;
    ai = nullptr;
}

GameEntity* BossShip::Construct(const EntityConstructArgs& args) {
    return new BossShip(args.environment, args.layer, args.record);
}

// Null when the environment is missing or is not an EnvBase; TakeHit and Die then skip their level
// bytes and carry on.
LevelByteTable* BossShip::LevelBytes() const {
    auto* level = dynamic_cast<EnvBase*>(environment);
    return level ? &level->levelBytes : nullptr;
}

// Takes ownership in both branches: the shake goes to the camera or is deleted here, so callers
// must not keep or free it.
void BossShip::Shake(Wobble2D* shake) {
    auto* level = dynamic_cast<EnvBase*>(environment);
    if (level && level->camera)
        level->camera->InstallShake(shake); // the camera owns it from here
    else
        delete shake;
}

// ---- body ----

void BossShip::GetCollisionBox(CollisionBox& out, uint32_t n) {
    // Box 1 is served by the barrel part's own box 1. Without that part the result is an empty box
    // rather than whatever the caller had in it.
    if (n == 1) {
        // The held barrel is all of the ship that can be struck.
        if (BossPartSprite* barrel = PartSprite(kPart_Barrel)) {
            barrel->GetCollisionBox(out, 1);
            return;
        }
        out = CollisionBox{};
        return;
    }
    MultiPartEnemy::GetCollisionBox(out, n);
}

// Hits count just while the barrel is held overhead and health remains; the attack's kind makes no
// difference. CanTakeDamage repeats the state test without the health test.
bool BossShip::CanBeHit(const AttackRecord& record) {
    (void)record;
    return (state == kState_Hold || state == kState_HoldWithDrips) && health != 0;
}

bool BossShip::CanTakeDamage(const AttackRecord& record) {
    (void)record;
    return state == kState_Hold || state == kState_HoldWithDrips;
}

// A hit costs one health whatever the attack's damage, so variant 0 is beaten on its third hit and
// variant 1 on its fourth. The state is switched here directly, and framesInState restarts so the
// hurt animation is timed from 0.
void BossShip::TakeHit(AttackRecord& record) {
    (void)record;
    state = kState_Hurt;
    PlaySoundEffect(kSoundWooden);
    hitFlash = kFlashFrames;
    framesInState = 0;
    // Checked before the decrement so that health cannot go below zero.
    if (health == 0) return;
    if (--health != 0) return;
    if (ai) {
        // kMode_Beaten is also what stops the end of the hurt animation from putting the programme
        // into kMode_AfterHit.
        ai->mode = BossShipAiA::kMode_Beaten;
        ai->HandleEvent(BossShipAiA::kEvent_Interrupt);
        ai->stateTimer = 0;
    }
    // Records where the ship was beaten: 2 when it is more than 40 pixels right of point A,
    // otherwise 1. At exactly 40 pixels it is 1.
    if (LevelByteTable* bytes = LevelBytes())
        bytes->Set(0, kLevelByteResult, position.x > pointA.x + 40 * kPx ? 2 : 1);
}

// Only the two legs hurt on touch. Box 2 of each leg is tested against the heroine's box 1, and
// the first overlap ends the call, so standing between both legs costs one attack rather than two.
// Entering the stomp calls this too.
void BossShip::ContactAttack() {
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    if (!heroine) return;
    CollisionBox body;
    heroine->GetCollisionBox(body, 1);
    for (uint32_t leg : {uint32_t(kPart_LeftLeg), uint32_t(kPart_RightLeg)}) {
        BossPartSprite* part = PartSprite(leg);
        if (!part) continue;
        CollisionBox box;
        part->GetCollisionBox(box, 2);
        if (!BoxesOverlap(box, body)) continue;
        contactAttack.damage = 2;
        contactAttack.kind = AttackRecord::kKind_Ramming;
        contactAttack.source = position;
        heroine->ReceiveAttack(contactAttack);
        return;
    }
}

void BossShip::UpdateParts() {
    // tick advances in every RunState call and is not reset by a state change, so these loops run
    // on smoothly between states. In the first, 24 ticks at 3 per frame show frames 55 to 62: t =
    // 23 gives 55 + 7 = 62.
    const uint32_t t = tick;
    if (BossPartSprite* p = PartSprite(kPart_Idle13)) p->SetFrame(55 + (t % 24) / 3);
    if (BossPartSprite* p = PartSprite(kPart_Idle2)) p->SetFrame(48 + (t % 36) / 6);
    if (BossPartSprite* p = PartSprite(kPart_Idle5)) p->SetFrame(11 + (t % 30) / 6);
    if (state == kState_Anchor || state == kState_AnchorWithVolleys) {
        // Frame 81 is held until key 8, when the anchor parts come into view; after that frames 81
        // to 86 cycle, three frames of the state each.
        if (BossPartSprite* p = PartSprite(kPart_Anchor))
            p->SetFrame(assembly->keyIndex < 8 ? 81 : 81 + (framesInState % 18) / 3);
    }
}

// ---- signals ----

void BossShip::UpdateBehavior() {
    // The base runs first and may change the state; the test below then enters the new one in the
    // same update.
    MultiPartEnemy::UpdateBehavior();
    if (forceEnter || enteredState != state) EnterIfChanged();
}

void BossShip::HandleActorEvents() {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    // An object id of 0 means no script controls this ship, so nothing is looked up.
    if (!table || scriptObjectId == 0) return;
    const RoomFlag* flag = table->GetVisible(kActorBank, scriptObjectId);
    if (!flag) return;
    // Bytes 16 to 19 hold the command, the visibility, the facing and the new state. Bytes 20 and
    // 21 hold the speed, low byte first: 0x34 then 0x12 reads as 0x1234.
    const uint8_t* p = flag->payload;
    const uint8_t code = p[16];
    const bool shown = p[17] != 0;
    const bool facing = p[18] != 0;
    const uint8_t newState = p[19];
    const Fixed speed = Fixed(uint16_t(p[20] | p[21] << 8));
    const uint64_t wordA = flag->GeneralWord(0), wordB = flag->GeneralWord(1);
    // One 64-bit word carries the whole goal, with x in the low half and y in the high half.
    const FixedVec2 goal{Fixed(wordB & 0xFFFFFFFFu), Fixed(wordB >> 32)};
    // Echoes both words back unchanged, so the answer carries the same data as the request.
    auto reply = [&] { table->Post(kReplyBank, scriptObjectId, wordA, wordB); };
    switch (code) {
    case kActor_Enter:
        state = newState;
        forceEnter = 0;
        return;
    case kActor_WalkTo: {
        // A speed of 0 is a jump rather than a walk: facing and state are set here, and the test
        // below then places the ship on the goal and answers.
        if (speed == 0) {
            SetFlipX(facing);
            state = newState;
            forceEnter = 0;
        }
        // Widened to 64 bits because the difference of two Fixed positions can overflow their own
        // type.
        const int64_t dx = int64_t(goal.x) - position.x, below = int64_t(position.y) - goal.y;
        // Arrival is within two steps across and no more than four steps below the goal; y grows
        // downward, so a ship above the goal passes the height test. With a speed of 1000, being
        // 2000 away across still counts. The ship then snaps to the goal, which absorbs the
        // remainder.
        if (speed == 0 || (std::llabs(dx) <= 2 * int64_t(speed) && below <= 4 * int64_t(speed))) {
            position = goal;
            velocity = FixedVec2{};
            reply();
            return;
        }
        // Still on the way: the direction is reduced to unit length and scaled to the speed, and
        // is worked out again on each request. No answer is posted until arrival.
        FixedVec2 d{FixedWrap(dx), FixedWrap(int64_t(goal.y) - position.y)};
        NormalizeFixed(d, d);
        ScaleFixed(d, speed, velocity);
        state = newState;
        forceEnter = 0;
        // The script's facing is meant for rightward travel, so it is inverted when the ship is
        // not moving right.
        SetFlipX(velocity.x > 0 ? facing : !facing);
        return;
    }
    case kActor_SetState:
        state = newState;
        forceEnter = 0;
        // 0 and 1 face it; a script asking to keep the facing sends 2, which must not mirror it.
        if (p[18] < ScriptEvent::kKeepFacing) SetFlipX(facing);
        return;
    case kActor_Show:
        flags = shown ? flags & ~kFlag_Hidden : flags | kFlag_Hidden;
        return;
    case kActor_Ping:
        // The script waits on the sinking or the death by pinging until the answers stop.
        if ((state == kState_Sink || state == kState_Death) && assembly->SequenceEnded()) return;
        reply();
        return;
    default:
        return;
    }
}

// Posts an entry in the signal bank. With replace, an entry that already exists is cleared and
// made fresh instead of being raised again; if there is none, it falls through to the ordinary
// raise.
void BossShip::Signal(uint8_t entry, bool replace) {
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    if (!table) return;
    if (replace) {
        if (RoomFlag* held = table->Entry(kSignalBank * RoomFlagTable::kIds + entry)) {
            held->Clear();
            held->state = 0; // a fresh post, visible next frame
            return;
        }
    }
    table->Raise(kSignalBank, entry);
}

// One flag delivers several values in turn, told apart only by the frame of the state: 0 to 4 is
// A, 5 to 9 is B, 10 to 14 is D, 15 to 19 is C and 20 to 24 is the floor height. Without
// fiveValues just A and B are read.
void BossShip::ReadPoints(bool fiveValues) {
    const RoomFlag* flag = GetRoomFlagBank1(kPointFlag);
    if (!flag) return;
    const FixedVec2 p = flag->Bank1Point();
    const uint32_t f = framesInState;
    if (f <= 4) {
        // An x of 0 stands for a point not yet known. A and B are therefore taken once and kept,
        // while D, C and the floor are read again on each frame of their window.
        if (pointA.x == 0) {
            pointA = p;
            Signal(kSignalPointA, fiveValues);
        }
    } else if (f <= 9) {
        if (pointB.x == 0) {
            pointB = p;
            if (fiveValues) Signal(kSignalPointB, true);
        }
    } else if (!fiveValues) {
        return;
    } else if (f <= 14) {
        pointD = p;
        Signal(kSignalPointD, true);
    } else if (f <= 19) {
        pointC = p;
        Signal(kSignalPointC, true);
    } else if (f <= 24) {
        floorY = p.y;
    }
}

// ---- states ----

void BossShip::EndState() {
    // The state number is not changed here, so the rest of the calling method still runs in the
    // old state.
    if (ai) ai->stateTimer = 0;
}

// Stricter than KeyIs: the key's countdown must also be at zero.
bool BossShip::KeyStarts(int32_t k) const {
    return assembly->keyIndex == k && assembly->keyCountdown == 0;
}

void BossShip::Blend(const AssemblyKey* keys) {
    // Restarts the sequence on a state's first frame even if the same keys are already playing.
    // Later calls leave it running unless another sequence has taken its place.
    if (framesInState == 0 || assembly->keys != keys) assembly->StartSequenceBlended(keys, blendFrames);
}

// Expects a rightward velocity. The last step is cut to the distance left: 10 units away at a
// speed of 30, velocity becomes 10, the move lands on the point, and the next call stops the ship
// and ends the state. A ship already past the point is pulled back to it.
bool BossShip::ApproachRight(const FixedVec2& p) {
    const Fixed d = p.x - position.x;
    if (d < velocity.x) {
        velocity.x = d;
        if (d < 0) position.x = p.x;
    }
    if (position.x < p.x) return false;
    velocity.x = 0;
    position.x = p.x;
    EndState();
    return true;
}

// Unlike ApproachRight, this snaps in the same call as soon as less than one step remains: at 6
// pixels a frame, a ship 5 pixels away is placed on the point and stopped at once.
bool BossShip::ApproachLeft(const FixedVec2& p) {
    const Fixed d = position.x - p.x;
    if (d < std::abs(velocity.x)) position.x = p.x;
    if (position.x > p.x) return false;
    velocity.x = 0;
    position.x = p.x;
    EndState();
    return true;
}

// Trims the last step as ApproachRight does, with negative values. With 4000 units left at -6554,
// velocity becomes -4000; on the next call the distance is 0, which also sets the velocity to 0
// before the state ends.
bool BossShip::ApproachLeftSlow(const FixedVec2& p) {
    const Fixed d = p.x - position.x;
    if (d >= velocity.x) {
        velocity.x = d;
        if (d > 0) position.x = p.x;
    }
    if (position.x > p.x) return false;
    EndState();
    return true;
}

// The shock starts at the left bottom corner of the leg's box 1, so it must be called while the
// leg is posed on the ground. A missing leg part skips the shock, but the shake and the sound
// still play.
void BossShip::Footfall(uint32_t legPart) {
    if (BossPartSprite* leg = PartSprite(legPart)) {
        CollisionBox box;
        leg->GetCollisionBox(box, 1);
        if (auto* shock = new (std::nothrow) FootfallShock(environment, layer, variant != 0)) {
            shock->position = shock->previousPosition =
                FixedVec2{FixedFromInt(box.x + box.left), FixedFromInt(box.y + box.bottom)};
            FileInto(layer, kEntityList_Projectiles, shock);
        }
    }
    auto* shake = new Wobble2D;
    shake->Reset();
    shake->duration = 4;
    shake->amplitude.y = kPx;
    shake->step[1] = 2;
    Shake(shake);
    PlaySoundEffect(legPart == kPart_LeftLeg ? kSoundStepLeft : kSoundStepRight);
}

// Besides the steps tied to keys 3 and 7, one left step is tied to frame 6 of the state, so it
// falls once per state and not once per loop.
void BossShip::FastGait() {
    if (framesInState == 6) Footfall(kPart_LeftLeg);
    if (KeyStarts(3)) Footfall(kPart_RightLeg);
    if (KeyStarts(7)) Footfall(kPart_LeftLeg);
}

void BossShip::SlowGait() {
    // Running counters advance before new ones are armed, so an armed counter stays at 1 for the
    // rest of that frame. The left step, due at 3, lands two frames after arming and the right
    // step, due at 4, three frames after. Zero means not armed.
    for (uint16_t& c : footfallCounter)
        if (c != 0) ++c;
    if (KeyIs(2) && assembly->keyCountdown == 4) footfallCounter[0] = 1;
    if (KeyIs(6) && assembly->keyCountdown == 4) footfallCounter[1] = 1;
    if (footfallCounter[0] == 3) {
        Footfall(kPart_LeftLeg);
        footfallCounter[0] = 0;
    }
    if (footfallCounter[1] == 4) {
        Footfall(kPart_RightLeg);
        footfallCounter[1] = 0;
    }
}

// Does the same delayed steps as SlowGait from a table, with one row for each turn state. The
// counters are shared with SlowGait, but here counter 0 drives the right leg and counter 1 the
// left.
void BossShip::TurnGait() {
    struct Arm {
        int32_t key;
        uint8_t counter; // 0 or 1
        uint16_t at;
        uint32_t leg;
    };
    struct Gait {
        Arm arms[2];
        uint32_t count;
    };
    static constexpr Gait kGaits[4] = {
        {{{3, 1, 3, kPart_LeftLeg}, {7, 0, 3, kPart_RightLeg}}, 2},
        {{{3, 0, 3, kPart_RightLeg}, {7, 1, 3, kPart_LeftLeg}}, 2},
        {{{1, 1, 4, kPart_LeftLeg}, {4, 0, 3, kPart_RightLeg}}, 2},
        {{{2, 0, 3, kPart_RightLeg}, {0, 0, 0, 0}}, 1},
    };
    // Needs the four turn states to be numbered in a row from kState_Turn53, in the table's order.
    const Gait& gait = kGaits[state - kState_Turn53];
    for (uint16_t& c : footfallCounter)
        if (c != 0) ++c;
    // The last turn has a single step, so its second table entry is a filler that count keeps from
    // being used.
    for (uint32_t i = 0; i < gait.count; ++i) {
        const Arm& arm = gait.arms[i];
        if (KeyIs(arm.key) && assembly->keyCountdown == 4) footfallCounter[arm.counter] = 1;
        uint16_t& c = footfallCounter[arm.counter];
        // The last step of the third turn also lands on the state's eighth frame.
        const bool late = state == kState_Turn55 && arm.counter == 0 && c != 0 && framesInState == 8;
        if (c == arm.at || late) {
            Footfall(arm.leg);
            c = 0;
        }
    }
}

// Fires one ball and six puffs from the cannon part, or from the ship's own position if that part
// is missing. The kind decides the launch; firstPuffRow changes the palette row of the first puff
// alone.
BossShipCannonball* BossShip::FireVolley(Volley kind, bool grimlets, uint8_t firstPuffRow) {
    PlaySoundEffect(kSoundCannon);
    BossPartSprite* cannon = PartSprite(kPart_Cannon);
    const FixedVec2 cannonAt = cannon ? cannon->position : position;
    auto* ball = new (std::nothrow)
        BossShipCannonball(environment, layer, this, grimlets, floorY, kind == Volley::kFired);
    if (ball) {
        ball->position = ball->previousPosition =
            FixedVec2{cannonAt.x + kMuzzleX * kPx, cannonAt.y + kMuzzleY * kPx};
        switch (kind) {
        case Volley::kFired:
            break;
        case Volley::kLobbed:
            ball->velocity.y = kLobSpeed;
            // Leftward by 0 to 2.19 pixels a frame: a draw of 150 gives 1.5. The product is taken
            // in 64 bits so that it cannot overflow before the division.
            ball->velocity.x = -Fixed(int64_t(GameRand() % 220) * kPx / 100);
            break;
        case Volley::kDrip:
            // A slight sideways spread, from -0.10 to 0.09 pixels a frame.
            ball->velocity.x = Fixed(int64_t(GameRand() % 20 - 10) * kPx / 100);
            ball->depthBias = kDripDepthBias;
            break;
        case Volley::kPlain:
            ball->depthBias = kDripDepthBias;
            break;
        }
        FileInto(layer, kEntityList_Projectiles, ball);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        const Puff& puff = kPuffs[i];
        auto* dust = new (std::nothrow) LandingDust(environment, layer, "landing_dust.anm",
                                                    i == 0 ? firstPuffRow : kPuffRow, puff.toRight, 5, 1);
        if (!dust) continue;
        dust->SetPosition(FixedVec2{cannonAt.x + puff.dx * kPx, cannonAt.y + puff.dy * kPx});
        dust->previousPosition = dust->position;
    }
    return ball;
}

void BossShip::AnchorStrike() {
    // The anchor can strike from key 10 until the frame its parts are hidden.
    if (assembly->keyIndex <= 9 || framesInState >= kAnchorHideFrame) return;
    GameEntity* heroine = environment ? environment->GetPlayerEntity() : nullptr;
    BossPartSprite* anchor = PartSprite(kPart_Anchor);
    // She must be on the ship's own layer, since boxes on different layers could overlap without
    // the two meeting.
    if (!heroine || heroine->layer != layer || !anchor) return;
    CollisionBox body, box;
    heroine->GetCollisionBox(body, 1);
    anchor->GetCollisionBox(box, 2);
    if (!BoxesOverlap(box, body)) return;
    const AttackRecord strike(0, 1, position.x, position.y, 0, 0, 0, 1, 0, 0, 1);
    heroine->ReceiveAttack(strike);
}

void BossShip::Splash() {
    const uint32_t particleDepth = assembly->depthBase + 20;
    // Five distances from 0 to 60 pixels, each with a spray to both sides, make ten sprays.
    for (int32_t d = 0; d <= 60; d += 15) {
        for (bool toRight : {true, false}) {
            auto* drops =
                new (std::nothrow) LandingDust(environment, layer, "water_particle.anm", 5, toRight, 4, 1);
            if (!drops) continue;
            Particles2D& set = *drops->particles;
            // Entries 0 and 2 are the x range and 1 and 3 the y range. The left range mirrors the
            // right one, and both rise before the acceleration pulls them down.
            set.velocityBox[0] = toRight ? 819 : -4096;
            set.velocityBox[2] = toRight ? 4096 : -819;
            set.velocityBox[1] = -14744, set.velocityBox[3] = -8192;
            set.acceleration = FixedVec2{0, 614};
            set.depthKeyMin = set.depthKeyMax = uint8_t(particleDepth);
            drops->SetPosition(FixedVec2{position.x + (toRight ? d : -d) * kPx, position.y});
            drops->previousPosition = drops->position;
        }
    }
}

// Starts the held burst over a part for a set number of frames. The spawn box is the part's own
// box without its position, which FollowBurst supplies, so a moving part needs FollowBurst on each
// later frame.
void BossShip::AimBurst(uint32_t part, Fixed rate, uint16_t frames) {
    BossPartSprite* sprite = PartSprite(part);
    if (!burst || !sprite) return;
    CollisionBox box;
    sprite->GetCollisionBox(box, part == kPart_Barrel ? 1 : 0);
    Particles2D& set = *burst->particles;
    set.spawnBox[0] = FixedFromInt(box.left), set.spawnBox[1] = FixedFromInt(box.top);
    set.spawnBox[2] = FixedFromInt(box.right), set.spawnBox[3] = FixedFromInt(box.bottom);
    set.rate = rate;
    set.emissionMode = Particles2D::kEmit_Frames;
    set.emissionCount = frames;
    FollowBurst(part);
}

void BossShip::FollowBurst(uint32_t part) {
    BossPartSprite* sprite = PartSprite(part);
    if (!burst || !sprite) return;
    burst->SetPosition(sprite->position);
}

void BossShip::Die() {
    PlaySoundEffect(kSoundScreenClear);
    // The chunks are built from the part sprites, so this comes before the parts are hidden.
    // Destroy is left until last because the level byte and the signal still need the ship's
    // environment.
    for (uint32_t part : kDebrisParts) {
        BossPartSprite* sprite = PartSprite(part);
        if (!sprite) continue;
        if (auto* chunk = new (std::nothrow) DebrisChunk(environment, layer, *sprite))
            FileInto(layer, kEntityList_Effects, chunk);
    }
    SetAllPartsVisible(false);
    if (LevelByteTable* bytes = LevelBytes()) bytes->Set(0, kLevelByteSunk, 1);
    Signal(kSignalSunk, false);
    Destroy();
}

void BossShip::EnterState() {
    switch (state) {
    case kState_WalkIn:
        // Set on entry so that the programme plans from this mode when the walk ends.
        if (ai) ai->mode = BossShipAiA::kMode_FirstGrab;
        Signal(kSignalArena, false);
        velocity.x = kWalkInSpeed;
        return;
    case kState_GlideLeft:
    case kState_GlideLeftToB:
        velocity.x = kGlideSpeed;
        return;
    case kState_FiringRun:
        velocity.x = kFiringSpeed;
        // The opening shot. RunState adds one every 30 frames but skips frame 0, so the two do not
        // double up.
        FireVolley(Volley::kFired, false);
        return;
    case kState_Jump:
    case kState_LeapBack:
    case kState_Sink:
    case kState_Rest:
        velocity = FixedVec2{};
        return;
    case kState_Stomp: {
        ContactAttack();
        PlaySoundEffect(kSoundStompBlast);
        auto* shake = new Wobble2D;
        shake->Reset();
        shake->duration = 30;
        shake->amplitude.y = 6 * kPx;
        shake->step[1] = 3;
        Shake(shake);
        // The landing foot's short shake follows and is the one the camera keeps.
        Footfall(kPart_RightLeg);
        return;
    }
    case kState_Idle:
    case kState_Anchor:
    case kState_AnchorWithVolleys:
        velocity.x = 0;
        return;
    case kState_SlowWalkLeft:
    case kState_SlowWalkWithLobs:
        velocity.x = kSlowWalkSpeed;
        return;
    case kState_WalkRight:
    case kState_WalkWithLobs:
        velocity.x = kWalkSpeed;
        return;
    case kState_RunRight:
    case kState_RunRight2:
    case kState_RunWithLobs:
        velocity.x = kRunSpeed;
        return;
    case kState_Grab:
    case kState_QuickGrab:
        velocity.x = 0;
        Signal(kSignalGrab, false);
        return;
    case kState_Splash:
        Splash();
        PlaySoundEffect(kSoundSplash);
        return;
    case kState_Hurt:
        // The burst lasts 90 frames, and RunState keeps it on the barrel part while the hurt state
        // lasts.
        AimBurst(kPart_Barrel, 1024, 90);
        if (ai) {
            ai->HandleEvent(BossShipAiA::kEvent_Interrupt);
            ai->HandleEvent(BossShipAiA::kEvent_RunOut);
        }
        return;
    case kState_Remove:
        Destroy();
        return;
    case kState_FastFiringRun:
    case kState_FasterFiringRun:
        velocity.x = kFiringSpeed;
        return;
    case kState_Regroup:
        PlaySoundEffect(kSoundSplash);
        if (ai) ai->HandleEvent(BossShipAiA::kEvent_Regroup);
        // A state without a duration: it makes its sound, tells the programme and ends at once.
        EndState();
        return;
    case kState_SingleLob:
        if (BossShipCannonball* ball = FireVolley(Volley::kPlain, false)) {
            // Undoes the drip depth that FireVolley gives a plain shot, then adds a slow leftward
            // drift.
            ball->depthBias = BossShipCannonball::kDepthBias;
            ball->velocity.x = -kHalfStep;
        }
        return;
    case kState_WaitB:
        if (ai) ai->mode = BossShipAiA::kMode_Cycle;
        Signal(kSignalArena, false);
        return;
    case kState_Death: {
        if (auto* level = dynamic_cast<EnvBase*>(environment)) level->SetAreaMusic(0);
        velocity = acceleration = FixedVec2{};
        // Runs for kDeathFrames, the same count after which RunState calls Die, so the burst
        // covers the whole death.
        AimBurst(kPart_Hull, 3072, kDeathFrames);
        auto* shake = new Wobble2D;
        shake->Start();
        Shake(shake);
        return;
    }
    default:
        return;
    }
}

void BossShip::UpdateAnimation() {
    assembly->timeScale = timeScale;
    assembly->angle = 0;
    // Reset on each call, so a different blend length set elsewhere does not last beyond this
    // point.
    blendFrames = kBlendFrames;
    const BossShipSequences& s = *sequences;
    const uint32_t f = framesInState;
    switch (state) {
    case kState_WalkIn:
        Play(s.walk);
        // A time limit on the walk; reaching point B can end it sooner in RunState.
        if (f == 216) EndState();
        return;
    case kState_Wait:
    case kState_GlideLeft:
    case kState_FiringRun:
    case kState_FastFiringRun:
    case kState_FasterFiringRun:
    case kState_GlideLeftToB:
        Play(s.glide);
        return;
    case kState_Jump:
        Blend(s.jump);
        SetPartVisible(kPart_Idle13, true);
        SetPartVisible(kPart_Mast, true);
        // The launch waits for the first key's countdown to run out, so the opening pose is seen
        // before the ship leaves the ground.
        if (KeyStarts(0)) {
            velocity = FixedVec2{0, kJumpSpeed};
            acceleration.y = kJumpGravity;
        }
        // Frame 85 moves the ship from the back to the front depth while it is in the air.
        // LeapBack does the reverse on frame 140.
        if (f == 85) {
            SetPartVisible(kPart_Foreground, true);
            assembly->depthBase = kFrontDepth;
            EndState();
        }
        return;
    case kState_Fall:
        Blend(s.fall);
        return;
    case kState_Stomp:
        Blend(s.stomp);
        // On the first frame, or with other keys playing, SequenceEnded could report on the
        // previous sequence, so both are ruled out first.
        if (f != 0 && assembly->keys == s.stomp && assembly->SequenceEnded()) EndState();
        return;
    case kState_Idle:
    case kState_WaitB:
        Play(s.idle);
        return;
    case kState_SlowWalkLeft:
    case kState_SlowWalkWithLobs:
        Play(s.slowWalk);
        return;
    case kState_WalkRight:
    case kState_WalkWithLobs:
        Play(s.walk);
        return;
    case kState_RunRight:
    case kState_RunRight2:
    case kState_RunWithLobs:
        Play(s.run);
        return;
    case kState_Anchor:
    case kState_AnchorWithVolleys:
        Play(s.anchor);
        if (f == 57) PlaySoundEffect(kSoundGate);
        if (f == 208) PlaySoundEffect(kSoundChainA);
        if (f == 236) PlaySoundEffect(kSoundChainB);
        if (KeyStarts(8)) {
            PlaySoundEffect(kSoundAnchorDrop);
            for (uint32_t part : kAnchorParts) SetPartVisible(part, true);
        }
        if (f >= kAnchorHideFrame)
            for (uint32_t part : kAnchorParts) SetPartVisible(part, false);
        return;
    case kState_Grab:
    case kState_QuickGrab: {
        if (f == (state == kState_Grab ? 54u : 30u)) PlaySoundEffect(kSoundFlip);
        // Refreshed on each frame of the grab, because the barrel and the cannonballs fired
        // afterwards are built with this floor height.
        if (const RoomFlag* floor = GetRoomFlagBank1(kPointFlag)) floorY = floor->Bank1Point().y;
        Play(state == kState_Grab ? s.grab : s.quickGrab);
        if (KeyIs(3)) SetPartVisible(kPart_Barrel, true);
        return;
    }
    case kState_Hold:
    case kState_HoldWithDrips:
        Play(s.hold);
        return;
    case kState_Throw:
    case kState_ThrowWithDrips:
        Play(s.throwing);
        // The sequence's marker is the moment of release: a free barrel takes over at the held
        // part's position and the held part is hidden, so the two look like one object.
        if (assembly->marker) {
            if (state == kState_Throw) PlaySoundEffect(kSoundBarrelLaunch);
            EndState();
            if (BossPartSprite* held = PartSprite(kPart_Barrel)) {
                if (auto* barrel = new (std::nothrow) BossShipBarrel(environment, layer, floorY)) {
                    barrel->position = barrel->previousPosition = held->position;
                    FileInto(layer, kEntityList_Projectiles, barrel);
                }
            }
            SetPartVisible(kPart_Barrel, false);
        }
        return;
    case kState_Roar:
        if (f == 51) PlaySoundEffect(kSoundRoar);
        Play(s.roar);
        return;
    case kState_LeapBack:
        Blend(s.leap);
        // The upward speed is set again for as long as key 5 lasts, so gravity begins to slow the
        // leap only after that key.
        if (KeyIs(5)) {
            velocity = FixedVec2{0, kLeapSpeed};
            acceleration.y = kJumpGravity;
        }
        if (f == 140) {
            SetPartVisible(kPart_Foreground, false);
            assembly->depthBase = kBackDepth;
            EndState();
        }
        return;
    case kState_Drop:
        Blend(s.drop);
        return;
    case kState_Splash:
        Play(s.splash);
        SetPartVisible(kPart_Idle13, false);
        SetPartVisible(kPart_Mast, false);
        return;
    case kState_Hurt: {
        // Taken before Play, which may switch the sequence. It is true only if the hurt keys were
        // already running, so the end of an earlier sequence is not mistaken for the end of this
        // one.
        const bool going = f != 0 && assembly->keys == s.hurt;
        Play(s.hurt);
        if (KeyIs(3)) SetPartVisible(kPart_Barrel, false);
        if (going && assembly->SequenceEnded() && ai) {
            if (ai->mode != BossShipAiA::kMode_Beaten) ai->mode = BossShipAiA::kMode_AfterHit;
            EndState();
        }
        return;
    }
    case kState_Sink:
    case kState_Death:
        Blend(s.sink);
        return;
    case kState_Turn53:
        Play(s.turn53);
        return;
    case kState_Turn54:
        Play(s.turn54);
        return;
    case kState_Turn55:
        Play(s.turn55);
        return;
    case kState_Turn56:
        Play(s.turn56);
        return;
    case kState_Rest:
        Play(s.rest);
        return;
    default:
        return;
    }
}

void BossShip::RunState() {
    ++tick;
    const uint32_t f = framesInState;
    // C is filled in by ReadPoints during kState_WaitB. Until then the firing run stops at B
    // instead.
    const bool cIsSet = pointC.x != 0;
    switch (state) {
    case kState_WalkIn:
        FastGait();
        ReadPoints(false);
        // B is read from frame 5 on, so until its x is known there is no target to approach.
        if (pointB.x != 0) ApproachRight(pointB);
        return;
    case kState_Wait:
        ReadPoints(false);
        return;
    case kState_GlideLeft:
        ApproachLeft(pointA);
        return;
    case kState_FiringRun:
        if (EveryFrames(f, 30)) FireVolley(Volley::kFired, false);
        ApproachRight(cIsSet ? pointC : pointB);
        return;
    case kState_Fall:
        // Landing: the ship is set on B's height and all motion is cleared, so it does not sink
        // further. The programme moves on to its cycle, except that a regrouping variant 0 keeps
        // its mode.
        if (position.y > pointB.y) {
            position.y = pointB.y;
            velocity = acceleration = FixedVec2{};
            const bool regrouping = variant == 0 && ai && ai->mode == BossShipAiA::kMode_Regroup;
            if (ai && !regrouping) ai->mode = BossShipAiA::kMode_Cycle;
            Footfall(kPart_LeftLeg);
            EndState();
        }
        return;
    case kState_SlowWalkLeft:
        ApproachLeftSlow(pointA);
        SlowGait();
        return;
    case kState_SlowWalkWithLobs:
        ApproachLeftSlow(pointA);
        SlowGait();
        if (EveryFrames(f, 20)) FireVolley(Volley::kLobbed, false);
        return;
    case kState_WalkRight:
    case kState_RunRight:
    case kState_RunRight2:
        ApproachRight(pointB);
        FastGait();
        return;
    case kState_Anchor:
        AnchorStrike();
        return;
    case kState_AnchorWithVolleys:
        AnchorStrike();
        // Three plain shots, timed to keys of the anchor sequence instead of to frame counts.
        if (KeyStarts(7) || KeyStarts(9) || KeyStarts(11)) FireVolley(Volley::kPlain, false);
        return;
    case kState_Drop:
        // The fall ends 80 pixels below point A, where the programme switches to its
        // counterattack.
        if (position.y > pointA.y + kDropBelowA) {
            position.y = pointA.y + kDropBelowA;
            velocity = acceleration = FixedVec2{};
            if (ai) ai->mode = BossShipAiA::kMode_CounterAttack;
            EndState();
        }
        return;
    case kState_Hurt:
        FollowBurst(kPart_Barrel);
        // The flash set by TakeHit is held through frame 60 and is updated only after that.
        if (f >= 61) UpdateHitFlash();
        return;
    case kState_FastFiringRun:
        // Shots fall on frames 1, 23, 46, 69 and so on. Those on frame 1 and on multiples of 69,
        // every third interval, carry grimlets.
        if (f == 1 || EveryFrames(f, 23)) FireVolley(Volley::kFired, f == 1 || EveryFrames(f, 69));
        ApproachRight(pointC);
        return;
    case kState_FasterFiringRun:
        // Shots on frames 1, 20, 40, 60 and so on, with grimlets on frame 1 and multiples of 40.
        if (f == 1 || EveryFrames(f, 20)) FireVolley(Volley::kFired, f == 1 || EveryFrames(f, 40), 6);
        ApproachRight(pointC);
        return;
    case kState_RunWithLobs:
        FastGait();
        // Frame 0 counts here, unlike in the walking version below, so the first lob leaves as the
        // run starts.
        if (f % 20 == 0) FireVolley(Volley::kLobbed, false);
        ApproachRight(pointB);
        return;
    case kState_WalkWithLobs:
        FastGait();
        if (EveryFrames(f, 20)) FireVolley(Volley::kLobbed, false);
        ApproachRight(pointB);
        return;
    case kState_ThrowWithDrips:
    case kState_HoldWithDrips:
        if (f == 1 || EveryFrames(f, 30)) FireVolley(Volley::kDrip, false);
        return;
    case kState_WaitB:
        ReadPoints(true);
        // Frame 24 is the last frame of the floor height's window in ReadPoints, so ending sooner
        // would cut the reading short.
        if (f >= 24) EndState();
        return;
    case kState_Turn53:
    case kState_Turn54:
    case kState_Turn55:
    case kState_Turn56: {
        TurnGait();
        const int32_t k = assembly->keyIndex;
        Fixed vx = 0;
        // The turns move by key so that the body shifts only while a leg swings. In this one the
        // ship stands on key 0, walks slowly left on keys 1 to 3 and drifts at half a step from
        // key 4.
        if (state == kState_Turn53) vx = (k >= 1 && k <= 3) ? kSlowWalkSpeed : (k >= 4 ? -kHalfStep : 0);
        if (state == kState_Turn54) vx = k > 2 ? kPx : 0;
        if (state == kState_Turn55) vx = k < 2 ? kSlowWalkSpeed : 0;
        if (state == kState_Turn56) vx = k < 2 ? kHalfStep : 0;
        velocity.x = vx;
        return;
    }
    case kState_GlideLeftToB:
        ApproachLeft(pointB);
        return;
    case kState_Death:
        FollowBurst(kPart_Hull);
        if (f == kDeathFrames) Die();
        return;
    default:
        return;
    }
}
